// The multi-column book layout of the account books document: column
// pages, wrapped titles, inserted columns and their head blocks, rows.
#include <gtest/gtest.h>

#include "books/tests/books_fixture.h"
#include "books/zw_sanl_doc.h"
#include "foundation/qz_app_fake.h"

using books_test::Account;
using books_test::Rec;

namespace {

struct PageCase {
  int n, f, r, page;
  int width, pages, first, count;
};

TEST(ZwSanLLayout, PageColumnsTable) {
  const PageCase cases[] = {
      // 12 columns, F 5, no repeated date: width 5, pages of 4 and 8.
      {12, 5, 0, 0, 5, 2, 0, 4},
      {12, 5, 0, 1, 5, 2, 4, 8},
      // With the date and summary repeated: 4, 5 and 3.
      {12, 5, 1, 0, 5, 3, 0, 4},
      {12, 5, 1, 1, 5, 3, 4, 5},
      {12, 5, 1, 2, 5, 3, 9, 3},
      // 3 columns, F 5: width 4, one page with all three.
      {3, 5, 0, 0, 4, 1, 0, 3},
      // A page beyond the last gives page 0.
      {12, 5, 0, 2, 5, 2, 0, 4},
      {3, 5, 0, 7, 4, 1, 0, 3},
      // F out of range is clamped to 3..50 (0 reads as 3).
      // (the narrowest first page with as many pages: width 2).
      {12, 0, 0, 0, 2, 3, 0, 1},
      {60, 99, 0, 0, 29, 2, 0, 28},
      // No columns at all.
      {0, 5, 0, 0, 1, 1, 0, 0},
  };
  for (const PageCase& c : cases) {
    CZwSanLDoc doc;
    doc.m_nMultiColumnCount = c.n;
    doc.m_nDebitColumnCount = c.n / 2;
    doc.m_nFirstPageColumns = c.f;
    doc.m_bRepeatDateSummary = c.r;
    doc.m_nColumnPage = c.page;
    doc.PageColumns();
    const std::string what = std::to_string(c.n) + "/" + std::to_string(c.f) + "/" +
                             std::to_string(c.r) + "/" + std::to_string(c.page);
    EXPECT_EQ(doc.m_nFirstPageWidth, c.width) << what;
    EXPECT_EQ(doc.m_nColumnPageCount, c.pages) << what;
    EXPECT_EQ(doc.m_nPageFirstColumn, c.first) << what;
    EXPECT_EQ(doc.m_nPageColumnCount, c.count) << what;
    if (c.page >= c.pages) {
      EXPECT_EQ(doc.m_nColumnPage, 0) << what;
    }
  }
}

TEST(ZwSanLLayout, PageDebitColumns) {
  struct Case {
    int debit, page, pageDebit;
  } cases[] = {{6, 0, 4}, {6, 1, 2}, {2, 1, 0}, {12, 1, 8}, {0, 0, 0}};
  for (const Case& c : cases) {
    CZwSanLDoc doc;
    doc.m_nMultiColumnCount = 12;
    doc.m_nDebitColumnCount = c.debit;
    doc.m_nColumnPage = c.page;
    doc.PageColumns();
    EXPECT_EQ(doc.m_nPageDebitColumns, c.pageDebit) << c.debit << "/" << c.page;
  }
}

TEST(ZwSanLLayout, WrapTitleCutsNearHalfAtACharacterBoundary) {
  CZwSanLDoc doc;
  doc.m_template.nTopNum = 3;
  struct Case {
    const char* title;
    const char* wrapped;
  } cases[] = {
      {"管理费用工资", "管理费\\用工资"},          // 12 bytes: after 6
      {"管理费用", "管理费用"},                    // too short
      {"Office supplies", "Office \\supplies"},    // ASCII: never an empty first line
      {"ab管理费用工资", "ab管理\\费用工资"},      // mixed: 14 wide, cut at 7 -> after 6
      {"a管理费用工资", "a管理\\费用工资"},        // 13 wide: the cut never splits a character
      {"12345678901", "12345\\678901"},
  };
  for (const Case& c : cases) EXPECT_EQ(doc.WrapTitle(c.title), c.wrapped) << c.title;
  doc.m_template.nTopNum = 2;
  EXPECT_EQ(doc.WrapTitle("管理费用工资"), "管理费用工资");
}

// The columns of the multi-column book on the form-template model.
class ZwSanLMultiColumn : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    app.yearDb = &db;
    Accounts({Account("5", "费用"), Account("5-1", "工资薪金", 1, 6), Account("5-2", "房租"),
              Account("5-3", "退款", -1, 4), Account("5-4", "空栏")});
    Add({{"20260101", "", "5-1", 1, 100, 0, "上年"},
         {"20260105", "0", "5-1", 1, 50, 0, "工资", "0001"},
         {"20260106", "0", "5-3", -1, 20, 0, "退回", "0002"},
         {"20260107", "0", "5-2", 1, 10, 0, "房租", "0003"}});
    doc.m_pDatabase = &db;
    doc.m_nSoft = 2;
    doc.m_nFlag = 122;
    doc.m_entry.nForm = 9;
    doc.m_strAccount = "5";
  }
  // The shown columns' captions.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const CQzFormFormula& f : doc.m_template.arFormula)
      if (f.nType >= 100) out.push_back(f.sFormula.substr(0, f.sFormula.find('/')));
    return out;
  }
  std::vector<std::string> Blocks() {
    std::vector<std::string> out;
    for (const CQzFormTopWord& w : doc.m_template.arTopWord)
      out.push_back(std::to_string(w.nCol1) + "-" + std::to_string(w.nCol2) + "/" +
                    std::to_string(w.nRow1) + "-" + std::to_string(w.nRow2) + " " + w.sWords);
    return out;
  }
  int Build(std::vector<CLedgerMultiLine>* lines) {
    const int n = doc.BuildMultiColumnLines(lines);
    doc.PageColumns();
    doc.LoadTemplate();
    return doc.FillMultiColumnRows(n, lines);
  }

  FakeQzApp app;
  ScopedQzApp scope{&app};
  CZwSanLDoc doc;
};

TEST_F(ZwSanLMultiColumn, FirstPageColumnsHeadsAndRows) {
  doc.m_nFirstPageColumns = 4;
  std::vector<CLedgerMultiLine> lines;
  EXPECT_EQ(Build(&lines), 6);
  // The empty column is hidden; two debit-side and one credit-side column.
  EXPECT_EQ(doc.m_arrColumnCodes, (std::vector<std::string>{"5-1", "5-2", "5-3"}));
  EXPECT_EQ(doc.m_nDebitColumnCount, 2);
  EXPECT_EQ(doc.m_nColumnPageCount, 1);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"月", "日", "凭证\\号码", "摘        要", "余额方向",
                                               "余      额", "工资薪金", "房租", "退款"}));
  EXPECT_EQ(doc.m_nBalanceColumnPos, 6);
  const CQzFormFormula& first = doc.m_template.arFormula[static_cast<std::size_t>(
      doc.FindColumn(kZwColBalance) + 1)];
  EXPECT_EQ(first.nType, 100);
  EXPECT_EQ(first.nFact, 1212);
  EXPECT_EQ(first.sFormula, "工资薪金/NUMBER/RIGHT");
  EXPECT_EQ(Blocks(), (std::vector<std::string>{
                          "3-3/1-3 凭证\\号码", "4-4/1-3 摘        要", "5-6/1-3 余  额",
                          "1-2/1-1 #fy", "1-1/2-3 月", "2-2/2-3 日", "7-8/1-1 借     方",
                          "7-7/2-3 工资薪金", "8-8/2-3 房租", "9-9/1-1 贷     方",
                          "9-9/2-3 退款"}));
  ASSERT_EQ(doc.m_arRows.size(), 6u);
  // Shown cells, then the hidden date, voucher, summary and status.
  EXPECT_EQ(doc.m_arRows[1], (std::vector<std::string>{"01", "05", "0001", "工资", "借", "150",
                                                       "50", "", "", "20260105", "0001",
                                                       "工资\t0", "0"}));
  EXPECT_EQ(doc.m_arRows[4][3], "本 月 合 计");
  EXPECT_EQ(doc.m_arRows[5][3], "本 年 累 计");
  EXPECT_EQ(doc.m_arRows[5][4], "");  // no direction and balance on year lines
  EXPECT_EQ(doc.m_arRows[5][6], "150");
  EXPECT_EQ(doc.m_arRows[5][8], "20");
  // The stored template keeps the default columns.
  CQzFormTemplate stored;
  stored.Bind(&db, 122, 9);
  ASSERT_EQ(stored.LoadListRow(), 1);
  stored.LoadFormulas();
  for (const CQzFormFormula& f : stored.arFormula) EXPECT_NE(f.nType, 100) << f.sFormula;
}

TEST_F(ZwSanLMultiColumn, LaterPageDropsDateAndBalanceColumns) {
  // Three columns from a first page of 3: two pages either way, so the
  // narrowest first page (width 1, the balance alone) is taken and the
  // second page holds all three.
  doc.m_nFirstPageColumns = 3;
  doc.m_nColumnPage = 1;
  std::vector<CLedgerMultiLine> lines;
  Build(&lines);
  EXPECT_EQ(doc.m_nColumnPageCount, 2);
  EXPECT_EQ(doc.m_nFirstPageWidth, 1);
  EXPECT_EQ(doc.m_nPageFirstColumn, 0);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"工资薪金", "房租", "退款"}));
  EXPECT_EQ(doc.m_nBalanceColumnPos, 0);
  EXPECT_EQ(Blocks(), (std::vector<std::string>{"1-2/1-1 借     方", "1-1/2-3 工资薪金",
                                                "2-2/2-3 房租", "3-3/1-1 贷     方",
                                                "3-3/2-3 退款"}));
  EXPECT_EQ(doc.m_arRows[2][0], "");
  EXPECT_EQ(doc.m_arRows[2][2], "20");

  // Repeating the date and summary keeps those columns.
  doc.m_bRepeatDateSummary = 1;
  lines.clear();
  Build(&lines);
  EXPECT_EQ(doc.m_nFirstPageWidth, 2);
  EXPECT_EQ(Shown(),
            (std::vector<std::string>{"月", "日", "凭证\\号码", "摘        要", "房租", "退款"}));
  EXPECT_EQ(doc.m_nBalanceColumnPos, 4);
}

TEST_F(ZwSanLMultiColumn, CarryLineOnlyWithANextYearAndAnOpenColumn) {
  std::vector<CLedgerMultiLine> lines;
  EXPECT_EQ(Build(&lines), 6);
  app.nextYearFile = dir.file("2027.lvd");
  lines.clear();
  EXPECT_EQ(Build(&lines), 7);
  EXPECT_EQ(doc.m_arRows.back()[3], "  结 转 下 年");
  EXPECT_EQ(doc.m_arRows.back()[9], "20261231");
  EXPECT_EQ(doc.m_arRows.back()[4], "");
  EXPECT_EQ(doc.m_arRows.back()[6], "");
}

TEST_F(ZwSanLMultiColumn, AllColumnsEmptyGivesNoMultiColumns) {
  doc.m_strAccount = "5-4";
  std::vector<CLedgerMultiLine> lines;
  EXPECT_EQ(Build(&lines), 0);
  EXPECT_EQ(doc.m_nMultiColumnCount, 0);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"月", "日", "凭证\\号码", "摘        要", "余额方向",
                                               "余      额"}));
}

}  // namespace
