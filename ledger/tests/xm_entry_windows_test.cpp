// Two windows of one entry document ("新建窗口"): what one window does to
// the rows and the layout, the other window shows and works on.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "foundation/tests/temp_home.h"
#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/tests/ledger_program.h"
#include "platform/framework/command.h"
#include "platform/framework/doc_template.h"
#include "platform/services/fakes.h"
#include "shell/qz_lv_app.h"
#include "testsupport/second_window.h"

namespace {

using xm_test::Rows;

std::string WindowRecord(const char* date, int rn, const char* account, const char* summary,
                         const char* debit, const char* nu = "0") {
  return std::string("Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('") +
         date + "','0'," + std::to_string(rn) + ",'','" + summary + "','" + account + "',1," +
         debit + "," + nu + ",'" + "4','06','102','0','0')";
}

class EntryWindows : public ::testing::Test {
 protected:
  xm_test::EntryRun run;
  platform::RecordingMessageService& messages = run.messages;
  CXmDataType& ledger = run.ledger;
  const std::string& yearFile = run.yearFile;
  // Entry by date in two windows, after Start.
  CQzlvDoc2* doc = nullptr;
  CQzlvView2* view = nullptr;
  CQzlvView2* other = nullptr;

  void TearDown() override {
    if (run.app) {
      messages.queueAnswer(platform::MsgAnswer::No);
      messages.queueAnswer(platform::MsgAnswer::No);
    }
  }
  // The year file with a cash account, a dollar account and `rows`; the
  // program started on it, the entry by date opening on `date`.
  void Start(const std::vector<std::string>& rows, const std::string& date) {
    std::vector<std::string> all = {"Insert Into WBT(WNO,NA,HO) Values('1','美元','')",
                                    xm_test::Account("1", "现金"),
                                    xm_test::Account("2", "美元户", "0", "2", "1"),
                                    "Insert Into PWR(OPNO,PWR) Values('102','0213')"};
    all.insert(all.end(), rows.begin(), rows.end());
    run.MakeYear(all);
    run.DateEntryOn(date);
    ASSERT_TRUE(run.Start());
  }
  // The entry by date opened, and a second window of it as the window menu
  // opens one; the first day's rows are without quantity columns.
  void OpenTwoWindows() {
    doc = dynamic_cast<CQzlvDoc2*>(ledger.OpenEntry(121, 0, {}));
    ASSERT_NE(doc, nullptr);
    view = dynamic_cast<CQzlvView2*>(doc->firstView());
    other = testsupport::OpenSecondWindow<CQzlvView2>(doc);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(doc->m_entry.nForm, 0);
  }
};

// Ctrl+PageDown in one window of the entry by date moves both windows to the
// next day: the other window shows the new day's rows in its columns (the
// quantity columns came with a currency account), and its undo no longer
// writes the former day's texts into them.
TEST_F(EntryWindows, StepDayInOneWindowMovesTheOther) {
  Start({WindowRecord("20260610", 1, "1", "甲", "10"), WindowRecord("20260610", 2, "1", "乙", "20"),
         WindowRecord("20260611", 1, "2", "结汇", "720", "100")},
        "20260610");
  ASSERT_NO_FATAL_FAILURE(OpenTwoWindows());
  const int summary = doc->FindShownColumn(CQzlvDoc2::kSummary);
  // A summary typed in the other window and saved: it has an undo step.
  other->setFocus();
  other->SetCaretCell(0, summary, 0, "TEXT");
  QTest::keyClicks(other, "X");
  other->SetCaretCell(1, summary, 0, "TEXT");
  ASSERT_TRUE(doc->doFileSave());

  view->setFocus();
  view->StepDay(true);
  QApplication::processEvents();
  ASSERT_EQ(doc->m_strDate, "20260611");
  ASSERT_EQ(doc->m_entry.nForm, 1);
  ASSERT_EQ(doc->m_arRows.size(), 1u);
  EXPECT_EQ(other->m_nColumns, doc->m_nColNum);
  EXPECT_EQ(other->m_nBodyRows, 1);
  std::string text, type;
  int a = 0, b = 0;
  other->GetCellData(0, doc->FindShownColumn(CQzlvDoc2::kDebit), "TEXT", text, type, a, b);
  EXPECT_EQ(text, "720");
  // Undo in the other window: nothing of 10 June comes into 11 June's row.
  other->setFocus();
  other->onCommand(platform::cmd::EditUndo);
  EXPECT_EQ(doc->m_arRows[0][static_cast<std::size_t>(doc->FindShownColumn(CQzlvDoc2::kSummary))],
            "结汇");
}

// A currency account typed in one window brings the quantity columns; the
// other window shows them too, and an amount typed there goes into the
// column its heading names.
TEST_F(EntryWindows, QuantityColumnsOfOneWindowAreTheOthers) {
  Start(
      {WindowRecord("20260610", 1, "1", "甲", "10"), WindowRecord("20260610", 2, "1", "乙", "20")},
      "20260610");
  ASSERT_NO_FATAL_FAILURE(OpenTwoWindows());
  const int account = doc->FindShownColumn(CQzlvDoc2::kAccount);
  view->setFocus();
  view->SetCaretCell(1, account, 1, "TEXT");
  QTest::keyClick(view, Qt::Key_Backspace);
  QTest::keyClicks(view, "2");
  view->SetCaretCell(0, account, 0, "TEXT");  // the quantity columns come
  ASSERT_EQ(doc->m_entry.nForm, 1);
  ASSERT_EQ(doc->m_arRows.size(), 2u);
  EXPECT_EQ(other->m_nColumns, doc->m_nColNum);
  EXPECT_EQ(other->m_nBodyRows, 2);
  const int credit = doc->FindShownColumn(CQzlvDoc2::kCredit);
  other->setFocus();
  other->SetCaretCell(1, credit, 0, "TEXT");
  QTest::keyClicks(other, "35");
  other->SetCaretCell(0, account, 0, "TEXT");
  EXPECT_EQ(doc->m_arRows[1][static_cast<std::size_t>(credit)], "35");
  ASSERT_TRUE(doc->doFileSave());
  platform::db::Database check;
  ASSERT_TRUE(OpenDaoDatabase(&check, yearFile));
  EXPECT_EQ(Rows(check, "Select KNO,F,MY From PX Order By RN"),
            (std::vector<std::string>{"1|1|10.0", "2|-1|35.0"}));
  EXPECT_EQ(Rows(check, "Select MRY From PX Order By RN"), (std::vector<std::string>{"甲", "乙"}));
}

// The amount that one window computes from the quantity and the rate, and
// empties again when the rate is undone, is the other window's too: its
// totals line follows the cell instead of keeping the former sum.
TEST_F(EntryWindows, RecalculatedAmountShowsInTheOtherWindowsTotals) {
  Start({}, "20260610");
  auto* doc = dynamic_cast<CQzlvDoc1*>(ledger.OpenEntry(120, 0, {"202606", "2"}));
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView1*>(doc->firstView());
  auto* other = testsupport::OpenSecondWindow<CQzlvView1>(doc);
  ASSERT_NE(other, nullptr);
  const int day = doc->FindShownColumn(CQzlvDoc1::kDay);
  const int quantity = doc->FindShownColumn(CQzlvDoc1::kQuantity);
  const int rate = doc->FindShownColumn(CQzlvDoc1::kRate);
  const auto debit = static_cast<std::size_t>(doc->FindShownColumn(CQzlvDoc1::kDebit));
  ASSERT_GE(quantity, 0);
  view->setFocus();
  view->SetCaretCell(0, day, 0, "TEXT");
  QTest::keyClicks(view, "5");
  view->SetCaretCell(0, quantity, 0, "TEXT");
  QTest::keyClicks(view, "3");
  view->SetCaretCell(0, rate, 0, "TEXT");
  QTest::keyClicks(view, "7");
  view->SetCaretCell(0, day, 0, "TEXT");
  QApplication::processEvents();
  ASSERT_EQ(doc->m_arRows[0][debit], "21");
  EXPECT_EQ(other->GetTotalTexts(0, 0)[debit], "21");
  // The rate undone: rate times quantity empties the amount.
  view->onCommand(platform::cmd::EditUndo);
  QApplication::processEvents();
  // Drawn with the rate cell still being edited: the amount is not yet
  // recomputed.
  EXPECT_EQ(other->GetTotalTexts(0, 0)[debit], "21");
  view->SetCaretCell(0, day, 0, "TEXT");
  QApplication::processEvents();
  ASSERT_EQ(doc->m_arRows[0][debit], "");
  EXPECT_EQ(view->GetTotalTexts(0, 0)[debit], "");
  EXPECT_EQ(other->GetTotalTexts(0, 0)[debit], "");
}

}  // namespace
