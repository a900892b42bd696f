// Journal entry on a year file where another program left records without a
// side (F empty) or with a side that is neither 1 (debit) nor -1 (credit),
// or with a record mark (MK) other than the one the entry gives a record of
// its reconciliation mark. The books count F times the amount of the records
// with mark "4", so such a record counts as nothing, or otherwise than the
// entry would store it; the entry windows neither show nor replace it, and a
// save leaves it as stored.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/tests/ledger_program.h"
#include "platform/db/database.h"
#include "platform/framework/command.h"

namespace xm_entry_side_rows {

using xm_test::Rows;

// A record of operator 102 on 10 June with the side given as SQL text.
std::string SideRecord(int rn, const std::string& summary, const std::string& code,
                       const std::string& side, double amount) {
  return "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20260610','0'," +
         std::to_string(rn) + ",''," + SqlQuote(summary) + "," + SqlQuote(code) + "," + side + "," +
         std::to_string(amount) + ",0,'4','06','102','0','0')";
}

class EntrySideRows : public ::testing::Test {
 protected:
  xm_test::EntryRun run;

  void SetUp() override {
    run.MakeYear({xm_test::Account("1", "现金"), xm_test::Account("2", "银行"),
                  "Insert Into PWR(OPNO,PWR) Values('102','0213')",
                  SideRecord(1, "甲", "1", "1", 10), SideRecord(2, "乙", "2", "-1", 10),
                  SideRecord(3, "无方向", "1", "NULL", 7), SideRecord(4, "零方向", "2", "0", 5),
                  SideRecord(5, "五倍", "1", "5", 3)});
    run.DateEntryOn("20260610");
    ASSERT_TRUE(run.Start());
  }
  void TearDown() override { run.CloseWithoutSaving(); }

  platform::db::Database& Db() { return *QzGetDatabase(); }
  // The records without a plain side, as stored.
  std::vector<std::string> Sideless() {
    return Rows(Db(),
                "Select RN,MRY,KNO,F,MY From PX Where F Is Null Or F Not In (1,-1) Order By RN");
  }
  // What the books count for account 1: the sum of F times the amount.
  std::string Balance1() { return Rows(Db(), "Select Sum(F*MY) From PX Where KNO='1'").at(0); }
  // The summary of a row of the window.
  static std::string Summary(CQzDoc& doc, std::size_t row, int code) {
    const int col = doc.FindShownColumn(code);
    return col < 0 ? std::string("<hidden>")
                   : doc.m_arRows.at(row).at(static_cast<std::size_t>(col));
  }
  // Types `text` into the first row's cell of `column` and saves (Ctrl+S).
  template <class View>
  void TypeAndSave(View* view, int column, const char* text) {
    view->setFocus();
    view->SetCaretCell(0, column, 0, "TEXT");
    QTest::keyClicks(view, text);
    view->SetCaretCell(0, 0, 0, "TEXT");
    QApplication::processEvents();
    run.messages.shown.clear();
    ASSERT_TRUE(run.app->dispatchCommand(platform::cmd::FileSave));
    for (const auto& m : run.messages.shown) ADD_FAILURE() << m.text;
  }
};

// Entry by date shows the day's rows with a side; a save replaces those and
// leaves the others as they were, so the books change by what was typed.
TEST_F(EntrySideRows, EntryByDateLeavesRecordsWithoutASideAsStored) {
  const std::vector<std::string> sideless = Sideless();
  ASSERT_EQ(sideless.size(), 3u);
  ASSERT_EQ(Balance1(), "25.0");  // 10 + 5 * 3; the empty side counts nothing
  auto* doc = dynamic_cast<CQzlvDoc2*>(run.ledger.OpenEntry(121, 0, {}));
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView2*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(doc->m_arRows.size(), 2u);
  EXPECT_EQ(Summary(*doc, 0, CQzlvDoc2::kSummary), "甲");
  EXPECT_EQ(Summary(*doc, 1, CQzlvDoc2::kSummary), "乙");

  ASSERT_NO_FATAL_FAILURE(TypeAndSave(view, doc->FindShownColumn(CQzlvDoc2::kDebit), "8"));
  EXPECT_EQ(Sideless(), sideless);
  EXPECT_EQ(Balance1(), "825.0");  // 810 typed + 5 * 3
  EXPECT_EQ(Rows(Db(), "Select Count(*) From PX Where F In (1,-1)").at(0), "2");
}

// Entry by account shows the month's rows of the account with a side; a
// save leaves the account's other records as stored.
TEST_F(EntrySideRows, EntryByAccountLeavesRecordsWithoutASideAsStored) {
  const std::vector<std::string> sideless = Sideless();
  auto* doc = run.OpenByAccount("202606", "1");
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView1*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(doc->m_arRows.size(), 1u);
  EXPECT_EQ(Summary(*doc, 0, CQzlvDoc1::kSummary), "甲");

  ASSERT_NO_FATAL_FAILURE(TypeAndSave(view, doc->FindShownColumn(CQzlvDoc1::kDebit), "8"));
  EXPECT_EQ(Sideless(), sideless);
  EXPECT_EQ(Balance1(), "825.0");
}

// A record mark the entry would not give the record (none, or "0" or "4"
// against its reconciliation mark) keeps the record out of both windows and
// as stored: the books count mark "4" only, and a save would write "4" for
// marks "0" and "2" and "0" for mark "1". A counterpart item stored as the
// entry stores it (mark "1" with record mark "0") is shown as before.
TEST_F(EntrySideRows, RecordsWithAnotherRecordMarkAreLeftAsStored) {
  const auto record = [](int rn, const char* summary, const char* cer, const char* mk, double my) {
    return "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20260610'," +
           std::string(cer) + "," + std::to_string(rn) + ",''," + SqlQuote(summary) + ",'1',1," +
           std::to_string(my) + ",0," + mk + ",'06','102','0','0')";
  };
  xm_test::Exec(
      Db(),
      {"Delete From PX Where F Is Null Or F Not In (1,-1)", record(6, "本账", "'0'", "'4'", 10),
       record(7, "对方达", "'1'", "'0'", 20), record(8, "无记录标记", "'0'", "NULL", 30),
       record(9, "零标记", "'2'", "'0'", 40), record(10, "对方达计入", "'1'", "'4'", 50)});
  const std::string mine =
      " From PX Where MRY In ('本账','对方达','无记录标记','零标记','对方达计入')";
  const auto odd = [&] {
    return Rows(Db(),
                "Select RN,MRY,CER,MK,MY" + mine + " And MRY Not In ('本账','对方达') Order By RN");
  };
  const auto counted = [&] { return Rows(Db(), "Select Sum(F*MY)" + mine + " And MK='4'").at(0); };
  const std::vector<std::string> stored = odd();
  ASSERT_EQ(stored.size(), 3u);
  ASSERT_EQ(counted(), "60.0");  // 10 + 50

  const auto summaries = [](CQzDoc& doc, int column) {
    std::vector<std::string> shown;
    for (std::size_t r = 0; r < doc.m_arRows.size(); ++r) shown.push_back(Summary(doc, r, column));
    return shown;
  };
  auto* day = dynamic_cast<CQzlvDoc2*>(run.ledger.OpenEntry(121, 0, {}));
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(summaries(*day, CQzlvDoc2::kSummary),
            (std::vector<std::string>{"甲", "乙", "本账", "对方达"}));
  auto* dayView = dynamic_cast<CQzlvView2*>(day->firstView());
  ASSERT_NE(dayView, nullptr);
  ASSERT_NO_FATAL_FAILURE(TypeAndSave(dayView, day->FindShownColumn(CQzlvDoc2::kSummary), "x"));
  EXPECT_EQ(odd(), stored);
  EXPECT_EQ(counted(), "60.0");
  run.app->closeAllDocuments();

  auto* month = run.OpenByAccount("202606", "1");
  ASSERT_NE(month, nullptr);
  EXPECT_EQ(summaries(*month, CQzlvDoc1::kSummary),
            (std::vector<std::string>{"x甲", "本账", "对方达"}));
  auto* view = dynamic_cast<CQzlvView1*>(month->firstView());
  ASSERT_NE(view, nullptr);
  ASSERT_NO_FATAL_FAILURE(TypeAndSave(view, month->FindShownColumn(CQzlvDoc1::kSummary), "y"));
  EXPECT_EQ(odd(), stored);
  EXPECT_EQ(counted(), "60.0");
}

}  // namespace xm_entry_side_rows
