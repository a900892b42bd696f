// Interest of accounts in the tens of billions: a balance is a sum of amounts
// with cents, and 90000000000.01 + 0.01 - 90000000000.02 is not 0 in binary
// (it leaves about -0.0000153), which over a year's days gives a product of
// a few thousandths. Such an account has nothing to earn interest on: it
// must be dropped with 去掉利息为零的账户 ticked and show a product of 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "books/interest.h"
#include "books/tests/books_fixture.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_number.h"

namespace {

using books_test::Account;
using books_test::Rec;

class InterestLargeAmounts : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    Accounts({Account("1", "存款"), Account("1-1", "工行"), Account("1-2", "中行"),
              Account("1-3", "农行"), Account("2", "借款")});
    const double big = 90000000000.01, out = 90000000000.02;
    // 1-1 emptied on 1 January, 1-2 likewise but for one cent kept one day,
    // 1-3 emptied on 10 January; 2 holds a small credit balance.
    Add({{"20260101", "", "1-1", 1, big},
         {"20260101", "0", "1-1", 1, 0.01},
         {"20260101", "0", "1-1", -1, out},
         {"20260101", "", "1-2", 1, big},
         {"20260101", "0", "1-2", 1, 0.02},
         {"20260101", "0", "1-2", -1, out},
         {"20260102", "0", "1-2", -1, 0.01},
         {"20260101", "", "1-3", 1, big},
         {"20260105", "0", "1-3", 1, 0.01},
         {"20260110", "0", "1-3", -1, out},
         {"20260101", "", "2", -1, 100}});
  }
  std::vector<CInterestRow> Run(const std::string& code, const std::string& start, int direction,
                                int dropZero) {
    std::vector<CInterestRow> rows;
    std::string error;
    EXPECT_GE(ComputeInterest(code, start, "20261231", 0.2, direction, 0, 0, 0, 1, dropZero, rows,
                              &db, "PX", &error),
              0)
        << error;
    return rows;
  }
  // Each row as the table shows it: code, product and interest, a figure
  // that rounds to nothing blank.
  static std::vector<std::string> Shown(const std::vector<CInterestRow>& rows) {
    std::vector<std::string> out;
    for (const CInterestRow& r : rows)
      out.push_back(r.m_strKno + " " + FormatNumber(r.m_dProduct, 0, 2, 2, 0) + " " +
                    FormatNumber(r.m_dInterest, 0, 2, 2, 0));
    return out;
  }
};

TEST_F(InterestLargeAmounts, AccountsEmptiedToTheCentHaveNoProductAndAreDroppedWhenAsked) {
  struct Case {
    const char* start;
    int direction, dropZero;
    std::vector<std::string> rows;
  } cases[] = {
      // From 1 January: the records of the period count; 1-3 held its
      // balance 9 days.
      {"20260101", 1, 1, {"1-2 0.01 ", "1-3 810,000,000,000.14 162,000,000.00"}},
      {"20260101", 1, 0, {"1-1  ", "1-2 0.01 ", "1-3 810,000,000,000.14 162,000,000.00"}},
      {"20260101", 0, 0, {"1-1  ", "1-2 -0.01 ", "1-3 -810,000,000,000.14 -162,000,000.00"}},
      // From 1 February: the balances before the start count.
      {"20260201", 1, 1, {}},
      {"20260201", 0, 0, {"1-1  ", "1-2  ", "1-3  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " direction " + std::to_string(c.direction) + " drop " +
                 std::to_string(c.dropZero));
    EXPECT_EQ(Shown(Run("1", c.start, c.direction, c.dropZero)), c.rows);
  }
  // The parent sums its three accounts.
  EXPECT_EQ(
      Shown(Run("", "20260101", 1, 1)),
      (std::vector<std::string>{"1 810,000,000,000.15 162,000,000.00", "2 -36,400.00 -7.28"}));
  EXPECT_EQ(Shown(Run("", "20260201", 1, 1)), (std::vector<std::string>{"2 -33,300.00 -6.66"}));
}

}  // namespace
