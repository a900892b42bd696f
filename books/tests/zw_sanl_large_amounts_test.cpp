// Account books of accounts in the tens of billions: a balance is a sum of
// amounts with cents, and 90000000000.01 + 0.01 - 90000000000.02 is not 0 in
// binary. A balance that is nothing to the cent must read 平 with no figure
// (not 借 or 贷 with none), and must not be carried to the next year.
#include <gtest/gtest.h>

#include <string>

#include "books/tests/books_fixture.h"
#include "books/zw_sanl_doc.h"
#include "foundation/qz_app_fake.h"

using books_test::Account;
using books_test::Rec;

namespace {

class ZwSanLLargeAmounts : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    app.yearDb = &db;
    app.year = 2026;
    Accounts({Account("1009", "其他货币资金"), Account("1002", "银行存款"),
              Account("1002-01", "工行"), Account("1002-02", "中行"),
              Account("1403-01", "钢材", 0, 0, "1", "吨")});
    const double big = 90000000000.01, out = 90000000000.02;
    Add({{"20260101", "", "1009", 1, big, 0, "上年结转"},
         {"20260105", "0", "1009", 1, 0.01, 0, "利息", "0001"},
         {"20260120", "0", "1009", -1, out, 0, "划出", "0002"},
         {"20260101", "", "1002-01", 1, big, 0, "上年结转"},
         {"20260105", "0", "1002-01", 1, 0.01, 0, "利息", "0003"},
         {"20260120", "0", "1002-01", -1, out, 0, "划出", "0004"},
         {"20260101", "", "1403-01", 1, big, 10, "上年结转"},
         {"20260105", "0", "1403-01", 1, 0.01, 0, "运费", "0005"},
         {"20260120", "0", "1403-01", -1, out, 10, "发出", "0006"}});
    doc.m_pDatabase = &db;
    doc.m_nSoft = 2;
    doc.m_nFlag = 122;
  }
  void Open(const std::string& account, int choice, int multiColumn, const std::string& end) {
    doc.MakeTitle();
    doc.m_strAccount = account;
    doc.m_arrAccounts = {account};
    doc.m_strEndMonth = end;
    doc.m_bOwnBook = 0;
    doc.m_nBookChoice = choice;
    doc.m_bMultiColumn = multiColumn;
    doc.AcceptQuery();
    doc.LoadTemplate();
    doc.LoadRows();
  }
  std::string Cell(std::size_t row, int code) {
    const int c = doc.FindShownColumn(code);
    if (c < 0) return "<hidden>";
    return doc.m_arRows.at(row).at(static_cast<std::size_t>(c));
  }

  FakeQzApp app;
  ScopedQzApp scope{&app};
  CZwSanLDoc doc;
};

TEST_F(ZwSanLLargeAmounts, ABalanceEmptiedToTheCentIsLevelAndNotCarried) {
  struct Case {
    const char* account;
    int choice;  // 1 detail, 2 general ledger
    int multiColumn;
    const char* title;
  };
  for (const Case& c :
       {Case{"1009", 1, 0, "amount book"}, Case{"1002", 2, 0, "general ledger"},
        Case{"1002", 1, 1, "multi-column book"}, Case{"1403-01", 1, 0, "quantity book"}}) {
    SCOPED_TRACE(c.title);
    app.nextYearFile.clear();
    Open(c.account, c.choice, c.multiColumn, "02");
    ASSERT_FALSE(doc.m_arRows.empty());
    // The last line that carries a balance: January's month total of a
    // detail book, January's line of the general ledger.
    std::size_t last = doc.m_arRows.size();
    while (last > 0 && Cell(last - 1, kZwColDirection).empty()) --last;
    ASSERT_GT(last, 1u);
    EXPECT_EQ(Cell(0, kZwColDirection), "借");
    EXPECT_EQ(Cell(0, kZwColBalance), "90000000000.01");
    EXPECT_EQ(Cell(last - 1, kZwColDirection), "平");
    EXPECT_EQ(Cell(last - 1, kZwColBalance), "");

    // With the next year's file a book of the whole year ends with its last
    // month: nothing is left to carry over.
    app.nextYearFile = dir.file("2027.lvd");
    Open(c.account, c.choice, c.multiColumn, "12");
    ASSERT_FALSE(doc.m_arRows.empty());
    EXPECT_NE(Cell(doc.m_arRows.size() - 1, kZwColSummary), "  结 转 下 年");
  }
}

}  // namespace
