#pragma once
// SQL maintenance, dialog 795 "SQL语言数据维护": one SQL statement typed,
// or read from a ".sql" file (GBK on disk), runs on the open year file
// inside a transaction that is committed only when the user answers Yes.
// Running the statement the user wrote is the dialog's purpose; what it may
// reach is bounded: one statement only, no other files (ATTACH, DETACH,
// VACUUM), no PRAGMA, no transaction statements of its own, no extension
// loading, and the operator and rights tables OPR and PWR change only for
// the system operator "101", who alone also makes triggers (they run later,
// outside the dialog's guard). Nobody else gives a temporary table, a view
// or a virtual table their names.

#include <functional>
#include <string>

#include "ui/qz_dlg.h"

namespace platform::db {
class Database;
}

class CQzSqlDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum : int { IDD = 795, IDC_SQL = 1000, IDC_READ = 1063, IDC_WRITE = 1064 };

  CQzSqlDlg(platform::db::Database* db, QWidget* parent = nullptr);

  // The file chooser of the read and save buttons: `open` true to read;
  // `path` holds the proposed name and gets the chosen one. False when
  // cancelled. Tests replace it; empty means the Qt file dialog.
  static std::function<bool(bool open, std::string& path)> s_chooseFile;

  // Runs the edit's text as one statement in a transaction and asks
  // whether to commit. The dialog stays open. True when committed.
  bool Execute();
  // Reads a file's text (GBK) into the edit; false when it cannot be read.
  bool ReadFile(const std::string& path);
  // Writes the edit's text to the file in GBK; false on failure.
  bool WriteFile(const std::string& path);
  // The check the statement runs under (an authorizer's action and its
  // first two arguments); `system` for the operator "101".
  static bool IsAllowed(int action, const char* arg1, const char* arg2, bool system);
  // The proposed file name: the unit name without path separators and
  // control characters (a name of dots only gives "sql").
  static std::string ProposedFileName(const std::string& unitName);

  void OnOK() override;
  bool OnCommand(int id) override;

  std::string GetSql() const;
  void SetSql(const std::string& text);

 private:
  void OnRead();
  void OnWrite();
  bool Choose(bool open, std::string& path);

  platform::db::Database* m_pDatabase;
};
