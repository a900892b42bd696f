#pragma once
// The dialogs of the interest table: 866 asks for the interest period, the
// account branch, the rate and the options; 867 for the date and summary
// of the interest records to post.

#include <functional>
#include <string>

#include "ui/qz_dlg.h"

namespace platform::db {
class Database;
}
class CQzAccountDlg;

// A daily rate (per mille) in a rate unit: 0 per day, 1 per month (30
// days), 2 per year (360 days).
double InterestRateInUnit(double daily, int unit);
// The shown text of a rate: up to 4 decimals, no separators.
std::string InterestRateText(double rate);

class CInterestDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum : int {
    IDD = 866,
    IDC_UNIT = 1000,
    IDC_DROP_ZERO = 1008,
    IDC_NEXT_LEVEL = 1045,
    IDC_ALL_LEVELS = 1046,
    IDC_UNREVIEWED = 1052,
    IDC_OWN_BOOK = 1054,
    IDC_COUNTER = 1057,
    IDC_START_YEAR = 1105,
    IDC_OK = 1200,
    IDC_START_MONTH = 1201,
    IDC_START_DAY = 1202,
    IDC_END_YEAR = 1203,
    IDC_END_MONTH = 1204,
    IDC_END_DAY = 1205,
    IDC_RATE = 1206,
    IDC_EQUAL_MONTHS = 1207,
    IDC_ACTUAL_MONTHS = 1208,
    IDC_DEBIT = 1209,
    IDC_CREDIT = 1210,
    IDC_ACCOUNT = 1211,
    IDC_BROWSE = 1212,
  };

  // doubleEntry: the tables Subt/P0, else XM/PX. Dates are 8-digit texts;
  // rate is the daily rate in per mille.
  CInterestDlg(int doubleEntry, platform::db::Database* db, const std::string& code,
               const std::string& start, const std::string& end, int unit, double rate,
               int direction, int method, int allLevels, int statusA, int statusB, int dropZero,
               QWidget* parent = nullptr);

  // Runs the dialog: 0 on cancel; 1 with the answers (the rate as a daily
  // rate). The other options are in the members afterwards.
  int Query(std::string* code, std::string* start, std::string* end, int* direction, int* method,
            double* rate, int* unit);

  // The daily rate the dialog holds: the exact value it was given or that
  // was typed, not the 4-decimal text shown.
  double DailyRate();

  // Runs the account list of 1212 "浏览..."; tests replace it.
  std::function<int(CQzAccountDlg& dlg)> m_fnRunAccountDlg;

  int m_nDoubleEntry;
  platform::db::Database* m_pDatabase;
  std::string m_strStartYear, m_strStartMonth, m_strStartDay;
  std::string m_strEndYear, m_strEndMonth, m_strEndDay;
  std::string m_strAccount;
  std::string m_strRate;
  int m_nUnit;
  bool m_bDebit, m_bCredit, m_bEqualMonths, m_bActualMonths, m_bNextLevel, m_bAllLevels;
  bool m_bUnreviewed, m_bOwnBook, m_bCounter, m_bDropZero;
  std::string m_strStartDate, m_strEndDate;

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;
  bool OnCommand(int id) override;

  // The unit list closed on a unit: the shown rate follows it.
  void OnUnitChange();
  void OnBrowse();

 private:
  bool Refuse(const std::string& message, int control);
  double m_dDailyRate;
  // The rate text as last shown; a different text was typed.
  std::string m_strShownRate;
};

class CInterestPostDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum : int {
    IDD = 867,
    IDC_YEAR = 1105,
    IDC_OK = 1229,
    IDC_MONTH = 1230,
    IDC_DAY = 1231,
    IDC_SUMMARY = 1232,
  };

  CInterestPostDlg(platform::db::Database* db, const std::string& date, QWidget* parent = nullptr);

  // The accepted date (8 digits) and summary.
  void GetResult(std::string* date, std::string* summary) const;

  platform::db::Database* m_pDatabase;
  std::string m_strYear, m_strMonth, m_strDay, m_strSummary;
  std::string m_strDate;

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;
  bool OnCommand(int id) override;

 private:
  bool Refuse(const std::string& message, int control);
};
