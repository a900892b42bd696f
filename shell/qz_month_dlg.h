#pragma once
// The business-month dialog (814, "设置业务月"): lists the thirteen dates of
// the calendar of a year file and changes one date at a time under the
// ordering rules of QzCheckMonthDate. Every accepted change is asked of the
// modules, stored and written to the operation log; Enter never closes the
// dialog.

#include <string>
#include <vector>

#include "foundation/qz_month.h"
#include "ui/qz_dlg.h"
#include "ui/qz_list_ctrl.h"

namespace platform::db {
class Database;
}
class CQzMonthDlg;

// The operation-log note of a changed calendar date (operation 7).
std::string QzMonthLogNote(const std::string& oldDate, const std::string& newDate);
inline constexpr int kQzMonthLogOperation = 7;

// The list of calendar rows (1011): name and date, icon 609.
class CQzMonthList : public CQzListCtrl {
  Q_OBJECT

 public:
  explicit CQzMonthList(QWidget* parent = nullptr);

  int m_nYear = 0;
  platform::db::Database* m_pDatabase = nullptr;
  std::vector<QzNameTriple> m_arMonths;
  // The dialog that stores accepted dates; null stores nothing.
  CQzMonthDlg* m_pDlg = nullptr;

  // Reads the calendar and shows it (at most 13 rows).
  void Reload();
  // Checks a new date for row `index` and, when the dialog stores it,
  // writes the log entry and shows it. False after a message or when
  // nothing changed.
  bool SetMonthDate(int index, const std::string& text);
  // Reads the stored calendar into the list and checks `text` for row
  // `index` against it; false with the refusal in `message` (empty when
  // nothing would change). Rows deleted or added meanwhile refill the list
  // (no line selected) and refuse the date.
  bool CheckStoredMonthDate(int index, const std::string& text, std::string& message);

  // The owner turns the open and modify commands into editing the date.
  std::function<void()> m_onEdit;

  void OnOpenItem() override;
  void OnModifyItem() override;
  bool IsCommandAllowed(int id) override;
  void PrepareContextMenu(QMenu* popup) override;
  void GetIconIds(std::vector<int>& ids) override;
  std::string GetDataFileName() override;
};

class CQzMonthDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum : int {
    IDD = 814,
    IDC_MONTH_LIST = 1011,
    IDC_MONTH_DATE = 1012,
    IDC_MONTH_NAME = 1013,
    IDC_MONTH_SET = 1015,
  };

  CQzMonthDlg(platform::db::Database* db, int year, QWidget* parent = nullptr);

  platform::db::Database* m_pDatabase;
  int m_nYear;
  std::string m_strWord = "业务";
  std::string m_strDate;
  int m_nSelected = -1;
  CQzMonthList* m_pList;

  // Stores an accepted date (row CsN, new, old): the modules may refuse.
  virtual bool SaveMonth(int csN, const std::string& newDate, const std::string& oldDate);

  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  // Enter never closes the dialog.
  bool CheckData() override { return false; }

  // Enables the date edit with the focus on its day (the list's open and
  // modify commands).
  void BeginEdit();

 private:
  void OnSelectionChanged();
  void OnSet();
};
