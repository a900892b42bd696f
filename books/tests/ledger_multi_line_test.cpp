// Multi-column and quantity books on real year files.
#include <gtest/gtest.h>

#include <cstdio>

#include "books/ledger_multi_line.h"
#include "books/tests/books_fixture.h"
#include "foundation/qz_dbset.h"

using books_test::Account;
using books_test::Rec;

namespace {

// Flattens a line to date|voucher|summary|amounts|balance. Each amount ends in a comma, so one
// column of 3 with balance 3 reads "3,|3". %g keeps six significant digits, so test amounts must
// stay short to compare exactly.
std::string Text(const CLedgerMultiLine& l) {
  std::string s = l.m_strYear + l.m_strMonth + l.m_strDay + "|" + l.m_strVoucher + "|" +
                   l.m_strSummary + "|";
  char buf[64];
  for (double a : l.m_arrAmounts) {
    std::snprintf(buf, sizeof buf, "%g,", a);
    s += buf;
  }
  std::snprintf(buf, sizeof buf, "|%g", l.m_dBalance);
  return s + buf;
}

// After the operator come debit quantity and amount, credit quantity and amount, then balance
// quantity and amount. The buffer begins with its own bar, so none is added after the operator.
std::string Text(const CLedgerQtyLine& l) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "|%g|%g|%g|%g|%g|%g", l.m_dDebitQty, l.m_dDebit, l.m_dCreditQty,
                l.m_dCredit, l.m_dBalanceQty, l.m_dBalance);
  return l.m_strYear + l.m_strMonth + l.m_strDay + "|" + l.m_strVoucher + "|" + l.m_strSummary +
         "|" + l.m_strOperator + buf;
}

// The element type picks the Text overload, so a failed comparison prints whole books as readable
// strings.
template <class T>
std::vector<std::string> Texts(const std::vector<T>& lines) {
  std::vector<std::string> out;
  for (const T& l : lines) out.push_back(Text(l));
  return out;
}

class MultiColumnTest : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    // 5-3 carries side -1 and is the one credit column. 5-3-1 lies a level below it, so its
    // records have to be added up into 5-3.
    Accounts({Account("5", "费用"), Account("5-1", "工资", 1, 6), Account("5-2", "房租"),
              Account("5-3", "退款", -1, 0), Account("5-3-1", "退款一"), Account("5-10", "杂项"),
              Account("6", "收入")});
    // The row with an empty mark is the opening balance. Account 5 ends at 100+50-20-10+5 = 125;
    // the record on 6 must stay out of its book.
    Add({{"20260101", "", "5-1", 1, 100, 0, "上年"},
         {"20260105", "0", "5-1", 1, 50, 0, "工资", "0001"},
         {"20260106", "0", "5-3-1", -1, 20, 0, "退回", "0002"},
         {"20260107", "0", "5-2", -1, 10, 0, "冲减", "0003"},
         {"20260203", "0", "5-10", 1, 5, 0, "杂", "0004"},
         {"20260204", "0", "6", -1, 99, 0, "别的", "0005"}});
  }
};

TEST_F(MultiColumnTest, ColumnsDebitSideFirstInCodeOrderWithWidths) {
  std::vector<std::string> codes, titles;
  std::vector<int> widths;
  // The result counts the debit-side columns, 3 of the 4 here, and is what BuildMultiColBook needs
  // to tell the two sides apart.
  EXPECT_EQ(SelectMultiColumns(false, "5", &codes, &titles, &widths, &db), 3);
  // 5-10 follows 5-2 because the parts compare as numbers; a plain text sort would put it first.
  // 5-3 comes last for its side, despite its lower code.
  EXPECT_EQ(codes, (std::vector<std::string>{"5-1", "5-2", "5-10", "5-3"}));
  EXPECT_EQ(titles, (std::vector<std::string>{"工资", "房租", "杂项", "退款"}));
  // DLW 6 on a debit side; DLF 0 gives 5; a credit side without a width 5.
  EXPECT_EQ(widths, (std::vector<int>{12, 10, 10, 10}));
  codes.clear();
  EXPECT_EQ(SelectMultiColumns(false, "5-2", &codes, &titles, &widths, &db), 0);
  EXPECT_TRUE(codes.empty());
}

TEST_F(MultiColumnTest, RecordAndMonthlyBooks) {
  std::vector<std::string> codes, titles;
  std::vector<int> widths;
  const int debit = SelectMultiColumns(false, "5", &codes, &titles, &widths, &db);
  std::vector<CLedgerMultiLine> lines;
  // A column shows amounts positive on its own side. The credit of 20 on 5-3-1 gives +20 in the
  // credit column, while the credit of 10 on 5-2 gives -10 in a debit column; both lower the
  // balance, 150 to 130 to 120. The year total includes the opening 100, the month total does not.
  // February has a single record and gets no month total.
  EXPECT_EQ(BuildMultiColBook(false, 0, 0, "5", codes, debit, "01", "02", &lines, &db, 0), 8);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{
                              "20260101||期初余额汇总|100,0,0,0,|100",
                              "20260105|0001|工资\t0|50,0,0,0,|150",
                              "20260106|0002|退回\t0|0,0,0,20,|130",
                              "20260107|0003|冲减\t0|0,-10,0,0,|120",
                              "20260131||本 月 合 计|50,-10,0,20,|120",
                              "20260131||本 年 累 计|150,-10,0,20,|120",
                              "20260203|0004|杂\t0|0,0,5,0,|125",
                              "20260228||本 年 累 计|150,-10,5,20,|125",
                          }));
  lines.clear();
  // With the last argument 1 the records are left out, and February now gets its month total in
  // spite of its single record.
  EXPECT_EQ(BuildMultiColBook(false, 0, 0, "5", codes, debit, "01", "02", &lines, &db, 1), 5);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{
                              "20260101||期初余额汇总|100,0,0,0,|100",
                              "20260131||本 月 合 计|50,-10,0,20,|120",
                              "20260131||本 年 累 计|150,-10,0,20,|120",
                              "20260228||本 月 合 计|0,0,5,0,|125",
                              "20260228||本 年 累 计|150,-10,5,20,|125",
                          }));
  // A period without records: the opening line alone.
  lines.clear();
  EXPECT_EQ(BuildMultiColBook(false, 0, 0, "5", codes, debit, "03", "12", &lines, &db, 0), 1);
  // The opening line carries each column's total so far and is dated the first day of the start
  // month. Debit columns less the credit column give the balance: 150-10+5-20 = 125.
  EXPECT_EQ(Text(lines[0]), "20260301||期初余额汇总|150,-10,5,20,|125");
}

TEST_F(MultiColumnTest, EmptyAccountTakesTheFirstLevelAndAnAccountWithoutOpening) {
  std::vector<std::string> codes, titles;
  std::vector<int> widths;
  const int debit = SelectMultiColumns(false, "", &codes, &titles, &widths, &db);
  EXPECT_EQ(codes, (std::vector<std::string>{"5", "6"}));
  std::vector<CLedgerMultiLine> lines;
  BuildMultiColBook(false, 0, 0, "", codes, debit, "02", "02", &lines, &db, 1);
  // Column 5 opens with the net of its whole subtree, 100+50-20-10 = 120. Account 6 has no side
  // set, so it counts as a debit column and its credit shows as -99: 120+5-99 = 26.
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{
                              "20260201||期初余额汇总|120,0,|120",
                              "20260228||本 月 合 计|5,-99,|26",
                              "20260228||本 年 累 计|125,-99,|26",
                          }));
  // No opening rows and no earlier records: no opening line; totals from 0.
  Accounts({Account("7", "新"), Account("7-1", "新一")});
  Add({{"20260305", "0", "7-1", 1, 3, 0, "x", "0009"}});
  codes.clear();
  SelectMultiColumns(false, "7", &codes, &titles, &widths, &db);
  lines.clear();
  // The period runs to December, but the closing line is dated by the last month that has records,
  // March.
  BuildMultiColBook(false, 0, 0, "7", codes, 1, "01", "12", &lines, &db, 0);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{"20260305|0009|x\t0|3,|3",
                                                    "20260331||本 年 累 计|3,|3"}));
}

TEST(MultiColumnLevel, ExpressionCutsBelowTheAccount) {
  // The 4 is the length of "101" plus its dash, and the search starts just after it. For
  // 101-01-003 the rest is "01-003" with its dash at 3, so Left takes 4+2 characters: "101-01".
  // Without a further dash, Len takes the whole rest.
  EXPECT_EQ(MultiColumnLevelExpression("101"),
            "RTrim(Left(KNO,4+Iif(Instr(MId(KNO,5),'-')>0,Instr(MId(KNO,5),'-')-1,"
            "Len(MId(KNO,5)))))");
  // An empty account has no dash to skip, so the cut starts at the first character and yields the
  // top-level code.
  EXPECT_EQ(MultiColumnLevelExpression(""),
            "RTrim(Left(KNO,0+Iif(Instr(MId(KNO,1),'-')>0,Instr(MId(KNO,1),'-')-1,"
            "Len(MId(KNO,1)))))");
}

TEST_F(MultiColumnTest, LevelExpressionOnRecords) {
  Accounts({Account("101", "a"), Account("101-01", "b"), Account("101-01-003", "c")});
  Add({{"20260301", "0", "101-01-003", 1, 1}});
  // The SQL expression and the C++ function must cut a code alike at every depth. The first pair
  // spells out its type so that the list's type can be deduced.
  for (const auto& [account, value] : {std::pair<std::string, std::string>{"101", "101-01"},
                                       {"", "101"}, {"101-01", "101-01-003"}}) {
    QZ_Dbset rs(0, 0, 1, &db);
    // The selected expression has no alias, so the column is found under the name Expr1000.
    rs.m_strTextName[0] = "Expr1000";
    rs.Open("Select " + MultiColumnLevelExpression(account) + " From PX Where KNO='101-01-003'");
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_strValue[0], value) << account;
    EXPECT_EQ(MultiColumnLevelValue("101-01-003", account), value) << account;
  }
  EXPECT_EQ(MultiColumnLevelValue("101", "101"), "101");
}

class QtyLedgerTest : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    Accounts({Account("1", "存货"), Account("1-1", "钢材", 0, 0, "1", "吨")});
    // The freight record of 30 has no quantity: it raises the amount balance and leaves the
    // quantity at 11.
    Add({{"20260101", "", "1-1", 1, 1000, 10, "上年结转", "", "4", "102"},
         {"20260110", "0", "1-1", 1, 200, 2, "购入", "0001"},
         {"20260120", "0", "1-1", -1, 50, 1, "领用", "0002"},
         {"20260205", "0", "1-1", 1, 30, 0, "运费", "0003"},
         {"20260310", "0", "1-1", -1, 100, 1, "领用", "0004"}});
  }
};

TEST_F(QtyLedgerTest, QuantityBookLines) {
  std::vector<CLedgerQtyLine> lines;
  // Balances run in both measures: 10+2-1 = 11 and 1000+200-50 = 1150. Unlike the multi-column
  // book, the year total leaves out the opening row: debit 230, not 1230.
  EXPECT_EQ(BuildQtyLedger(0, 0, "1-1", "01", "02", &lines, &db, "PX"), 6);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{
                              "20260101||上年结转|102|0|0|0|0|10|1000",
                              "20260110|0001|购入\t0|101|2|200|0|0|12|1200",
                              "20260120|0002|领用\t0|101|0|0|1|50|11|1150",
                              "20260131||  本 月 合 计||2|200|1|50|11|1150",
                              "20260205|0003|运费\t0|101|0|30|0|0|11|1180",
                              "20260228||  本 年 累 计|102|2|230|1|50|11|1180",
                          }));
  // From March: the opening line sums the earlier records' turnover.
  lines.clear();
  // The one record of the start month gets no total line after it.
  EXPECT_EQ(BuildQtyLedger(0, 0, "1-1", "03", "03", &lines, &db, "PX"), 2);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{
                              "20260301||期 初 余 额 汇 总|102|2|230|1|50|11|1180",
                              "20260310|0004|领用\t0|101|0|0|1|100|10|1080",
                          }));
  // Sub-accounts are not included: the parent has no lines.
  lines.clear();
  EXPECT_EQ(BuildQtyLedger(0, 0, "1", "01", "12", &lines, &db, "PX"), 0);
}

TEST_F(MultiColumnTest, HostileAccountTextsSelectNothing) {
  // These texts must count as literal codes. Read as a pattern, "5*" would take in 5-1; a bare
  // quote would end the SQL string.
  for (const char* account : {"'", "5'; Delete From PX; --", "%", "_", "5*"}) {
    std::vector<std::string> codes, titles;
    std::vector<int> widths;
    SelectMultiColumns(false, account, &codes, &titles, &widths, &db);
    EXPECT_TRUE(codes.empty()) << account;
    std::vector<CLedgerMultiLine> lines;
    // The column 5-1 is real and has records, so an empty book shows that the account text itself
    // matched nothing.
    BuildMultiColBook(false, 0, 0, account, {"5-1"}, 1, "01", "12", &lines, &db, 0);
    EXPECT_TRUE(lines.empty()) << account;
    std::vector<CLedgerQtyLine> qty;
    BuildQtyLedger(0, 0, account, "01", "12", &qty, &db, "PX");
    EXPECT_TRUE(qty.empty()) << account;
  }
  // All six records from SetUp remain, so the Delete inside the account text did not run.
  EXPECT_EQ(xm_test::Rows(db, "Select Count(*) From PX"), std::vector<std::string>{"6"});
}

}  // namespace
