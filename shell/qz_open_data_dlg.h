#pragma once
// The open-data-file dialog 815: the account sets below the data root as a
// tree of folders and year files, the operators of the selected year file
// and the password. OK checks the data version and the password; the
// chosen file, operator and data root are then in the dialog's members.
// Button 1075 runs dialog 813 (CQzNewYearDlg, qz_new_year_dlg.h).

#include <string>
#include <vector>

#include "shell/qz_new_year_dlg.h"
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
  // Waits for the password check it started ahead.
  ~CQzOpenDataDlg() override;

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
  // The year file of the selected item, named by its real folder; empty
  // for none.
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
  // Starts the slow part of the password check of the operator chosen, for
  // the password the dialog holds (QzComparePasswordAhead).
  void CheckPasswordAhead();
  // For a file whose operators could not be read because another program
  // held it: reads them again (saying so when it is still busy) and gives
  // true, and the command that asked stops there. False for other files.
  bool RereadBusyFile(const std::string& file);
  // For a file whose operators could not be read because it is no year
  // file (not a database, or one without this program's tables): shows the
  // environment's message of why it cannot be opened and gives true, and
  // the command that asked stops there. A file that opens now has its
  // operators listed instead. False for other files.
  bool TellUnreadableFile(const std::string& file);

  CBookDirTree* m_pTree = nullptr;
  QComboBox* m_pOperators = nullptr;
  CQzEdit* m_pPassword = nullptr;
  std::vector<QzOperatorRec> m_operators;
  std::string m_strLoaded;
  // The file whose operators could not be read because another program
  // held it.
  std::string m_strBusy;
  // The file whose operators could not be read because it is no year file.
  std::string m_strUnreadable;
};
