// An account changed in the opening-balance mode whose balance fields the
// user leaves as shown: its opening row stays as stored. Rewriting it from
// the fields dropped the quantity of an account whose quantity accounting
// was switched off (the fields do not show it), so that switching it on
// again left the opening quantity at 0 beside the records' quantities.
#include <gtest/gtest.h>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_acct_entry_dlg.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Rows;

namespace {

class UnchangedOpeningBalance : public xm_test::YearFileTest {
 protected:
  UnchangedOpeningBalance() : YearFileTest("xm-unchanged-balance") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "102";
    app.dataTypes.push_back(&xm);
  }
  CXmDataType xm;
};

TEST_F(UnchangedOpeningBalance, RenameOrRecodeKeepsTheStoredRowAndATypedAmountReplacesIt) {
  const struct {
    const char* name;
    const char* part;
    const char* amount;  // typed, or nullptr to leave the field as shown
    std::vector<std::string> after;  // KNO|F|MY|NU|OPNO of the opening rows
  } cases[] = {
      {"钢板", "1", nullptr, {"2-1|1|5000.0|100.0|101"}},
      {"钢材", "7", nullptr, {"2-7|1|5000.0|100.0|101"}},
      {"钢材", "1", "6000", {"2-1|1|6000.0|0.0|102"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    Exec(db, {"Delete From XM", "Delete From PX", Account("2", "材料"), Account("2-1", "钢材"),
              "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20260101','',"
              "0,'','期 初 余 额','2-1',1,5000,100,'4','01','101','0','0')"});
    CAcctEntryDlg dlg(0, &db, "2", "2-1", false);
    dlg.m_bOpenBalance = true;
    dlg.show();
    ASSERT_EQ(dlg.m_nLayout, 1);
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_NAME, c.name);
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_CODE, c.part);
    if (c.amount) dlg.SetDlgItemText(CAcctEntryDlg::IDC_AMOUNT, c.amount);
    dlg.OnOK();
    ASSERT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(Rows(db, "Select KNO,F,MY,NU,OPNO From PX Where CER='' Order By KNO"), c.after);
    EXPECT_EQ(Rows(db, "Select KNO,NA From XM Where KNO<>'2'"),
              std::vector<std::string>{std::string("2-") + c.part + "|" + c.name});
  }
}

}  // namespace
