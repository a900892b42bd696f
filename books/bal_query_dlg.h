#pragma once
// Dialog 870 "账簿余额发生额查询": the period, the account, the levels
// shown, the record-status options, the accounts to drop and the choice
// between the balance table and the balance-and-turnover table.

#include <functional>
#include <string>

#include "ui/qz_dlg.h"

namespace platform::db {
class Database;
}

class CBalQueryDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum : int {
    IDD = 870,
    IDC_BALANCE_ONLY = 1002,
    IDC_TURNOVER = 1003,
    IDC_BROWSE = 1029,
    IDC_NEXT_LEVEL = 1047,
    IDC_ALL_LEVELS = 1048,
    IDC_UNREVIEWED = 1052,
    IDC_OWN_BOOK = 1054,
    IDC_COUNTER = 1057,
    IDC_DROP_CLOSING = 1060,
    IDC_DROP_TURNOVER = 1061,
    IDC_START_YEAR = 1072,
    IDC_START_MONTH = 1073,
    IDC_START_DAY = 1074,
    IDC_END_YEAR = 1075,
    IDC_END_MONTH = 1076,
    IDC_END_DAY = 1077,
    IDC_ACCOUNT = 1080,
    IDC_YEAR = 1106,
  };

  CBalQueryDlg(bool doubleEntry, platform::db::Database* db, const std::string& startDate,
               const std::string& endDate, const std::string& account, const std::string& level,
               int unreviewed, int ownBook, int dropLevelClosing, int dropZeroTurnover,
               bool balanceOnly, int templateId = IDD, QWidget* parent = nullptr);

  platform::db::Database* m_pDatabase;
  bool m_bDoubleEntry;
  std::string m_strYearText;
  std::string m_strStartDate, m_strEndDate;
  std::string m_strLevel;
  bool m_bBalanceOnly;
  std::string m_strStartYear, m_strStartMonth, m_strStartDay, m_strEndYear, m_strEndMonth,
      m_strEndDay;
  std::string m_strAccount;
  bool m_bUnreviewed, m_bOwnBook, m_bCounterAccount, m_bDropLevelClosing, m_bDropZeroTurnover;

  // Picks an account of the table pair for 1029 "浏览..." (the account list
  // dialog in its picking mode): true with the code chosen. Without one the
  // button is disabled.
  static std::function<bool(platform::db::Database* db, bool doubleEntry, std::string& code,
                            QWidget* parent)>&
  AccountPicker();

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;
  bool OnCommand(int id) override;

  // The turnover choice: reads the radios and enables the start date and
  // the drop-zero-turnover box for the balance-and-turnover table only.
  void OnTurnoverChoice();
  void OnBrowse();

 private:
  bool Refuse(const std::string& message, int control);
};
