// Interest worked out again by hand: the products and the interest of a year
// file with balances that change through the period, several records on one
// day, balances that cross zero, dates written with separators and periods
// over month and year ends and 29 February are compared, to the cent, with a
// plain computation in the test; then the interest is posted, and posted
// again after a record has changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "books/interest.h"
#include "books/tests/books_fixture.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_number.h"

namespace interest_by_hand {

using books_test::Account;
using books_test::Rec;

int Part(const std::string& d, std::size_t at, std::size_t n) { return std::stoi(d.substr(at, n)); }

std::chrono::sys_days Day(int y, int m, int d) {
  return std::chrono::sys_days(std::chrono::year(y) / std::chrono::month(static_cast<unsigned>(m)) /
                               std::chrono::day(static_cast<unsigned>(d)));
}

int MonthLength(int y, int m) {
  return static_cast<int>(static_cast<unsigned>(
      (std::chrono::year(y) / std::chrono::month(static_cast<unsigned>(m)) / std::chrono::last)
          .day()));
}

// Days from a to b (8 digits, a <= b): calendar days, or with 30-day months
// whole months of 30 days from a's day of the month, the rest in calendar
// days from the last such anchor.
int Days(const std::string& a, const std::string& b, bool thirtyDayMonths) {
  const int ya = Part(a, 0, 4), ma = Part(a, 4, 2), da = Part(a, 6, 2);
  const int yb = Part(b, 0, 4), mb = Part(b, 4, 2), db = Part(b, 6, 2);
  if (!thirtyDayMonths) return static_cast<int>((Day(yb, mb, db) - Day(ya, ma, da)).count());
  int y = yb, m = mb;
  if (db < da) {
    if (--m == 0) m = 12, --y;
  }
  const int months = (y - ya) * 12 + (m - ma);
  const int anchorDay = std::min(da, MonthLength(y, m));
  return 30 * months + static_cast<int>((Day(yb, mb, db) - Day(y, m, anchorDay)).count());
}

// A record as the test knows it: the day it names, debit positive, in cents.
struct Booked {
  std::string code, stored, day;  // stored: the date text as written
  std::int64_t cents;
  bool opening;
};

// The product in cent-days of the account `code` and its sub-accounts.
std::int64_t ProductCents(const std::vector<Booked>& books, const std::string& code,
                          const std::string& start, const std::string& end, bool thirty) {
  std::int64_t p = 0;
  for (const Booked& b : books) {
    if (b.code != code && b.code.rfind(code + "-", 0) != 0) continue;
    if (b.opening || b.day < start)
      p += b.cents * Days(start, end, thirty);
    else if (b.day <= end)
      p += b.cents * Days(b.day, end, thirty);
  }
  return p;
}

// Interest in cents of a product in cent-days at 0.3 per thousand a day,
// half a cent away from zero.
std::int64_t InterestCents(std::int64_t productCents) {
  const std::int64_t tenThousandths = productCents * 3;  // cents times 10000
  const std::int64_t q = tenThousandths / 10000, r = tenThousandths % 10000;
  if (r >= 5000) return q + 1;
  if (r <= -5000) return q - 1;
  return q;
}

class InterestByHand : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    Accounts({Account("1", "存款"), Account("1-1", "活期"), Account("1-2", "透支"),
              Account("2", "外币"), Account("2-1", "美元户")});
  }
  void Write(const std::vector<Booked>& books) {
    db.execute("Delete From PX");
    int rn = 1;
    for (const Booked& b : books) {
      Rec r{b.stored, b.opening ? "" : "0", b.code, b.cents < 0 ? -1 : 1,
            static_cast<double>(std::llabs(b.cents)) / 100};
      db.execute(books_test::Insert(r, rn++));
    }
  }
  std::vector<CInterestRow> Run(const std::string& code, const std::string& start,
                                const std::string& end, int direction, int method) {
    std::vector<CInterestRow> rows;
    std::string error;
    EXPECT_GE(ComputeInterest(code, start, end, 0.3, direction, method, 0, 0, 1, 0, rows, &db, "PX",
                              &error),
              0)
        << error;
    return rows;
  }
};

// The ledger of the test: opening balances, records through two years
// (29 February 2024 among them), several on one day, an overdraft that
// crosses zero and back, and records another program dated with separators.
const std::vector<Booked> kBooks = {
    {"1-1", "20240101", "20240101", 100000, true},  {"1-1", "20240228", "20240228", 2550, false},
    {"1-1", "20240229", "20240229", -12345, false}, {"1-1", "20240229", "20240229", 777, false},
    {"1-1", "20240301", "20240301", 10001, false},  {"1-1", "20251231", "20251231", 50000, false},
    {"1-1", "20260101", "20260101", -30000, false}, {"1-1", "20260131", "20260131", 1234, false},
    {"1-1", "20260131", "20260131", -99, false},    {"1-1", "20260131", "20260131", 5, false},
    {"1-1", "20260201", "20260201", 40000, false},  {"1-1", "20260228", "20260228", -7, false},
    {"1-1", "20260301", "20260301", 333, false},    {"1-2", "20240101", "20240101", 2000, true},
    {"1-2", "20240215", "20240215", -5000, false},  {"1-2", "20240229", "20240229", 4000, false},
    {"1-2", "20251215", "20251215", -8000, false},  {"1-2", "20260115", "20260115", 8001, false},
    {"1-2", "20260315", "20260315", -1, false},     {"2-1", "20240101", "20240101", 12345, true},
    {"2-1", "2024-3-1", "20240301", 600, false},    {"2-1", "2026/1/1", "20260101", 700, false},
    {"2-1", "2026-2-3", "20260203", -800, false},   {"2-1", "20260131", "20260131", 900, false},
};

TEST_F(InterestByHand, ProductsAndInterestMatchAPlainComputationToTheCent) {
  const char* dates[] = {"20240131", "20240201", "20240228", "20240229", "20240301", "20240331",
                         "20251130", "20251215", "20251231", "20260101", "20260115", "20260130",
                         "20260131", "20260201", "20260228", "20260301", "20260331", "20260630"};
  // Written in date order, then in reverse: the rows of a period entered
  // out of date order are read a second way.
  std::vector<Booked> reversed(kBooks.rbegin(), kBooks.rend());
  for (const std::vector<Booked>* books :
       {&kBooks, static_cast<const std::vector<Booked>*>(&reversed)}) {
    Write(*books);
    for (const char* start : dates)
      for (const char* end : dates) {
        if (std::string(end) <= start) continue;
        for (int method : {0, 1}) {
          for (int direction : {1, 0}) {
            SCOPED_TRACE(std::string(start) + " to " + end + " method " + std::to_string(method) +
                         " direction " + std::to_string(direction) +
                         (books == &kBooks ? " in order" : " reversed"));
            const auto top = Run("", start, end, direction, method);
            const auto one = Run("1", start, end, direction, method);
            ASSERT_EQ(top.size(), 2u);
            ASSERT_EQ(one.size(), 2u);
            for (const CInterestRow* row : {&top[0], &top[1], &one[0], &one[1]}) {
              SCOPED_TRACE(row->m_strKno);
              std::int64_t p = ProductCents(kBooks, row->m_strKno, start, end, method == 1);
              if (direction == 0) p = -p;
              EXPECT_NEAR(row->m_dProduct * 100, static_cast<double>(p), 1e-4);
              EXPECT_EQ(FormatNumber(row->m_dInterest, 0, 2, 2, 0),
                        FormatNumber(static_cast<double>(InterestCents(p)) / 100, 0, 2, 2, 0));
            }
          }
        }
      }
  }
}

// The interest of the first quarter posted on its last day: it counts for no
// day of that quarter and for every day of the next; posted again after a
// record has changed, it is a second record with the next number, and the
// books hold both.
TEST_F(InterestByHand, PostedInterestCountsFromItsDateAndPostsAgainAsANewRecord) {
  FakeQzApp fake;
  fake.operatorNo = "102";
  ScopedQzApp scope{&fake};
  std::vector<Booked> books = kBooks;
  Write(books);
  auto post = [&](const std::vector<CInterestRow>& rows) {
    std::vector<std::string> codes, texts;
    for (const CInterestRow& r : rows) {
      codes.push_back(r.m_strKno);
      texts.push_back(FormatNumber(r.m_dInterest, 0, 2, 2, 0));
    }
    return PostInterest(&db, "20260331", "利息", codes, texts, "PX", 1).nPosted;
  };
  const auto first = Run("1", "20260101", "20260331", 1, 0);
  ASSERT_EQ(post(first), 2);
  std::vector<std::int64_t> paid;
  for (const char* code : {"1-1", "1-2"}) {
    paid.push_back(InterestCents(ProductCents(books, code, "20260101", "20260331", false)));
    books.push_back({code, "20260331", "20260331", paid.back(), false});
  }
  for (const auto& [start, end] : {std::pair{"20260101", "20260331"}, {"20260331", "20260630"}}) {
    const auto rows = Run("1", start, end, 1, 0);
    for (const CInterestRow& row : rows)
      EXPECT_NEAR(row.m_dProduct * 100,
                  static_cast<double>(ProductCents(books, row.m_strKno, start, end, false)), 1e-4)
          << row.m_strKno << " " << start;
  }
  // 1-1 drew 100.00 more on 1 February.
  db.execute("Update PX Set MY=MY-100 Where KNO='1-1' And T='20260201'");
  books[10].cents -= 10000;
  const auto second = Run("1", "20260101", "20260331", 1, 0);
  ASSERT_EQ(post(second), 2);
  const std::int64_t again =
      InterestCents(ProductCents(books, "1-1", "20260101", "20260331", false));
  EXPECT_NE(again, paid[0]);
  EXPECT_EQ(
      xm_test::Rows(db, "Select RN,F,MY,TT From PX Where KNO='1-1' And MRY='利息' Order By RN"),
      (std::vector<std::string>{"1|1|" + FormatNumber(paid[0] / 100.0, 0, 1, 2, 0) + "|03",
                                "2|1|" + FormatNumber(again / 100.0, 0, 1, 2, 0) + "|03"}));
}

}  // namespace interest_by_hand
