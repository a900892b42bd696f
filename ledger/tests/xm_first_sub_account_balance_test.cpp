// The first sub-account of an account with records, added in the opening-
// balance mode: it takes over the records and the opening balance, and an
// amount typed for it replaces that opening balance, which the notice then
// says with its figure.
#include <gtest/gtest.h>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_acct_entry_dlg.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Record;
using xm_test::Rows;

namespace {

std::string Opening(const std::string& code, int f, double my) {
  return "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20260101','',0,'',"
         "'期 初 余 额','" +
         code + "'," + std::to_string(f) + "," + std::to_string(my) + ",0,'4','01','101','0','0')";
}

class FirstSubAccountBalance : public xm_test::YearFileTest {
 protected:
  FirstSubAccountBalance() : YearFileTest("xm-first-sub") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "102";
    app.dataTypes.push_back(&xm);
  }
  CXmDataType xm;
};

TEST_F(FirstSubAccountBalance, TypedAmountReplacesTheOpeningBalanceTakenOver) {
  const struct {
    std::vector<std::string> rows;  // of account 1 besides a record in March
    const char* typed;
    std::vector<std::string> openings;  // KNO|F|MY afterwards
    const char* notice;
  } cases[] = {
      {{Opening("1", 1, 1000)},
       "200",
       {"1-1|1|200.0"},
       "账户“1”原有的账簿记录已转到新的子账户“1-1”下；原有的期初余额（借方1,000.00）已换成所录入"
       "的期初余额。"},
      {{Opening("1", -1, 1234.5)},
       "",
       {"1-1|-1|1234.5"},
       "账户“1”原有的账簿记录（含期初余额）已转到新的子账户“1-1”下。"},
      {{}, "200", {"1-1|1|200.0"}, "账户“1”原有的账簿记录（含期初余额）已转到新的子账户“1-1”下。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Exec(db, {"Delete From XM", "Delete From PX", Account("1", "现金"),
              Record("20260305", "1", 1, "1", -1, 3)});
    Exec(db, c.rows);
    CAcctEntryDlg dlg(0, &db, "1", "", true);
    dlg.m_bOpenBalance = true;
    dlg.m_nDirection = 1;
    dlg.show();
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "库存");
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_AMOUNT, c.typed);
    messages.shown.clear();
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(Rows(db, "Select KNO,F,MY From PX Where CER='' Order By KNO"), c.openings);
    EXPECT_EQ(Rows(db, "Select KNO,MY From PX Where CER<>''"), std::vector<std::string>{"1-1|3.0"});
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, c.notice);
  }
}

}  // namespace
