#pragma once
// Dialog 882 "Ravonel软件(余额调节)": the period, the reconciled account and
// the balance the counterpart reports for the balance reconciliation table.

#include <string>
#include <vector>

#include "ui/qz_dlg.h"

namespace platform::db {
class Database;
}

class CBalanceAdjustDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum : int {
    IDD = 882,
    IDC_START_YEAR = 1105,
    IDC_END_YEAR = 1220,
    IDC_START_MONTH = 1221,
    IDC_END_MONTH = 1222,
    IDC_START_DAY = 1223,
    IDC_END_DAY = 1224,
    IDC_ACCOUNT = 1225,
    IDC_BROWSE = 1226,
    IDC_OTHER_BALANCE = 1227,
    IDC_CONFIRM = 1228,
  };

  // texts: the eight remembered parameters (date parts, code, balance).
  CBalanceAdjustDlg(platform::db::Database* db, const std::vector<std::string>& texts,
                    QWidget* parent = nullptr);

  platform::db::Database* m_pDatabase;
  std::string m_strStartYear, m_strStartMonth, m_strStartDay, m_strEndYear, m_strEndMonth,
      m_strEndDay, m_strAccount, m_strOtherBalance;

  // Runs the dialog: 1 on OK with the 8-digit dates, the code and the
  // counterpart balance (0 when its text holds no number), 0 on cancel.
  int RunQuery(std::string& start, std::string& end, std::string& code, double& otherBalance);

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;
  bool OnCommand(int id) override;
  void OnBrowse();
};
