// Entry windows of a dollar account open while the currency list gives the
// dollar another number: the rows typed in them are still dollars, and they
// save.

#include <gtest/gtest.h>

#include <QTest>

#include "ledger/qzlv_doc1.h"
#include "ledger/qzlv_doc2.h"
#include "ledger/tests/ledger_fixture.h"
#include "ledger/tests/ledger_program.h"
#include "ledger/wb_currency.h"

namespace {

using xm_test::Rows;

class CurrencyRenumberedWhileEntering : public ::testing::Test {
 protected:
  xm_test::EntryRun run;

  void TearDown() override {
    if (run.app) run.CloseWithoutSaving();
  }
  // Types `text` into the cell of `row` and `code` of the document's
  // first window, then leaves the cell.
  template <class Doc, class View>
  static void Type(Doc* doc, int row, int code, const char* text, int leaveTo) {
    auto* view = dynamic_cast<View*>(doc->firstView());
    ASSERT_NE(view, nullptr);
    view->setFocus();
    view->SetCaretCell(row, doc->FindShownColumn(code), 0, "TEXT");
    QTest::keyClicks(view, text);
    view->SetCaretCell(row, doc->FindShownColumn(leaveTo), 0, "TEXT");
  }
};

// The entry by account of the dollar account and the entry by date of a day
// each get a row; the dollar (number 1) becomes number 5 (the change the
// currency dialog stores). Both saves go through: they were refused, saying
// the account's currency accounting had been changed.
TEST_F(CurrencyRenumberedWhileEntering, RowsTypedBeforeTheChangeAreSaved) {
  run.MakeYear({"Insert Into WBT(WNO,NA,HO) Values('1','美元','')",
                "Insert Into WBT(WNO,NA,HO) Values('2','港币','')", xm_test::Account("1", "现金"),
                xm_test::Account("2", "美元户", "0", "2", "1"),
                xm_test::Account("3", "港币户", "0", "2", "2"),
                "Insert Into PWR(OPNO,PWR) Values('102','0213')"});
  run.DateEntryOn("20260612");
  ASSERT_TRUE(run.Start());
  CQzlvDoc1* byAccount = run.OpenByAccount("202606", "2");
  ASSERT_NE(byAccount, nullptr);
  Type<CQzlvDoc1, CQzlvView1>(byAccount, 0, CQzlvDoc1::kDay, "10", CQzlvDoc1::kSummary);
  Type<CQzlvDoc1, CQzlvView1>(byAccount, 0, CQzlvDoc1::kDebit, "70", CQzlvDoc1::kSummary);
  auto* byDate = dynamic_cast<CQzlvDoc2*>(run.ledger.OpenEntry(121, 0, {}));
  ASSERT_NE(byDate, nullptr);
  Type<CQzlvDoc2, CQzlvView2>(byDate, 0, CQzlvDoc2::kAccount, "2", CQzlvDoc2::kSummary);
  Type<CQzlvDoc2, CQzlvView2>(byDate, 0, CQzlvDoc2::kDebit, "35", CQzlvDoc2::kSummary);

  platform::db::Database& db = *run.app->GetYearDatabase();
  CWbtCurrency dollar;
  dollar.WNO = "5";
  dollar.NA = "美元";
  ASSERT_EQ(UpdateCurrency("1", dollar, &db), 1);
  ASSERT_EQ(Rows(db, "Select FZN From XM Where KNO='2'"), (std::vector<std::string>{"5"}));

  run.messages.shown.clear();
  EXPECT_TRUE(byAccount->doFileSave());
  EXPECT_TRUE(byDate->doFileSave());
  for (const auto& m : run.messages.shown) ADD_FAILURE() << m.text;
  EXPECT_EQ(Rows(db, "Select T,KNO,MY From PX Order By T"),
            (std::vector<std::string>{"20260610|2|70.0", "20260612|2|35.0"}));

  // Another currency given to the account is still refused, in both windows.
  Type<CQzlvDoc2, CQzlvView2>(byDate, 0, CQzlvDoc2::kSummary, "b", CQzlvDoc2::kAccount);
  db.execute("Update XM Set FZN='2' Where KNO='2'");
  EXPECT_FALSE(byAccount->doFileSave());
  EXPECT_FALSE(byDate->doFileSave());
  ASSERT_EQ(run.messages.shown.size(), 2u);
  for (const auto& m : run.messages.shown)
    EXPECT_NE(m.text.find("的数量核算或外币核算已被修改"), std::string::npos) << m.text;
  EXPECT_EQ(Rows(db, "Select Count(*) From PX Where MRY<>''"), (std::vector<std::string>{"0"}));
}

}  // namespace
