#pragma once
// Writing a file so that it appears whole or not at all. The bytes go to a
// temporary file in the target's folder (same file system, so the final
// rename is atomic); it is flushed to disk and then renamed over the target.
// A failure at any step leaves an existing target as it was and removes the
// temporary file; one that a killed program left behind is removed before
// the first write into its folder (platform/services/temp_files.h).
//
//   QzAtomicFile f(path);
//   if (!f.Open() || !f.Write(bytes) || !f.Commit()) show(f.GetError());
//
// Writers that can only write by file name (a library that opens the file
// itself) write to TempPath() after Open() and then call Commit().

#include <cstdint>
#include <string>
#include <string_view>

class QzAtomicFile {
 public:
  explicit QzAtomicFile(std::string target);
  // Removes the temporary file unless it was committed.
  ~QzAtomicFile();
  QzAtomicFile(const QzAtomicFile&) = delete;
  QzAtomicFile& operator=(const QzAtomicFile&) = delete;

  // Creates the temporary file beside the target. It gets the permissions,
  // the group and (as far as the user may) the owner of the target when
  // that exists, else the permissions of any new file of the user.
  // False (with GetError set) when the folder cannot be written.
  bool Open();
  // For a file that holds a copy of the data of `source`: when the target
  // is new, the group and the others get no right on it that they lack on
  // `source` (the copy of a private file is private). A target that existed
  // keeps its own permissions. Call after Open.
  void KeepAsPrivateAs(const std::string& source);
  // Appends bytes to the temporary file. False on a write error (disk full).
  bool Write(std::string_view bytes);
  // Flushes the temporary file to disk and moves it onto the target. With
  // replaceExisting false an existing target is never replaced, not even one
  // that appeared meanwhile: the result is then false. A target that a
  // data file open holds (platform::db::FileLock) is never replaced. After a
  // failure the target is as it was.
  bool Commit(bool replaceExisting = true);

  const std::string& TargetPath() const { return target_; }
  // The temporary file's name; empty before Open.
  const std::string& TempPath() const { return temp_; }
  // What went wrong, for the user: names the file and the system's reason.
  const std::string& GetError() const { return error_; }
  // True when the last failure was that the target exists (Commit without
  // replaceExisting).
  bool TargetExisted() const { return existed_; }
  // The system's error number of the last failure; 0 when it had none.
  int GetErrno() const { return errno_; }

 private:
  bool Fail(const std::string& what, int err);
  void Discard();

  std::string target_;
  std::string real_;  // the file target_ names, behind any symbolic links
  std::string temp_;
  std::string error_;
  int fd_ = -1;
  std::uint64_t written_ = 0;    // bytes written into the temporary file
  std::uint64_t writeback_ = 0;  // bytes of it sent to disk ahead of Commit
  bool committed_ = false;
  bool existed_ = false;
  bool newTarget_ = false;  // the target did not exist at Open
  int errno_ = 0;
};

// Writes `bytes` as the whole content of `path` through a QzAtomicFile
// (replacing an existing file). False with *error set on failure; the old
// file is then unchanged.
bool QzWriteFileAtomic(const std::string& path, std::string_view bytes,
                       std::string* error = nullptr);

// Copies the file `from` to `to` through a QzAtomicFile: the target is
// replaced only when the copy is complete. False on failure, with *why the
// reason for the user: the system's (a folder that is a file, a name too
// long, a full disk), or the writer's own when the system gave none (a
// target held open).
bool QzCopyFileWhole(const std::string& from, const std::string& to, std::string* why);

// The file that `path` names: when it is a symbolic link (absolute or
// relative, or a chain of them), the path of the file the links lead to,
// which need not exist yet; otherwise `path` itself. A file replaced by a
// rename must be replaced there, beside itself: renamed onto the link, the
// new file would take the link's place and the linked file would go stale.
std::string QzFileBehindLinks(const std::string& path);

// Gives the file `copy` (made to take the place of `original`, or to hold
// a copy of its data) the permission bits, the group and, as far as the
// user may, the owner of `original`: a file shared with a group stays
// writable for it, a private one stays private. Nothing when `original` is
// not a regular file.
void QzTakeFileMode(const std::string& original, const std::string& copy);

// Gives the complete temporary file `temp` (made beside `target` and
// already flushed to disk) the name `target`, never replacing a file of that
// name, not even one that appears meanwhile: by a hard link, or on a file
// system without hard links by a rename after a check. On success `temp` is
// gone and the folder is synced; `killPoint`, when given, names the moment
// between the link and the removal of `temp` (qz_kill_point.h). Returns 0,
// EEXIST when the target exists, or the errno of the step that failed;
// after a failure `temp` is left to the caller.
int QzLinkIntoPlace(const std::string& temp, const std::string& target,
                    const char* killPoint = nullptr);

// QzLinkIntoPlace for a finished database file. A rollback journal under
// the target's name whose file is gone (a program killed while writing a
// file that was then deleted by hand) belongs to no file, and the engine
// would play it back into the new file at its first open and damage it: it
// goes first.
int QzLinkDataFileIntoPlace(const std::string& temp, const std::string& target,
                            const char* killPoint = nullptr);
