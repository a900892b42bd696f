// The balance reconciliation statement and its parameter checks on real year files.
#include <gtest/gtest.h>

#include "books/tests/books_fixture.h"
#include "books/tests/meanwhile.h"
#include "books/zw_balance_adjust.h"
#include "foundation/dao_file.h"

namespace {

using books_test::Account;
using books_test::Rec;

// Fixture for the statement tests. The codes are chosen for the parameter checks: "1" has
// sub-accounts, "1-1" and "1-2" are lowest-level accounts, and "1_" ends in a character that SQL
// Like reads as a wildcard. The base SetUp runs first because Accounts writes to the year file it
// prepares.
class BalanceAdjust : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    Accounts({Account("1", "银行存款"), Account("1-1", "工行"), Account("1-2", "建行"),
              Account("2", "现金"), Account("1_", "别名")});
  }
  // Builds the statement into a fresh vector, so a test may call it repeatedly without rows piling
  // up. `other` is the counterpart's balance, which the caller states and which is not read from
  // PX.
  std::vector<CBalanceAdjustRow> Run(const std::string& start = "20260101",
                                     const std::string& end = "20261231", double other = 0,
                                     const std::string& code = "1-1") {
    std::vector<CBalanceAdjustRow> rows;
    BuildBalanceAdjustTable(start, end, code, other, &db, rows);
    return rows;
  }
};

// Flattens a row to "own date|own summary|other date|other summary|own amount|other amount". %g
// keeps six significant digits, so 1234567 would print as 1.23457e+06; amounts compared through
// this helper have to stay short.
std::string Line(const CBalanceAdjustRow& r) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g|%g", r.m_dOwnAmount, r.m_dOtherAmount);
  return r.m_strOwnDate + "|" + r.m_strOwnSummary + "|" + r.m_strOtherDate + "|" +
         r.m_strOtherSummary + "|" + buf;
}

// A date another program wrote with separators counts by the day it names:
// a record of September stays out of a balance up to April, and an April
// record is listed among April's items.
TEST_F(BalanceAdjust, DatesWithSeparatorsCountOnTheirDay) {
  Add({{"20260105", "2", "1-1", 1, 100, 0, "收款"}});
  // Inserted directly so that T keeps its separators. Compared as plain text both records would be
  // misplaced: "/" and "-" sort before "0", so "2026/9/5" comes before "20260430" and would add
  // 500 to the balance, while "2026-4-2" comes before "20260401" and would drop out of April's
  // items.
  for (const char* values :
       {"'2026/9/5','2',7,'','九月','1-1',1,500", "'2026-4-2','0',8,'','四月','1-1',1,7"})
    db.execute(std::string("Insert Into PX(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) Values(") +
               values + ",0,'4','04','101','0','0')");
  const auto rows = Run("20260401", "20260430", 100);
  std::vector<std::string> lines;
  for (const auto& r : rows) lines.push_back(Line(r));
  // Own balance is 100 + 7 = 107. The 7 is booked but not yet shown by the counterpart, so it is
  // added on the other side: 100 + 7 = 107. The own side has no items, so its payment line moves
  // up beside the counterpart's item.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "|调节前本账户余额||调节前对方账户余额|107|100",
                       "|加：未达收入||加：未达收入|0|7",
                       "|减：未达支出|2026.04.02|四月|0|7",
                       "|||减：未达支出|0|0",
                       "|调节后本账户余额||调节后对方账户余额|107|107",
                   }));
}

TEST_F(BalanceAdjust, NoOpenItemsGivesFourLines) {
  Add({{"20260105", "2", "1-1", 1, 100, 0, "收款"}, {"20260106", "2", "1-1", -1, 30, 0, "付款"}});
  const auto rows = Run("20260101", "20261231", 70);
  // Four lines are the minimum: balance before, receipts, payments, balance after. The assertion
  // stops the test before the indexing below could run past the end.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(Line(rows[0]), "|调节前本账户余额||调节前对方账户余额|70|70");
  EXPECT_EQ(Line(rows[1]), "|加：未达收入||加：未达收入|0|0");
  EXPECT_EQ(Line(rows[2]), "|减：未达支出||减：未达支出|0|0");
  EXPECT_EQ(Line(rows[3]), "|调节后本账户余额||调节后对方账户余额|70|70");
}

TEST_F(BalanceAdjust, TwoOwnReceiptsAgainstOneCounterpartPayment) {
  // Own side (counterpart items not booked, CER 1, MK 0): two receipts.
  // Counterpart side (own entries not yet shown, CER 0): one payment.
  Add({{"20260110", "1", "1-1", 1, 50, 0, "银行收息", "", "0"},
       {"20260112", "1", "1-1", 1, 20, 0, "银行退款", "", "0"},
       {"20260111", "0", "1-1", -1, 40, 0, "开出支票"},
       {"20260101", "", "1-1", 1, 1000, 0, "期初"}});
  const auto rows = Run("20260101", "20261231", 1030);
  // The two sides are stacked independently and the shorter one is padded. Own: receipt line, two
  // items, payment line, which is four; counterpart: receipt line, payment line, one item, which
  // is three. With the first and last balance lines that makes six rows.
  ASSERT_EQ(rows.size(), 6u);
  // Records with CER 1 and MK 0 are left out of the own balance, hence 1000 - 40 = 960. The
  // closing line gives 960 + 70 = 1030 against 1030 - 40 = 990: the statement reports a remaining
  // difference and does not force the sides to agree.
  EXPECT_EQ(Line(rows[0]), "|调节前本账户余额||调节前对方账户余额|960|1030");
  EXPECT_EQ(Line(rows[1]), "|加：未达收入||加：未达收入|70|0");
  EXPECT_EQ(Line(rows[2]), "2026.01.10|银行收息||减：未达支出|50|40");
  EXPECT_EQ(Line(rows[3]), "2026.01.12|银行退款|2026.01.11|开出支票|20|40");
  EXPECT_EQ(Line(rows[4]), "|减：未达支出|||0|0");
  EXPECT_EQ(Line(rows[5]), "|调节后本账户余额||调节后对方账户余额|1030|990");
}

TEST_F(BalanceAdjust, EveryItemExplainedBalancesAgree) {
  // Bank shows 1000 opening + 300 received by the bank (not booked) - 80 fee (not booked);
  // the book has 1000 opening + 200 deposit and -50 cheque the bank has not shown yet.
  Add({{"20260101", "", "1-1", 1, 1000, 0, "期初"},
       {"20260201", "1", "1-1", 1, 300, 0, "托收", "", "0"},
       {"20260202", "1", "1-1", -1, 80, 0, "手续费", "", "0"},
       {"20260203", "0", "1-1", 1, 200, 0, "存入"},
       {"20260204", "0", "1-1", -1, 50, 0, "支票"},
       {"20260205", "2", "1-1", 1, 10, 0, "已对"}});
  const double bank = 1000 + 300 - 80 + 10;
  const auto rows = Run("20260101", "20261231", bank);
  ASSERT_GE(rows.size(), 4u);
  // Own side: 1160 + 300 - 80 = 1380. Counterpart: 1230 + 200 - 50 = 1380. The reconciled 10 is
  // already in both opening figures and is not listed.
  EXPECT_DOUBLE_EQ(rows.back().m_dOwnAmount, rows.back().m_dOtherAmount);
  EXPECT_DOUBLE_EQ(rows.front().m_dOwnAmount, 1160);
  // Each side shows its payment header exactly once.
  int ownHeads = 0, otherHeads = 0;
  for (const auto& r : rows) {
    ownHeads += r.m_strOwnSummary == "减：未达支出";
    otherHeads += r.m_strOtherSummary == "减：未达支出";
  }
  EXPECT_EQ(ownHeads, 1);
  EXPECT_EQ(otherHeads, 1);
}

TEST_F(BalanceAdjust, PeriodLimitsItemsButNotTheBookBalance) {
  Add({{"20260101", "", "1-1", 1, 500, 0, "期初"},
       {"20260115", "0", "1-1", 1, 100, 0, "早于起始"},
       {"20260315", "0", "1-1", 1, 7, 0, "期间内"},
       {"20260615", "0", "1-1", 1, 9, 0, "晚于终止"},
       {"20260316", "0", "1-2", 1, 11, 0, "别的账户"}});
  // 500 + 100 + 7 = 607; the 9 falls after the end date and the 11 belongs to another account.
  // Only the 7 lies within the period, so it alone is listed.
  auto rows = Run("20260301", "20260331");
  EXPECT_DOUBLE_EQ(rows[0].m_dOwnAmount, 607);  // opening and earlier rows count
  EXPECT_DOUBLE_EQ(rows[1].m_dOtherAmount, 7);
  EXPECT_EQ(rows[2].m_strOtherSummary, "期间内");
  // Start after end is accepted: no items, the balance at the end date.
  rows = Run("20260331", "20260301");
  ASSERT_EQ(rows.size(), 4u);
  // The balance is taken at the end date, 1 March, so the record of 15 March no longer counts: 500
  // + 100 = 600.
  EXPECT_DOUBLE_EQ(rows[0].m_dOwnAmount, 600);
  EXPECT_DOUBLE_EQ(rows[3].m_dOtherAmount, 0);
}

// Each side's listed items add up to its receipt and payment lines.
void ExpectItemsAddUp(const std::vector<CBalanceAdjustRow>& rows) {
  ASSERT_GE(rows.size(), 4u);
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    auto summary = [&](const CBalanceAdjustRow& r) {
      return side ? r.m_strOtherSummary : r.m_strOwnSummary;
    };
    auto amount = [&](const CBalanceAdjustRow& r) {
      return side ? r.m_dOtherAmount : r.m_dOwnAmount;
    };
    double receipts = 0, payments = 0, paymentLine = 0;
    bool inPayments = false;
    // Starts after the opening balance and receipt lines and stops before the closing line. Rows
    // count as receipts until the payment header appears, then as payments; padding rows add 0.
    for (std::size_t i = 2; i + 1 < rows.size(); ++i) {
      if (summary(rows[i]) == "减：未达支出") {
        inPayments = true;
        paymentLine = amount(rows[i]);
      } else {
        (inPayments ? payments : receipts) += amount(rows[i]);
      }
    }
    EXPECT_TRUE(inPayments);
    EXPECT_DOUBLE_EQ(receipts, amount(rows[1]));
    EXPECT_DOUBLE_EQ(payments, paymentLine);
  }
}

TEST_F(BalanceAdjust, AMarkSetByAnotherProgramWhileTheStatementIsReadIsNotHalfSeen) {
  Add({{"20260101", "", "1-1", 1, 1000, 0, "期初"},
       {"20260110", "1", "1-1", 1, 50, 0, "银行收息", "", "0"},
       {"20260112", "1", "1-1", 1, 20, 0, "银行退款", "", "0"},
       {"20260115", "1", "1-1", -1, 8, 0, "手续费", "", "0"},
       {"20260116", "0", "1-1", -1, 40, 0, "开出支票"}});
  db.close();
  ASSERT_TRUE(OpenDaoDatabase(&db, path));
  platform::db::Database other;
  // Reader and writer share one thread, so waiting for a lock could not help: the reader cannot go
  // on until the write attempt returns. With no timeout a blocked write gives up at once.
  other.setBusyTimeout(0);
  ASSERT_TRUE(OpenDaoDatabase(&other, path));
  // The other program reconciles the bank's interest just as the listed
  // items are read, after the totals.
  bool changed = false;
  std::vector<CBalanceAdjustRow> rows;
  {
    // The inner scope removes the hook before the statement is built again below. Whether the
    // write gets through is left open; `changed` only goes into the trace, and totals and items
    // have to agree either way.
    books_test::WhenStatementStarts meanwhile(
        db, "ORDER BY",
        books_test::TryToWrite(other, "Update PX Set CER='2' Where MRY='银行收息'", changed));
    BuildBalanceAdjustTable("20260101", "20261231", "1-1", 1000, &db, rows);
  }
  SCOPED_TRACE(changed);
  ExpectItemsAddUp(rows);
  // Read again, the statement follows the file.
  other.execute("Update PX Set CER='2' Where MRY='银行收息'");
  rows.clear();
  BuildBalanceAdjustTable("20260101", "20261231", "1-1", 1000, &db, rows);
  ExpectItemsAddUp(rows);
  EXPECT_DOUBLE_EQ(rows[1].m_dOwnAmount, 20);
}

TEST_F(BalanceAdjust, QuotesInTheCodeStayData) {
  Add({{"20260105", "0", "1-1", 1, 100, 0, "收款"}});
  std::vector<CBalanceAdjustRow> rows;
  // If the quotes ended the literal, the condition would hold for every record and the balance
  // would be 100. As data the code names an account without records, which still yields the four
  // lines with a balance of 0.
  BuildBalanceAdjustTable("20260101", "20261231", "1-1' Or '1'='1", 0, &db, rows);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_DOUBLE_EQ(rows[0].m_dOwnAmount, 0);
}

TEST_F(BalanceAdjust, QueryCountAndSumGivesZeroWithoutRows) {
  // Starts at 5 to show that the result is overwritten. SQL Sum over no rows is NULL, which has to
  // arrive as 0.
  double sum = 5;
  EXPECT_EQ(QueryCountAndSum(&db, "Select Count(*),Sum(MY) From PX", sum), 0);
  EXPECT_EQ(sum, 0);
  Add({{"20260105", "0", "1-1", 1, 100}, {"20260106", "0", "2", -1, 25}});
  EXPECT_EQ(QueryCountAndSum(&db, "Select Count(*),Sum(F*MY) From PX", sum), 2);
  EXPECT_DOUBLE_EQ(sum, 75);
}

// The checks run in a fixed order and the first failure decides message and focus. A start before
// the year shares its focus with a bad start year, and an end after the year with a bad end year.
// Account "1" fails for having sub-accounts, "1-2" for having no records; "1_" passes as a literal
// code with a record of its own.
TEST_F(BalanceAdjust, ParameterChecksInOrder) {
  Add({{"20260105", "0", "1-1", 1, 100}, {"20260105", "0", "1_", 1, 100}});
  struct Case {
    std::vector<std::string> p;  // start y m d, end y m d, code
    const char* message;
    int focus;
  } cases[] = {
      {{"1989", "1", "1", "2026", "12", "31", "1-1"}, "起始时间的年度不合理，请重输!", 1105},
      {{"2026", "13", "1", "2026", "12", "31", "1-1"}, "起始时间的月份不合理，请重输!", 1221},
      {{"2026", "2", "29", "2026", "12", "31", "1-1"}, "起始时间的日不合理，请重输!", 1223},
      {{"2026", "1", "1", "", "12", "31", "1-1"}, "终止时间的年度不合理，请重输!", 1220},
      {{"2026", "1", "1", "2026", "0", "31", "1-1"}, "终止时间的月份不合理，请重输!", 1222},
      {{"2026", "1", "1", "2026", "4", "31", "1-1"}, "终止时间的日不合理，请重输!", 1224},
      {{"2025", "12", "31", "2026", "12", "31", "1-1"}, "起始时间小于本年度的年初日，请重输!", 1105},
      {{"2026", "1", "1", "2027", "1", "1", "1-1"}, "终止时间大于本年度的年末日，请重输!", 1220},
      {{"2026", "1", "1", "2026", "12", "31", ""}, "指定账户不能为空，请重输!", 1225},
      {{"2026", "1", "1", "2026", "12", "31", "1"}, "指定账户不存在或非明细账户，请重输!", 1225},
      {{"2026", "1", "1", "2026", "12", "31", "9"}, "指定账户不存在或非明细账户，请重输!", 1225},
      // A wildcard does not match several accounts.
      {{"2026", "1", "1", "2026", "12", "31", "1?"}, "指定账户不存在或非明细账户，请重输!", 1225},
      {{"2026", "1", "1", "2026", "12", "31", "1-2"}, "指定账户本年度无任何数据，请重新指定其他账户！", 1225},
      {{"2026", "6", "1", "2026", "3", "1", "1-1"}, "", 0},  // start after end is fine
      {{"2026", "1", "1", "2026", "12", "31", "1_"}, "", 0},
  };
  for (const Case& c : cases) {
    // A fresh result for each case, so an accepted case cannot inherit an earlier message or
    // focus.
    CBalanceAdjustCheck f;
    const bool ok = CheckBalanceAdjustParameters(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5],
                                                 c.p[6], &db, &f);
    EXPECT_EQ(ok, c.focus == 0) << c.p[6] << " " << c.message;
    EXPECT_EQ(f.strMessage, c.message);
    EXPECT_EQ(f.nFocus, c.focus);
  }
}

// Each part is padded with zeros to its width, four digits for the year and two for month and day,
// and a part that is no number counts as 0. The result always has eight characters but need not be
// a real date.
TEST(BalanceAdjustDate, BlanksBecomeZeros) {
  EXPECT_EQ(BalanceAdjustDate("2026", "3", "9"), "20260309");
  EXPECT_EQ(BalanceAdjustDate("2026", "12", "31"), "20261231");
  EXPECT_EQ(BalanceAdjustDate("", "x", "1"), "00000001");
}

}  // namespace
