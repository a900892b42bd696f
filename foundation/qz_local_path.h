#pragma once
// Paths stored in data files, formulas and settings, or typed by users, may
// be in Windows form ("C:\\Ravonel数据\\单位\\2024.LVD", any case). Every
// such path goes through QzLocalPath before it reaches the file system.

#include <string>
#include <string_view>

// The settings key (current user) whose values map drive letters to folders:
// value "D" = "/mnt/data" makes "D:\\X" stand for "/mnt/data/X". A letter
// without a value stands for the home folder.
inline constexpr const char* kQzDriveMapKey = "Software\\VeZaruv\\Drives";

// The folder a drive letter stands for (see kQzDriveMapKey), without a
// trailing "/" (except for "/" itself).
std::string QzDriveFolder(char letter);

// The path of this file system that `path` names:
// - "\\" and "/" both separate parts; repeated separators count as one and a
//   trailing one is dropped;
// - a leading drive "X:" (with or without a separator after it) becomes
//   QzDriveFolder('X');
// - "." parts are dropped and ".." removes the part before it, by name, as
//   Windows reads paths (".." never climbs above the start of an absolute
//   path);
// - each part that names an existing entry is written as that entry's name:
//   the exact name when it exists, else an entry that equals it without ASCII
//   case (the first such name in byte order when there are several); parts
//   from the first one that does not exist on are kept as given.
// A relative path stays relative and is matched from the current folder. An
// empty path gives the empty text.
std::string QzLocalPath(std::string_view path);
