// The rate filled on entering the empty rate cell of a foreign-currency row,
// as the user meets it in the running program: the caret enters the cell,
// the rate appears, and the caret moves on.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ledger/tests/ledger_program.h"

namespace {

using xm_test::Rows;

class EntryRateFill : public ::testing::Test {
 protected:
  xm_test::EntryRun run;

  void SetUp() override {
    // 100 dollars are 682.75 from New Year on: the rate is 6.8275. A
    // million won are 5213.47: the rate has eight decimals, 0.00521347.
    run.MakeYear({"Insert Into WBT(WNO,NA,HO) Values('1','美元','')",
                  "Insert Into WBR(WNO,T,MY1,MY2) Values('1','20260101',100,682.75)",
                  "Insert Into WBT(WNO,NA,HO) Values('2','韩元','')",
                  "Insert Into WBR(WNO,T,MY1,MY2) Values('2','20260101',1000000,5213.47)",
                  xm_test::Account("1", "现金"), xm_test::Account("2", "美元户", "0", "2", "1"),
                  xm_test::Account("3", "韩元户", "0", "2", "2"),
                  "Insert Into PWR(OPNO,PWR) Values('102','0213')"});
    run.DateEntryOn("20260608");
    ASSERT_TRUE(run.Start());
  }
  void TearDown() override { run.CloseWithoutSaving(); }
  // Types `text` into a cell of the first row and moves the caret to
  // `rest`, as a click on the cells would.
  static void Type(CXmEntryView* view, int col, const char* text, int rest) {
    view->SetCaretCell(0, col, 0, "TEXT");
    QApplication::processEvents();
    QTest::keyClicks(view, text);
    view->SetCaretCell(0, rest, 0, "TEXT");
    QApplication::processEvents();
  }
  std::vector<std::string> Stored() {
    platform::db::Database db;
    EXPECT_TRUE(OpenDaoDatabase(&db, run.yearFile));
    return Rows(db, "Select T,KNO,F,MY,NU From PX Where RN>0 Order By T");
  }
};

// Entry by account: an amount typed on a row without a foreign amount stays
// when the caret passes through the empty rate cell, and is saved; on a row
// with a foreign amount the filled rate gives the amount, and a rate typed
// over the filled one still does.
TEST_F(EntryRateFill, ByAccountTheAmountOfARowWithoutAForeignAmountStays) {
  auto* doc = dynamic_cast<CQzlvDoc1*>(run.ledger.OpenEntry(120, 0, {"202606", "2"}));
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView1*>(doc->firstView());
  const int day = doc->FindShownColumn(CQzlvDoc1::kDay);
  const int quantity = doc->FindShownColumn(CQzlvDoc1::kQuantity);
  const auto rate = static_cast<std::size_t>(doc->FindShownColumn(CQzlvDoc1::kRate));
  const auto debit = static_cast<std::size_t>(doc->FindShownColumn(CQzlvDoc1::kDebit));
  view->setFocus();
  Type(view, day, "8", day);
  Type(view, static_cast<int>(debit), "100", day);
  Type(view, static_cast<int>(rate), "", day);  // entered and left
  EXPECT_EQ(doc->m_arRows[0][rate], "6.8275");
  EXPECT_EQ(doc->m_arRows[0][debit], "100");
  EXPECT_EQ(view->GetTotalTexts(0, 0)[debit], "100");
  ASSERT_TRUE(doc->SaveData(0));
  EXPECT_EQ(Stored(), (std::vector<std::string>{"20260608|2|1|100.0|0.0"}));

  // With a foreign amount the rate gives the amount.
  doc->m_arRows[0][rate].clear();
  doc->m_arRows[0][debit].clear();
  Type(view, quantity, "100", day);
  Type(view, static_cast<int>(rate), "", day);
  EXPECT_EQ(doc->m_arRows[0][rate], "6.8275");
  EXPECT_EQ(doc->m_arRows[0][debit], "682.75");
  // A rate typed into the filled cell is the user's change.
  Type(view, static_cast<int>(rate), "1", day);
  EXPECT_EQ(doc->m_arRows[0][rate], "16.8275");
  EXPECT_EQ(doc->m_arRows[0][debit], "1682.75");
}

// Entry by account: another operator's row is shown greyed and not edited;
// entering its empty rate cell fills nothing into it, and the foot stays
// the stored balance.
TEST_F(EntryRateFill, ByAccountAnotherOperatorsRowStaysAsStored) {
  {
    platform::db::Database db;
    ASSERT_TRUE(OpenDaoDatabase(&db, run.yearFile));
    xm_test::Exec(db, {"Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
                       "'20260605','0',1,'','他人','2',1,0,100,'4','06','103','0','0')"});
  }
  auto* doc = dynamic_cast<CQzlvDoc1*>(run.ledger.OpenEntry(120, 0, {"202606", "2"}));
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView1*>(doc->firstView());
  ASSERT_FALSE(doc->m_arRows.empty());
  ASSERT_TRUE(doc->IsOtherOperatorRow(0));
  const int day = doc->FindShownColumn(CQzlvDoc1::kDay);
  const int rate = doc->FindShownColumn(CQzlvDoc1::kRate);
  const std::vector<std::string> before = doc->m_arRows[0];
  const std::vector<std::string> foot = view->GetTotalTexts(0, 0);
  view->setFocus();
  view->SetCaretCell(0, rate, 0, "TEXT");
  QApplication::processEvents();
  view->SetCaretCell(0, day, 0, "TEXT");
  QApplication::processEvents();
  EXPECT_EQ(doc->m_arRows[0], before);
  EXPECT_EQ(view->GetTotalTexts(0, 0), foot);
}

// Entry by date: the same, the account typed in the row; a save made with
// the caret still in the filled rate cell keeps the amount too.
TEST_F(EntryRateFill, ByDateTheAmountOfARowWithoutAForeignAmountStays) {
  auto* doc = dynamic_cast<CQzlvDoc2*>(run.ledger.OpenEntry(121, 0, {}));
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView2*>(doc->firstView());
  const int account = doc->FindShownColumn(CQzlvDoc2::kAccount);
  const int voucher = doc->FindShownColumn(CQzlvDoc2::kVoucher);
  view->setFocus();
  Type(view, account, "2", voucher);
  view->SetCaretCell(0, account, 0, "TEXT");  // the quantity columns come
  const int rateColumn = doc->FindShownColumn(CQzlvDoc2::kRate);
  ASSERT_GE(rateColumn, 0);
  const auto rate = static_cast<std::size_t>(rateColumn);
  const auto credit = static_cast<std::size_t>(doc->FindShownColumn(CQzlvDoc2::kCredit));
  Type(view, static_cast<int>(credit), "50", voucher);
  // Saved with the caret still in the filled rate cell.
  view->SetCaretCell(0, rateColumn, 0, "TEXT");
  QApplication::processEvents();
  EXPECT_EQ(doc->m_arRows[0][rate], "6.8275");
  EXPECT_EQ(doc->m_arRows[0][credit], "50");
  ASSERT_TRUE(doc->SaveData(0));
  EXPECT_EQ(doc->m_arRows[0][credit], "50");
  EXPECT_EQ(Stored(), (std::vector<std::string>{"20260608|2|-1|50.0|0.0"}));
}

// The filled rate gives the amount as the rate table does: a million won
// are 5213.47, so ten million are 52134.70. The rate cell shows six
// decimals (0.005213), and that shown rate times ten million would be
// 52130, 4.70 short. Both entry forms.
TEST_F(EntryRateFill, TheFilledAmountIsTheTableRateTimesTheForeignAmount) {
  struct Case {
    const char* quantity;
    const char* amount;  // quantity x 5213.47 / 1000000, to the cent
    const char* stored;  // T|KNO|F|MY|NU
  };
  const Case cases[] = {{"10000000", "52134.7", "20260608|3|1|52134.7|10000000.0"},
                        {"123456", "643.63", "20260608|3|1|643.63|123456.0"},
                        {"2500000", "13033.68", "20260608|3|1|13033.68|2500000.0"}};
  for (bool byDate : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(byDate ? "by date " : "by account ") + c.quantity);
      CQzDoc* doc =
          byDate ? run.ledger.OpenEntry(121, 0, {}) : run.ledger.OpenEntry(120, 0, {"202606", "3"});
      ASSERT_NE(doc, nullptr);
      auto* view = dynamic_cast<CXmEntryView*>(doc->firstView());
      ASSERT_NE(view, nullptr);
      // The column of a code in the form at hand.
      const auto column = [&](int dateCode, int accountCode) {
        return doc->FindShownColumn(byDate ? dateCode : accountCode);
      };
      const int rest = column(CQzlvDoc2::kVoucher, CQzlvDoc1::kDay);
      view->setFocus();
      if (byDate) {
        const int account = doc->FindShownColumn(CQzlvDoc2::kAccount);
        Type(view, account, "3", rest);
        view->SetCaretCell(0, account, 0, "TEXT");  // the quantity columns come
      } else {
        Type(view, rest, "8", rest);
      }
      const int quantity = column(CQzlvDoc2::kQuantity, CQzlvDoc1::kQuantity);
      const int rate = column(CQzlvDoc2::kRate, CQzlvDoc1::kRate);
      const int debit = column(CQzlvDoc2::kDebit, CQzlvDoc1::kDebit);
      ASSERT_GE(rate, 0);
      Type(view, quantity, c.quantity, rest);
      Type(view, rate, "", rest);  // entered and left
      EXPECT_EQ(doc->m_arRows[0][static_cast<std::size_t>(rate)], "0.005213");
      EXPECT_EQ(doc->m_arRows[0][static_cast<std::size_t>(debit)], c.amount);
      ASSERT_TRUE(doc->SaveData(0));
      EXPECT_EQ(Stored(), (std::vector<std::string>{c.stored}));
      run.app->closeAllDocuments();
      platform::db::Database db;
      ASSERT_TRUE(OpenDaoDatabase(&db, run.yearFile));
      xm_test::Exec(db, {"Delete From PX"});
    }
  }
}

}  // namespace
