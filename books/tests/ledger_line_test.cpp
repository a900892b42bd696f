// The ledger line engine on real year files.
#include <gtest/gtest.h>

#include <cstdio>

#include "books/ledger_line.h"
#include "books/tests/books_fixture.h"
#include "ledger/zw_subt.h"
#include "platform/db/error.h"

using books_test::Account;
using books_test::Rec;

namespace {

// One line as "year-month-day|voucher|summary|operator|direction|debit|credit|balance".
std::string Text(const CLedgerLine& l) {
  // The %g format drops trailing zeros, so 1000.0 prints as 1000, but it keeps just six
  // significant digits. Amounts in expected texts have to stay short, or they turn into rounded or
  // exponent form.
  char nums[128];
  std::snprintf(nums, sizeof nums, "%d|%g|%g|%g", l.m_nDirection, l.m_dDebit, l.m_dCredit,
                l.m_dBalance);
  return l.m_strYear + "-" + l.m_strMonth + "-" + l.m_strDay + "|" + l.m_strVoucher + "|" +
         l.m_strSummary + "|" + l.m_strOperator + "|" + nums;
}

// Comparing whole lists of texts checks the number of lines, their order and all printed fields in
// one expectation, and a failure shows both lists in readable form.
std::vector<std::string> Texts(const std::vector<CLedgerLine>& lines) {
  std::vector<std::string> out;
  for (const CLedgerLine& l : lines) out.push_back(Text(l));
  return out;
}

// Starts each test with four records on 1001 and none on 1002 or its sub-accounts, so a test can
// use 1002 as an empty book. Records that a test adds come on top of these four, and its expected
// sums have to include them.
class LedgerLineTest : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    Accounts({Account("1001", "现金"), Account("1002", "银行存款"), Account("1002-01", "工行"),
              Account("1002-02", "建行")});
    // The worked example: opening 1000; January +200 / -50; February +100.
    Add({{"20260101", "", "1001", 1, 1000, 0, "上年结转", "", "4", "102"},
         {"20260105", "0", "1001", 1, 200, 0, "收款", "0001"},
         {"20260120", "2", "1001", -1, 50, 0, "付款", "0002"},
         {"20260210", "0", "1001", 1, 100, 0, "收款", "0003"}});
  }
};

TEST_F(LedgerLineTest, DetailLedgerOfTheWorkedExample) {
  CLedgerLine engine("PX");
  std::vector<CLedgerLine> lines;
  // The return value is the number of lines built. The opening record keeps its own summary and
  // operator, while the other records show their status after a tab in the summary. January: 1000
  // + 200 - 50 = 1150. February: 1150 + 100 = 1250. The year line totals 200 + 100 = 300 debit,
  // leaving out the opening 1000, which counts in the balance only. February has a single record
  // and closes with the year line alone.
  EXPECT_EQ(engine.BuildDetailLedger(0, 0, "1001", "01", "02", &lines, &db), 6);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{
                              "2026-01-01||上年结转|102|0|0|0|1000",
                              "2026-01-05|0001|收款\t0|101|0|200|0|1200",
                              "2026-01-20|0002|付款\t2|101|0|0|50|1150",
                              "2026-01-31||  本 月 合 计||1|200|50|1150",
                              "2026-02-10|0003|收款\t0|101|0|100|0|1250",
                              "2026-02-28||  本 年 累 计||1|300|50|1250",
                          }));
}

TEST_F(LedgerLineTest, GeneralLedgerOfTheWorkedExample) {
  CLedgerLine engine("PX");
  std::vector<CLedgerLine> lines;
  // Here the records are folded into one line per month. The month lines hold each month's own
  // turnover, 200/50 and then 100/0, while the balance runs on from 1150 to 1250, and the year
  // line adds the months up to 300/50.
  EXPECT_EQ(engine.BuildGeneralLedger(0, 0, "1001", "01", "02", &lines, &db), 4);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{
                              "2026-01-01||期 初 余 额 汇 总||0|0|0|1000",
                              "2026-01-31||本 月 合 计||0|200|50|1150",
                              "2026-02-28||本 月 合 计||0|100|0|1250",
                              "2026-02-28||本 年 累 计||1|300|50|1250",
                          }));
}

// A later start month carries the earlier months' turnover on the opening
// line, so that the year-to-date lines add up.
TEST_F(LedgerLineTest, OpeningLineOfALaterMonthCountsTheEarlierTurnover) {
  // These come on top of the set-up records, so March opens at 1250 with 300/50 already turned
  // over, then goes to 1250 - 30 = 1220 and 1220 + 10 = 1230. The closing month line shows March's
  // own 10/30, without the carried amounts.
  Add({{"20260302", "0", "1001", -1, 30, 0, "付款", "0004"},
       {"20260303", "0", "1001", 1, 10, 0, "收款", "0005"}});
  CLedgerLine engine("PX");
  std::vector<CLedgerLine> lines;
  engine.BuildDetailLedger(0, 0, "1001", "03", "03", &lines, &db);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{
                              "2026-03-01||期 初 余 额 汇 总||0|300|50|1250",
                              "2026-03-02|0004|付款\t0|101|0|0|30|1220",
                              "2026-03-03|0005|收款\t0|101|0|10|0|1230",
                              "2026-03-31||  本 月 合 计||1|10|30|1230",
                          }));
  // Emptied between the calls so that the second expectation sees general ledger lines only,
  // whether the engine appends to the vector or replaces its contents.
  lines.clear();
  engine.BuildGeneralLedger(0, 0, "1001", "03", "03", &lines, &db);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{
                              "2026-03-01||期 初 余 额 汇 总||0|300|50|1250",
                              "2026-03-31||本 月 合 计||0|10|30|1230",
                          }));
}

TEST_F(LedgerLineTest, EmptyAndOpeningOnlyBooks) {
  CLedgerLine engine("PX");
  std::vector<CLedgerLine> lines;
  // An account without records gives no lines at all, not even an opening line of zero or totals
  // for the twelve months.
  EXPECT_EQ(engine.BuildDetailLedger(0, 0, "1002", "01", "12", &lines, &db), 0);
  // Both openings lie on sub-accounts, yet the ledger is asked for 1002. They are netted into one
  // summary line, 70 - 20 = 50, and the months without records add nothing.
  Add({{"20260101", "", "1002-01", 1, 70, 0, "a"}, {"20260101", "", "1002-02", -1, 20, 0, "b"}});
  EXPECT_EQ(engine.BuildDetailLedger(0, 0, "1002", "01", "12", &lines, &db), 1);
  EXPECT_EQ(Text(lines[0]), "2026-01-01||期 初 余 额 汇 总||0|0|0|50");
}

TEST(LedgerLineRecord, DirectionToleranceAndClearing) {
  struct Case {
    double balance;
    int direction;
    const char* text;
  } cases[] = {// The side is that of the balance rounded to cents, as it is shown.
               {0.000005, 0, "平"}, {0.00002, 0, "平"}, {-0.00002, 0, "平"},
               {0.0049, 0, "平"},   {-0.0049, 0, "平"}, {0.005, 1, "借"},
               {-0.005, -1, "贷"},  {0.01, 1, "借"},    {-300, -1, "贷"}};
  for (const Case& c : cases) {
    CLedgerLine a, b;
    b.m_dBalance = c.balance;
    b.m_dDebit = 2;
    a.m_dDebit = 1;
    // Accumulate adds the amounts, 1 + 2 = 3 for the debit, and sets the direction from the
    // resulting balance. The balance of a starts at zero, so the result takes the side of
    // c.balance.
    a.Accumulate(b);
    EXPECT_EQ(a.m_nDirection, c.direction) << c.balance;
    EXPECT_EQ(a.m_dDebit, 3);
    EXPECT_EQ(LedgerDirectionText(c.balance), c.text);
  }
  CLedgerLine l("PX");
  l.m_strSummary = "x";
  l.m_dBalance = 5;
  // ClearTexts empties the texts and leaves the amounts alone. Clear resets the amounts too but
  // keeps the table name, so the engine can still be used on the same table afterwards.
  l.ClearTexts();
  EXPECT_EQ(l.m_strSummary, "");
  EXPECT_EQ(l.m_dBalance, 5);
  l.Clear();
  EXPECT_EQ(l.m_dBalance, 0);
  EXPECT_EQ(l.m_strTable, "PX");
  EXPECT_EQ(CLedgerLine::MonthNumber("03"), 3);
  // A month text that is not a number gives 0, which is outside 1 to 12 and so cannot be mistaken
  // for a real month.
  EXPECT_EQ(CLedgerLine::MonthNumber("x3"), 0);
  EXPECT_EQ(LedgerAmountText(1234.5), "1234.5");
  EXPECT_EQ(LedgerAmountText(1234567.891), "1234567.89");
  EXPECT_EQ(LedgerAmountText(0), "");
}

// Each option adds its own condition, and with both set they are joined by And, which leaves
// status 2 as the only value that meets both. With P0 or an empty table name the Mk column is
// tested instead of Cer.
TEST(LedgerLineFilters, StatusAndAccountConditions) {
  struct Case {
    const char* table;
    int a, b;
    const char* filter;
  } cases[] = {
      {"PX", 0, 0, ""},
      {"PX", 0, 1, "(Trim(Cer)='0' Or Trim(Cer)='2' Or Trim(Cer)='' Or Cer=NULL)"},
      {"PX", 1, 0, "(Trim(Cer)='2' Or Trim(Cer)='1')"},
      {"PX", 1, 1,
       "(Trim(Cer)='0' Or Trim(Cer)='2' Or Trim(Cer)='' Or Cer=NULL) And (Trim(Cer)='2' Or "
       "Trim(Cer)='1')"},
      {"P0", 0, 1, "Mk='4'"},
      {"P0", 1, 0, ""},
      {"", 0, 0, "Mk='4'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CLedgerLine(c.table).RecordStatusFilter(c.a, c.b), c.filter) << c.table << c.a << c.b;

  CLedgerLine engine("PX");
  // Each code gives two conditions, the code itself and the code followed by a hyphen and
  // anything, so sub-accounts are included but longer codes with the same beginning are not. In a
  // list, the exact conditions come before those for sub-accounts.
  EXPECT_EQ(engine.AccountCodeFilter("1001;1002"),
            "(KNO Like '1001' Or KNO Like '1002' Or KNO Like '1001-*' Or KNO Like '1002-*')");
  EXPECT_EQ(engine.AccountCodeFilter("100?"), "(RTrim(KNO) Like '100?' Or KNO Like '100?-*')");
  // The quote is doubled to stay inside the SQL literal, and # is put in brackets because a bare #
  // stands for any digit in Access-style patterns.
  EXPECT_EQ(engine.AccountCodeFilter("1'#"), "(KNO Like '1''[#]' Or KNO Like '1''[#]-*')");
}

TEST_F(LedgerLineTest, StatusOptionsChooseTheRecords) {
  // The set-up has no record with status 1. This one makes the four cases end in different
  // balances: 1250 + 7 = 1257 when it is counted along with everything else.
  Add({{"20260301", "1", "1001", 1, 7, 0, "对方"}});
  struct Case {
    int a, b;
    double balance;  // after March
  } cases[] = {
      {0, 0, 1257},  // everything
      {0, 1, 1250},  // status 0, 2 and opening rows
      {1, 0, -43},   // status 2 and 1: -50 + 7
      {1, 1, -50},   // only status 2
  };
  for (const Case& c : cases) {
    std::vector<CLedgerLine> lines;
    CLedgerLine("PX").BuildGeneralLedger(c.a, c.b, "1001", "01", "03", &lines, &db);
    // ASSERT leaves the test here if there are no lines, since calling back() on an empty vector
    // is undefined. The last line carries the closing balance of the range.
    ASSERT_FALSE(lines.empty());
    EXPECT_DOUBLE_EQ(lines.back().m_dBalance, c.balance) << c.a << c.b;
  }
}

TEST_F(LedgerLineTest, PatternsSelectCodesAndSubAccounts) {
  Accounts({Account("1009", "其他"), Account("1009-01", "子")});
  // 10091 starts like 1009 but has no hyphen after it. Its amount of 4 would show up in the sum if
  // the pattern matched by prefix.
  Add({{"20260102", "0", "1009", 1, 1, 0}, {"20260102", "0", "1009-01", 1, 2, 0},
       {"20260102", "0", "10091", 1, 4, 0}});
  std::vector<CLedgerLine> lines;
  CLedgerLine("PX").BuildGeneralLedger(0, 0, "100?", "01", "01", &lines, &db);
  ASSERT_EQ(lines.size(), 2u);
  // 1001 (1000 opening, +150), 1009 (+1) and 1009-01 (+2); 10091 is no match.
  EXPECT_DOUBLE_EQ(lines.back().m_dBalance, 1153);
}

// Hostile account texts are data: they select nothing and run nothing else.
TEST_F(LedgerLineTest, HostileAccountTextsRunNoOtherStatement) {
  for (const char* account : {"'", "%", "_", "1'; Delete From PX; --", "'; Delete From PX",
                              "1001' Or '1'='1", "[", "1001*'"}) {
    CLedgerLine engine("PX");
    std::vector<CLedgerLine> lines;
    // The engine may answer such a text with a database error or with an empty result; both are
    // accepted. If the first call throws, the second is skipped, and the check on lines applies
    // either way.
    try {
      engine.BuildDetailLedger(0, 0, account, "01", "12", &lines, &db);
      engine.BuildGeneralLedger(0, 0, account, "01", "12", &lines, &db);
    } catch (const platform::db::Error&) {
    }
    EXPECT_TRUE(lines.empty()) << account;
    std::vector<CQzData> accounts;
    CLedgerSums sums;
    int kinds = 0;
    // This call and BuildAccountList stand outside the try block, so an exception from either one
    // fails the test.
    engine.SumBalanceTurnover(0, 0, false, false, account, "20260101", "20261231", "PX", &db,
                              &kinds, &accounts, &sums);
    std::vector<std::string> list{account};
    engine.BuildAccountList(false, false, 0, 0, &list, &db);
    // The list goes in holding the account text itself, so the engine has to remove an entry that
    // matches no account.
    EXPECT_TRUE(list.empty()) << account;
  }
  // The four set-up records must still be there after all the texts have been run.
  EXPECT_EQ(xm_test::Rows(db, "Select Count(*) From PX"), std::vector<std::string>{"4"});
}

TEST_F(LedgerLineTest, DatabaseErrorsReachTheCallerWithTheLinesSoFar) {
  // Renaming a column that the detail ledger reads makes its query fail in the database itself.
  // The failure comes before any line is finished, so the vector stays empty.
  ASSERT_EQ(sqlite3_exec(db.handle(), "ALTER TABLE PX RENAME COLUMN OPNO TO OPNX", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  CLedgerLine engine("PX");
  std::vector<CLedgerLine> lines;
  EXPECT_THROW(engine.BuildDetailLedger(0, 0, "1001", "01", "02", &lines, &db),
               platform::db::Error);
  EXPECT_TRUE(lines.empty());
  // The general ledger does not read OPNO: its lines are built.
  EXPECT_EQ(engine.BuildGeneralLedger(0, 0, "1001", "01", "02", &lines, &db), 4);
}

// Gives a small account tree in which 1 has the children 1-1 and 1-2, each with a different
// auxiliary kind, 2 ends level, and 3 has no records. The records are spread over January and
// March so that turnover and closing balance differ.
class SumBalanceTurnoverTest : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    Accounts({Account("1", "资产"), Account("1-1", "存货", 0, 0, "1", "吨"),
              Account("1-2", "外币", 0, 0, "2", "01"), Account("2", "负债"),
              Account("3", "空")});
    Add({{"20260101", "", "1-1", 1, 1000, 10},
         {"20260101", "", "2", -1, 500},
         {"20260110", "0", "1-1", 1, 200, 2},
         {"20260111", "0", "1-2", -1, 300, 40},
         {"20260305", "0", "1-1", -1, 50, 1},
         {"20260306", "0", "2", 1, 500}});
  }
  // Collects the accounts from the root down, parents before their children. The tests fetch a new
  // list before each call because SumBalanceTurnover removes the dropped accounts from the list it
  // is given.
  std::vector<CQzData> All() {
    CZwSubt root(0);
    std::vector<CQzData> out;
    root.CollectDescendants(&db, out);
    return out;
  }
  static std::vector<std::string> Codes(const std::vector<CQzData>& v) {
    std::vector<std::string> out;
    for (const CQzData& r : v) out.push_back(r.m_strValue[CZwSubt::kKno]);
    return out;
  }
};

TEST_F(SumBalanceTurnoverTest, SumsEveryLevelAndKeepsQuantitiesOfQuantityAccounts) {
  std::vector<CQzData> accounts = All();
  CLedgerSums sums;
  int kinds = -1;
  CLedgerLine engine("PX");
  // The sums run parallel to the accounts, with the same index in both. The kinds of 1-1 and 1-2
  // combine as 1 and 2 to give 3.
  ASSERT_EQ(engine.SumBalanceTurnover(0, 0, false, false, "", "20260201", "20260331", "PX", &db,
                                      &kinds, &accounts, &sums),
            5);
  EXPECT_EQ(Codes(accounts), (std::vector<std::string>{"1", "1-1", "1-2", "2", "3"}));
  EXPECT_EQ(kinds, 3);
  // Account 1: turnover of March only; closing of everything up to March.
  EXPECT_EQ(sums[CLedgerSums::kDebit], (std::vector<double>{0, 0, 0, 500, 0}));
  EXPECT_EQ(sums[CLedgerSums::kCredit], (std::vector<double>{50, 50, 0, 0, 0}));
  // The balance also counts records before the start date: 1-1 has 1000 + 200 - 50 = 1150, 1-2 has
  // -300, and their parent gets 850. Account 2 is level at -500 + 500.
  EXPECT_EQ(sums[CLedgerSums::kBalance], (std::vector<double>{850, 1150, -300, 0, 0}));
  // Quantities only on accounts with auxiliary accounting.
  EXPECT_EQ(sums[CLedgerSums::kCreditQty], (std::vector<double>{0, 1, 0, 0, 0}));
  // For 1-1 the quantity is 10 + 2 - 1 = 11. The parent stays at 0, as quantities are not added up
  // the tree the way amounts are.
  EXPECT_EQ(sums[CLedgerSums::kBalanceQty], (std::vector<double>{0, 11, -40, 0, 0}));
}

TEST_F(SumBalanceTurnoverTest, DropFlagsAndKinds) {
  CLedgerLine engine("PX");
  CLedgerSums sums;
  int kinds = -1;
  std::vector<CQzData> accounts = All();
  // The first flag drops accounts with a zero closing balance, here 2 and 3. The sums shrink along
  // with the accounts, so the indexes still agree.
  engine.SumBalanceTurnover(0, 0, true, false, "", "20260201", "20260331", "PX", &db, &kinds,
                            &accounts, &sums);
  EXPECT_EQ(Codes(accounts), (std::vector<std::string>{"1", "1-1", "1-2"}));
  EXPECT_EQ(sums[CLedgerSums::kBalance], (std::vector<double>{850, 1150, -300}));
  EXPECT_EQ(kinds, 3);

  // Turnover in February and March: 2 had some (kept although level), 1-2
  // and 3 none.
  accounts = All();
  // The second flag drops accounts without turnover in the period. The only record of 1-2 is from
  // January, so it goes and takes its kind with it, leaving 1. Account 1 stays because of its
  // child's turnover.
  engine.SumBalanceTurnover(0, 0, false, true, "", "20260201", "20260331", "PX", &db, &kinds,
                            &accounts, &sums);
  EXPECT_EQ(Codes(accounts), (std::vector<std::string>{"1", "1-1", "2"}));
  EXPECT_EQ(kinds, 1);

  // One account and its sub-accounts only.
  accounts = All();
  engine.SumBalanceTurnover(0, 0, true, true, "1", "20260101", "20261231", "PX", &db, &kinds,
                            &accounts, &sums);
  EXPECT_EQ(Codes(accounts), (std::vector<std::string>{"1", "1-1", "1-2"}));
  // The opening record of 1000 is dated on the first day of the period but does not count as
  // turnover, so the debit is 200.
  EXPECT_EQ(sums[CLedgerSums::kDebit], (std::vector<double>{200, 200, 0}));
  accounts = All();
  engine.SumBalanceTurnover(0, 0, false, false, "3", "20260101", "20261231", "PX", &db, &kinds,
                            &accounts, &sums);
  EXPECT_EQ(kinds, 3);  // kinds count the accounts kept, whatever their sums
}

TEST_F(SumBalanceTurnoverTest, AccountListKeepsAccountsWithRecords) {
  Accounts({Account("1-1-1", "甲"), Account("4", "四"), Account("4-1", "四一")});
  Add({{"20260401", "0", "1-1-1", 1, 5}, {"20260401", "0", "4", 1, 5}});
  CLedgerLine engine("PX");
  std::vector<std::string> list{"1", "4"};
  // The list goes in as starting codes and comes back as the accounts found. Account 1 has no
  // record of its own but stays for those below it, while 4-1 has none and is left out.
  EXPECT_EQ(engine.BuildAccountList(false, false, 0, 0, &list, &db), 5);
  EXPECT_EQ(list, (std::vector<std::string>{"1", "1-1", "1-1-1", "1-2", "4"}));
  // Multi-column: only accounts with records below them.
  list = {"1", "4"};
  // Account 4 drops out here because its only record is its own, and 1-1 stays because of 1-1-1.
  EXPECT_EQ(engine.BuildAccountList(false, true, 0, 0, &list, &db), 2);
  EXPECT_EQ(list, (std::vector<std::string>{"1", "1-1"}));
  // A pattern lists the accounts below the codes it matches.
  list = {"1-?"};
  engine.BuildAccountList(false, false, 0, 0, &list, &db);
  EXPECT_EQ(list, (std::vector<std::string>{"1-1-1"}));
}

}  // namespace
