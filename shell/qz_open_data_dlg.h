#pragma once
// The open-data-file dialog 815: the account sets below the data root as a
// tree of folders and year files, the operators of the selected year file
// and the password. OK checks the data version and the password; the
// chosen file, operator and data root are then in the dialog's members.
// Dialog 813 (CQzNewYearDlg) makes the first year file of an account set.

#include <string>
#include <vector>

#include "shell/qz_operator.h"
#include "ui/qz_dlg.h"

class CBookDirTree;
class CQzEdit;
class QComboBox;

class CQzOpenDataDlg : public CQzDlg {
 public:
  enum : int {
    IDD = 815,
    IDC_PASSWORD = 1049,
    IDC_TREE = 1050,
    IDC_OPERATOR = 1051,
    IDC_NEW = 1075,
    IDC_SEARCH = 1141,
    IDC_BROWSE_ROOT = 1303,
  };

  CQzOpenDataDlg(const std::string& opno, const std::string& path, const std::string& root,
                 QWidget* parent = nullptr);

  // Data-version of the program, compared with each file's.
  int m_nDataVersion = 7;
  int m_nDataRevision = 26;
  std::string m_strExt = "lvd";
  // The chosen file, operator and root after OK.
  std::string m_strPath;
  std::string m_strOpno;
  std::string m_strRoot;
  // The operator logged in before (re-login); empty at start-up.
  QzOperatorRec m_current;

  // Rebuilds the tree below the root; expanded folders stay expanded.
  void Rebuild();
  // Selects the item of a year file; false when the tree has none.
  bool SelectFile(const std::string& path);
  // Makes `folder` the root when it lies outside the root, then selects
  // "<folder>/<year>.<ext>" with operator 101 remembered (after "新建" and
  // after a search).
  void SelectFolderAndYear(const std::string& folder, const std::string& year);
  // The year file of the selected item; empty for none.
  std::string GetSelectedFile() const;
  // Deletes the selected year file: operator 101 with his password, a
  // confirmation, and the file's exclusive lock (a file open anywhere is
  // not deleted). False when nothing was deleted.
  bool DeleteDataFile();
  CBookDirTree* Tree() const { return m_pTree; }
  QComboBox* Operators() const { return m_pOperators; }
  CQzEdit* Password() const { return m_pPassword; }

  bool OnInitDialog() override;
  bool CheckData() override;
  bool OnCommand(int id) override;

 private:
  void FillOperators();

  CBookDirTree* m_pTree = nullptr;
  QComboBox* m_pOperators = nullptr;
  CQzEdit* m_pPassword = nullptr;
  std::vector<QzOperatorRec> m_operators;
  std::string m_strLoaded;
};

// The new-year-file dialog 813 (the first file of an account set): folder,
// year, and "&N.新建" to make "<folder>/<year>.lvd" with the default rows.
class CQzNewYearDlg : public CQzDlg {
 public:
  enum : int { IDD = 813, IDC_FOLDER = 1155, IDC_YEAR = 1105, IDC_NOTE = 1157, IDC_CREATE = 1074 };

  explicit CQzNewYearDlg(const std::string& folder, QWidget* parent = nullptr);

  // The file made by the last successful "&N.新建"; empty when none.
  std::string m_strCreated;
  CQzEdit* Folder() const { return m_pFolder; }
  CQzEdit* Year() const { return m_pYear; }

  // Makes the year file; false after a message.
  bool CreateYearFile();
  bool OnCommand(int id) override;

 private:
  CQzEdit* m_pFolder = nullptr;
  CQzEdit* m_pYear = nullptr;
};

// True when `folder` is an absolute path without empty, "." or ".." parts
// and without control characters.
bool QzIsValidAccountFolder(const std::string& folder);
