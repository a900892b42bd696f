// Journal entry in a bookkeeper's hands: what the entry windows fill in by
// themselves is what they save.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "forms/qz_form_view.h"
#include "ledger/tests/ledger_program.h"

namespace xm_entry_bookkeeper {

using xm_test::Rows;

// A dollar account with two rows of 15 June stored before June had a rate:
// 50 yuan without a dollar amount, and 100 dollars without an amount. With
// the rate of 7.2 entered since, the caret entering the rate cells fills
// them: the first row keeps its amount and has nothing new to save; the
// second gets 720 yuan, which the window shows and counts in its balance,
// and which closing now offers to save instead of dropping it unasked.
TEST(EntryBookkeeper, AnAmountMadeByTheRateFillIsSaved) {
  for (const bool byAccount : {true, false}) {
    SCOPED_TRACE(byAccount ? "entry by account" : "entry by date");
    xm_test::EntryRun run;
    auto record = [](int rn, int my, int nu) {
      return "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('20260615','0'," +
             std::to_string(rn) + ",'','usd','2',1," + std::to_string(my) + "," +
             std::to_string(nu) + ",'4','06','102','0','0')";
    };
    run.MakeYear({"Insert Into WBT(WNO,NA,HO) Values('1','美元','')",
                  "Insert Into WBR(WNO,T,MY1,MY2) Values('1','20260601',100,720)",
                  xm_test::Account("2", "美元户", "0", "2", "1"),
                  "Insert Into PWR(OPNO,PWR) Values('102','0213')", record(1, 50, 0),
                  record(2, 0, 100)});
    run.DateEntryOn("20260615");
    ASSERT_TRUE(run.Start());
    CXmEntryDoc* doc = byAccount ? static_cast<CXmEntryDoc*>(run.OpenByAccount("202606", "2"))
                                 : dynamic_cast<CXmEntryDoc*>(run.ledger.OpenEntry(121, 0, {}));
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CXmEntryView*>(doc->firstView());
    ASSERT_NE(view, nullptr);
    view->setFocus();
    ASSERT_EQ(doc->m_arRows.size(), 2u);
    const int rate = doc->FindShownColumn(doc->m_codes.rate);
    const auto debit = static_cast<std::size_t>(doc->FindShownColumn(doc->m_codes.debit));
    ASSERT_GT(rate, 0);

    // Into the rate cell with Tab, as a user goes along the row.
    auto tabIntoRate = [&](int row) {
      view->SetCaretCell(row, rate - 1, 0, "TEXT");
      QTest::keyClick(view, Qt::Key_Tab);
      QApplication::processEvents();
      ASSERT_EQ(view->m_nCaretCol, rate);
    };
    tabIntoRate(0);
    EXPECT_EQ(doc->m_arRows[0][static_cast<std::size_t>(rate)], "7.2");
    EXPECT_EQ(doc->m_arRows[0][debit], "50");
    EXPECT_FALSE(doc->isModified());

    tabIntoRate(1);
    EXPECT_EQ(doc->m_arRows[1][debit], "720");
    if (auto* byMonth = dynamic_cast<CQzlvDoc1*>(doc)) {
      EXPECT_EQ(byMonth->HeadFootText("月末余额"), "月末：770.00(借)");
    }
    EXPECT_TRUE(doc->isModified());
    EXPECT_TRUE(view->IsContextCommandEnabled(platform::cmd::FileSave));

    // Closing asks; "yes" stores what the window shows.
    run.messages.queueAnswer(platform::MsgAnswer::Yes);
    ASSERT_TRUE(doc->saveModified());
    ASSERT_EQ(run.messages.shown.size(), 1u);
    EXPECT_EQ(run.messages.shown[0].text, "当前文档已发生了变化，存盘吗？");
    platform::db::Database db;
    ASSERT_TRUE(OpenDaoDatabase(&db, run.yearFile));
    EXPECT_EQ(Rows(db, "Select KNO,F,MY,NU From PX Where RN>0 Order By RN"),
              (std::vector<std::string>{"2|1|50.0|0.0", "2|1|720.0|100.0"}));
  }
}

}  // namespace xm_entry_bookkeeper
