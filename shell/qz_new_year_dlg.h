#pragma once
// New year files, dialog 813 "建立新年度数据文件": lists the year files of an
// account-set folder, creates a new one (from the nearest earlier year's
// file, else the nearest later one, or with the default rows in an empty
// folder), offers to carry every module's items into it at once, and
// deletes a year file with the Delete key.
//
// A new file is built beside its name and given the name only when it is
// complete (BuildYearFile): a failure, or the program being killed, never
// leaves a half-made year file that would stand in the way of making the
// year again. A file open anywhere cannot be deleted (file lock).
// Before login (from dialog 815) deleting needs operator 101's password
// of that file, and making a year from an existing one of the set needs the
// password of operator 101 of that source year. After login the same holds
// for every account set but the open one.

#include <string>
#include <vector>

#include "ui/qz_dlg.h"

class CQzApp;
class CQzEdit;
class QListWidget;
namespace platform::db {
class Database;
}

class CQzNewYearDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum : int {
    IDD = 813,
    IDC_CREATE = IDOK,  // "&N.新建"
    IDC_BROWSE = 1074,
    IDC_YEAR = 1105,
    IDC_FOLDER = 1155,
    IDC_LIST = 1157,
  };

  explicit CQzNewYearDlg(const std::string& folder, QWidget* parent = nullptr);

  // True (the default) when deleting a year file, and making one from an
  // earlier or later year of the set, needs operator 101's password: the
  // dialog runs from the login dialog, before anyone has logged in.
  bool m_bAskPassword = true;
  // After login (the system menu's command, the system operator's): the
  // account-set folder of the open year file. Its own files need no second
  // password; the files of any other folder, typed or browsed to, still ask
  // for their own operator 101's password, as before login.
  std::string m_strOwnFolder;
  // The folder and the year file of the last creation; empty when none.
  std::string m_strFolder;
  std::string m_strYear;
  std::string m_strCreated;
  // Whether a year file was deleted while the dialog ran.
  bool m_bDeleted = false;

  CQzEdit* Folder() const { return m_pFolder; }
  CQzEdit* Year() const { return m_pYear; }
  QListWidget* List() const { return m_pList; }

  // Lists the year files of the folder; the year edit is emptied.
  void ListYears();
  // The years listed, ascending.
  std::vector<int> ListedYears() const;
  // Whether the create button may be used for the year text.
  bool CanCreate(const std::string& year) const;
  // Creates the year file of the year edit (questions and messages
  // included); true when a file was made.
  bool CreateYearFile();
  // Deletes the selected year's file after the question (and, before login,
  // operator 101's password); true when it was deleted.
  bool DeleteSelectedYear();

  // The source year for a new year among the listed ones: the largest below
  // it, else the lowest; 0 when the list is empty.
  static int SourceYear(const std::vector<int>& years, int year);
  // Copies the identity row, the carried-over tables and the calendar
  // (moved by the difference of the years onto dates the new year has; a
  // calendar that would no longer be in order becomes the default one of
  // the year) from `source` into the new
  // `target` of `year`, in one transaction; groups 9000 and 6 are dropped
  // and the version rows are this program's. False when anything failed
  // (the target is then as before).
  static bool CopyYearInfo(CQzApp* app, platform::db::Database* source, platform::db::Database* target,
                           int year);
  // What BuildYearFile did.
  enum BuildResult : int { kBuilt = 0, kCreateFailed = 1, kCopyFailed = 2 };
  // Makes the year file `path` of `year` whole or not at all: it is built
  // under a temporary name beside `path` (the schema, then the default rows
  // without a `source`, else what CopyYearInfo takes from it), flushed to
  // disk, and only then linked to its name, never over an existing file.
  // A file that an earlier program left half-made at `path`
  // (IsHalfMadeYearFile) is removed first, and so is a rollback journal of
  // a deleted file under that name. On failure nothing new is left
  // in the folder; *detail may tell why.
  static BuildResult BuildYearFile(CQzApp* app, const std::string& path, int year,
                                   platform::db::Database* source, std::string* detail = nullptr);
  // Whether `path` is a year file that a killed program left half-made: an
  // empty file, a database without tables, or one whose SysTab (every year
  // file's identity row) has no row. Such a file is never listed and never
  // logs in; it is not someone's data.
  static bool IsHalfMadeYearFile(const std::string& path);
  // The folder in its normal form (absolute, no empty, "." or ".." parts,
  // no control characters), without a trailing "/" and without trailing
  // blanks unless a folder named with them exists; empty when invalid.
  static std::string NormalFolder(const std::string& folder);

  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(int id) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateCreateButton();
  // Shows the folder in the folder field; a name that is no UTF-8 (written
  // in GBK on another system) shows decoded and is kept as it is on disk.
  void SetFolder(const std::string& folder);
  // The folder the field names: the one given by SetFolder while the field
  // shows it, else the text typed.
  std::string TypedFolder() const;
  std::string Extension() const;
  // The years of the year files in `folder` (a normal folder) as they are
  // now, ascending: those that open as year data files, and those that
  // another open holds.
  std::vector<int> YearsInFolder(const std::string& folder) const;
  // Whether deleting the year file `path`, or making a year from it, asks
  // for operator 101's password (m_bAskPassword, m_strOwnFolder).
  bool NeedsPassword(const std::string& path) const;
  // Asks for operator 101's password of the file (a dialog with `title`);
  // true when it matches. `refusal` ends the message when the file has no
  // operator 101 ("不能删除"); a file that does not open (gone, or held by
  // another program) is said so.
  bool CheckAdminPassword(const std::string& path, const std::string& title, const std::string& refusal);

  CQzEdit* m_pFolder = nullptr;
  CQzEdit* m_pYear = nullptr;
  QListWidget* m_pList = nullptr;
  std::string m_strListed;  // the folder last listed
  std::string m_strFolderName;  // the folder last shown, as the file system names it
};

// The password question of a year file's deletion, or of a new year made
// from it, before login: operator 101's password, compared with the file's
// stored one.
class CQzAdminPasswordDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum : int { IDD = 814, IDC_PASSWORD = 1049 };
  CQzAdminPasswordDlg(const std::string& path, const std::string& title, QWidget* parent = nullptr);
  std::string m_strPassword;
  CQzEdit* Password() const { return m_pPassword; }
  bool CheckData() override;

 private:
  CQzEdit* m_pPassword = nullptr;
};

// What a refusal to delete or replace a year file that is open (here or in
// another program) adds to its message.
std::string QzYearFileInUseText();

// True when `folder` is an absolute path without empty, "." or ".." parts
// and without control characters or backslashes.
bool QzIsValidAccountFolder(const std::string& folder);
