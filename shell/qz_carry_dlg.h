#pragma once
// The year-end carry-forward dialog 809 "年末转账": lists the carry-forward
// items of every module (CQzApp::GetCarryItems), finds the previous year's
// file of the account set (at most ten years back), and carries the chosen
// items from it into the open year file through each module's CarryForward.
// An item whose tables already hold rows in the open file shows icon 613,
// one without icon 612.

#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/services/services.h"
#include "ui/qz_list_ctrl.h"
#include "ui/qz_place_dlg.h"

class CQzDataType;
class CQzEnvironment;
class CQzCarryDlg;
class QLabel;
class QProgressBar;
class QTimer;

// Carries item `code` (as the application's item list gives it) of module
// `type` from one year file into the next. True when it was carried; false
// when the module refused it (and said why) or it failed, the file then as
// it was: a database error is shown as 结转“<name>”失败！ with its reason.
bool QzCarryOneItem(CQzDataType* type, int code, const std::string& name,
                    platform::db::Database* from, platform::db::Database* to, QWidget* status);

// Says how a carry of several items ended, after each failed item has said
// why: "结转完毕！" when every item was carried, "其余项目结转完毕！" when
// some were, nothing when none was.
void QzTellCarryEnd(int carried, int failed, platform::MsgIcon icon);

class CQzCarryList : public CQzListCtrl {
  Q_OBJECT

 public:
  explicit CQzCarryList(CQzCarryDlg* dlg, QWidget* parent = nullptr);
  void GetIconIds(std::vector<int>& ids) override;
  bool IsCommandAllowed(int id) override;
  void PrepareContextMenu(QMenu* popup) override;
  void OnOpenItem() override;

 private:
  CQzCarryDlg* m_pDlg;
};

class CQzCarryDlg : public CQzPlaceDlg {
  Q_OBJECT

 public:
  enum : int {
    IDD = 809,
    IDC_LIST = 1026,
    IDC_ARROW = 1062,
    IDC_UNIT = 1089,
    IDC_PREVIOUS = 1090,
    IDC_CURRENT = 1091,
    IDC_STATUS = 1092,
    IDC_PROGRESS = 1101,
  };
  // Icons of the list: the item has no data yet / already holds data.
  static constexpr int kIconEmpty = 612;
  static constexpr int kIconCarried = 613;

  CQzCarryDlg(CQzEnvironment* env, QWidget* parent = nullptr);
  ~CQzCarryDlg() override;

  // Finds and opens the previous year's file, then runs the dialog. Without
  // a file within ten years, or when the previous year's file does not
  // open: the message and IDCANCEL.
  int Run();

  // The first of the ten years before the open one whose file exists; true
  // when it opens as a year data file. A file that exists but does not open
  // (read-only, damaged) is not passed over for an older year, whose
  // balances are not the ones to carry: false with `path` set to it and
  // `reason` (when given) to the check's message. False with an empty
  // `path` when no file exists.
  bool FindPreviousYearFile(std::string& path, std::string* reason = nullptr);
  // Refills the list from the application's item list.
  void FillItems();
  // True when any of the blank-separated tables holds a row.
  static bool IsItemCarried(platform::db::Database* db, const std::string& tables);
  // Carries the selected items ("结转(&S)" and the list's open command).
  void Carry();

  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  // Enter and the default button carry; the dialog closes only by "关闭(&X)".
  void OnOK() override { Carry(); }
  // Not while a carry runs: the window takes its events then.
  void OnCancel() override;

  CQzCarryList* List() const { return m_pList; }
  const std::vector<int>& Codes() const { return m_arCodes; }
  // The icon each row shows (kIconEmpty or kIconCarried).
  const std::vector<int>& Icons() const { return m_arIcons; }
  platform::db::Database* PreviousDatabase() { return &m_prevDb; }
  const std::string& PreviousYear() const { return m_strPrevYear; }
  QLabel* StatusText() const;

 private:
  CQzEnvironment* m_pEnv;
  platform::db::Database m_prevDb;
  std::string m_strPrevYear;
  std::vector<int> m_arCodes;
  std::vector<std::string> m_arNames;
  std::vector<int> m_arIcons;
  CQzCarryList* m_pList;
  QProgressBar* m_pProgress = nullptr;
  QTimer* m_pTimer = nullptr;
  // A carry is running; another asked for meanwhile is not started.
  bool m_bCarrying = false;
};
