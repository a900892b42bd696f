#pragma once
// The backup and restore dialog (817). In backup mode (command 43117) the
// action button first unloads the open year file into an archive beside it
// ("<year file>.bak"), then copies that archive to the chosen folder, as
// often as wanted. In restore mode (command 43118) the user picks a folder;
// every usable archive below it is listed, and the action restores the
// chosen one into the open year file (after a safety copy
// "<year file>.safety") and then asks for a new login (the dialog ends with
// IDOK).
//
// The last chosen folder is kept in the parameter file (row 9006/1).

#include <QFileDialog>

#include <string>
#include <vector>

#include "ui/qz_dlg.h"

class QComboBox;
class QPushButton;

namespace platform::db {
class Database;
}

// True when `path` names a file the program works in: the open year file,
// its log file (open or not: the log may be switched off), the parameter
// file, or any data file that is open here or in another program. The names
// are compared as the file system resolves them (links, "." and "..", case),
// so that no spelling of such a file has something else written over it.
bool QzIsWorkingFile(const std::string& path);

// A file dialog to look at folders and files only: its Open button stays
// disabled and accepting it does nothing.
class CCommonFileBox : public QFileDialog {
  Q_OBJECT

 public:
  explicit CCommonFileBox(const QString& folder, QWidget* parent = nullptr);
  void accept() override {}

 protected:
  void showEvent(QShowEvent* event) override;
};

class CQzBackupDlg : public CQzDlg {
  Q_OBJECT

 public:
  static constexpr int kTemplate = 817;
  static constexpr int kBrowse = 3;
  static constexpr int kFileBox = 4;
  static constexpr int kHint = 1058;
  static constexpr int kTarget = 1059;
  static constexpr int kList = 1060;
  static constexpr int kFolder = 1061;

  static constexpr int kCmdBackup = 43117;
  static constexpr int kCmdRestore = 43118;

  // mode 0 backup, 1 restore.
  explicit CQzBackupDlg(int mode, QWidget* parent = nullptr);

  // Runs the dialog for command 43117 (backup) or 43118 (restore). True when
  // a restore ended with OK: the caller then starts a new login (43100).
  static bool RunCommand(int command, QWidget* parent = nullptr);
  ~CQzBackupDlg() override;

  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  // After a restore the dialog ends only through its action (a new login):
  // Escape and the window's close button do nothing then.
  void OnCancel() override;

  int GetState() const { return m_nState; }
  const std::string& GetUnloadPath() const { return m_strUnloadPath; }
  const std::string& GetDefaultName() const { return m_strDefaultName; }
  const std::string& GetFolder() const { return m_strFolder; }
  QComboBox* List() const { return m_pList; }

  // The default archive name: unit name, today as yyyymmdd, "_", the file's
  // year, "_", the data-file extension, ".bak" (甲20060315_2006_lvd.bak).
  static std::string MakeDefaultName(const std::string& unitName, int fileYear, const std::string& ext);
  // Row 9006/1 of the parameter file: the folder last chosen ("" for none).
  static std::string GetStoredFolder(platform::db::Database* paramDb);
  static void SetStoredFolder(platform::db::Database* paramDb, const std::string& folder);
  // The archives below `folder` (depth first, symbolic links not followed)
  // whose extension is BAK and whose name without it ends with `ext`.
  static std::vector<std::string> FindArchives(const std::string& folder, const std::string& ext);

 protected:
  // Asks for a folder (the folder chooser); false when cancelled.
  virtual bool ChooseFolder(std::string& folder);
  // Shows the file box.
  virtual void ShowFileBox();

 private:
  void OnAction();
  void Unload();
  void Copy();
  void Restore();
  // Writes the log entry of work that failed; a log that cannot be written
  // is added to `text`, the failure about to be shown, as a line of its own.
  void WriteFailureLog(int operation, const std::string& note, std::string& text);
  void Browse();
  void OnChoice();
  bool IsUsable(const std::string& path, std::string* hint = nullptr);
  // The path of the archive chosen in the list, as the file system names it.
  std::string SelectedArchive() const;
  void SetHint(const std::string& text);
  // Shows a target path the program made (folder + default name).
  void SetTarget(const std::string& path);
  void SetActionCaption(const char* caption);
  std::string LengthLine(const std::string& path) const;

  int m_nMode = 0;
  int m_nState = 0;
  std::string m_strUnloadPath;
  std::string m_strDefaultName;
  std::string m_strFolder;
  std::string m_strExt;
  QComboBox* m_pList = nullptr;
  QPushButton* m_pAction = nullptr;
};
