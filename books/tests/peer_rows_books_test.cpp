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
#include "ledger/zw_subt.h"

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
  EXPECT_EQ(Text(lines[1]), "2026-04-02|短日期\t0|7|0|107");
  EXPECT_EQ(Text(lines[2]), "--|无此日\t0|1|0|108");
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

}  // namespace peer_rows_books_test
