// Dialog 880: the checks of month and account, the read-only box without
// the right of data entry, the account list of "浏览...".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <tuple>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_entry_dlg.h"
#include "shell/tests/qz_program_fixture.h"
#include "testsupport/active_window.h"
#include "testsupport/paste_keys.h"
#include "ui/qz_edit.h"

using xm_test::Account;
using xm_test::Exec;

namespace {

// Tests the two dialogs that open journal entry, by account and by date, together with the check
// functions that judge their input. Each test gets a new 2026 year file whose account 1 has the
// child 1-1, so 1-1 and 12 are the leaves. The check functions are called directly with tables of
// input, while the dialogs are driven through their controls, by keystrokes or by calling their
// handlers. The fixture's recording message service collects what would be shown to the user, and
// its application object supplies the powers and the year database.
class EntryDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMessageService(&messages);
    xm_test::MakeYearFile(db, dir.file("2026.lvd"), 2026);
    app.yearDb = &db;
    QzSetApp(&app);
    Exec(db, {Account("1", "现金"), Account("1-1", "人民币"), Account("12", "银行")});
  }
  void TearDown() override {
    // The application and message service pointers are global and point at members of this
    // fixture, so they are cleared before those members are destroyed.
    QzSetApp(nullptr);
    platform::setMessageService(nullptr);
  }
  // Members are destroyed in reverse order, so the database goes before the directory that holds
  // its file.
  qztest::TempDir dir{"xm-entry-dlg"};
  platform::db::Database db;
  platform::RecordingMessageService messages;
  FakeQzApp app;
};

TEST_F(EntryDlgTest, Checks) {
  struct Case {
    std::string year, month, account;
    int focus;
    std::string message;
  };
  // A result of 0 accepts the input; otherwise it tells which field is refused: 1194 the year,
  // 1195 the month, 1105 the account. December 2025 is a valid month but lies outside the business
  // year, so the year is refused. Account 1 fails because it has a child, and "1-*" must not pass
  // as a pattern matching 1-1.
  const std::vector<Case> cases = {
      {"2026", "3", "1-1", 0, ""},
      {"2026", "03", "12", 0, ""},
      {"1989", "3", "1-1", 1194, "输入年度不合理，请重输！"},
      {"", "3", "1-1", 1194, "输入年度不合理，请重输！"},
      {"2026", "13", "1-1", 1195, "输入月份不合理，请重输！"},
      {"2025", "12", "1-1", 1194, "指定月份不在本年度内，请重输！"},
      {"2026", "3", "1", 1105, "账户“1”不存在或还有子账户，请重输！"},
      {"2026", "3", "1-*", 1105, "账户“1-*”不存在或还有子账户，请重输！"},
      {"2026", "3", "7", 1105, "账户“7”不存在或还有子账户，请重输！"},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_EQ(XmCheckEntryByAccount(&db, c.year, c.month, c.account, message), c.focus)
        << c.year << "/" << c.month << "/" << c.account;
    EXPECT_EQ(message, c.message);
  }
}

TEST_F(EntryDlgTest, ReadOnlyWithoutTheRightAndBrowse) {
  app.allPowers = false;
  app.powers = "0211";
  CEntryByAccountDlg dlg(&db, nullptr, {"2026", "4", "", "0"});
  // OnBrowse runs its account list through this hook, so the choice is made here without a modal
  // loop. The returned result tells OnBrowse how the list was closed.
  dlg.m_fnRunDialog = [](CQzDlg& d) {
    auto& list = dynamic_cast<CQzAccountDlg&>(d);
    d.show();
    list.m_list.ClearSelection();
    list.m_list.SelectItemByText("1");
    list.m_list.OnCommand(qz_list_cmd::kForward);  // a parent is entered in open mode 1
    list.m_list.ClearSelection();
    list.m_list.SelectItemByText("1-1");
    list.OnOK();  // a leaf is chosen
    return d.result();
  };
  dlg.show();
  auto* box = dlg.Item<QCheckBox>(CEntryByAccountDlg::IDC_READ_ONLY);
  EXPECT_TRUE(box->isChecked());
  EXPECT_FALSE(box->isEnabled());
  // The account is still empty, which keeps the open button disabled until browsing fills it in.
  EXPECT_FALSE(dlg.GetDlgItem(CEntryByAccountDlg::IDC_OPEN)->isEnabled());
  dlg.OnBrowse();
  EXPECT_EQ(dlg.GetDlgItemText(CEntryByAccountDlg::IDC_ACCOUNT), "1-1");
  EXPECT_TRUE(dlg.GetDlgItem(CEntryByAccountDlg::IDC_OPEN)->isEnabled());
  dlg.grab().save("/tmp/xm_entry_by_account.png");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  // The month typed as "4" is padded to two digits, giving 202604.
  EXPECT_EQ(dlg.GetMonth(), "202604");
  // The last value went in as "0" and comes back as "1", because the box was ticked for want of
  // the right.
  EXPECT_EQ(dlg.GetRemembered(), (std::vector<std::string>{"2026", "4", "1-1", "1"}));
}

// Enter in the dialog is the open button: nothing while the button is
// disabled (the account empty), the button's checks and message for an
// account that cannot be entered, and the open itself for a leaf account.
TEST_F(EntryDlgTest, EnterIsTheOpenButton) {
  bool shown = false;
  // Registered before DoModal, which does not return until the dialog closes; the steps run from
  // inside it.
  qzprog::WhenShown<CEntryByAccountDlg>([&](CEntryByAccountDlg* dlg) {
    shown = true;
    testsupport::MakeActiveWindow(dlg);
    auto* account = dlg->Item<CQzEdit>(CEntryByAccountDlg::IDC_ACCOUNT);
    ASSERT_EQ(dlg->focusWidget(), account);
    ASSERT_FALSE(dlg->GetDlgItem(CEntryByAccountDlg::IDC_OPEN)->isEnabled());
    // The key goes to the window, not straight to the edit, so it takes the route of a real key
    // press.
    QTest::keyClick(dlg->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.back().text;

    QTest::keyClicks(account, "7");
    QTest::keyClick(dlg->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(dlg->isVisible());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown.back().text, "账户“7”不存在或还有子账户，请重输！");

    // The refused "7" is still in the field; selecting it lets the new code replace it.
    account->selectAll();
    QTest::keyClicks(account, "1-1");
    QTest::keyClick(dlg->windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
  });
  CEntryByAccountDlg dlg(&db, nullptr, {"2026", "4", "", "0"});
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // Without this, a callback that never ran would leave its expectations unchecked unnoticed.
  EXPECT_TRUE(shown);
  EXPECT_EQ(dlg.GetRemembered(), (std::vector<std::string>{"2026", "4", "1-1", "0"}));
}

}  // namespace

namespace {

TEST_F(EntryDlgTest, DateChecksAndDayStepping) {
  struct Case {
    std::string year, month, day;
    int focus;
    std::string message;
  };
  // Here 1105 stands for the year, 1197 for the month and 1198 for the day. 29 February is refused
  // because 2026 is not a leap year.
  const std::vector<Case> cases = {
      {"2026", "2", "28", 0, ""},
      {"2025", "2", "28", 1105, "你输入的年已不在本年度之内，请重输"},
      {"2026", "13", "1", 1197, "非法的月份，请重输"},
      {"2026", "2", "29", 1198, "非法的日期，请重输"},
      {"2026", "4", "0", 1198, "非法的日期，请重输"},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_EQ(XmCheckEntryByDate(&db, c.year, c.month, c.day, message), c.focus)
        << c.year << c.month << c.day;
    EXPECT_EQ(message, c.message);
  }
  // A business year that starts on 26 December of the year before.
  Exec(db, {"Update SysCsTab Set CsVal='20251226' Where Cs=4 And CsN=1",
            "Update SysCsTab Set CsVal='20261225' Where Cs=4 And CsN=13"});
  std::string message;
  // The year 2025, refused above, is now accepted, since 27 December falls after the new start.
  EXPECT_EQ(XmCheckEntryByDate(&db, "2025", "12", "27", message), 0);
  // 20 December 2025 is before the first day and 26 December 2026 is one day past the last. Both
  // years now belong to the business year, so the day is refused instead of the year.
  EXPECT_EQ(XmCheckEntryByDate(&db, "2025", "12", "20", message), 1198);
  EXPECT_EQ(message, "日期已不在本年度内，请重输");
  EXPECT_EQ(XmCheckEntryByDate(&db, "2026", "12", "26", message), 1198);

  // Stepping takes no database and is not held to the business year: 20261231 goes on to 20270101.
  // The February rows cover a leap year, 2024, and a common one, 2026.
  for (const auto& [from, forward, to] :
       std::vector<std::tuple<std::string, bool, std::string>>{{"20261231", true, "20270101"},
                                                               {"20270101", false, "20261231"},
                                                               {"20240228", true, "20240229"},
                                                               {"20260301", false, "20260228"},
                                                               {"20260415", true, "20260416"}})
    EXPECT_EQ(XmStepDate(from, forward), to) << from;
}

TEST_F(EntryDlgTest, DateDialog) {
  CEntryByDateDlg dlg(&db, nullptr, {"2026", "3", "31", "0"});
  EXPECT_TRUE(dlg.HasAccounts());
  dlg.show();
  // The business year lies in one calendar year: the year cannot change.
  EXPECT_FALSE(dlg.GetDlgItem(CEntryByDateDlg::IDC_YEAR)->isEnabled());
  dlg.grab().save("/tmp/xm_entry_by_date.png");
  dlg.SetDlgItemText(CEntryByDateDlg::IDC_DAY, "32");
  dlg.OnOK();
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, "非法的日期，请重输");
  EXPECT_EQ(messages.shown.back().caption, "Ravonel软件");
  // The refused OnOK leaves the dialog usable, so the corrected day can be confirmed in the same
  // one.
  dlg.SetDlgItemText(CEntryByDateDlg::IDC_DAY, "31");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(dlg.GetDate(), "20260331");

  Exec(db, {"Delete From XM"});
  CEntryByDateDlg empty(&db, nullptr, {});
  EXPECT_FALSE(empty.HasAccounts());
  // The message comes without the dialog being shown, so a caller can ask HasAccounts first.
  EXPECT_EQ(messages.shown.back().text, "本年度尚未设置任何账户");
}

// Pastes `text` over the whole of an edit, as Ctrl+V would.
void PasteOver(CQzEdit* edit, const QString& text) {
  edit->setFocus();
  // With the old text selected, the paste replaces it; otherwise "15" would be added to "31" and
  // exceed the limit of two.
  edit->selectAll();
  testsupport::PasteKeys(edit, text);
}

// A year, month, day or account code pasted too long for its field is
// refused whole: cut to fit, "20261" or "2026-01" would become the year
// 2026, "123" the month 12 and an account code another account.
TEST_F(EntryDlgTest, TooLongPasteIsRefusedWhole) {
  CEntryByAccountDlg byAccount(&db, nullptr, {"2026", "4", "1-1", "0"});
  byAccount.show();
  CEntryByDateDlg byDate(&db, nullptr, {"2026", "3", "31", "0"});
  byDate.show();
  struct Case {
    CQzDlg* dlg;
    int id;
    QString pasted;
    std::string kept;
    int limit;
  };
  // The account code has 21 characters, one over its limit. "311" cut to two would give "31", the
  // value already there, so for such rows only the message proves the refusal.
  const std::vector<Case> cases = {
      {&byAccount, CEntryByAccountDlg::IDC_YEAR, "20261", "2026", 4},
      {&byAccount, CEntryByAccountDlg::IDC_YEAR, "2026-01", "2026", 4},
      {&byAccount, CEntryByAccountDlg::IDC_MONTH, "123", "4", 2},
      {&byAccount, CEntryByAccountDlg::IDC_ACCOUNT, "1-1-1-1-1-1-1-1-1-1-1", "1-1", 20},
      {&byDate, CEntryByDateDlg::IDC_MONTH, "2026-01", "3", 2},
      {&byDate, CEntryByDateDlg::IDC_DAY, "311", "31", 2},
  };
  for (const Case& c : cases) {
    messages.shown.clear();
    PasteOver(c.dlg->Item<CQzEdit>(c.id), c.pasted);
    EXPECT_EQ(c.dlg->GetDlgItemText(c.id), c.kept) << c.pasted.toStdString();
    ASSERT_EQ(messages.shown.size(), 1u) << c.pasted.toStdString();
    // Searching backwards from position 0 matches only at the start, so the wording after the
    // limit is left open.
    EXPECT_EQ(messages.shown[0].text.rfind("文字太长，未能放入：最多" + std::to_string(c.limit), 0),
              0u)
        << messages.shown[0].text;
  }
  // What fits is still taken.
  messages.shown.clear();
  PasteOver(byDate.Item<CQzEdit>(CEntryByDateDlg::IDC_DAY), "15");
  EXPECT_EQ(byDate.GetDlgItemText(CEntryByDateDlg::IDC_DAY), "15");
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
