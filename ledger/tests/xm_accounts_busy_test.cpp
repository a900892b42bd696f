// The account list and its dialogs while another copy of the program holds
// the year file whole (a long save, a restore): each action waits once and
// fails as busy; no account is called deleted or missing, the list keeps
// the level it shows and a dialog keeps what was typed into it. Once the
// file is free the same actions go through.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCheckBox>
#include <QTest>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ledger/tests/ledger_fixture.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_acct_attr_dlg.h"
#include "ledger/xm_acct_entry_dlg.h"
#include "platform/db/error.h"
#include "testsupport/busy_wait_counter.h"

namespace {

const std::string kBusy = "数据库正被其他用户使用，请稍后再试。";

class AccountsHeldFile : public xm_test::YearFileTest {
 protected:
  AccountsHeldFile() : YearFileTest("xm-accounts-held") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenYearFile("2026.lvd", true));
    app.operatorNo = "102";
    app.dataTypes.push_back(&xm);
    xm_test::Exec(db,
                  {xm_test::Account("1", "现金"), xm_test::Account("1-2", "银行"),
                   xm_test::Account("1-3", "零用"), xm_test::Account("2", "材料"),
                   xm_test::Account("2-1", "钢材", "0", "1", "吨"), xm_test::Account("3", "应付")});
  }
  void TearDown() override {
    if (other.held()) Release();
    YearFileTest::TearDown();
  }
  // Another copy holds the file whole; each time this connection meets it
  // busy counts as one usual wait (none is slept).
  void Hold() {
    ASSERT_TRUE(other.Hold(db.name()));
    waits = 0;
    testsupport::CountBusyWaits(db.handle(), &waits);
    messages.shown.clear();
  }
  void Release() {
    other.Release();
    db.setBusyTimeout(platform::db::Database::kDefaultBusyTimeoutMs);
    messages.shown.clear();
  }
  // Runs an action as its command would: the busy error it ends with, or
  // the empty text.
  static std::string Failure(const std::function<void()>& action) {
    try {
      action();
    } catch (const platform::db::Error& e) {
      return platform::db::isBusy(e) ? kBusy : e.what();
    }
    return {};
  }
  static std::vector<std::string> Codes(CQzAccountDlg& dlg) {
    std::vector<std::string> out;
    for (int row = 0; row < dlg.m_list.GetItemCount(); ++row)
      out.push_back(dlg.m_list.GetItemText(row, 0));
    return out;
  }

  testsupport::HeldFile other;
  int waits = 0;
  CXmDataType xm;
};

// The list's reads: a level shown again, the level of another account, the
// checks of a delete. None shows a bare SQL text or calls the account
// missing; the list goes on showing the level it showed.
TEST_F(AccountsHeldFile, TheListWaitsOnceAndKeepsItsLevel) {
  CQzAccountDlg dlg(0, &db, 0, "", false, false, false, false, false, false, false, 5, false);
  dlg.m_bCanChange = true;
  dlg.show();
  dlg.m_strCode = "1";  // the level below account 1, as going into it shows it
  dlg.FillList();
  ASSERT_EQ(Codes(dlg), (std::vector<std::string>{"1-2", "1-3"}));
  const std::string parent = dlg.GetDlgItemText(CQzAccountDlg::IDC_PARENT);

  Hold();
  std::string reason;
  const std::vector<std::pair<const char*, std::function<void()>>> actions{
      {"back to the top level",
       [&] {
         dlg.m_strCode = "";
         dlg.FillList();
       }},
      {"into an account", [&] { dlg.CanEnterCode("1-2"); }},
      {"the label of a delete", [&] { dlg.ItemLabel("1-3"); }},
      {"the check of a delete", [&] { dlg.CanDelete("1-3", &reason); }},
      {"the codes copied", [&] {
         std::vector<std::string> codes;
         dlg.CollectCodes("1", codes);
       }}};
  for (const auto& [what, action] : actions) {
    waits = 0;
    EXPECT_EQ(Failure(action), kBusy) << what;
    EXPECT_EQ(waits, 1) << what;
    EXPECT_TRUE(messages.texts().empty()) << what;
    EXPECT_EQ(dlg.m_strCode, "1") << what;
    EXPECT_EQ(Codes(dlg), (std::vector<std::string>{"1-2", "1-3"})) << what;
    EXPECT_EQ(dlg.GetDlgItemText(CQzAccountDlg::IDC_PARENT), parent) << what;
  }
  EXPECT_TRUE(reason.empty());

  Release();
  dlg.m_strCode = "";
  dlg.FillList();
  EXPECT_EQ(Codes(dlg), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(dlg.ItemLabel("1-3"), "账户“1-3 零用”");
  EXPECT_TRUE(messages.texts().empty());
}

// Confirming the attributes while the file is held says it is busy once:
// the account is not called deleted, the dialog stays open with its
// choices and nothing is written.
TEST_F(AccountsHeldFile, AttributesConfirmedMeanwhileStayInTheDialog) {
  CAcctAttrDlg dlg(0, &db, "", {"3"});
  dlg.show();
  QTest::mouseClick(dlg.QuantityCheck(), Qt::LeftButton, {}, QPoint(4, 4));
  dlg.SetDlgItemText(CAcctAttrDlg::IDC_UNIT, "件");

  Hold();
  dlg.OnOK();
  EXPECT_EQ(waits, 1);
  ASSERT_EQ(messages.texts().size(), 1u);
  EXPECT_EQ(messages.texts()[0].rfind(kBusy, 0), 0u) << messages.texts()[0];
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_NE(dlg.result(), IDCANCEL);
  EXPECT_EQ(dlg.GetDlgItemText(CAcctAttrDlg::IDC_UNIT), "件");

  Release();
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(xm_test::Rows(db, "Select FZ,FZN From XM Where KNO='3'"),
            (std::vector<std::string>{"1|件"}));
}

// The entry dialog of an account does not open on a held file with an
// empty code and name (which a later confirmation would refuse or store):
// its opening fails as busy after one wait.
TEST_F(AccountsHeldFile, TheEntryDialogDoesNotOpenEmpty) {
  Hold();
  {
    CAcctEntryDlg dlg(0, &db, "2", "2-1", false);
    EXPECT_EQ(Failure([&] { dlg.show(); }), kBusy);
  }
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(messages.texts().empty());

  Release();
  CAcctEntryDlg dlg(0, &db, "2", "2-1", false);
  dlg.show();
  EXPECT_EQ(dlg.GetDlgItemText(CAcctEntryDlg::IDC_CODE), "1");
  EXPECT_EQ(dlg.GetDlgItemText(CAcctEntryDlg::IDC_NAME), "钢材");
}

}  // namespace
