#pragma once
// Dialog 880 "按账户录入数据": the month and the account whose ledger
// records the entry by account and month shows, and whether it opens
// read-only. Its texts are the entry's four remembered texts (year, month,
// account code, read-only flag "0" or "1").

#include <functional>
#include <string>
#include <vector>

#include "ui/qz_dlg.h"

namespace platform::db {
class Database;
}

class CEntryByAccountDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum {
    IDD = 880,
    IDC_READ_ONLY = 1000,
    IDC_ACCOUNT = 1105,
    IDC_BROWSE = 1193,
    IDC_YEAR = 1194,
    IDC_MONTH = 1195,
    IDC_OPEN = 1196,
  };

  CEntryByAccountDlg(platform::db::Database* db, QWidget* parent,
                     const std::vector<std::string>& remembered);

  platform::db::Database* m_pDatabase;
  std::string m_strYear, m_strMonth, m_strAccount;
  bool m_bReadOnly = false;
  // Runs the account list of "浏览..." (tests replace it).
  std::function<int(CQzDlg&)> m_fnRunDialog;

  // The month as YYYYMM ("%4d%2d" with blanks as "0").
  std::string GetMonth() const;
  // The four remembered texts of the answers.
  std::vector<std::string> GetRemembered() const;

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;
  bool OnCommand(int id) override;
  void OnBrowse();

 private:
  void UpdateOpenButton();
};

// The checks of dialog 880 without the dialog: 0 when the year, month and
// account are good, else the id of the control that takes the focus, with
// the message.
int XmCheckEntryByAccount(platform::db::Database* db, const std::string& year,
                          const std::string& month, const std::string& account,
                          std::string& message);

// Dialog 881 "按日期录入数据": the date whose ledger records of the
// logged-in operator the entry by date shows, and whether it opens
// read-only. Its texts are the entry's four remembered texts (year, month,
// day, read-only flag).
class CEntryByDateDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum {
    IDD = 881,
    IDC_READ_ONLY = 1001,
    IDC_YEAR = 1105,
    IDC_MONTH = 1197,
    IDC_DAY = 1198,
    IDC_OPEN = 1199,
  };

  CEntryByDateDlg(platform::db::Database* db, QWidget* parent,
                  const std::vector<std::string>& remembered);

  platform::db::Database* m_pDatabase;
  std::string m_strYear, m_strMonth, m_strDay;
  bool m_bReadOnly = false;

  // The date YYYYMMDD of the answers.
  std::string GetDate() const;

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;
  bool OnCommand(int id) override;
  // Whether the dialog may run: a year file without accounts is refused
  // with "本年度尚未设置任何账户".
  bool HasAccounts();
};

// The checks of dialog 881 without the dialog: 0 when the date is good,
// else the id of the edit that takes the focus, with the message.
int XmCheckEntryByDate(platform::db::Database* db, const std::string& year,
                       const std::string& month, const std::string& day, std::string& message);

// The next (forward) or previous day of a date YYYYMMDD, across months and
// years.
std::string XmStepDate(const std::string& date, bool forward);

// The first and last date of the business year (YYYYMMDD, spaces cut).
void XmBusinessYear(platform::db::Database* db, std::string* first, std::string* last);
