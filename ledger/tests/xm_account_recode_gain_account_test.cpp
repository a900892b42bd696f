// A currency names its exchange gain or loss account by code (WBT.HO). When
// that account is re-coded, or hands its records to its first sub-account,
// the currency follows it, as the records do: the currency list would
// otherwise name an account that is gone or is no longer a lowest-level
// account, and the currency could not be changed until it was set again.
// For the same reason such an account is not deleted.
#include <gtest/gtest.h>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_acct_entry_dlg.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Record;
using xm_test::Rows;

namespace {

class GainAccountRecode : public xm_test::YearFileTest {
 protected:
  GainAccountRecode() : YearFileTest("xm-gain-recode") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "102";
    app.dataTypes.push_back(&xm);
    Exec(db, {Account("6", "汇兑损益"), Account("66", "其他"), Account("7", "财务费用"),
              Account("7-1", "汇兑"), "Insert Into WBT(WNO,NA,HO) Values('0001','美元','6')",
              "Insert Into WBT(WNO,NA,HO) Values('0002','日元','66')",
              "Insert Into WBT(WNO,NA,HO) Values('0003','欧元','7-1')",
              Record("20260305", "1", 1, "6", -1, 30)});
  }
  std::vector<std::string> GainAccounts() {
    return Rows(db, "Select WNO,HO From WBT Order By WNO");
  }
  CXmDataType xm;
};

TEST_F(GainAccountRecode, CurrencyFollowsItsAccount) {
  struct Step {
    const char* parent;  // the level the dialog works in
    const char* code;    // the account changed, empty for a new account
    const char* part;    // the code part typed
    std::vector<std::string> after;
  };
  const Step steps[] = {
      // A changed code: the currency names the new code; the account 66,
      // whose code begins with the same digit, keeps its own.
      {"", "6", "8", {"0001|8", "0002|66", "0003|7-1"}},
      // The first sub-account takes the records over and the currency too.
      {"8", "", "1", {"0001|8-1", "0002|66", "0003|7-1"}},
      // A parent re-coded: the currency of its sub-account follows.
      {"", "7", "9", {"0001|8-1", "0002|66", "0003|9-1"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.code) + " -> " + s.part);
    const bool isNew = *s.code == '\0';
    CAcctEntryDlg dlg(0, &db, s.parent, s.code, isNew);
    dlg.show();
    dlg.SetDlgItemText(CAcctEntryDlg::IDC_CODE, s.part);
    if (isNew) dlg.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "明细");
    dlg.OnOK();
    ASSERT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(GainAccounts(), s.after);
  }
  EXPECT_EQ(Rows(db, "Select KNO From PX"), std::vector<std::string>{"8-1"});
}

TEST_F(GainAccountRecode, TheGainAccountOfACurrencyIsNotDeleted) {
  CQzAccountDlg dlg(0, &db, 0, "", false, false, false, false, false, false, false, 5, false);
  struct Case {
    const char* code;
    const char* reason;  // empty: deleted
  };
  const Case cases[] = {
      {"7",
       "账户“7 财务费用”或其下级账户是币种“0003 欧元”的汇兑损益科目，不能删除！"
       "请先在“外币账户设置”中改换该币种的汇兑损益科目。"},
      {"66",
       "账户“66 其他”或其下级账户是币种“0002 日元”的汇兑损益科目，不能删除！"
       "请先在“外币账户设置”中改换该币种的汇兑损益科目。"},
  };
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_FALSE(dlg.CanDelete(c.code, &reason)) << c.code;
    EXPECT_EQ(reason, c.reason);
  }
  // A currency whose name another program left empty still holds its account.
  Exec(db, {"Update WBT Set NA=NULL Where WNO='0003'"});
  std::string unnamed;
  EXPECT_FALSE(dlg.CanDelete("7", &unnamed));
  EXPECT_EQ(unnamed,
            "账户“7 财务费用”或其下级账户是币种“0003”的汇兑损益科目，不能删除！"
            "请先在“外币账户设置”中改换该币种的汇兑损益科目。");
  // Once the currency names another account the former one goes.
  Exec(db, {"Update WBT Set HO='' Where WNO='0002'"});
  std::string reason;
  EXPECT_TRUE(dlg.CanDelete("66", &reason));
  dlg.DeleteItem("66");
  EXPECT_EQ(Rows(db, "Select Count(*) From XM Where KNO='66'"), std::vector<std::string>{"0"});
}

}  // namespace
