// The opening-balance account list opened by an operator who may open it
// (年初账户余额) but not change accounts (账户设置): opening an account
// without sub-accounts, where the others edit its balance, says which right
// is missing instead of doing nothing; a parent is still entered.
#include <gtest/gtest.h>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_open_balance.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Rows;

namespace {

class OpenBalanceRights : public xm_test::YearFileTest {
 protected:
  OpenBalanceRights() : YearFileTest("xm-open-rights") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "103";
    app.allPowers = false;
    app.powers = "0212";
  }
};

TEST_F(OpenBalanceRights, OpeningAnAccountWithoutTheRightSaysSo) {
  Exec(db, {Account("1001", "库存现金"), Account("1131", "应收账款"), Account("1131-1", "甲")});
  CQzAccountDlg dlg(0, &db, 0, "", false, true, false, false, false, false, false, 5, false);
  dlg.show();
  ASSERT_GE(dlg.m_list.SelectItemByText("1001"), 0);
  dlg.OnOK();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "您没有操作权限（0211）！");
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(Rows(db, "Select Count(*) From PX"), std::vector<std::string>{"0"});

  dlg.m_list.ClearSelection();
  ASSERT_GE(dlg.m_list.SelectItemByText("1131"), 0);
  dlg.OnOK();
  EXPECT_EQ(dlg.m_strCode, "1131");
  EXPECT_EQ(messages.shown.size(), 1u);
}

}  // namespace
