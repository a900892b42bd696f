// Accounts whose level, column side and width are empty (NULL), as a row
// added through SQL maintenance leaves them: giving them attributes, moving
// them and copying them into another year file keep every account and its
// records, and the empty values stay empty. A copied subtree leaves out an
// account the rules refuse together with the accounts below it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>

#include <memory>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_acct_attr_dlg.h"
#include "ledger/xm_acct_entry_dlg.h"
#include "ledger/zw_subt.h"

using xm_test::Account;
using xm_test::Exec;
using xm_test::Record;
using xm_test::Rows;

namespace {

class EmptyAccountValues : public xm_test::YearFileTest {
 protected:
  EmptyAccountValues() : YearFileTest("xm-empty-values") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "102";
    app.dataTypes.push_back(&xm);
    Exec(db, {Account("1", "现金"), Account("2", "银行"), Account("2-1", "工行"),
              Account("2-2", "农行"), Account("4", "应收"), Record("20260105", "1", 1, "2-2", 1, 7),
              Record("20260405", "2", 1, "4", -1, 8),
              "Update XM Set CLAS=Null,DLF=Null,DLW=Null Where KNO In ('2-2','4')"});
  }
  std::unique_ptr<CQzAccountDlg> Open(platform::db::Database* on, const std::string& code) {
    auto dlg = std::make_unique<CQzAccountDlg>(0, on, 0, code, false, false, false, false, false,
                                               false, false, 5, false);
    dlg->show();
    return dlg;
  }
  std::vector<std::string> Accounts(platform::db::Database& on) {
    return Rows(on, "Select KNO,CLAS,DLF,DLW,FZ,FZN From XM Order By KNO");
  }

  CXmDataType xm;
};

TEST_F(EmptyAccountValues, AttributesMoveAndCopyKeepTheAccount) {
  // Quantity accounting for 2-2.
  {
    CAcctAttrDlg attr(0, &db, "2", {"2-2"});
    attr.show();
    QTest::mouseClick(attr.QuantityCheck(), Qt::LeftButton, {}, QPoint(4, 4));
    attr.SetDlgItemText(CAcctAttrDlg::IDC_UNIT, "件");
    messages.shown.clear();
    attr.OnOK();
    EXPECT_EQ(attr.result(), IDOK);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
  }
  EXPECT_EQ(Accounts(db),
            (std::vector<std::string>{"1|1|0|0|0|", "2|1|0|0|0|", "2-1|2|0|0|0|",
                                      "2-2|2|<null>|<null>|1|件", "4|<null>|<null>|<null>|0|"}));

  // Account 4 moved under 2, with its record.
  {
    auto from = Open(&db, "4");
    ASSERT_EQ(from->m_list.SelectedCode(), "4");
    from->m_list.OnCommand(qz_list_cmd::kCut);
    auto to = Open(&db, "2-1");
    ASSERT_EQ(to->m_strCode, "2");
    messages.shown.clear();
    to->m_list.OnCommand(qz_list_cmd::kPaste);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
  }
  EXPECT_EQ(Accounts(db),
            (std::vector<std::string>{"1|1|0|0|0|", "2|1|0|0|0|", "2-1|2|0|0|0|",
                                      "2-2|2|<null>|<null>|1|件", "2-4|2|<null>|<null>|0|"}));
  EXPECT_EQ(Rows(db, "Select KNO From PX Order By RN,T"), (std::vector<std::string>{"2-2", "2-4"}));
  EXPECT_EQ(app.logRows.back().second, "移动：科目：4->2-4");

  // The subtree of 2 copied into another year file: every account arrives.
  platform::db::Database other;
  xm_test::MakeYearFile(other, dir.file("2027.lvd"), 2027);
  {
    auto from = Open(&db, "2");
    from->m_list.OnCommand(qz_list_cmd::kCopy);
    auto to = Open(&other, "");
    messages.shown.clear();
    to->m_list.OnCommand(qz_list_cmd::kPaste);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
  }
  EXPECT_EQ(Accounts(other),
            (std::vector<std::string>{"2|1|0|0|0|", "2-1|2|0|0|0|", "2-2|2|<null>|<null>|1|件",
                                      "2-4|2|<null>|<null>|0|"}));
  // The list shows no width for them.
  auto list = Open(&other, "2-2");
  for (int r = 0; r < list->m_list.GetItemCount(); ++r)
    EXPECT_EQ(list->m_list.GetItemText(r, 5), "") << r;
}

// Under 2, whose only sub-account 2-2 has no level, a new sub-account 2-1
// is not its first: the records of 2-2 stay with 2-2.
TEST_F(EmptyAccountValues, NewSubAccountBesideOneWithoutLevelLeavesItsRecords) {
  // A record another program left on 2 itself stays there too.
  Exec(db, {"Delete From XM Where KNO='2-1'", Record("20260210", "3", 1, "2", 1, 9)});
  CAcctEntryDlg dlg(0, &db, "2", "", true);
  dlg.show();
  dlg.SetDlgItemText(CAcctEntryDlg::IDC_CODE, "1");
  dlg.SetDlgItemText(CAcctEntryDlg::IDC_NAME, "新户");
  messages.shown.clear();
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
  EXPECT_EQ(Rows(db, "Select KNO From XM Where KNO Like '2-%' Order By KNO"),
            (std::vector<std::string>{"2-1", "2-2"}));
  EXPECT_EQ(Rows(db, "Select KNO,MY From PX Order By RN,T"),
            (std::vector<std::string>{"2-2|7.0", "2|9.0", "4|8.0"}));
}

}  // namespace

namespace {

// Copied at its own level, 2-1 becomes 2-3: 2-2, whose level is empty, keeps
// its number.
TEST_F(EmptyAccountValues, CopyAtItsOwnLevelPassesOneWithoutLevel) {
  auto dlg = Open(&db, "2-1");
  ASSERT_EQ(dlg->m_list.SelectedCode(), "2-1");
  dlg->m_list.OnCommand(qz_list_cmd::kCopy);
  messages.shown.clear();
  dlg->m_list.OnCommand(qz_list_cmd::kPaste);
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
  EXPECT_EQ(Rows(db, "Select KNO,NA From XM Where KNO Like '2-%' Order By KNO"),
            (std::vector<std::string>{"2-1|工行", "2-2|农行", "2-3|复件：工行"}));
}

}  // namespace

namespace {

// A sub-account that the year file refuses (its name was set through SQL
// to one the account rules do not allow) stays out of a copied subtree with
// the accounts below it, which would hang below a code that is not there.
TEST_F(EmptyAccountValues, CopyLeavesOutTheAccountsBelowARefusedOne) {
  Exec(db, {Account("2-2-1", "活期"), Account("2-2-1-1", "一户"), Account("2-3", "建行"),
            "Update XM Set NA='农|行' Where KNO='2-2'"});
  platform::db::Database other;
  xm_test::MakeYearFile(other, dir.file("2027.lvd"), 2027);
  auto from = Open(&db, "2");
  from->m_list.OnCommand(qz_list_cmd::kCopy);
  auto to = Open(&other, "");
  messages.shown.clear();
  to->m_list.OnCommand(qz_list_cmd::kPaste);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "账户名称 ：“农|行”不合适！");
  EXPECT_EQ(Rows(other, "Select KNO From XM Order By KNO"),
            (std::vector<std::string>{"2", "2-1", "2-3"}));
}

}  // namespace
