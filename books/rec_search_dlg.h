#pragma once
// The criteria dialog of the record search (871 "模糊账页条件").

#include <functional>
#include <string>
#include <vector>

#include "books/rec_search.h"
#include "ui/qz_dlg.h"

namespace platform::db {
class Database;
}

class CRecSearchDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum : int {
    IDD = 871,
    IDC_YEAR = 1005,
    IDC_SUMMARY = 1018,
    IDC_ACCOUNT = 1019,
    IDC_AMOUNT_TO = 1105,
    IDC_START_MONTH = 1112,
    IDC_END_MONTH = 1113,
    IDC_DEBIT = 1183,
    IDC_CREDIT = 1184,
    IDC_ANY = 1185,
    IDC_AMOUNT_FROM = 1187,
    IDC_OPEN = 1188,
    IDC_BY_DATE = 1190,
    IDC_BY_ACCOUNT = 1191,
    IDC_BROWSE = 1192,
  };

  // Reads the criteria from the 9 settings (summary, account, amount from,
  // amount to, year, start month, end month, sort, direction).
  CRecSearchDlg(const std::vector<std::string>& settings, bool doubleEntry,
                platform::db::Database* db, QWidget* parent = nullptr);

  // Runs the dialog; on OK gives the caption and the search SQL.
  bool BuildQuery(std::string* caption, std::string* sql);
  // The settings of the criteria as the document keeps them.
  std::vector<std::string> Settings() const;

  // The account picker of "浏览科目..." (the account list dialog in its
  // picking mode): (double-entry, database, start code, chosen code out),
  // true on OK. Without one the button is disabled.
  using AccountPicker =
      std::function<bool(bool, platform::db::Database*, const std::string&, std::string*)>;
  static void SetAccountPicker(AccountPicker picker);

  CRecSearchCriteria m_criteria;
  platform::db::Database* m_pDatabase;

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;
  bool OnCommand(int id) override;
  // Enables "打开" and the sort radios from the controls.
  void ReadControls();
};
