#pragma once
// Dialog 966 "会计与出纳对账单": the business month, the double-entry
// subject (Subt) and the ledger account (XM) to check against each other,
// and the options of the accountant-versus-cashier check.

#include <string>

#include "ledger/zw_subt.h"
#include "ui/qz_dlg.h"

namespace platform::db {
class Database;
}

class CCashCheckDlg : public CQzDlg {
  Q_OBJECT

 public:
  enum : int {
    IDD = 966,
    IDC_MONTH = 1000,
    IDC_CODE0 = 1001,
    IDC_NAME0 = 1002,
    IDC_BROWSE0 = 1003,
    IDC_INCLUDE0 = 1004,
    IDC_CODE1 = 1005,
    IDC_NAME1 = 1006,
    IDC_BROWSE1 = 1007,
    IDC_INCLUDE1 = 1008,
    IDC_ONLY_DIFFERENCES = 1009,
  };

  // The records give the codes and names (side 0 is read from Subt, side 1
  // from XM); month is "01" to "12".
  CCashCheckDlg(const CZwSubt& subject0, const CZwSubt& subject1, int include0, int include1,
                int onlyDifferences, const std::string& month, platform::db::Database* db,
                QWidget* parent = nullptr);

  CZwSubt m_subject[2];
  bool m_bInclude[2] = {false, false};
  bool m_bOnlyDifferences = false;
  std::string m_strMonth;  // "01" to "12" after OK
  int m_nMonth = -1;       // the selected index of the month box
  platform::db::Database* m_pDatabase;

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;
  bool OnCommand(int id) override;

  // Reads the side's name for its code (empty when there is no such code);
  // true when the code exists. When confirming, a year file another program
  // holds throws its busy error instead of reading as no such code.
  bool ReadName(int side, bool confirming = false);
  void OnCodeChanged(int side);
  void OnBrowse(int side);
};
