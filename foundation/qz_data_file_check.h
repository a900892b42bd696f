#pragma once
// Data files named by texts that come from outside the program's own
// state, such as a clipboard text (which any program can write): such a
// file is opened only when it exists, is a regular file and is one of the
// program's data files (a year file when asked), and only read-only, never
// created. "The same file" compares canonical paths, so that two spellings
// of one file (a relative name, "..", a symbolic link) are recognised.

#include <string>

namespace platform::db {
class Database;
}

// The canonical form of a path: absolute, "." and ".." resolved, symbolic
// links followed as far as the path exists. Empty for an empty path.
std::string QzCanonicalPath(const std::string& path);

// True when both paths name the same file (canonical paths equal, or the
// same file on disk). Two empty paths are not the same file.
bool QzIsSameFile(const std::string& a, const std::string& b);

enum class QzDataFileKind {
  DataFile,  // any data file of the program
  YearFile,  // a year data file (it holds the identity table SYSTAB)
};

// Opens the file named by `path` read-only (shared) into db, trying the
// data-file passwords in turn. Refused without touching the file system
// beyond reading: an empty or relative path, a missing file or one that is
// not a regular file, a file that is not a data file of the program (or
// not a year file when asked), a file that no password opens or that
// another program holds exclusively. The one write it may make: a data file
// of the program whose writer was killed in the middle of a transaction is
// first opened once read-write, which plays back the journal that writer
// left (a read-only open cannot); a file that cannot be written then is
// refused as interrupted. Returns 1 when db is open on the file, 0
// otherwise with db closed and `reason` (when given) saying why.
int QzOpenNamedDataFile(platform::db::Database* db, const std::string& path,
                        QzDataFileKind kind = QzDataFileKind::DataFile,
                        std::string* reason = nullptr);
