#pragma once
// The operator administration dialogs:
//   810 "操作员及其操作权限表" (CQzOperatorDlg): the operators of the year
//       file and, for the selected one, his rights by module tab; every
//       change is written at once and logged (operation 10);
//   811 (CQzOperatorEditDlg): adds or modifies one operator;
//   812 "操作员口令设置" (CQzPasswordDlg): the logged-in operator changes or
//       clears his own password in two steps (operation 3).
// Only the system operator "101" may run 810 and 811; each of their
// handlers asks again, since a menu state is no guard.

#include <functional>
#include <string>
#include <vector>

#include "shell/qz_operator.h"
#include "ui/qz_dlg.h"
#include "ui/qz_list_ctrl.h"
#include "ui/qz_place_dlg.h"

class QTabBar;
namespace platform::db {
class Database;
}
class CQzOperatorEditDlg;

// True when the logged-in operator is the system operator "101".
bool QzIsSystemOperator();

// The operators (1044): code and name, icon 614.
class CQzOperatorList : public CQzListCtrl {
  Q_OBJECT

 public:
  explicit CQzOperatorList(QWidget* parent = nullptr);

  platform::db::Database* m_pDatabase = nullptr;
  std::vector<QzOperatorRec> m_arOperators;
  // The operator the list works on.
  QzOperatorRec m_rec;
  // Runs dialog 811; the default runs it modally. Tests replace it.
  std::function<int(CQzOperatorEditDlg& dlg)> m_fnRunEdit;

  // Reads every operator (with "101") and shows them.
  void Reload();
  // Selects and shows the row of a code; -1 when absent.
  int SelectCode(const std::string& code);
  // The code proposed for a new operator: one above the greatest code,
  // three digits.
  std::string NextCode() const;

  void OnNewItem() override;
  void OnOpenItem() override;
  void OnModifyItem() override;
  void OnDeleteItem() override;
  bool IsCommandAllowed(int id) override;
  void PrepareContextMenu(QMenu* popup) override;
  void GetIconIds(std::vector<int>& ids) override;
  std::string GetDataFileName() override;

 signals:
  // An operator's code or name changed.
  void operatorChanged();

 private:
  int RunEdit(CQzOperatorEditDlg& dlg);
};

// The rights of one operator (1046) on one module tab, as check boxes.
class CQzPowerList : public CQzListCtrl {
  Q_OBJECT

 public:
  // Reverses the check marks of the selected rows.
  static constexpr int kToggleCommand = 43116;

  explicit CQzPowerList(QWidget* parent = nullptr);

  platform::db::Database* m_pDatabase = nullptr;
  std::string m_strOpno = "101";
  int m_nTab = 0;
  bool m_bLoading = false;
  // The module code ("00", "02", ...) of each tab.
  std::vector<std::string> m_arModuleCodes;
  // The permission catalogue, and the code of each row shown.
  std::vector<std::string> m_arCodes, m_arNames;
  std::vector<std::string> m_arRowCodes;

  // Shows the rights of m_strOpno on tab m_nTab.
  void Fill();

  bool OnCommand(int id) override;
  bool OnCheckChanging(int row, bool ticked) override;
  bool IsCommandAllowed(int id) override;
  bool IsCommandEnabled(int id) override;
  void PrepareContextMenu(QMenu* popup) override;
  void GetIconIds(std::vector<int>& ids) override;
  std::string GetDataFileName() override;
};

class CQzOperatorDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum : int {
    IDD = 810,
    IDC_OPERATOR_LIST = 1044,
    IDC_MODULE_TABS = 1045,
    IDC_POWER_LIST = 1046,
    IDC_POWER_LABEL = 1047,
    IDC_CLOSE = 1063,
  };

  explicit CQzOperatorDlg(platform::db::Database* db, QWidget* parent = nullptr);

  platform::db::Database* m_pDatabase;
  CQzOperatorList* m_pOperators;
  QTabBar* m_pTabs;
  CQzPowerList* m_pPowers;
  std::string m_strLabel;

  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  // Enter modifies the selected operator; the dialog stays open.
  bool CheckData() override;

 private:
  void OnOperatorSelected();
  void OnTabChanged(int index);
};

class CQzOperatorEditDlg : public CQzPlaceDlg {
  Q_OBJECT

 public:
  enum : int { IDD = 811, IDC_CODE = 1042, IDC_NAME = 1043 };

  CQzOperatorEditDlg(platform::db::Database* db, const std::string& code, const std::string& name,
                     bool add, QWidget* parent = nullptr);

  platform::db::Database* m_pDatabase;
  bool m_bAdd;
  std::string m_strCode, m_strName;
  std::string m_strOldCode, m_strOldName;

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  // Refuses a code below "101", an empty name and a code in use; then adds
  // or changes the operator (with his rights and every reference to his
  // code) in one transaction and writes the log entry.
  bool CheckData() override;

 private:
  bool Refuse(const std::string& message, int control);
};

class CQzPasswordDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum : int {
    IDD = 812,
    IDC_PASSWORD = 1005,
    IDC_CONFIRM = 1006,
    IDC_PASSWORD_LABEL = 1065,
    IDC_CONFIRM_LABEL = 1066,
  };
  // The longest password the dialog takes.
  static constexpr int kMaxPassword = 9;

  CQzPasswordDlg(platform::db::Database* db, const std::string& opno, QWidget* parent = nullptr);

  platform::db::Database* m_pDatabase;
  std::string m_strOpno;
  std::string m_strPassword, m_strConfirm;
  // 0: the old password is asked; 1: the new one, twice.
  int m_nPhase = 0;

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
