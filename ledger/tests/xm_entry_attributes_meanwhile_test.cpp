// Entry by account open with typed rows while the account's auxiliary
// accounting (quantity unit or currency) is changed in the account table's
// attribute dialog: the rows were typed for the columns and the unit or
// currency the window shows, and are not stored under another one.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "foundation/qz_app_services.h"
#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/tests/ledger_program.h"
#include "ledger/xm_acct_attr_dlg.h"
#include "platform/db/database.h"

namespace xm_attr_meanwhile {

using xm_test::Rows;

// What the attribute dialog is made to do to the account.
using AttributeChange = std::function<void(CAcctAttrDlg&)>;

void ChooseCurrency(CAcctAttrDlg& dlg, const QString& beginning) {
  if (!dlg.CurrencyCheck()->isChecked()) QTest::mouseClick(dlg.CurrencyCheck(), Qt::LeftButton);
  QComboBox* combo = dlg.CurrencyCombo();
  for (int i = 0; i < combo->count(); ++i)
    if (combo->itemText(i).startsWith(beginning)) combo->setCurrentIndex(i);
}

void ChooseUnit(CAcctAttrDlg& dlg, const std::string& unit) {
  if (!dlg.QuantityCheck()->isChecked()) QTest::mouseClick(dlg.QuantityCheck(), Qt::LeftButton);
  dlg.SetDlgItemText(CAcctAttrDlg::IDC_UNIT, unit);
}

class EntryAttributesMeanwhile : public ::testing::Test {
 protected:
  xm_test::EntryRun run;
  platform::RecordingMessageService& messages = run.messages;

  void SetUp() override {
    run.MakeYear({"Insert Into WBT(WNO,NA,HO) Values('1','美元','')",
                  "Insert Into WBT(WNO,NA,HO) Values('2','港币','')", xm_test::Account("1", "现金"),
                  xm_test::Account("2", "美元户", "0", "2", "1"),
                  xm_test::Account("3", "原料", "0", "1", "吨"),
                  "Insert Into PWR(OPNO,PWR) Values('102','0213')"});
    run.DateEntryOn("20260610");
    ASSERT_TRUE(run.Start());
  }
  void TearDown() override { run.CloseWithoutSaving(); }

  // Entry by account of `account` in June 2026, one row typed in its
  // window: day 5, summary "sk", the quantity (when the window has the column)
  // and a debit of 720.
  CQzlvDoc1* OpenAndType(const std::string& account) {
    CQzlvDoc1* doc = run.OpenByAccount("202606", account);
    if (!doc) return nullptr;
    auto* view = dynamic_cast<CQzlvView1*>(doc->firstView());
    if (!view) return nullptr;
    view->setFocus();
    const auto type = [&](int code, const char* text) {
      const int col = doc->FindShownColumn(code);
      if (col < 0) return;
      view->SetCaretCell(0, col, 0, "TEXT");
      QTest::keyClicks(view, QString::fromUtf8(text));
    };
    type(CQzlvDoc1::kDay, "5");
    type(CQzlvDoc1::kSummary, "sk");
    type(CQzlvDoc1::kQuantity, "100");
    type(CQzlvDoc1::kDebit, "720");
    view->SetCaretCell(0, doc->FindShownColumn(CQzlvDoc1::kDay), 0, "TEXT");
    QApplication::processEvents();
    return doc;
  }
  // The account table's attribute dialog for `account`, changed and
  // confirmed as the user does it.
  void ChangeAttributes(const std::string& account, const AttributeChange& change) {
    CAcctAttrDlg dlg(0, QzGetDatabase(), "", {account});
    dlg.show();
    change(dlg);
    dlg.OnOK();
    ASSERT_EQ(dlg.result(), IDOK);
  }
  std::vector<std::string> Stored() {
    return Rows(*QzGetDatabase(), "Select KNO,MY,NU From PX Order By KNO,RN");
  }
};

// The account's quantity unit or currency changed, or it was given one,
// while its month was open with a typed row: the save is refused with the
// account named, nothing is stored and the row stays in the window.
TEST_F(EntryAttributesMeanwhile, ASaveAfterTheAccountsUnitOrCurrencyChangedIsRefused) {
  struct Case {
    const char* what;
    std::string account;
    AttributeChange change;
  };
  const std::vector<Case> cases = {
      {"美元 becomes 港币", "2", [](CAcctAttrDlg& d) { ChooseCurrency(d, "2"); }},
      {"吨 becomes 件", "3", [](CAcctAttrDlg& d) { ChooseUnit(d, "件"); }},
      {"现金 becomes a dollar account", "1", [](CAcctAttrDlg& d) { ChooseCurrency(d, "1"); }},
      {"美元 becomes a quantity in 吨", "2", [](CAcctAttrDlg& d) { ChooseUnit(d, "吨"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CQzlvDoc1* doc = OpenAndType(c.account);
    ASSERT_NE(doc, nullptr);
    const auto grid = doc->m_arRows;
    ASSERT_NO_FATAL_FAILURE(ChangeAttributes(c.account, c.change));
    messages.shown.clear();
    EXPECT_FALSE(doc->doFileSave());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "没有存盘：您打开本窗口之后，账户“" + c.account +
                  "”的数量核算或外币核算已被修改。\n请记下您的改动，重新打开本窗口再录入并存盘。");
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(doc->m_arRows, grid);
    EXPECT_TRUE(doc->isModified());
    messages.queueAnswer(platform::MsgAnswer::No);
    run.app->closeAllDocuments();
  }
}

// The attribute dialog confirmed with the unit the window shows changes
// nothing the rows depend on: the save goes through.
TEST_F(EntryAttributesMeanwhile, TheSameUnitConfirmedAgainIsNoChange) {
  CQzlvDoc1* doc = OpenAndType("3");
  ASSERT_NE(doc, nullptr);
  ASSERT_NO_FATAL_FAILURE(ChangeAttributes("3", [](CAcctAttrDlg& d) { ChooseUnit(d, "吨"); }));
  messages.shown.clear();
  EXPECT_TRUE(doc->doFileSave());
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Stored(), (std::vector<std::string>{"3|720.0|100.0"}));
}

// Entry by date of 10 June 2026 with a row typed for `account`: 100 in the
// quantity column (which comes with an account that has one) and a debit
// of 720.
CQzlvDoc2* OpenDayAndType(xm_test::EntryRun& run, const std::string& account) {
  auto* doc = dynamic_cast<CQzlvDoc2*>(run.ledger.OpenEntry(121, 0, {}));
  if (!doc) return nullptr;
  auto* view = dynamic_cast<CQzlvView2*>(doc->firstView());
  if (!view) return nullptr;
  view->setFocus();
  const int code = doc->FindShownColumn(CQzlvDoc2::kAccount);
  view->SetCaretCell(0, code, 0, "TEXT");
  QTest::keyClicks(view, QString::fromStdString(account));
  view->SetCaretCell(0, doc->FindShownColumn(CQzlvDoc2::kSummary), 0, "TEXT");
  view->SetCaretCell(0, code, 0, "TEXT");  // the quantity columns follow the account
  const auto type = [&](int column, const char* text) {
    const int col = doc->FindShownColumn(column);
    if (col < 0) return;
    view->SetCaretCell(0, col, 0, "TEXT");
    QTest::keyClicks(view, QString::fromUtf8(text));
  };
  type(CQzlvDoc2::kSummary, "sk");
  type(CQzlvDoc2::kQuantity, "100");
  type(CQzlvDoc2::kDebit, "720");
  view->SetCaretCell(0, code, 0, "TEXT");
  QApplication::processEvents();
  return doc;
}

// The same in entry by date: a row typed for a dollar account is not
// stored once the account keeps Hong Kong dollars or tons; a change to an
// account no row of the day names leaves the save alone.
TEST_F(EntryAttributesMeanwhile, ADaysSaveAfterARowsAccountChangedIsRefused) {
  const std::vector<std::pair<const char*, AttributeChange>> changes = {
      {"美元 becomes 港币", [](CAcctAttrDlg& d) { ChooseCurrency(d, "2"); }},
      {"美元 becomes a quantity in 吨", [](CAcctAttrDlg& d) { ChooseUnit(d, "吨"); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    ASSERT_NO_FATAL_FAILURE(ChangeAttributes("2", [](CAcctAttrDlg& d) { ChooseCurrency(d, "1"); }));
    CQzlvDoc2* doc = OpenDayAndType(run, "2");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_entry.nForm, 1);
    const auto grid = doc->m_arRows;
    ASSERT_NO_FATAL_FAILURE(ChangeAttributes("2", change));
    messages.shown.clear();
    EXPECT_FALSE(doc->doFileSave());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "没有存盘：您打开本窗口之后，账户“2”的数量核算或外币核算已被修改。\n"
              "请记下您的改动，重新打开本窗口再录入并存盘。");
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(doc->m_arRows, grid);
    messages.queueAnswer(platform::MsgAnswer::No);
    run.app->closeAllDocuments();
  }

  CQzlvDoc2* doc = OpenDayAndType(run, "2");
  ASSERT_NE(doc, nullptr);
  ASSERT_NO_FATAL_FAILURE(ChangeAttributes("3", [](CAcctAttrDlg& d) { ChooseUnit(d, "件"); }));
  messages.shown.clear();
  EXPECT_TRUE(doc->doFileSave());
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Stored(), (std::vector<std::string>{"2|720.0|100.0"}));
}

}  // namespace xm_attr_meanwhile
