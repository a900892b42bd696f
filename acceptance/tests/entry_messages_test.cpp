// Scenario: what journal entry and the account list tell a new user. In a
// year file of 2024 on a computer whose clock says December 2026, the entry
// by account proposes a month of 2024 and opens on it; rows that have a
// summary, a voucher number or an account but no amount are named after
// the save that leaves them out, in both entry grids; deleting an account
// names it, takes No by default and refuses an account in use before
// asking; Escape closes the account list.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "acceptance/tests/acceptance_entry.h"

namespace {

using namespace acceptance;

TEST(Acceptance, EntryAndAccountListSayWhatTheyDo) {
  Session s;
  s.clock.time = {2026, 12, 15, 9, 0, 0, 2};
  const std::string folder = s.home.home() + "/Ravonel数据/往年单位";
  const std::string yearFile = folder + "/2024.lvd";
  QzProgram p(QzProgram::kWithoutDesktop);
  ASSERT_TRUE(StartNewAccountSet(p, s.messages, folder, 1, "2024"));
  Frame(p)->resize(1100, 720);
  Frame(p)->show();
  ASSERT_TRUE(SetUpAccounts(p, {{"1", "现金", true, "1000"},
                                {"2", "银行存款", true, "5000"},
                                {"3", "应付账款", false, ""}}));
  s.messages.shown.clear();

  // ---- by account: a month of the open year is proposed ----
  bool asked = false;
  WhenShown<CEntryByAccountDlg>([&](CEntryByAccountDlg* dlg) {
    asked = true;
    EXPECT_EQ(dlg->GetDlgItemText(CEntryByAccountDlg::IDC_YEAR), "2024");
    EXPECT_EQ(dlg->GetDlgItemText(CEntryByAccountDlg::IDC_MONTH), "12");
    Type(dlg, CEntryByAccountDlg::IDC_ACCOUNT, "1");
    dlg->grab().save("/tmp/acceptance_entry_proposed_month.png");
    Click(dlg, CEntryByAccountDlg::IDC_OPEN);
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);
  });
  OpenFromModuleBox(p, 120);
  ASSERT_TRUE(asked);
  for (const auto& m : s.messages.shown) ADD_FAILURE() << m.text;
  CQzlvView1* byAccount = ActiveView<CQzlvView1>(p);
  ASSERT_NE(byAccount, nullptr);
  EXPECT_EQ(byAccount->Doc()->m_strMonth, "202412");

  // ---- a row without an amount is named after the save ----
  TypeRows(byAccount, byAccount->Doc(), kAccountCols,
           {{"5", "收回借款", "0001", "100", ""}, {"6", "待补金额", "0002", "", ""}});
  s.messages.shown.clear();
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileSave));
  ASSERT_EQ(s.messages.shown.size(), 1u);
  EXPECT_EQ(s.messages.shown[0].text, "下列数据行没有金额，没有存盘：\n第2行：凭证号0002，摘要“待补金额”");
  EXPECT_EQ(s.messages.shown[0].icon, platform::MsgIcon::Warning);
  // The row stays in the grid; the year file holds the row with an amount.
  EXPECT_EQ(Shown(byAccount->Doc(), kAccountCols).size(), 2u);
  EXPECT_EQ(Records(yearFile), std::vector<std::string>{"20241205|1|1|100.0|0001|收回借款|102"});
  Frame(p)->grab().save("/tmp/acceptance_entry_left_out.png");
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));

  // ---- by date: an account with a zero amount, likewise ----
  CQzlvView2* byDate = OpenByDate(p, "12", "20");
  ASSERT_NE(byDate, nullptr);
  TypeRows(byDate, byDate->Doc(), kDateCols,
           {{"支付货款", "3", "0003", "200", ""}, {"支付货款", "2", "0003", "", "200"},
            {"核对", "1", "0004", "0", ""}});
  s.messages.shown.clear();
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileSave));
  ASSERT_EQ(s.messages.shown.size(), 1u);
  EXPECT_EQ(s.messages.shown[0].text,
            "下列数据行没有金额，没有存盘：\n第3行：凭证号0004，摘要“核对”，账户“1”");
  EXPECT_EQ(Records(yearFile).size(), 3u);
  // Blank rows are not named.
  s.messages.shown.clear();
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  byDate = OpenByDate(p, "12", "21");
  ASSERT_NE(byDate, nullptr);
  TypeRows(byDate, byDate->Doc(), kDateCols, {{"利息", "2", "0005", "12.5", ""}, {"利息", "3", "", "", "12.5"}});
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileSave));
  for (const auto& m : s.messages.shown) ADD_FAILURE() << m.text;
  ASSERT_TRUE(TakeMenuCommand(p, platform::cmd::FileClose));
  // The main window's own menu comes back once the closed window is gone,
  // at the next pass of the event loop, before the user can reach for it.
  QApplication::processEvents();

  // ---- deleting accounts ----
  bool listed = false;
  WhenShown<CQzAccountDlg>([&](CQzAccountDlg* dlg) {
    listed = true;
    s.messages.shown.clear();
    // An account in use: refused by name, nothing asked.
    Select(dlg, "1");
    Click(dlg, CQzAccountDlg::IDC_DELETE);
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].text, "账户“1 现金”或其下级账户已在使用(有账簿记录或年初余额)，不能删除！");
    EXPECT_EQ(s.messages.shown[0].buttons, platform::MsgButtons::Ok);
    // An unused account: the question names it and takes No by default.
    WithEntries({NewAccount("4", "预付账款")}, [&] { Click(dlg, CQzAccountDlg::IDC_NEW); });
    s.messages.shown.clear();
    Select(dlg, "4");
    Click(dlg, CQzAccountDlg::IDC_DELETE);
    ASSERT_EQ(s.messages.shown.size(), 1u);
    EXPECT_EQ(s.messages.shown[0].text, "真的要删除账户“4 预付账款”吗？");
    EXPECT_EQ(s.messages.shown[0].defaultButton, 1);
    EXPECT_EQ(dlg->m_list.GetItemCount(), 4);
    s.messages.queueAnswer(platform::MsgAnswer::Yes);
    Select(dlg, "4");
    Click(dlg, CQzAccountDlg::IDC_DELETE);
    EXPECT_EQ(dlg->m_list.GetItemCount(), 3);
    dlg->grab().save("/tmp/acceptance_accounts_after_delete.png");
    // Escape closes the list, as it closes every dialog.
    FocusList(&dlg->m_list);
    QTest::keyClick(dlg->m_list.reportView(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    if (dlg->isVisible()) dlg->EndDialog(IDCANCEL);
  });
  ASSERT_TRUE(TakeMenuCommand(p, kXmCmdAccounts));
  ASSERT_TRUE(listed);
}

}  // namespace
