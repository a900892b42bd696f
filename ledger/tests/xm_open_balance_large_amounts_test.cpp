// Opening balances of a chart with amounts in the billions: sums of amounts
// stored with cents leave last bits (1000000000.10 + 0.20 - 1000000000.30 is
// not 0 in binary), which the account list must not show as a side or as an
// empty difference where the balances agree to the cent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_open_balance.h"

using xm_test::Account;
using xm_test::Exec;

namespace {

class OpenBalanceLargeAmounts : public xm_test::YearFileTest {
 protected:
  OpenBalanceLargeAmounts() : YearFileTest("xm-open-large") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "101";
  }
  void Save(const std::string& code, int f, double amount) {
    ASSERT_TRUE(COpenBalance(0).Save(code, f, 0, amount, &db)) << code;
  }
  std::vector<std::string> Row(CQzAccountDlg& dlg, int row) {
    std::vector<std::string> out;
    for (int c = 0; c < 6; ++c) out.push_back(dlg.m_list.GetItemText(row, c));
    return out;
  }
};

TEST_F(OpenBalanceLargeAmounts, BalancedChartShowsZeroDifferenceAndNoSideForANetZeroParent) {
  Exec(db, {Account("1", "库存现金"), Account("2", "银行存款"), Account("2-1", "工行"),
            Account("2-2", "中行"), Account("3", "短期借款"), Account("5", "往来"),
            Account("5-1", "甲公司"), Account("5-2", "乙公司"), Account("5-3", "丙公司")});
  Save("1", 1, 1000000000.10);
  Save("2-1", 1, 0.20);
  Save("3", -1, 1000000000.30);
  // A parent whose customers net to nothing.
  Save("5-1", 1, 10000000000.10);
  Save("5-2", 1, 0.20);
  Save("5-3", -1, 10000000000.30);

  {
    CQzAccountDlg top(0, &db, 0, "", false, true, false, false, false, false, false, 5, false);
    top.show();
    ASSERT_EQ(top.m_list.GetItemCount(), 4);
    EXPECT_EQ(Row(top, 0),
              (std::vector<std::string>{"1", "库存现金", "", "", "借", "1,000,000,000.10"}));
    EXPECT_EQ(Row(top, 1), (std::vector<std::string>{"2", "银行存款", "", "", "借", "0.20"}));
    EXPECT_EQ(Row(top, 2),
              (std::vector<std::string>{"3", "短期借款", "", "", "贷", "1,000,000,000.30"}));
    EXPECT_EQ(Row(top, 3), (std::vector<std::string>{"5", "往来", "", "", "平", ""}));
    EXPECT_EQ(top.GetDlgItemText(CQzAccountDlg::IDC_DEBIT_TOTAL), " 1,000,000,000.30");
    EXPECT_EQ(top.GetDlgItemText(CQzAccountDlg::IDC_CREDIT_TOTAL), " 1,000,000,000.30");
    EXPECT_EQ(top.GetDlgItemText(CQzAccountDlg::IDC_DIFFERENCE), "             0.00");
  }
  {
    CQzAccountDlg level(0, &db, 0, "5-1", false, true, false, false, false, false, false, 5, false);
    level.show();
    EXPECT_EQ(level.GetDlgItemText(CQzAccountDlg::IDC_DEBIT_TOTAL), "10,000,000,000.30");
    EXPECT_EQ(level.GetDlgItemText(CQzAccountDlg::IDC_CREDIT_TOTAL), "10,000,000,000.30");
    EXPECT_EQ(level.GetDlgItemText(CQzAccountDlg::IDC_DIFFERENCE), "             0.00");
  }
}

// Only the amounts are rounded: a quantity the year-end carry wrote with 6
// decimals keeps the unit price the entry dialog shows for it.
TEST_F(OpenBalanceLargeAmounts, ACarriedQuantityKeepsItsUnitPrice) {
  Exec(db, {Account("1211", "原材料"), Account("1211-1", "钢材", "0", "1", "吨"),
            "Insert Into PX(TT,T,CER,RN,DZ,MRY,KNO,OPNO,F,MY,NU,MK,LY,bz) Values('01','20260101',"
            "'',0,'','上年结转','1211-1','',1,10000,3.333333,'4','0','0')"});
  CQzAccountDlg level(0, &db, 0, "1211-1", false, true, false, false, false, false, false, 5,
                      false);
  level.show();
  EXPECT_EQ(Row(level, 0), (std::vector<std::string>{"1211-1", "钢材", "3.3333", "3,000.0003", "借",
                                                     "10,000.00"}));
}

}  // namespace
