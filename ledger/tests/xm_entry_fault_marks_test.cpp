// The blue marks of a refused save in journal entry, typed at the keyboard
// in the running program: a save marks the rows it refuses, and the next
// save shows only the rows that it refuses in its turn.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "forms/qz_form_view.h"
#include "ledger/tests/ledger_program.h"

namespace xm_entry_fault_marks {

using xm_test::Rows;

// A stored row of operator 102 on `date`.
std::string OwnRow(const std::string& date, int rn, const std::string& account, double my,
                   double nu) {
  return "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values('" + date + "','0'," +
         std::to_string(rn) + ",'','r" + std::to_string(rn) + "','" + account + "',1," +
         std::to_string(my) + "," + std::to_string(nu) + ",'4','" + date.substr(4, 2) +
         "','102','0','0')";
}

class FaultMarks : public ::testing::Test {
 protected:
  xm_test::EntryRun run;

  void SetUp() override {
    // Cash, a dollar account and a quantity account (kg); on 8 June one
    // row of 100 dollars and one of cash; in June two rows of 5 kg for 10
    // and an empty row of the quantity account.
    run.MakeYear({"Insert Into WBT(WNO,NA,HO) Values('1','美元','')",
                  "Insert Into WBR(WNO,T,MY1,MY2) Values('1','20260101',100,682.75)",
                  xm_test::Account("1", "现金"), xm_test::Account("3", "美元户", "0", "2", "1"),
                  xm_test::Account("4", "材料", "0", "1", "公斤"),
                  "Insert Into PWR(OPNO,PWR) Values('102','0213')",
                  OwnRow("20260608", 1, "3", 682.75, 100), OwnRow("20260608", 2, "1", 20, 0),
                  OwnRow("20260610", 3, "4", 10, 5), OwnRow("20260611", 4, "4", 10, 5),
                  OwnRow("20260612", 5, "4", 0, 0)});
    run.DateEntryOn("20260608");
    ASSERT_TRUE(run.Start());
  }
  void TearDown() override { run.CloseWithoutSaving(); }
  std::vector<std::string> Stored(const std::string& where) {
    platform::db::Database db;
    EXPECT_TRUE(OpenDaoDatabase(&db, run.yearFile));
    return Rows(db, "Select T,KNO,MY,NU From PX Where RN>0 And " + where + " Order By RN");
  }
  static void Key(QWidget* w, Qt::Key k) {
    QTest::keyClick(w, k);
    QApplication::processEvents();
  }
  // Replaces the text of cell (row, col) by `text` with the keys and leaves
  // the cell with Tab.
  static void Retype(CForthView* view, int row, int col, const char* text) {
    CQzDoc* doc = view->GetDocument();
    const std::string old =
        doc->m_arRows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    view->SetCaretCell(row, col, static_cast<int>(old.size()), "TEXT");
    QApplication::processEvents();
    for (std::size_t i = 0; i < old.size(); ++i) Key(view, Qt::Key_Backspace);
    QTest::keyClicks(view, text);
    Key(view, Qt::Key_Tab);
  }
  // The rows whose cell in `col` is drawn blue.
  static std::vector<int> BlueRows(CForthView* view, int col) {
    std::vector<int> out;
    const int n = static_cast<int>(view->GetDocument()->m_arRows.size());
    for (int row = 0; row < n; ++row)
      if (view->GetCellTextColor(col, row, "TEXT") == platform::rgb(0, 0, 255)) out.push_back(row);
    return out;
  }
  // A negative quantity typed before the amount: the amount and the
  // quantity have opposite signs, which the save refuses.
  static void MakeSignsOpposite(CForthView* view, int row, int quantity, int debit) {
    Retype(view, row, quantity, "-5");
    Retype(view, row, debit, "10");
  }
};

// By account: both rows refused are blue in the day column. The first one
// corrected, the next save is refused for the second only, and only it
// stays blue; both corrected, the save stores them and nothing is blue but
// the day that the typing check found bad on the row without an amount.
TEST_F(FaultMarks, ByAccountTheMarksFollowTheLastSave) {
  CQzlvDoc1* doc = run.OpenByAccount("202606", "4");
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView1*>(doc->firstView());
  view->setFocus();
  const int day = doc->FindShownColumn(CQzlvDoc1::kDay);
  const int quantity = doc->FindShownColumn(CQzlvDoc1::kQuantity);
  const int debit = doc->FindShownColumn(CQzlvDoc1::kDebit);
  ASSERT_EQ(doc->m_arRows.size(), 3u);
  Retype(view, 2, day, "31");  // no amount: left out, flagged while typing
  EXPECT_EQ(BlueRows(view, day), (std::vector<int>{2}));

  MakeSignsOpposite(view, 0, quantity, debit);
  MakeSignsOpposite(view, 1, quantity, debit);
  EXPECT_FALSE(doc->SaveData(0));
  EXPECT_EQ(BlueRows(view, day), (std::vector<int>{0, 1, 2}));

  Retype(view, 0, quantity, "5");
  EXPECT_FALSE(doc->SaveData(0));
  ASSERT_FALSE(run.messages.shown.empty());
  EXPECT_EQ(run.messages.shown.back().text.find("第1行"), std::string::npos);
  EXPECT_EQ(BlueRows(view, day), (std::vector<int>{1, 2}));

  Retype(view, 1, quantity, "5");
  EXPECT_TRUE(doc->SaveData(0));
  EXPECT_EQ(Stored("KNO='4'"),
            (std::vector<std::string>{"20260610|4|10.0|5.0", "20260611|4|10.0|5.0"}));
  EXPECT_EQ(BlueRows(view, day), (std::vector<int>{2}));
}

// By date: a refused row corrected and saved is no longer blue; a refused
// row deleted, the save of the rest leaves the remaining row unmarked.
TEST_F(FaultMarks, ByDateACorrectedOrDeletedRowLeavesNoMark) {
  auto* doc = dynamic_cast<CQzlvDoc2*>(run.ledger.OpenEntry(121, 0, {}));
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView2*>(doc->firstView());
  view->setFocus();
  ASSERT_EQ(doc->m_entry.nForm, 1);
  ASSERT_EQ(doc->m_arRows.size(), 2u);
  const int account = doc->FindShownColumn(CQzlvDoc2::kAccount);
  const int quantity = doc->FindShownColumn(CQzlvDoc2::kQuantity);
  const int debit = doc->FindShownColumn(CQzlvDoc2::kDebit);

  MakeSignsOpposite(view, 0, quantity, debit);
  EXPECT_FALSE(doc->SaveData(0));
  EXPECT_EQ(BlueRows(view, account), (std::vector<int>{0}));
  Retype(view, 0, quantity, "5");
  EXPECT_TRUE(doc->SaveData(0));
  EXPECT_EQ(BlueRows(view, account), (std::vector<int>{}));

  // Refused again, then the row deleted whole (its cells selected from the
  // first to the last): the cash row is saved alone and is not blue.
  MakeSignsOpposite(view, 0, quantity, debit);
  EXPECT_FALSE(doc->SaveData(0));
  EXPECT_EQ(BlueRows(view, account), (std::vector<int>{0}));
  view->SetCaretCell(0, view->m_nColumns - 1, 0, "TEXT");
  view->m_nAnchorRow = 0;
  view->m_nAnchorCol = 0;
  view->m_nAnchorPos = 0;
  view->m_strAnchorRegion = "TEXT";
  view->onCommand(kQzCmdDelete);
  QApplication::processEvents();
  ASSERT_EQ(doc->m_arRows.size(), 1u);
  EXPECT_TRUE(doc->SaveData(0));
  EXPECT_EQ(Stored("T='20260608'"), (std::vector<std::string>{"20260608|1|20.0|0.0"}));
  EXPECT_EQ(BlueRows(view, doc->FindShownColumn(CQzlvDoc2::kAccount)), (std::vector<int>{}));
}

}  // namespace xm_entry_fault_marks
