#pragma once
// Temporary files that are written beside their target and renamed into
// place when complete (archives, reports, workbooks, copies of data files,
// year files being built or restored).
//
// Their names say who made them:
//   "." + the target's file name + ".qztmp-" + host tag + "-" + process id
//   + "-" + a random part
// (a database being built may add "-journal"). A process that is killed
// leaves its temporary file behind, as large as the file it was writing; a
// later run removes it (removeStaleTemps) once it can tell that the process
// that made it no longer runs. Files made on another host (a shared folder)
// are never judged here, and a process id that has been taken again only
// keeps a file a while longer.

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// A new, empty file beside `target` with such a name, created exclusively
// with mode 0600. Its descriptor, or -1 with errno set; its path in *path.
int createTempBeside(const std::string& target, std::string* path);

// The path of such a file that does not exist at the moment, for writers
// that create the file themselves and exclusively (a new database).
std::string tempPathBeside(const std::string& target);

// Whether a file name (without its folder) is such a temporary file that
// this host's process which made it no longer runs. The file of a process
// that runs (this one too) is never stale.
bool isStaleTempName(std::string_view fileName);

// Removes the stale temporary files of `folder` (not of its subfolders).
// Returns how many were removed.
int removeStaleTemps(const std::string& folder);

// removeStaleTemps, at most once per folder in this process: for writers,
// before they first write into a folder.
void removeStaleTempsOnce(const std::string& folder);

// Gives the complete temporary file `temp` (made beside `target` and
// already flushed to disk) the name `target`, never replacing a file of that
// name, not even one that appears meanwhile: by a hard link, or on a file
// system without hard links by a rename after a check. On success `temp` is
// gone and the folder is synced; `afterLink`, when given, runs between the
// link and the removal of `temp`. Returns 0, EEXIST when the target exists,
// or the errno of the step that failed; after a failure `temp` is left to
// the caller.
int linkIntoPlace(const std::string& temp, const std::string& target,
                  const std::function<void()>& afterLink = {});

// The file that `path` names, behind any symbolic links (absolute,
// relative to the folder that holds them, a chain of them): a file linked
// into a shared folder is replaced beside itself, so that the link stays and
// leads to the new file. A loop of links ends the search; the rename then
// fails with the system's reason rather than replacing a link.
std::string fileBehindLinks(const std::string& path);

// Makes a rename or link in `folder` durable. Failures are ignored: the name
// is in place, only its survival of a power cut is less certain.
void syncFolder(const std::string& folder);

}  // namespace platform
