// Entry by account and month from the running program: the entry opened
// with a month and a foreign-currency account, a row typed into the grid
// (the day, the foreign amount, then the rate cell filled from the rate
// table and the amount computed), saved, closed and opened again; a whole
// row deleted above another operator's row.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "forms/form_resources.h"
#include "foundation/tests/temp_home.h"
#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/xm_account_dlg.h"
#include "ledger/xm_entry_dlg.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/tests/ledger_program.h"
#include "shell/tests/qz_program_fixture.h"
#include "ledger/xm_commands.h"
#include "foundation/qz_clipboard.h"
#include "platform/framework/command.h"
#include "platform/services/clipboard.h"
#include "platform/services/fakes.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "testsupport/test_scope.h"

namespace {

namespace fs = std::filesystem;
using xm_test::Rows;

// The entry-by-account view, keeping the texts it draws in the foot.
class RecordingView1 : public CQzlvView1 {
 public:
  std::vector<std::string> m_foot;
  void DrawCellString(int row, int position, platform::DrawContext* pDC, const std::string& text,
                      const std::string& align, const std::string& region, int offsetY) override {
    if (region == "FOOT") m_foot.push_back(text);
    CQzlvView1::DrawCellString(row, position, pDC, text, align, region, offsetY);
  }
};

TEST(EntryRoad, ForeignCurrencyRowTypedSavedAndReopened) {
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  const std::string yearFile = xm_test::MakeUnitYearFile(
      home, {"Insert Into WBT(WNO,NA,HO) Values('1','美元','')",
             "Insert Into WBR(WNO,T,MY1,MY2) Values('1','20260101',100,700)",
             "Insert Into WBR(WNO,T,MY1,MY2) Values('1','20260601',100,720)",
             xm_test::Account("2", "美元户", "0", "2", "1"),
             "Insert Into PWR(OPNO,PWR) Values('102','0213')",
             "Insert Into PWR(OPNO,PWR) Values('102','0201')"});
  CXmDataType ledger;
  XmRegisterEntryFactories();
  XmRegisterDateEntryFactories();
  CXmDataType::SetFactories(120, [] { return new CQzlvDoc1; }, [] { return new RecordingView1; });
  std::unique_ptr<CQzlvApp> app = xm_test::StartLedgerProgram(ledger, yearFile);
  ASSERT_NE(app, nullptr);

  CQzDoc* opened = ledger.OpenEntry(120, 0, {"202606", "2"});
  ASSERT_NE(opened, nullptr);
  auto* doc = dynamic_cast<CQzlvDoc1*>(opened);
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView1*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(doc->m_bReadOnly);
  EXPECT_EQ(doc->m_entry.nForm, 2);
  const int day = doc->FindShownColumn(CQzlvDoc1::kDay);
  const int quantity = doc->FindShownColumn(CQzlvDoc1::kQuantity);
  const int rate = doc->FindShownColumn(CQzlvDoc1::kRate);
  const int debit = doc->FindShownColumn(CQzlvDoc1::kDebit);
  ASSERT_GE(quantity, 0);
  view->setFocus();
  view->SetCaretCell(0, day, 0, "TEXT");
  QTest::keyClicks(view, "15");
  view->SetCaretCell(0, quantity, 0, "TEXT");
  QTest::keyClicks(view, "100");
  view->SetCaretCell(0, rate, 0, "TEXT");  // the rate of 15 June is filled
  EXPECT_EQ(doc->m_arRows[0][static_cast<std::size_t>(day)], "15");
  EXPECT_EQ(doc->m_arRows[0][static_cast<std::size_t>(rate)], "7.2");
  EXPECT_EQ(doc->m_arRows[0][static_cast<std::size_t>(debit)], "720");
  auto* recording = dynamic_cast<RecordingView1*>(view);
  ASSERT_NE(recording, nullptr);
  recording->m_foot.clear();
  if (QWidget* frame = view->window()) {
    frame->resize(900, 500);
    QApplication::processEvents();
    frame->grab().save("/tmp/xm_entry_by_account_view.png");
  }
  // The closing balance is drawn with the totals, once a paint like the
  // opening balance, in the foot field's place, and follows the typed amount.
  const auto paints = std::count(recording->m_foot.begin(), recording->m_foot.end(), "月初：0.00");
  EXPECT_GE(paints, 1);
  EXPECT_EQ(std::count(recording->m_foot.begin(), recording->m_foot.end(), "月末：720.00(借)"), paints);
  // "查账" opens the account book of the account for the whole year.
  std::vector<std::string> bookParams;
  view->m_fnOpenBook = [&](const std::vector<std::string>& p) { bookParams = p; };
  ASSERT_TRUE(view->IsCommandEnabled(kXmCmdCheckBook));
  view->onCommand(kXmCmdCheckBook);
  EXPECT_EQ(bookParams, (std::vector<std::string>{"01", "12", "2"}));
  view->SetCaretCell(0, day, 0, "TEXT");
  ASSERT_TRUE(doc->doFileSave());
  EXPECT_FALSE(doc->isModified());
  {
    platform::db::Database check;
    ASSERT_TRUE(OpenDaoDatabase(&check, yearFile));
    EXPECT_EQ(Rows(check, "Select T,F,MY,NU,TT,MK,OPNO From PX"),
              (std::vector<std::string>{"20260615|1|720.0|100.0|06|4|102"}));
  }
  app->closeAllDocuments();

  CQzDoc* again = ledger.OpenEntry(120, 0, {"202606", "2"});
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->m_arRows[0][static_cast<std::size_t>(debit)], "720");
  EXPECT_EQ(again->m_arRows[0][static_cast<std::size_t>(rate)], "7.2");
  app->closeAllDocuments();

  // Entry by date through dialog 881: the day of the saved row.
  bool asked = false;
  const testsupport::TestScope scope;
  std::function<void(int)> answer = [&](int left) {
    QTimer::singleShot(20, [&, left, scope] {
      if (!scope.Current()) return;
      auto* dlg = dynamic_cast<CEntryByDateDlg*>(QApplication::activeModalWidget());
      if (!dlg) {
        if (left > 0) answer(left - 1);
        return;
      }
      asked = true;
      dlg->SetDlgItemText(CEntryByDateDlg::IDC_MONTH, "6");
      dlg->SetDlgItemText(CEntryByDateDlg::IDC_DAY, "15");
      dlg->grab().save("/tmp/xm_entry_by_date.png");
      dlg->OnOK();
    });
  };
  answer(200);
  CQzDoc* byDate = ledger.OpenEntry(121, 0, {});
  ASSERT_TRUE(asked);
  ASSERT_NE(byDate, nullptr);
  auto* doc2 = dynamic_cast<CQzlvDoc2*>(byDate);
  ASSERT_NE(doc2, nullptr);
  EXPECT_EQ(doc2->m_strDate, "20260615");
  EXPECT_EQ(doc2->m_entry.nForm, 1);
  ASSERT_EQ(doc2->m_arRows.size(), 1u);
  EXPECT_EQ(doc2->m_arRows[0][static_cast<std::size_t>(doc2->FindShownColumn(CQzlvDoc2::kAccount))], "2");
  auto* view2 = dynamic_cast<CQzlvView2*>(doc2->firstView());
  ASSERT_NE(view2, nullptr);
  view2->window()->resize(900, 500);
  QApplication::processEvents();
  view2->window()->grab().save("/tmp/xm_entry_by_date_view.png");
  // A voucher number typed, then Ctrl+PageDown: the save question, the
  // save, and the next day.
  view2->setFocus();
  view2->SetCaretCell(0, doc2->FindShownColumn(CQzlvDoc2::kVoucher), 0, "TEXT");
  QTest::keyClicks(view2, "7");
  messages.queueAnswer(platform::MsgAnswer::Yes);
  QTest::keyClick(view2, Qt::Key_PageDown, Qt::ControlModifier);
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown.back().text, "当前文档已发生了变化，存盘吗？");
  EXPECT_EQ(doc2->m_strDate, "20260616");
  EXPECT_EQ(doc2->m_entry.nForm, 0);
  {
    platform::db::Database check;
    ASSERT_TRUE(OpenDaoDatabase(&check, yearFile));
    EXPECT_EQ(Rows(check, "Select T,DZ,MY From PX"), (std::vector<std::string>{"20260615|0007|720.0"}));
  }

  // F2 on the account cell: the account list picks the currency account
  // into the cell, and the quantity columns appear.
  int account2 = doc2->FindShownColumn(CQzlvDoc2::kAccount);
  std::string listTitle;
  view2->m_fnRunDialog = [&](CQzDlg& d) {
    auto& list = dynamic_cast<CQzAccountDlg&>(d);
    d.show();
    listTitle = d.windowTitle().toStdString();
    list.m_list.ClearSelection();
    list.m_list.SelectItemByText("2");
    list.OnOK();
    return d.result();
  };
  view2->SetCaretCell(0, account2, 0, "TEXT");
  QTest::keyClick(view2, Qt::Key_F2);
  EXPECT_EQ(listTitle, "设置或修改账户");
  EXPECT_EQ(doc2->m_arRows[0][static_cast<std::size_t>(account2)], "2");
  EXPECT_EQ(doc2->m_entry.nForm, 1);
  ASSERT_GE(doc2->FindShownColumn(CQzlvDoc2::kQuantity), 0);
  std::string why;
  // An account without amounts makes no record: the day needs no save.
  EXPECT_FALSE(doc2->IsDataModified(&why));
  // 查账 opens the book of the caret row's account.
  std::vector<std::string> bookParams2;
  view2->m_fnOpenBook = [&](const std::vector<std::string>& p) { bookParams2 = p; };
  view2->onCommand(kXmCmdCheckBook);
  EXPECT_EQ(bookParams2, (std::vector<std::string>{"01", "12", "2"}));

  // The next day (no save question): typing the currency account's code,
  // the caret back on an account cell switches the columns.
  const std::size_t asked2 = messages.shown.size();
  QTest::keyClick(view2, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(doc2->m_strDate, "20260617");
  EXPECT_EQ(messages.shown.size(), asked2);
  ASSERT_EQ(doc2->m_entry.nForm, 0);
  account2 = doc2->FindShownColumn(CQzlvDoc2::kAccount);
  view2->SetCaretCell(0, account2, 0, "TEXT");
  QTest::keyClicks(view2, "2");
  view2->SetCaretCell(0, doc2->FindShownColumn(CQzlvDoc2::kSummary), 0, "TEXT");
  EXPECT_EQ(doc2->m_entry.nForm, 0);
  view2->SetCaretCell(0, account2, 0, "TEXT");
  EXPECT_EQ(doc2->m_entry.nForm, 1);
  EXPECT_EQ(doc2->m_arRows[0][static_cast<std::size_t>(doc2->FindShownColumn(CQzlvDoc2::kAccount))], "2");
  view2->window()->grab().save("/tmp/xm_entry_by_date_switched.png");
  // Enter on an account cell with an unknown code opens the list.
  int listed = 0;
  view2->m_fnRunDialog = [&](CQzDlg&) {
    ++listed;
    return IDCANCEL;
  };
  QTest::keyClicks(view2, "9");
  QTest::keyClick(view2, Qt::Key_Return);
  EXPECT_EQ(listed, 1);
  messages.queueAnswer(platform::MsgAnswer::No);
  app->closeAllDocuments();
}

// A summary takes no apostrophe, bar or bracket: what is typed or pasted is
// told, and the row is saved without it.
TEST(EntryRoad, SummaryCharactersThatCannotBeStoredAreTold) {
  platform::MemoryClipboard clip;
  platform::ScopedClipboard scopedClip{&clip};
  xm_test::EntryRun run;
  auto& messages = run.messages;
  run.MakeYear({xm_test::Account("1", "现金"), "Insert Into PWR(OPNO,PWR) Values('102','0213')",
                "Insert Into PWR(OPNO,PWR) Values('102','0201')"});
  ASSERT_TRUE(run.Start());
  CQzlvDoc1* doc = run.OpenByAccount("202606", "1");
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView1*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  const int day = doc->FindShownColumn(CQzlvDoc1::kDay);
  const int summary = doc->FindShownColumn(CQzlvDoc1::kSummary);
  const int debit = doc->FindShownColumn(CQzlvDoc1::kDebit);
  view->setFocus();
  view->SetCaretCell(0, day, 0, "TEXT");
  QTest::keyClicks(view, "3");
  view->SetCaretCell(0, summary, 0, "TEXT");
  QTest::keyClicks(view, "It's [ok]");
  EXPECT_EQ(doc->m_arRows[0][static_cast<std::size_t>(summary)], "Its ok");
  ASSERT_EQ(messages.shown.size(), 3u);  // one for each refused character typed
  EXPECT_EQ(messages.shown[0].text, "字符“'”不能用在这里。");
  EXPECT_EQ(messages.shown[1].text, "字符“[”不能用在这里。");
  // Pasted into the summary: nothing goes in, and the user is told why.
  SetClipboardText("O'Brien", CF_TEXT);
  view->SetCaretCell(0, summary, 0, "TEXT");
  view->onCommand(platform::cmd::EditPaste);
  EXPECT_EQ(doc->m_arRows[0][static_cast<std::size_t>(summary)], "Its ok");
  EXPECT_EQ(messages.shown.back().text, "字符“'”不能用在这里。");
  view->SetCaretCell(0, debit, 0, "TEXT");
  QTest::keyClicks(view, "12");
  view->SetCaretCell(0, day, 0, "TEXT");
  ASSERT_TRUE(doc->doFileSave());
  {
    platform::db::Database check;
    ASSERT_TRUE(OpenDaoDatabase(&check, run.yearFile));
    EXPECT_EQ(Rows(check, "Select T,MRY,MY From PX Where RN>0"),
              (std::vector<std::string>{"20260603|Its ok|12.0"}));
  }
}

// An amount typed into the credit cell of a debit row and saved with the
// caret still in that cell: the row is saved as credit, by account (Ctrl+S)
// and by date (Ctrl+PageDown and Yes).
TEST(EntryRoad, SaveWithTheCaretInTheEditedAmountCellTakesTheEdit) {
  xm_test::EntryRun run;
  auto& messages = run.messages;
  auto& ledger = run.ledger;
  const std::string& yearFile = run.yearFile;
  run.MakeYear({xm_test::Account("1", "现金"), "Insert Into PWR(OPNO,PWR) Values('102','0213')",
                "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                "Values('20260603','0',1,'','甲','1',1,300,0,'4','06','102','0','0')"});
  // The day is given without dialog 881.
  run.DateEntryOn("20260603");
  ASSERT_TRUE(run.Start());
  CQzlvApp* app = run.app.get();
  CQzlvDoc1* doc = run.OpenByAccount("202606", "1");
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView1*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(doc->m_arRows.size(), 1u);
  view->setFocus();
  view->SetCaretCell(0, doc->FindShownColumn(CQzlvDoc1::kCredit), 0, "TEXT");
  QTest::keyClicks(view, "500");
  ASSERT_TRUE(app->dispatchCommand(platform::cmd::FileSave));  // Ctrl+S
  {
    platform::db::Database check;
    ASSERT_TRUE(OpenDaoDatabase(&check, yearFile));
    EXPECT_EQ(Rows(check, "Select F,MY From PX"), (std::vector<std::string>{"-1|500.0"}));
  }
  EXPECT_EQ(doc->m_arRows[0][static_cast<std::size_t>(doc->FindShownColumn(CQzlvDoc1::kDebit))], "");
  app->closeAllDocuments();

  auto* doc2 = dynamic_cast<CQzlvDoc2*>(ledger.OpenEntry(121, 0, {}));
  ASSERT_NE(doc2, nullptr);
  ASSERT_EQ(doc2->m_strDate, "20260603");
  auto* view2 = dynamic_cast<CQzlvView2*>(doc2->firstView());
  ASSERT_NE(view2, nullptr);
  ASSERT_EQ(doc2->m_arRows.size(), 1u);
  view2->setFocus();
  view2->SetCaretCell(0, doc2->FindShownColumn(CQzlvDoc2::kDebit), 0, "TEXT");
  QTest::keyClicks(view2, "80");
  messages.queueAnswer(platform::MsgAnswer::Yes);
  QTest::keyClick(view2, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(doc2->m_strDate, "20260604");
  {
    platform::db::Database check;
    ASSERT_TRUE(OpenDaoDatabase(&check, yearFile));
    EXPECT_EQ(Rows(check, "Select F,MY From PX"), (std::vector<std::string>{"1|80.0"}));
  }
  messages.queueAnswer(platform::MsgAnswer::No);
  app->closeAllDocuments();
  app->ExitInstance();
  QzSetApp(nullptr);
}

// Deleting a whole row of one's own above another operator's row: the rows
// under it move up whole, so that the other operator's row stays his
// (grey, not saved again) and one's own row under it is saved.
TEST(EntryRoad, DeletedRowMovesTheRowsUnderItWhole) {
  xm_test::EntryRun run;
  auto record = [](const char* date, int rn, const char* summary, const char* debit, const char* op) {
    return std::string("Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('") + date +
           "','0'," + std::to_string(rn) + ",'','" + summary + "','1',1," + debit + ",0,'4','06','" + op +
           "','0','0')";
  };
  run.MakeYear({xm_test::Account("1", "现金"), "Insert Into PWR(OPNO,PWR) Values('102','0213')",
                record("20260601", 1, "甲", "100", "102"), record("20260602", 1, "乙", "200", "103"),
                record("20260603", 2, "丙", "300", "102"), record("20260604", 1, "丁", "400", "104")});
  ASSERT_TRUE(run.Start());
  CQzlvDoc1* doc = run.OpenByAccount("202606", "1");
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView1*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(doc->m_arRows.size(), 4u);
  const int summary = doc->FindShownColumn(CQzlvDoc1::kSummary);
  view->setFocus();
  view->SelectBlock(0, 0, "TEXTL");  // the whole first row, from the row margin
  QTest::keyClick(view, Qt::Key_Delete);
  ASSERT_EQ(doc->m_arRows.size(), 3u);
  std::vector<std::string> grid;
  for (std::size_t i = 0; i < doc->m_arRows.size(); ++i)
    grid.push_back(doc->m_arRows[i][static_cast<std::size_t>(summary)] +
                   (doc->IsOtherOperatorRow(static_cast<int>(i)) ? "|grey" : ""));
  EXPECT_EQ(grid, (std::vector<std::string>{"乙|grey", "丙", "丁|grey"}));
  ASSERT_TRUE(doc->doFileSave());
  {
    platform::db::Database check;
    ASSERT_TRUE(OpenDaoDatabase(&check, run.yearFile));
    EXPECT_EQ(Rows(check, "Select MRY,OPNO,RN From PX Order By T"),
              (std::vector<std::string>{"乙|103|1", "丙|102|1", "丁|104|1"}));
  }
}

// A stored foreign-currency row with an amount but no foreign amount: the
// caret entering its empty rate cell fills the rate of the day and keeps
// the amount (rate times no quantity would empty it, and the save would
// then drop the row).
TEST(EntryRoad, RateFillKeepsTheAmountOfARowWithoutQuantity) {
  xm_test::EntryRun run;
  run.MakeYear({"Insert Into WBT(WNO,NA,HO) Values('1','美元','')",
                "Insert Into WBR(WNO,T,MY1,MY2) Values('1','20260601',100,720)",
                xm_test::Account("2", "美元户", "0", "2", "1"),
                "Insert Into PWR(OPNO,PWR) Values('102','0213')",
                "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
                "'20260615','0',1,'','手续费','2',1,35,0,'4','06','102','0','0')"});
  ASSERT_TRUE(run.Start());
  CQzlvDoc1* doc = run.OpenByAccount("202606", "2");
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView1*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(doc->m_arRows.size(), 1u);
  const auto rate = static_cast<std::size_t>(doc->FindShownColumn(CQzlvDoc1::kRate));
  const auto debit = static_cast<std::size_t>(doc->FindShownColumn(CQzlvDoc1::kDebit));
  EXPECT_EQ(doc->m_arRows[0][rate], "");
  EXPECT_EQ(doc->m_arRows[0][debit], "35");
  view->setFocus();
  view->SetCaretCell(0, static_cast<int>(rate), 0, "TEXT");
  EXPECT_EQ(doc->m_arRows[0][rate], "7.2");
  EXPECT_EQ(doc->m_arRows[0][debit], "35");
}

}  // namespace
