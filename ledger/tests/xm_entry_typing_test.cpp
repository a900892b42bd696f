// Journal entry as a user types it: rows typed with the keyboard and blocks
// of rows pasted from a spreadsheet, saved and read back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <algorithm>

#include "forms/qz_form_view.h"
#include "foundation/qz_clipboard.h"
#include "foundation/qz_format.h"
#include "ledger/tests/ledger_program.h"

namespace xm_entry_typing {

using xm_test::Rows;

void Key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
  QTest::keyClick(w, k, m);
  QApplication::processEvents();
}

// Types each text into the caret cell and leaves it with Enter (the next
// cell, or the first cell of the next row after the last one).
void TypeCells(QWidget* w, const std::vector<std::string>& texts) {
  for (const std::string& t : texts) {
    QTest::keyClicks(w, QString::fromStdString(t));
    Key(w, Qt::Key_Return);
  }
}

std::vector<std::string> Stored(const std::string& yearFile) {
  platform::db::Database db;
  EXPECT_TRUE(OpenDaoDatabase(&db, yearFile));
  return Rows(db, "Select T,DZ,MRY,KNO,F,MY From PX Where RN>0 Order By RN");
}

// 500 rows of a spreadsheet with the columns day, voucher, summary, debit
// and credit (no mark column) and a bad amount in row 251 are pasted from
// the first cell of the entry by account. Every row lands in the grid (the
// bad cell is refused and said), the balance shown is that of the rows, and
// the save stores the 499 good rows to the cent and names the bad one.
TEST(EntryTyping, ABlockNarrowerThanTheGridLandsWhole) {
  xm_test::EntryRun run;
  run.MakeYear({xm_test::Account("1", "现金"), "Insert Into PWR(OPNO,PWR) Values('102','0213')"});
  ASSERT_TRUE(run.Start());
  CQzlvDoc1* doc = run.OpenByAccount("202606", "1");
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView1*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  view->setFocus();
  ASSERT_EQ(doc->FindShownColumn(CQzlvDoc1::kDay), 0);
  std::string clip;
  std::vector<std::string> expected;
  double cents = 0;
  for (int i = 0; i < 500; ++i) {
    const std::string day = std::to_string(i % 28 + 1);
    const std::string amount = i == 250 ? "12x.50" : std::to_string(i + 1) + ".07";
    const bool debit = i % 2 == 0;
    clip += day + "\t" + std::to_string(i + 1) + "\tr" + std::to_string(i) + "\t" +
            (debit ? amount + "\t" : "\t" + amount) + "\r\n";
    if (i == 250) continue;
    cents += (debit ? 1 : -1) * ((i + 1) * 100 + 7);
    expected.push_back(
        StrFormat("202606%02d|%04d|r%d|1|%d|%d.07", i % 28 + 1, i + 1, i, debit ? 1 : -1, i + 1));
  }
  ASSERT_EQ(SetClipboardText(clip, CF_TEXT), 1);
  view->SetCaretCell(0, 0, 0, "TEXT");
  Key(view, Qt::Key_V, Qt::ControlModifier);

  ASSERT_EQ(doc->m_arRows.size(), 500u);
  EXPECT_EQ(view->m_nBodyRows, 500);
  EXPECT_EQ(doc->m_arRows[499][2], "r499");
  ASSERT_EQ(run.messages.shown.size(), 1u);
  EXPECT_NE(run.messages.shown[0].text.find("12x.50"), std::string::npos);
  EXPECT_EQ(doc->HeadFootText("月末余额"), CQzlvDoc1::BalanceText("月末：", cents / 100));

  ASSERT_TRUE(doc->doFileSave());
  ASSERT_EQ(run.messages.shown.size(), 2u);
  EXPECT_EQ(run.messages.shown[1].text,
            "下列数据行没有金额，没有存盘：\n第251行：凭证号0251，摘要“r250”");
  const std::vector<std::string> stored = Stored(run.yearFile);
  ASSERT_EQ(stored.size(), expected.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // The amounts come back to the cent, in the order pasted.
    const std::string& e = expected[i];
    EXPECT_EQ(stored[i].substr(0, stored[i].rfind('|')), e.substr(0, e.rfind('|'))) << i;
    EXPECT_NEAR(std::stod(stored[i].substr(stored[i].rfind('|') + 1)),
                std::stod(e.substr(e.rfind('|') + 1)), 0.001)
        << i;
  }
}

// Entry by date: two rows typed with the keyboard alone (an amount with a
// thousands separator, a credit typed with a minus sign), then on the blank
// row under them a block of three rows copied without the mark column. The
// typed rows are stored as typed, and no pasted row is lost.
TEST(EntryTyping, RowsTypedThenABlockPastedUnderThem) {
  xm_test::EntryRun run;
  run.MakeYear({xm_test::Account("1", "现金"), xm_test::Account("2", "银行"),
                "Insert Into PWR(OPNO,PWR) Values('102','0213')"});
  run.DateEntryOn("20260608");
  ASSERT_TRUE(run.Start());
  auto* doc = dynamic_cast<CQzlvDoc2*>(run.ledger.OpenEntry(121, 0, {}));
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView2*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  view->setFocus();
  // Voucher, summary, account, debit, credit, mark.
  ASSERT_EQ(view->m_nColumns, 6);
  view->SetCaretCell(0, 0, 0, "TEXT");
  TypeCells(view, {"1", "a", "1", "1,234.56", "", ""});
  TypeCells(view, {"2", "b", "2", "", "-12.3", ""});
  ASSERT_EQ(view->m_nCaretRow, 2);
  ASSERT_EQ(doc->m_arRows.size(), 3u);

  ASSERT_EQ(SetClipboardText("3\tc\t2\t\t4.5\n4\td\t1\t5\t\n5\te\t2\t6.01\t\n", CF_TEXT), 1);
  Key(view, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(doc->m_arRows.size(), 5u);
  EXPECT_TRUE(run.messages.shown.empty());

  ASSERT_TRUE(doc->doFileSave());
  EXPECT_EQ(Stored(run.yearFile), (std::vector<std::string>{
                                      "20260608|0001|a|1|1|1234.56",
                                      "20260608|0002|b|2|-1|-12.3",
                                      "20260608|0003|c|2|-1|4.5",
                                      "20260608|0004|d|1|1|5.0",
                                      "20260608|0005|e|2|1|6.01",
                                  }));
}

// Entry by account with another operator's row between two of one's own:
// amounts pasted down the debit column change one's own rows, leave the
// other operator's row as it is, and say that its cell took nothing.
TEST(EntryTyping, AmountsPastedOverAnotherOperatorsRowAreSaidToStayOut) {
  xm_test::EntryRun run;
  auto record = [](const char* date, int rn, const char* summary, int my, const char* opno) {
    return StrFormat(
        "Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
        "Values('%s','0',%d,'','%s','1',1,%d,0,'4','06','%s','0','0')",
        date, rn, summary, my, opno);
  };
  run.MakeYear({xm_test::Account("1", "现金"), "Insert Into PWR(OPNO,PWR) Values('102','0213')",
                record("20260603", 1, "mine", 10, "102"), record("20260604", 1, "his", 20, "101"),
                record("20260605", 2, "mine2", 30, "102")});
  ASSERT_TRUE(run.Start());
  CQzlvDoc1* doc = run.OpenByAccount("202606", "1");
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView1*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  view->setFocus();
  ASSERT_EQ(doc->m_arRows.size(), 3u);
  ASSERT_TRUE(doc->IsOtherOperatorRow(1));
  const auto debit = static_cast<std::size_t>(doc->FindShownColumn(CQzlvDoc1::kDebit));

  ASSERT_EQ(SetClipboardText("100\n200\n300\n", CF_TEXT), 1);
  view->SetCaretCell(0, static_cast<int>(debit), 0, "TEXT");
  Key(view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(doc->m_arRows[0][debit], "100");
  EXPECT_EQ(doc->m_arRows[1][debit], "20");
  EXPECT_EQ(doc->m_arRows[2][debit], "300");
  ASSERT_EQ(run.messages.shown.size(), 1u);
  EXPECT_EQ(run.messages.shown[0].text,
            "其他操作员录入的记录不能修改：有1个单元格的内容因此没有粘贴。");

  // A block of whole rows is inserted as rows of one's own: nothing to say.
  ASSERT_EQ(SetClipboardText("6\t\tnew\t5\t\t\n", CF_TEXT), 1);
  view->SetCaretCell(1, 0, 0, "TEXT");
  Key(view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(doc->m_arRows.size(), 4u);
  EXPECT_EQ(run.messages.shown.size(), 1u);
  ASSERT_TRUE(doc->doFileSave());
  // (The other operator's row keeps its own row number.)
  std::vector<std::string> stored = Stored(run.yearFile);
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored,
            (std::vector<std::string>{"20260603||mine|1|1|100.0", "20260604||his|1|1|20.0",
                                      "20260605||mine2|1|1|300.0", "20260606||new|1|1|5.0"}));
}

// Entry by date: a spreadsheet writes a summary that holds a line break
// quoted. Pasted on the blank row, each spreadsheet row stays one entry row
// and the summary stays whole, on one line.
TEST(EntryTyping, ASummaryWithALineBreakStaysInItsRow) {
  xm_test::EntryRun run;
  run.MakeYear({xm_test::Account("1", "现金"), "Insert Into PWR(OPNO,PWR) Values('102','0213')"});
  run.DateEntryOn("20260608");
  ASSERT_TRUE(run.Start());
  auto* doc = dynamic_cast<CQzlvDoc2*>(run.ledger.OpenEntry(121, 0, {}));
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CQzlvView2*>(doc->firstView());
  ASSERT_NE(view, nullptr);
  view->setFocus();
  view->SetCaretCell(0, 0, 0, "TEXT");
  ASSERT_EQ(SetClipboardText("1\t\"购\r\n办公用品\"\t1\t10\t\r\n2\t\"\"\"报\"\"费\"\t1\t\t3\r\n",
                             CF_TEXT),
            1);
  Key(view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(run.messages.shown.empty());
  ASSERT_TRUE(doc->doFileSave());
  EXPECT_EQ(Stored(run.yearFile), (std::vector<std::string>{
                                      "20260608|0001|购 办公用品|1|1|10.0",
                                      "20260608|0002|\"报\"费|1|-1|3.0",
                                  }));
}

}  // namespace xm_entry_typing
