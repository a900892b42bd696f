// Records another program wrote with an empty or odd reconciliation mark,
// row number or date, read by the detail, general, balance and
// multi-column books alike.
#include <gtest/gtest.h>

#include <cstdio>

#include "books/cash_check.h"
#include "books/interest.h"
#include "books/ledger_line.h"
#include "books/ledger_multi_line.h"
#include "books/tests/books_fixture.h"
#include "foundation/qz_date.h"
#include "ledger/xm_data_type.h"
#include "ledger/zw_subt.h"
#include "platform/db/recordset.h"

namespace peer_rows_books_test {

using books_test::Account;

std::string Text(const CLedgerLine& l) {
  char nums[96];
  std::snprintf(nums, sizeof nums, "|%g|%g|%g", l.m_dDebit, l.m_dCredit, l.m_dBalance);
  return l.m_strYear + "-" + l.m_strMonth + "-" + l.m_strDay + "|" + l.m_strSummary + nums;
}

std::string Text(const CLedgerMultiLine& l) {
  std::string s = l.m_strYear + "-" + l.m_strMonth + "-" + l.m_strDay + "|" + l.m_strSummary + "|";
  char buf[64];
  for (double a : l.m_arrAmounts) {
    std::snprintf(buf, sizeof buf, "%g,", a);
    s += buf;
  }
  std::snprintf(buf, sizeof buf, "|%g", l.m_dBalance);
  return s + buf;
}

template <class T>
std::vector<std::string> Texts(const std::vector<T>& lines) {
  std::vector<std::string> out;
  for (const T& l : lines) out.push_back(Text(l));
  return out;
}

class PeerRowsBooksTest : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    Accounts({Account("1001", "现金"), Account("5", "费用"), Account("5-1", "工资", 1, 6)});
  }
  // A record as another program may write it: cer and rn are SQL values
  // (NULL, '' or a mark; NULL or a number).
  void Peer(const std::string& date, const std::string& cer, const std::string& rn,
            const std::string& code, int f, double my, const std::string& tt,
            const std::string& summary) {
    db.execute("Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(" +
               SqlQuote(date) + "," + cer + "," + rn + ",''," + SqlQuote(summary) + "," +
               SqlQuote(code) + "," + std::to_string(f) + "," + std::to_string(my) + ",0,'4'," +
               SqlQuote(tt) + ",'101','0','0')");
  }
};

// An opening row is a row without a mark (blank or none) and without a row
// number (0 or none); a record with a row number is a booked record whatever
// its mark. The detail and general books and the balance table agree on
// every such row: none is left out of one and counted in another.
TEST_F(PeerRowsBooksTest, BooksAgreeOnRowsWithoutAMark) {
  Add({{"20260101", "", "1001", 1, 1000, 0, "上年结转"},
       {"20260105", "0", "1001", 1, 50, 0, "收款", "0001"}});
  Peer("20260101", "NULL", "NULL", "1001", 1, 200, "01", "期初无标记");
  Peer("20260305", "''", "3", "1001", 1, 30, "03", "空标记");
  Peer("20260310", "NULL", "4", "1001", -1, 10, "03", "无标记");

  CLedgerLine engine("PX");
  std::vector<CLedgerLine> lines;
  engine.BuildDetailLedger(0, 0, "1001", "01", "03", &lines, &db);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{
                              "2026-01-01|期 初 余 额 汇 总|0|0|1200",
                              "2026-01-05|收款\t0|50|0|1250",
                              "2026-03-05|空标记\t|30|0|1280",
                              "2026-03-10|无标记\t|0|10|1270",
                              "2026-03-31|  本 月 合 计|30|10|1270",
                              "2026-03-31|  本 年 累 计|80|10|1270",
                          }));
  lines.clear();
  engine.BuildDetailLedger(0, 0, "1001", "03", "03", &lines, &db);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(Text(lines.front()), "2026-03-01|期 初 余 额 汇 总|50|0|1250");

  lines.clear();
  engine.BuildGeneralLedger(0, 0, "1001", "01", "03", &lines, &db);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{
                              "2026-01-01|期 初 余 额 汇 总|0|0|1200",
                              "2026-01-31|本 月 合 计|50|0|1250",
                              "2026-03-31|本 月 合 计|30|10|1270",
                              "2026-03-31|本 年 累 计|80|10|1270",
                          }));

  CZwSubt root(0);
  std::vector<CQzData> accounts;
  root.CollectDescendants(&db, accounts);
  CLedgerSums sums;
  int kinds = 0;
  ASSERT_EQ(engine.SumBalanceTurnover(0, 0, false, false, "1001", "20260101", "20260331", "PX", &db,
                                      &kinds, &accounts, &sums),
            3);
  std::size_t at = 0;
  while (at < accounts.size() && accounts[at].m_strValue[CZwSubt::kKno] != "1001") ++at;
  ASSERT_LT(at, accounts.size());
  EXPECT_EQ(sums[CLedgerSums::kDebit][at], 80);
  EXPECT_EQ(sums[CLedgerSums::kCredit][at], 10);
  EXPECT_EQ(sums[CLedgerSums::kBalance][at], 1270);
  CLedgerMonthSums months;
  engine.SumMonthTurnovers(0, 0, "PX", &db, accounts, &months);
  EXPECT_EQ(months.m_arr[CLedgerMonthSums::kDebit][2][at], 30);
  EXPECT_EQ(months.m_arr[CLedgerMonthSums::kCredit][2][at], 10);
}

TEST_F(PeerRowsBooksTest, MultiColumnBookReadsTheSameRows) {
  Add({{"20260101", "", "5-1", 1, 100, 0, "上年"}});
  Peer("20260101", "NULL", "NULL", "5-1", 1, 20, "01", "期初无标记");
  Peer("20260205", "''", "7", "5-1", 1, 5, "02", "空标记");
  Peer("20260206", "NULL", "8", "5-1", 1, 3, "02", "无标记");
  std::vector<std::string> codes, titles;
  std::vector<int> widths;
  const int debit = SelectMultiColumns(false, "5", &codes, &titles, &widths, &db);
  std::vector<CLedgerMultiLine> lines;
  BuildMultiColBook(false, 0, 0, "5", codes, debit, "01", "02", &lines, &db, 0);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{
                              "2026-01-01|期初余额汇总|120,|120",
                              "2026-02-05|空标记|5,|125",
                              "2026-02-06|无标记|3,|128",
                              "2026-02-28|本 月 合 计|8,|128",
                              "2026-02-28|本 年 累 计|128,|128",
                          }));
}

// The cash check lists a booked record without a mark in its month and
// leaves it out of the month's opening balance; an opening row without a
// mark or row number counts there.
TEST_F(PeerRowsBooksTest, CashCheckListsBookedRecordsWithoutAMark) {
  Add({{"20260101", "", "1001", 1, 500, 0, "期初"}});
  Peer("20260101", "NULL", "NULL", "1001", 1, 20, "01", "期初无标记");
  Peer("20260105", "''", "3", "1001", 1, 10, "01", "空标记");
  std::vector<std::string> dates, vouchers, summaries;
  std::vector<int> f;
  std::vector<double> my;
  ASSERT_EQ(LoadCashCheckRows(1, "01", 1, "1001", dates, vouchers, summaries, f, my, &db), 1);
  EXPECT_EQ(summaries[0], "空标记");
  EXPECT_EQ(my[0], 10);
  EXPECT_EQ(CashCheckOpeningBalance(0, 1, "01", 1, "1001", &db), 520);
  EXPECT_EQ(CashCheckOpeningBalance(1, 1, "01", 1, "1001", &db), 530);
}

// The interest counts an opening row without a mark or row number over the
// whole period, and a booked record without a mark from its own date.
TEST_F(PeerRowsBooksTest, InterestCountsRowsWithoutAMarkByTheSameRule) {
  Add({{"20260101", "", "5-1", 1, 10, 0, "期初"}});
  Peer("20260101", "NULL", "NULL", "5-1", 1, 5, "01", "期初无标记");
  Peer("20260210", "NULL", "4", "5-1", 1, 20, "02", "无标记");
  Peer("20260330", "''", "3", "5-1", 1, 100, "03", "空标记");
  std::vector<CInterestRow> rows;
  std::string error;
  ASSERT_EQ(ComputeInterest("5", "20260301", "20260331", 0.2, 1, 0, 0, 0, 0, 0, rows, &db, "PX",
                            &error),
            1)
      << error;
  // (10 + 5 + 20) for 30 days and 100 for one day.
  EXPECT_EQ(rows[0].m_strKno, "5-1");
  EXPECT_NEAR(rows[0].m_dProduct, 1150, 1e-9);
}

// A mark written with a leading blank reads as the mark when the books
// choose records by their status.
TEST_F(PeerRowsBooksTest, MarksWithALeadingBlankChooseRecordsByTheirStatus) {
  Add({{"20260105", "2", "1001", 1, 50, 0, "对账", "0001"}});
  Peer("20260106", "' 2'", "2", "1001", 1, 7, "01", "前空对账");
  Peer("20260107", "' 0'", "3", "1001", 1, 3, "01", "前空本方");
  CLedgerLine engine("PX");
  const struct {
    int statusA, statusB;
    std::vector<double> debits;
  } cases[] = {{1, 1, {50, 7}}, {0, 1, {50, 7, 3}}, {0, 0, {50, 7, 3}}};
  for (const auto& c : cases) {
    std::vector<CLedgerLine> lines;
    engine.BuildDetailLedger(c.statusA, c.statusB, "1001", "01", "01", &lines, &db);
    std::vector<double> debits;
    for (const CLedgerLine& l : lines)
      if (!l.m_strVoucher.empty() || l.m_strSummary.find('\t') != std::string::npos)
        debits.push_back(l.m_dDebit);
    EXPECT_EQ(debits, c.debits) << c.statusA << c.statusB;
  }
  // The cash check leaves out only the counterpart items not yet booked.
  std::vector<std::string> dates, vouchers, summaries;
  std::vector<int> f;
  std::vector<double> my;
  EXPECT_EQ(LoadCashCheckRows(1, "01", 0, "1001", dates, vouchers, summaries, f, my, &db), 3);
}

// A date another program wrote with separators shows by its numbers; a
// text that is no date shows none.
TEST_F(PeerRowsBooksTest, DatesWithSeparatorsShowByTheirNumbers) {
  Add({{"20260101", "", "1001", 1, 100, 0, "上年结转"}});
  Peer("2026-4-2", "'0'", "1", "1001", 1, 7, "04", "短日期");
  Peer("2026-431", "'0'", "2", "1001", 1, 1, "04", "无此日");
  CLedgerLine engine("PX");
  std::vector<CLedgerLine> lines;
  engine.BuildDetailLedger(0, 0, "1001", "04", "04", &lines, &db);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(Text(lines[1]), "--|无此日\t0|1|0|101");
  EXPECT_EQ(Text(lines[2]), "2026-04-02|短日期\t0|7|0|108");
  std::string y, m, d;
  const struct {
    const char* text;
    bool ok;
    const char* shown;
  } cases[] = {{"20260105", true, "2026-01-05"},
               {"2026-1-5", true, "2026-01-05"},
               {"2026.12.31", true, "2026-12-31"},
               {"2028/2/29", true, "2028-02-29"},
               {"2026-2-29", false, "--"},
               {"2026-1", false, "--"},
               {"26-1-5", false, "--"},
               {"2026年1月5日", false, "--"},
               {"", true, "--"}};
  for (const auto& c : cases) {
    EXPECT_EQ(SplitDateText(c.text, &y, &m, &d), c.ok) << c.text;
    EXPECT_EQ(y + "-" + m + "-" + d, c.shown) << c.text;
  }
}

// A business month another program wrote with one digit or a leading
// blank is the program's own month in every book, as in the balance table,
// which goes by date.
TEST_F(PeerRowsBooksTest, MonthsWrittenWithOneDigitCountInTheirMonth) {
  Add({{"20260101", "", "1001", 1, 1000, 0, "上年结转"},
       {"20260302", "0", "1001", 1, 50, 0, "本月", "0001"}});
  Peer("20260303", "'0'", "3", "1001", 1, 30, "3", "一位月");
  Peer("20260304", "'0'", "4", "1001", -1, 10, " 3", "前空月");
  Peer("20260105", "'0'", "5", "1001", 1, 2, "1", "一月");
  CLedgerLine engine("PX");
  std::vector<CLedgerLine> lines;
  engine.BuildDetailLedger(0, 0, "1001", "03", "03", &lines, &db);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{
                              "2026-03-01|期 初 余 额 汇 总|2|0|1002",
                              "2026-03-02|本月\t0|50|0|1052",
                              "2026-03-03|一位月\t0|30|0|1082",
                              "2026-03-04|前空月\t0|0|10|1072",
                              "2026-03-31|  本 月 合 计|80|10|1072",
                          }));
  // Months 10 to 12 leave out the month written "1".
  lines.clear();
  engine.BuildGeneralLedger(0, 0, "1001", "03", "12", &lines, &db);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{
                              "2026-03-01|期 初 余 额 汇 总|2|0|1002",
                              "2026-03-31|本 月 合 计|80|10|1072",
                          }));
  lines.clear();
  engine.BuildGeneralLedger(0, 0, "1001", "01", "12", &lines, &db);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{
                              "2026-01-01|期 初 余 额 汇 总|0|0|1000",
                              "2026-01-31|本 月 合 计|2|0|1002",
                              "2026-03-31|本 月 合 计|80|10|1072",
                              "2026-03-31|本 年 累 计|82|10|1072",
                          }));

  CZwSubt root(0);
  std::vector<CQzData> accounts;
  root.CollectDescendants(&db, accounts);
  CLedgerSums sums;
  int kinds = 0;
  engine.SumBalanceTurnover(0, 0, false, false, "1001", "20260301", "20260331", "PX", &db, &kinds,
                            &accounts, &sums);
  std::size_t at = 0;
  while (at < accounts.size() && accounts[at].m_strValue[CZwSubt::kKno] != "1001") ++at;
  ASSERT_LT(at, accounts.size());
  EXPECT_EQ(sums[CLedgerSums::kDebit][at], 80);
  EXPECT_EQ(sums[CLedgerSums::kCredit][at], 10);

  std::vector<std::string> dates, vouchers, summaries;
  std::vector<int> f;
  std::vector<double> my;
  EXPECT_EQ(LoadCashCheckRows(1, "03", 0, "1001", dates, vouchers, summaries, f, my, &db), 3);
  EXPECT_EQ(CashCheckOpeningBalance(0, 1, "03", 0, "1001", &db), 1002);
  EXPECT_EQ(CashCheckOpeningBalance(1, 1, "03", 0, "1001", &db), 1072);
}

TEST_F(PeerRowsBooksTest, MultiColumnBookCountsMonthsWrittenWithOneDigit) {
  Add({{"20260101", "", "5-1", 1, 100, 0, "上年"}, {"20260201", "0", "5-1", 1, 4, 0, "二月"}});
  Peer("20260205", "'0'", "7", "5-1", 1, 5, "2", "一位月");
  Peer("20260206", "'0'", "8", "5-1", 1, 3, " 2", "前空月");
  Peer("20260107", "'0'", "9", "5-1", 1, 1, "1", "一月");
  std::vector<std::string> codes, titles;
  std::vector<int> widths;
  const int debit = SelectMultiColumns(false, "5", &codes, &titles, &widths, &db);
  std::vector<CLedgerMultiLine> lines;
  BuildMultiColBook(false, 0, 0, "5", codes, debit, "02", "12", &lines, &db, 0);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{
                              "2026-02-01|期初余额汇总|101,|101",
                              "2026-02-01|二月\t0|4,|105",
                              "2026-02-05|一位月\t0|5,|110",
                              "2026-02-06|前空月\t0|3,|113",
                              "2026-02-28|本 月 合 计|12,|113",
                              "2026-02-28|本 年 累 计|113,|113",
                          }));
  // By month: one total for the month.
  lines.clear();
  BuildMultiColBook(false, 0, 0, "5", codes, debit, "02", "12", &lines, &db, 1);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Text(lines[1]), "2026-02-28|本 月 合 计|12,|113");
  // The quantity book closes the month once, after its three records.
  std::vector<CLedgerQtyLine> qty;
  BuildQtyLedger(0, 0, "5-1", "02", "12", &qty, &db, "PX");
  std::vector<std::string> summaries;
  for (const CLedgerQtyLine& l : qty) summaries.push_back(l.m_strSummary);
  EXPECT_EQ(summaries, (std::vector<std::string>{"期 初 余 额 汇 总", "二月\t0", "一位月\t0",
                                                 "前空月\t0", "  本 月 合 计"}));
}

// A date another program wrote with separators is placed by the day it
// names in the detail book's order, the balance table's ranges and the
// interest.
TEST_F(PeerRowsBooksTest, DatesWithSeparatorsArePlacedByTheirDay) {
  Add({{"20260101", "", "1001", 1, 1000, 0, "上年结转"},
       {"20260401", "0", "1001", 1, 1, 0, "一日", "0001"},
       {"20260405", "0", "1001", 1, 5, 0, "五日", "0002"}});
  Peer("2026-4-2", "'0'", "3", "1001", 1, 7, "04", "二日");
  Peer("2026/9/5", "'0'", "4", "1001", 1, 9, "09", "九月");
  CLedgerLine engine("PX");
  std::vector<CLedgerLine> lines;
  engine.BuildDetailLedger(0, 0, "1001", "04", "04", &lines, &db);
  std::vector<std::string> summaries;
  for (const CLedgerLine& l : lines) summaries.push_back(l.m_strSummary);
  EXPECT_EQ(summaries, (std::vector<std::string>{"期 初 余 额 汇 总", "一日\t0", "二日\t0",
                                                 "五日\t0", "  本 月 合 计"}));

  CZwSubt root(0);
  std::vector<CQzData> accounts;
  root.CollectDescendants(&db, accounts);
  std::size_t at = 0;
  while (at < accounts.size() && accounts[at].m_strValue[CZwSubt::kKno] != "1001") ++at;
  ASSERT_LT(at, accounts.size());
  const struct {
    const char *start, *end;
    double debit, balance;
  } ranges[] = {{"20260401", "20260430", 13, 1013},
                {"20260403", "20260430", 5, 1013},
                {"20260101", "20261231", 22, 1022},
                {"20260501", "20260831", 0, 1013}};
  for (const auto& r : ranges) {
    std::vector<CQzData> list = accounts;
    CLedgerSums sums;
    int kinds = 0;
    engine.SumBalanceTurnover(0, 0, false, false, "1001", r.start, r.end, "PX", &db, &kinds, &list,
                              &sums);
    EXPECT_EQ(sums[CLedgerSums::kDebit][at], r.debit) << r.start << "-" << r.end;
    EXPECT_EQ(sums[CLedgerSums::kBalance][at], r.balance) << r.start << "-" << r.end;
  }
  CLedgerMonthSums months;
  engine.SumMonthTurnovers(0, 0, "PX", &db, accounts, &months);
  EXPECT_EQ(months.m_arr[CLedgerMonthSums::kDebit][3][at], 13);
  EXPECT_EQ(months.m_arr[CLedgerMonthSums::kDebit][8][at], 9);
}

TEST_F(PeerRowsBooksTest, InterestCountsDatesWithSeparatorsFromTheirDay) {
  Add({{"20260101", "", "5-1", 1, 100, 0, "期初"}});
  Peer("2026-3-9", "'0'", "3", "5-1", 1, 100, "03", "短日期");
  // 100 for 30 days and 100 for 22 days; then with two records written out
  // of date order, 10 for 11 days and 20 for 21 days more.
  const struct {
    std::vector<books_test::Rec> more;
    double product;
  } cases[] = {
      {{}, 5200},
      {{{"20260320", "0", "5-1", 1, 10, 0, "后"}, {"20260310", "0", "5-1", 1, 20, 0, "前"}}, 5730}};
  for (const auto& c : cases) {
    Add(c.more);
    std::vector<CInterestRow> rows;
    std::string error;
    ASSERT_EQ(ComputeInterest("5", "20260301", "20260331", 0.2, 1, 0, 0, 0, 0, 0, rows, &db, "PX",
                              &error),
              1)
        << error;
    EXPECT_NEAR(rows[0].m_dProduct, c.product, 1e-9);
  }
}

// The months' condition: each writing of a month in its month only; a
// month text below "01" counts before month 1 as before.
TEST_F(PeerRowsBooksTest, MonthConditionReadsEveryWritingOfAMonth) {
  db.execute("Create Table M (TT CHAR(2))");
  for (const char* tt : {"01", "1", " 1", "02", "2", " 2", "03", "09", "9", "10", "12", "", "00"})
    db.execute(std::string("Insert Into M(TT) Values('") + tt + "')");
  const struct {
    int first, last;
    bool below;
    const char* rows;
  } cases[] = {
      {1, 1, false, "[01][1][ 1]"},
      {2, 12, false, "[02][2][ 2][03][09][9][10][12]"},
      {10, 12, false, "[10][12]"},
      {3, 9, false, "[03][09][9]"},
      {1, 2, true, "[01][1][ 1][02][2][ 2][][00]"},
      {1, 0, true, "[][00]"},
      {1, 12, true, "[01][1][ 1][02][2][ 2][03][09][9][10][12][][00]"},
      {3, 2, false, ""},
  };
  for (const auto& c : cases) {
    std::string rows;
    platform::db::Recordset rs(db);
    rs.open("Select TT From M Where " + XmMonthsSql(c.first, c.last, c.below) + " Order By rowid");
    for (; !rs.isEof(); rs.moveNext()) rows += "[" + rs.getText(0) + "]";
    EXPECT_EQ(rows, c.rows) << c.first << "-" << c.last << (c.below ? " below" : "");
  }
}

// An account code another program wrote with a trailing blank ("1001 ",
// "5-1 ") is the account's code, as the books read it: the balance table
// counts such a record on the account and on its parent, whether every row
// of the account has the blank or only the last one written, and agrees
// with the detail ledger.
TEST_F(PeerRowsBooksTest, BalanceTableCountsCodesWrittenWithATrailingBlank) {
  Peer("20260105", "'0'", "1", "1001 ", 1, 80, "01", "收款");
  Peer("20260110", "'0'", "1", "5-1", 1, 40, "01", "工资");
  Peer("20260112", "'0'", "2", "5-1 ", 1, 60, "01", "工资");
  CLedgerLine engine("PX");
  std::vector<CLedgerLine> lines;
  engine.BuildDetailLedger(0, 0, "1001", "01", "12", &lines, &db);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().m_dBalance, 80);
  lines.clear();
  engine.BuildDetailLedger(0, 0, "5-1", "01", "12", &lines, &db);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().m_dBalance, 100);

  CZwSubt root(0);
  std::vector<CQzData> accounts;
  root.CollectDescendants(&db, accounts);
  CLedgerSums sums;
  int kinds = 0;
  ASSERT_EQ(engine.SumBalanceTurnover(0, 0, false, false, "", "20260101", "20261231", "PX", &db,
                                      &kinds, &accounts, &sums),
            3);
  CLedgerMonthSums months;
  engine.SumMonthTurnovers(0, 0, "PX", &db, accounts, &months);
  const struct {
    const char* code;
    double debit;
  } cases[] = {{"1001", 80}, {"5", 100}, {"5-1", 100}};
  for (const auto& c : cases) {
    std::size_t at = 0;
    while (at < accounts.size() && accounts[at].m_strValue[CZwSubt::kKno] != c.code) ++at;
    ASSERT_LT(at, accounts.size()) << c.code;
    EXPECT_EQ(sums[CLedgerSums::kDebit][at], c.debit) << c.code;
    EXPECT_EQ(sums[CLedgerSums::kCredit][at], 0) << c.code;
    EXPECT_EQ(sums[CLedgerSums::kBalance][at], c.debit) << c.code;
    EXPECT_EQ(months.m_arr[CLedgerMonthSums::kDebit][0][at], c.debit) << c.code;
  }
}

}  // namespace peer_rows_books_test
