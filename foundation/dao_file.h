#pragma once
// Data files: opening with the configured data-file passwords, bringing a
// year file up to the current password, reopening, creating and changing
// passwords. No function shows a message; results are returned (1 or 0)
// and callers report.
//
// The three passwords live in the settings store (DbPasswordSetting), with
// the program's long-standing values as defaults so that existing files
// open. Passwords are never logged.

#include <functional>
#include <string>
#include <vector>

#include "platform/db/database.h"

// The data-file password setting: three passwords with fixed roles.
struct DbPasswordSetting {
  std::string current;  // set on new files and on year files brought up to date
  std::string former;   // still accepted when opening; replaced on year files
  std::string probe;    // tried first by OpenDaoDatabaseSetPassword: a file opening with it has none

  // Settings key and value names. A value in the per-user settings wins over
  // one in the machine-wide settings; a missing value keeps its default.
  static constexpr const char* kKey = "Software\\VeZaruv\\Qzlv\\DataFile";
  static constexpr const char* kCurrentName = "CurrentPassword";
  static constexpr const char* kFormerName = "FormerPassword";
  static constexpr const char* kProbeName = "ProbePassword";

  static DbPasswordSetting Defaults();
  static DbPasswordSetting Load();
};

// The current data-file password.
std::string GetCurrentDbPassword();

// Empties `out` and fills it with the current, then the former password;
// returns the count (2).
int GetDbPasswordCandidates(std::vector<std::string>& out);

// Changes the open database's password from `oldPassword` to `newPassword`.
// 1 on success; 0 when the old password is wrong or the file is not open
// exclusively.
int SetDaoPassword(platform::db::Database* db, const std::string& oldPassword, const std::string& newPassword);

// Opens the file shared and read-write, trying the password candidates in
// turn. 1 when the database is open afterwards (also when it already was),
// 0 otherwise (it stays closed). A file that another program holds (busy
// past the usual wait, or locked whole) stops the open at the first
// candidate: the others would only wait again. `busy`, when given, tells
// whether that was the cause.
int OpenDaoDatabase(platform::db::Database* db, const std::string& path, bool* busy = nullptr);

// Whether another program holds the file at `path` (a local path) right
// now, writing it or holding it whole, found by an open that does not
// wait. A file the program's own year connection holds exclusively is not
// held elsewhere.
bool DaoFileHeldElsewhere(const std::string& path);

// Called on a year file just opened: closes it, opens it exclusively with
// the probe, the current and the former password in turn, sets the current
// password when it had another, and reopens it shared. When no exclusive
// open succeeds (another program has the file), opens it shared with the
// current password instead, or, when the file carries another candidate,
// with that one (the password is then left as it is). 1 on success; 0 when
// the database was not open, nothing opened it, or the password could not
// be changed (the file is then opened shared again with the password that
// opened it, never left exclusive). A file that another program is writing
// is waited for once: the open that found it busy stops the bring-up, the
// database is left closed, and `busy`, when given, tells so.
int OpenDaoDatabaseSetPassword(platform::db::Database* db, bool* busy = nullptr);

// Closes an open database and opens its file again through OpenDaoDatabase
// (so that schema changes are seen). 0 when it was not open.
int ReopenDaoDatabase(platform::db::Database* db);

// Creates a new file with the current password, left open (exclusively).
// 0 when the file exists or cannot be made; `why`, when given, then holds
// the reason the data layer gave (empty when it gave none).
int CreateDaoDatabase(platform::db::Database* db, const std::string& path,
                      std::string* why = nullptr);

// Makes a data file at `path` whole or not at all: it is created beside its
// name under a temporary one, `fill` makes its tables, and it is then given
// its name by a link (QzLinkDataFileIntoPlace), which never replaces a file
// another copy of the program made meanwhile. A program killed while making
// it leaves only the temporary file, which a later start removes. `created`
// and `filled`, when given, name the kill points (qz_kill_point.h) after the
// file is created and after `fill`. Returns 0, EEXIST when a file of that
// name appeared meanwhile, or -1 when it could not be made (`fill` throwing
// a database error included); nothing is left beside the name but on a kill.
int QzMakeDataFileBeside(const std::string& path,
                         const std::function<void(platform::db::Database&)>& fill,
                         const char* created = nullptr, const char* filled = nullptr);
