// Entering an account in the account list to give it sub-accounts, at the
// edge of the code length: a sub-account's code is its parent's, "-" and
// at least one digit, and no code may pass 25 characters. A leaf of 23
// characters can be entered and gets a sub-account of 25; a leaf of 24
// (or 25) characters has no room for any and is not entered, rather than
// showing an empty level whose 新增 can only fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_acct_entry_dlg.h"

namespace xm_code_room_test {

using xm_test::Account;
using xm_test::Exec;
using xm_test::Rows;

class AccountCodeRoom : public xm_test::YearFileTest {
 protected:
  AccountCodeRoom() : YearFileTest("xm-code-room") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "101";
  }
  // The parents of `code` and the account itself.
  void AddWithParents(const std::string& code) {
    std::vector<std::string> rows;
    std::string part;
    for (char c : code) {
      if (c == '-') rows.push_back(Account(part, "上级"));
      part += c;
    }
    rows.push_back(Account(code, "末级"));
    Exec(db, rows);
  }
};

TEST_F(AccountCodeRoom, ALeafIsEnteredOnlyWhenASubAccountFits) {
  const struct {
    std::string code;
    bool enters;
  } cases[] = {
      {"12345678901234567890123", true},     // level 1, 23 characters
      {"1-2-3-4-5-6-7-8-9-1-2-3", true},     // level 12, 23 characters
      {"123456789012345678901234", false},   // level 1, 24 characters
      {"1-2-3-4-5-6-7-8-9-10-1-2", false},   // level 12, 24 characters
      {"1-2-3-4-5-6-7-8-9-10-11-1", false},  // level 12, 25 characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Exec(db, {"Delete From XM"});
    AddWithParents(c.code);
    CQzAccountDlg list(0, &db, 0, c.code, false, false, false, false, false, false, false, 5,
                       false);
    list.show();
    ASSERT_EQ(list.m_list.SelectedCode(), c.code);
    const std::string level = list.m_strCode;
    list.OnCommand(CQzAccountDlg::IDC_ENTER);
    if (!c.enters) {
      // The level stays as it was, the account still selected; opening it
      // (Enter, a double click) does not enter it either.
      EXPECT_EQ(list.m_strCode, level);
      EXPECT_EQ(list.m_list.SelectedCode(), c.code);
      list.OnCommand(CQzAccountDlg::IDC_OPEN);
      EXPECT_EQ(list.m_strCode, level);
      continue;
    }
    ASSERT_EQ(list.m_strCode, c.code);
    // 新增 below it proposes the one digit that fits, and the account of 25
    // characters is stored.
    int runs = 0;
    list.m_fnRunDialog = [&](CQzDlg& d) {
      if (runs++) return static_cast<int>(IDCANCEL);
      auto& entry = dynamic_cast<CAcctEntryDlg&>(d);
      entry.show();
      EXPECT_EQ(entry.GetDlgItemText(CAcctEntryDlg::IDC_CODE), "1");
      entry.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "子目");
      entry.OnOK();
      return entry.result();
    };
    list.OnCommand(CQzAccountDlg::IDC_NEW);
    EXPECT_EQ(
        Rows(db, "Select KNO,CLAS From XM Where KNO='" + c.code + "-1'"),
        std::vector<std::string>{
            c.code + "-1|" + std::to_string(std::count(c.code.begin(), c.code.end(), '-') + 2)});
  }
}

// 新增 proposes the number after the largest of the level. Parts of ten or
// more digits (from another program, or 2147483647 typed here) leave no
// number after them that a code part takes: the code is left for the user
// to type, instead of a negative proposal or a failure to open the dialog.
TEST_F(AccountCodeRoom, NewAccountBesideAVeryLargeCodePart) {
  const struct {
    std::vector<std::string> codes;  // besides 7 and 7-1
    std::string level, proposed, typed;
  } cases[] = {
      {{"2147483647"}, "", "", "3"},     {{"1234567890123456789012345"}, "", "", "3"},
      {{"7-99999999999"}, "7", "", "2"}, {{"7-2147483646"}, "7", "2147483647", "2147483647"},
      {{"7-20"}, "7", "21", "21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codes[0]);
    Exec(db, {"Delete From XM", Account("7", "上级"), Account("7-1", "一")});
    for (const std::string& code : c.codes) Exec(db, {Account(code, "大号")});
    CQzAccountDlg list(0, &db, 0, c.codes[0], false, false, false, false, false, false, false, 5,
                       false);
    list.show();
    ASSERT_EQ(list.m_strCode, c.level);
    int runs = 0;
    list.m_fnRunDialog = [&](CQzDlg& d) {
      if (runs++) return static_cast<int>(IDCANCEL);
      auto& entry = dynamic_cast<CAcctEntryDlg&>(d);
      entry.show();
      EXPECT_EQ(entry.GetDlgItemText(CAcctEntryDlg::IDC_CODE), c.proposed);
      entry.SetDlgItemText(CAcctEntryDlg::IDC_CODE, c.typed);
      entry.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "新户");
      entry.OnOK();
      return entry.result();
    };
    messages.shown.clear();
    list.OnCommand(CQzAccountDlg::IDC_NEW);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    const std::string code = c.level.empty() ? c.typed : c.level + "-" + c.typed;
    EXPECT_EQ(Rows(db, "Select NA From XM Where KNO='" + code + "'"),
              std::vector<std::string>{"新户"});
  }
}

}  // namespace xm_code_room_test
