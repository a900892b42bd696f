// The records and balances of the accountant-versus-cashier check on a
// year file with the double-entry module's record table.
#include <gtest/gtest.h>

#include "books/cash_check.h"
#include "books/tests/books_fixture.h"

namespace {

using books_test::Rec;

class CashCheck : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    books_test::CreateDoubleEntryRecords(db);
    Add({{"20260101", "", "1", 1, 500, 0, "期初"},
         {"20260105", "2", "1", 1, 10, 0, "甲", "3"},
         {"20260105", "2", "1-2", -1, 4, 0, "乙", "3"},
         {"20260106", "2", "12", 1, 7, 0, "别户", "3"},
         {"20260107", "1", "1", 1, 1, 0, "未达", "4", "0"},
         {"20260204", "2", "1", 1, 100, 0, "二月", "1"}});
  }
  std::vector<std::string> Load(int side, const std::string& code, int include,
                                const std::string& month = "01") {
    std::vector<std::string> dates, vouchers, summaries, out;
    std::vector<int> f;
    std::vector<double> my;
    const int n = LoadCashCheckRows(side, month, include, code, dates, vouchers, summaries, f, my, &db);
    for (int i = 0; i < n; ++i)
      out.push_back(vouchers[i] + "|" + dates[i] + "|" + summaries[i] + "|" + std::to_string(f[i]) +
                    "|" + std::to_string(static_cast<int>(my[i])));
    return out;
  }
};

TEST_F(CashCheck, CashierRecordsOfTheSubtreeInVoucherOrder) {
  EXPECT_EQ(Load(1, "1", 0), (std::vector<std::string>{"3|20260105|甲|1|10", "3|20260105|乙|-1|4"}));
  EXPECT_EQ(Load(1, "1", 1).size(), 3u);  // with the unreconciled item
  // A code is data: a wildcard or quote matches no other account.
  for (const char* code : {"1*", "1%", "1'", "1?"}) EXPECT_TRUE(Load(1, code, 1).empty()) << code;
}

TEST_F(CashCheck, BalancesBeforeAndUpToTheMonth) {
  struct Case {
    int closing, include;
    const char* month;
    double expected;
  } cases[] = {
      {0, 0, "01", 500}, {1, 0, "01", 506}, {1, 1, "01", 507}, {0, 0, "02", 506}, {1, 0, "02", 606},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(CashCheckOpeningBalance(c.closing, 1, c.month, c.include, "1", &db), c.expected)
        << c.closing << c.include << c.month;
  // The accountant's side counts reviewed vouchers unless told otherwise.
  db.execute(books_test::Insert({"20260101", "", "1", 1, 800}, 9).replace(12, 2, "P0"));
  db.execute(books_test::Insert({"20260108", "7", "1", -1, 50, 0, "", "", "0"}, 10).replace(12, 2, "P0"));
  EXPECT_DOUBLE_EQ(CashCheckOpeningBalance(1, 0, "01", 0, "1", &db), 800);
  EXPECT_DOUBLE_EQ(CashCheckOpeningBalance(1, 0, "01", 1, "1", &db), 750);
  EXPECT_EQ(Load(0, "1", 0).size(), 0u);
  EXPECT_EQ(Load(0, "1", 1).size(), 1u);
}

TEST_F(CashCheck, VouchersComeInTheByteOrderTheMergeCompares) {
  // Letters of either case and Chinese prefixes: the table's text order
  // (case ignored, Chinese by pinyin) differs from the byte order in which
  // the two sides' vouchers are matched.
  Add({{"20260305", "2", "1", 1, 1, 0, "b", "b1"},
       {"20260305", "2", "1", 1, 2, 0, "A", "A2"},
       {"20260306", "2", "1", 1, 3, 0, "转", "转1"},
       {"20260305", "2", "1", 1, 4, 0, "银", "银1"},
       {"20260307", "2", "1", 1, 5, 0, "a2", "a1"},
       {"20260304", "2", "1", 1, 6, 0, "a1", "a1"}});
  EXPECT_EQ(Load(1, "1", 0, "03"), (std::vector<std::string>{
                                       "A2|20260305|A|1|2", "a1|20260304|a1|1|6",
                                       "a1|20260307|a2|1|5", "b1|20260305|b|1|1",
                                       "转1|20260306|转|1|3", "银1|20260305|银|1|4"}));
}

TEST_F(CashCheck, DatesWithSeparatorsGoByTheirDayWithinAVoucher) {
  // Another program wrote "2026-4-2"; its text sorts before "20260401".
  // Row numbers keep the order of two records of one day.
  Add({{"20260401", "2", "1", 1, 1, 0, "一日", "v"},
       {"2026-4-2", "2", "1", 1, 2, 0, "二日", "v"},
       {"20260402", "2", "1", 1, 3, 0, "二日后", "v"},
       {"2026-4-3", "2", "1", 1, 4, 0, "三日", "u"}});
  db.execute("Update PX Set TT='04' Where T Like '2026-4-*'");
  EXPECT_EQ(Load(1, "1", 0, "04"),
            (std::vector<std::string>{"u|2026-4-3|三日|1|4", "v|20260401|一日|1|1",
                                      "v|2026-4-2|二日|1|2", "v|20260402|二日后|1|3"}));
}

}  // namespace
