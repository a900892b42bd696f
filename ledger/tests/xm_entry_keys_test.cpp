// Journal entry at the keyboard: rows typed, corrected and deleted with the
// keys in the running program, and what the save then stores.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "forms/qz_form_view.h"
#include "ledger/tests/ledger_program.h"

namespace xm_entry_keys {

using xm_test::Rows;

class EntryKeys : public ::testing::Test {
 protected:
  xm_test::EntryRun run;

  void SetUp() override {
    // A dollar account with one row of 100 dollars on the day.
    run.MakeYear({"Insert Into WBT(WNO,NA,HO) Values('1','美元','')",
                  "Insert Into WBR(WNO,T,MY1,MY2) Values('1','20260101',100,682.75)",
                  xm_test::Account("1", "现金"), xm_test::Account("3", "美元户", "0", "2", "1"),
                  "Insert Into PWR(OPNO,PWR) Values('102','0213')",
                  "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values("
                  "'20260608','0',1,'','usd','3',1,682.75,100,'4','06','102','0','0')"});
    run.DateEntryOn("20260608");
    ASSERT_TRUE(run.Start());
  }
  void TearDown() override { run.CloseWithoutSaving(); }
  std::vector<std::string> Stored() {
    platform::db::Database db;
    EXPECT_TRUE(OpenDaoDatabase(&db, run.yearFile));
    return Rows(db, "Select KNO,F,MY,NU From PX Where RN>0 Order By RN");
  }
  static void Key(QWidget* w, Qt::Key k) {
    QTest::keyClick(w, k);
    QApplication::processEvents();
  }
  static void Type(QWidget* w, const char* text) {
    QTest::keyClicks(w, text);
    QApplication::processEvents();
  }
  static void Place(CQzlvView2* view, int row, int col, int pos = 0) {
    view->SetCaretCell(row, col, pos, "TEXT");
    QApplication::processEvents();
  }
  // Replaces the one-character text of the first row's cell `col` with
  // `text` and leaves the cell with Tab.
  static void Retype(CQzlvView2* view, int col, const char* text) {
    Place(view, 0, col, 1);
    Key(view, Qt::Key_Backspace);
    Type(view, text);
    Key(view, Qt::Key_Tab);
  }
};

// Entry by date without the quantity columns: the currency row's account
// turned to cash (its quantity kept out of sight), the row deleted whole and
// a new currency row typed with an amount only. The new row is saved
// without a quantity; a row whose account is only changed keeps its own.
TEST_F(EntryKeys, ARowTypedAfterTheDeletedRowTakesNoHiddenQuantity) {
  auto* doc = dynamic_cast<CQzlvDoc2*>(run.ledger.OpenEntry(121, 0, {}));
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView2*>(doc->firstView());
  view->setFocus();
  ASSERT_EQ(doc->m_entry.nForm, 1);
  const int account = doc->FindShownColumn(CQzlvDoc2::kAccount);
  // The account to cash; on the account cell again the quantity columns go.
  Retype(view, account, "1");
  Place(view, 0, account);
  ASSERT_EQ(doc->m_entry.nForm, 0);
  ASSERT_EQ(doc->FindShownColumn(CQzlvDoc2::kQuantity), -1);

  // Back to the dollar account: the row is the one it was, its quantity with it.
  Retype(view, account, "3");
  ASSERT_TRUE(doc->SaveData(0));
  EXPECT_EQ(Stored(), (std::vector<std::string>{"3|1|682.75|100.0"}));

  // Cash again, without the quantity columns; then the row deleted whole
  // (its cells selected from the first to the last).
  Retype(view, account, "1");
  Place(view, 0, account);
  ASSERT_EQ(doc->m_entry.nForm, 0);
  Place(view, 0, view->m_nColumns - 1);
  view->m_nAnchorRow = 0;
  view->m_nAnchorCol = 0;
  view->m_nAnchorPos = 0;
  view->m_strAnchorRegion = "TEXT";
  view->onCommand(kQzCmdDelete);
  QApplication::processEvents();
  ASSERT_EQ(doc->m_arRows.size(), 1u);
  // A new dollar row with 50 and no foreign amount typed.
  Place(view, 0, account);
  Type(view, "3");
  Key(view, Qt::Key_Tab);
  Type(view, "50");
  Key(view, Qt::Key_Tab);
  ASSERT_EQ(doc->m_entry.nForm, 0);
  ASSERT_TRUE(doc->SaveData(0));
  EXPECT_EQ(Stored(), (std::vector<std::string>{"3|1|50.0|0.0"}));
}

}  // namespace xm_entry_keys
