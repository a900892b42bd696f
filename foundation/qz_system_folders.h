#pragma once
// Folders and names of the machine and its user.

#include <string>

// Folder numbers of GetSpecialFolder and what they are here:
//   0 the system's own folder       "/usr"
//   1 the system library folder     "/usr/lib"
//   2 installed programs            "/opt"
//   3 the user's desktop            XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop
//   4 the start menu                $XDG_DATA_HOME/applications (~/.local/share/applications)
//   5 the programs menu             the same folder as 4
//   6 the temporary folder          $TMPDIR, else "/tmp"
//   7 the current folder
//   8 shared files                  "/usr/share"
// The path is absolute and has no trailing "/"; another number gives the
// empty text.
std::string GetSpecialFolder(unsigned folder);
// The same, into out: true when a path resulted.
bool GetSpecialFolder(std::string& out, unsigned folder);

// The drive letter of the data root: the first of C to Z whose folder
// (QzDriveFolder, the home folder unless mapped) exists; 0 when none does.
char GetDataDrive();

// The default data root: the data drive's folder followed by "/Ravonel数据"
// (~/Ravonel数据 unless drive C is mapped elsewhere); empty when
// GetDataDrive gives 0.
std::string GetDefaultDataFolder();

// The host name, whole; empty when it cannot be read.
std::string GetComputerNameStr();

// The name of the user running the program; empty when it cannot be read.
std::string GetUserNameStr();
