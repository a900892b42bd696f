// Interest products, interest and posting on real year files.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>

#include "books/interest.h"
#include "books/tests/books_fixture.h"
#include "books/tests/meanwhile.h"
#include "foundation/dao_file.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_number.h"
#include "platform/services/fakes.h"

namespace {

using books_test::Account;
using books_test::Rec;

// Checks that interest is computed correctly from account records and that posting it writes the
// right new records. Each test puts its own records into PX over a small shared account tree,
// calls ComputeInterest or PostInterest, then compares the returned rows or the stored ones. A
// product is balance times days, with the end date itself left out, and interest is the product
// times a daily rate in thousandths. The posting tests reuse the same accounts but add a fake
// application for the operator and shifted business months for the date.
class Interest : public books_test::BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    Accounts({Account("1", "存款"), Account("1-1", "活期"), Account("1-2", "定期"), Account("2", "借款"),
              Account("2-1", "短期")});
  }
  // Wraps ComputeInterest for calls that should succeed. The check is not fatal, so after a
  // failure the rows are still returned and the error text is in the test output. The fixed 0 and
  // 1 after allLevels are the status flags; tests that vary them, or that expect a failure, call
  // ComputeInterest directly.
  std::vector<CInterestRow> Run(const std::string& code, const std::string& start,
                                const std::string& end, double rate, int direction, int method,
                                int allLevels = 0, int dropZero = 0) {
    std::vector<CInterestRow> rows;
    std::string error;
    EXPECT_GE(ComputeInterest(code, start, end, rate, direction, method, allLevels, 0, 1, dropZero,
                              rows, &db, "PX", &error),
              0)
        << error;
    return rows;
  }
  // The result points into the caller's vector, so it is valid only while that vector lives and is
  // not reassigned. It is null when the code has no row, which is why callers assert on it first.
  const CInterestRow* Find(const std::vector<CInterestRow>& rows, const std::string& code) {
    for (const auto& r : rows)
      if (r.m_strKno == code) return &r;
    return nullptr;
  }
};

// March from the 1st to the 31st is 30 days, so 10 gives 300, and 300 * 0.2 / 1000 = 0.06. By
// 30-day months, 31 January counts as the 30th: 2 * 30 + 1 - 30 = 31 days, product 310. By actual
// days in leap year 2024 the same span is 1 + 29 = 30 days. 500 paid in on 30 March adds one day's
// 500, making 800. Turning the direction round flips the sign of both figures.
TEST_F(Interest, ProductsOfTheEdgeCases) {
  struct Case {
    const char* name;
    std::vector<Rec> records;
    const char *start, *end;
    int method, direction;
    double product, interest;
  } cases[] = {
      {"opening over March, actual days", {{"20260101", "", "1-1", 1, 10}}, "20260301", "20260331", 0, 1,
       300, 0.06},
      {"31 Jan to 1 Mar by 30-day months", {{"20240101", "", "1-1", 1, 10}}, "20240131", "20240301", 1, 1,
       310, 0.062},
      {"31 Jan to 1 Mar by actual days", {{"20240101", "", "1-1", 1, 10}}, "20240131", "20240301", 0, 1,
       300, 0.06},
      {"deposit on the end date adds nothing",
       {{"20260101", "", "1-1", 1, 10}, {"20260331", "0", "1-1", 1, 500}}, "20260301", "20260331", 0, 1,
       300, 0.06},
      {"deposit the day before counts one day",
       {{"20260101", "", "1-1", 1, 10}, {"20260330", "0", "1-1", 1, 500}}, "20260301", "20260331", 0, 1,
       800, 0.16},
      {"records after the end are not read",
       {{"20260101", "", "1-1", 1, 10}, {"20260401", "0", "1-1", 1, 500}}, "20260301", "20260331", 0, 1,
       300, 0.06},
      {"balance before the start counts the whole period",
       {{"20260210", "0", "1-1", 1, 20}, {"20260215", "0", "1-1", -1, 5}}, "20260301", "20260331", 0, 1,
       450, 0.09},
      {"credit balance with the credit direction",
       {{"20260101", "", "1-1", -1, 10}}, "20260301", "20260331", 0, 0, 300, 0.06},
      {"credit balance with the debit direction",
       {{"20260101", "", "1-1", -1, 10}}, "20260301", "20260331", 0, 1, -300, -0.06},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one database, so records left from the previous case would add to this one's
    // balance.
    db.execute("Delete From PX");
    Add(c.records);
    const auto rows = Run("1", c.start, c.end, 0.2, c.direction, c.method);
    // Both sub-accounts of 1 are listed: 1-2 has no records but still gets a row, because dropZero
    // is 0.
    ASSERT_EQ(rows.size(), 2u);
    const CInterestRow* row = Find(rows, "1-1");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->m_strNa, "活期");
    EXPECT_NEAR(row->m_dProduct, c.product, 1e-9);
    EXPECT_NEAR(row->m_dInterest, c.interest, 1e-12);
  }
}

TEST_F(Interest, AHalfCentOfInterestRoundsUp) {
  // 70 over ten days is a product of 700; at 0.35 per thousand a day that is
  // 0.245, whose double product lies just below the half.
  Add({{"20260101", "", "1-1", 1, 70}});
  const auto rows = Run("1", "20260301", "20260311", 0.35, 1, 0);
  const CInterestRow* row = Find(rows, "1-1");
  ASSERT_NE(row, nullptr);
  EXPECT_NEAR(row->m_dProduct, 700, 1e-9);
  // The formatted text is compared because a tolerance would accept a value just under 0.245,
  // which plain rounding to cents could turn into 0.24.
  EXPECT_EQ(FormatNumber(row->m_dInterest, 0, 2, 2, 0), "0.25");
}

TEST_F(Interest, LevelsNamesAndDropZero) {
  // 1-1: 0.0005 per day for one day, 1-2: -0.002 over one day.
  Add({{"20260301", "0", "1-1", 1, 0.0005}, {"20260301", "0", "1-2", -1, 0.002},
       {"20260101", "", "2-1", 1, 100}});
  auto rows = Run("", "20260301", "20260302", 0.3, 1, 0, 0, 1);
  // The top level: 1 sums its sub-accounts (-0.0015), 2 holds 100.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].m_strKno, "1");
  EXPECT_NEAR(rows[0].m_dProduct, -0.0015, 1e-12);
  // Dropping goes by size and not by sign: 0.0005 on 1-1 disappears, while -0.002 on 1-2 stays.
  rows = Run("1", "20260301", "20260302", 0.3, 1, 0, 0, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].m_strKno, "1-2");
  EXPECT_NEAR(rows[0].m_dProduct, -0.002, 1e-12);
  rows = Run("1", "20260301", "20260302", 0.3, 1, 0, 0, 0);
  EXPECT_EQ(rows.size(), 2u);
  // All levels: tree order, names indented by the parent's level; more
  // than two accounts show the progress window.
  platform::RecordingProgress progress;
  {
    // The sink is in place for this one call, so the total and positions checked below belong to a
    // single computation over the five accounts.
    platform::ScopedProgressSink scopedProgress(&progress);
    rows = Run("", "20260301", "20260302", 0.3, 1, 0, 1, 0);
  }
  EXPECT_EQ(progress.total, 5);
  EXPECT_EQ(progress.positions.back(), 5);
  EXPECT_TRUE(progress.ended);
  ASSERT_EQ(rows.size(), 5u);
  const char* order[] = {"1", "1-1", "1-2", "2", "2-1"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rows[static_cast<std::size_t>(i)].m_strKno, order[i]);
  EXPECT_EQ(rows[0].m_strNa, "存款");
  EXPECT_EQ(rows[1].m_strNa, "  活期");
  // A code with a quote finds nothing and harms nothing.
  rows = Run("1' Or '1'='1", "20260301", "20260302", 0.3, 1, 0, 0, 0);
  EXPECT_TRUE(rows.empty());
}

// The date has seven digits, yet as text it sorts between 20260301 and 20260331, so it looks like
// part of the period. The computation must return -1 and name the bad date, not leave the record
// out silently.
TEST_F(Interest, UnreadableRecordDateStopsTheComputation) {
  Add({{"2026031", "0", "1-1", 1, 10}});
  std::vector<CInterestRow> rows;
  std::string error;
  EXPECT_EQ(ComputeInterest("1", "20260301", "20260331", 0.2, 1, 0, 0, 0, 1, 0, rows, &db, "PX", &error),
            -1);
  EXPECT_NE(error.find("2026031"), std::string::npos) << error;
}

// The 100 could be counted once in the opening balance and again as a record of the period. The
// right products are 3000 + 77 + 105 = 3182 before the change and 2600 + 77 + 105 = 2782 after it;
// counting it twice would give 5782.
TEST_F(Interest, ARecordRedatedByAnotherProgramWhileReadIsCountedOnce) {
  // 100 before the start; 7 and 5 of the period entered out of date order,
  // so the period's rows are read a second time in date order.
  Add({{"20260215", "0", "1-1", 1, 100},
       {"20260320", "0", "1-1", 1, 7},
       {"20260310", "0", "1-1", 1, 5}});
  db.close();
  ASSERT_TRUE(OpenDaoDatabase(&db, path));
  platform::db::Database other;
  // With no busy timeout, a write that meets a lock fails at once instead of waiting for the
  // reader it interrupts.
  other.setBusyTimeout(0);
  ASSERT_TRUE(OpenDaoDatabase(&other, path));
  // Just as that second read starts, the other program moves the 100 into
  // the period.
  bool changed = false;
  std::vector<CInterestRow> rows;
  {
    // The hook lives in this inner block so that it is gone before the second computation below,
    // which must read the file undisturbed.
    books_test::WhenStatementStarts meanwhile(
        db, "ORDER BY T",
        books_test::TryToWrite(other, "Update PX Set T='20260305' Where MY=100", changed));
    ASSERT_GE(ComputeInterest("1", "20260301", "20260331", 0.2, 1, 0, 0, 0, 1, 0, rows, &db, "PX"),
              0);
  }
  const CInterestRow* row = Find(rows, "1-1");
  ASSERT_NE(row, nullptr);
  // Before: 100 over 30 days; after: over 26 days; 7 over 11 and 5 over 21
  // days either way.
  EXPECT_NEAR(row->m_dProduct, (changed ? 100 * 26 : 100 * 30) + 7 * 11 + 5 * 21, 1e-9)
      << "changed " << changed;
  // A fresh computation over what the file now holds must agree with the first one, whether or not
  // the other program's write went through.
  EXPECT_NEAR(Run("1", "20260301", "20260331", 0.2, 1, 0)[0].m_dProduct,
              (changed ? 100 * 26 : 100 * 30) + 7 * 11 + 5 * 21, 1e-9);
}

TEST_F(Interest, StatusFlagsChooseTheRecords) {
  // A counterpart item (status 1) counts only with status flag 1.
  Add({{"20260101", "", "1-1", 1, 10}, {"20260215", "1", "1-1", 1, 100, 0, "", "", "0"}});
  std::vector<CInterestRow> rows;
  ComputeInterest("1", "20260301", "20260331", 0.2, 1, 0, 0, 0, 1, 0, rows, &db, "PX");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NEAR(rows[0].m_dProduct, 300, 1e-9);
  // Emptied so that rows[0] below can only come from the second call.
  rows.clear();
  ComputeInterest("1", "20260301", "20260331", 0.2, 1, 0, 0, 1, 0, 0, rows, &db, "PX");
  // With the flags swapped to 1 and 0, the 100 joins the opening 10: 110 * 30 = 3300.
  EXPECT_NEAR(rows[0].m_dProduct, 3300, 1e-9);
}

class Posting : public Interest {
 protected:
  // These starts make the business month differ from the calendar month: 26 February posts as
  // month 03 and 27 October as month 11.
  void SetUp() override {
    Interest::SetUp();
    fake.operatorNo = "102";
    // Business month 3 starts on 25 February, month 11 on 26 October.
    db.execute("Update SysCsTab Set CsVal='20260225' Where CS=4 And CSN=3");
    db.execute("Update SysCsTab Set CsVal='20261026' Where CS=4 And CSN=11");
  }
  FakeQzApp fake;
  // Must stay declared after fake, whose address it takes. Members are built in order and
  // destroyed in reverse, so the scope ends while fake still exists.
  ScopedQzApp scope{&fake};
};

// The five entries cover each outcome: a parent account and an amount that rounds to zero are
// skipped with a reason, a blank code is passed over without one, and two leaves are posted.
TEST_F(Posting, WritesOneRecordPerLeafWithTheNextNumber) {
  Add({{"20260226", "0", "1-1", 1, 7}});
  const auto result = PostInterest(&db, "20260226", "利息", {"1", "1-1", "", "1-2", "2-1"},
                                   {"5.00", "1,234.567", "3", "0.00004", "-2"}, "PX", 1);
  EXPECT_EQ(result.nPosted, 2);
  ASSERT_EQ(result.arSkipped.size(), 2u);
  EXPECT_EQ(result.arSkipped[0], "1 有下级账户");
  EXPECT_EQ(result.arSkipped[1], "1-2 利息为零");
  const auto rows = xm_test::Rows(
      db, "Select T,DZ,MRY,CER,KNO,F,MY,NU,MK,RN,TT,OPNO,LY,bz From PX Where MRY='利息' Order By KNO");
  ASSERT_EQ(rows.size(), 2u);
  // 1,234.567 is read with its thousands comma and stored rounded to cents. RN is 2 because 1-1
  // already has a record on that date, while 2-1 below starts at 1.
  EXPECT_EQ(rows[0], "20260226||利息|0|1-1|1|1234.57|0.0|4|2|03|102|0|0");
  // A negative amount keeps its sign in MY; F stays 1, as it follows the direction argument.
  EXPECT_EQ(rows[1], "20260226||利息|0|2-1|1|-2.0|0.0|4|1|03|102|0|0");
  // The credit direction and month 11.
  PostInterest(&db, "20261027", "O'K", {"1-1"}, {"1"}, "PX", 0);
  // Direction 0 is stored as F -1, and RN is 1 again although 1-1 already has two records in month
  // 03.
  EXPECT_EQ(xm_test::Rows(db, "Select F,TT,RN From PX Where T='20261027'"),
            std::vector<std::string>{"-1|11|1"});
  EXPECT_EQ(xm_test::Rows(db, "Select MRY From PX Where T='20261027'"), std::vector<std::string>{"O'K"});
}

TEST_F(Posting, AnAccountReCodedSinceTheComputationIsSkipped) {
  // The table showed 1-1 and 2-1; before posting, another window moved 1-1
  // (and its records) to 1-3.
  Add({{"20260226", "0", "1-1", 1, 7}});
  // Both tables are changed, so the old code is left with neither an account nor records. Posting
  // to it would store interest under a code that XM does not have.
  db.execute("Update XM Set KNO='1-3' Where KNO='1-1'");
  db.execute("Update PX Set KNO='1-3' Where KNO='1-1'");
  const auto result =
      PostInterest(&db, "20260310", "利息", {"1-1", "2-1"}, {"5.00", "3.00"}, "PX", 1);
  EXPECT_EQ(result.nPosted, 1);
  EXPECT_EQ(result.arSkipped, std::vector<std::string>{"1-1 账户不存在"});
  // One skipped account does not stop the others: 2-1 is still posted.
  EXPECT_EQ(xm_test::Rows(db, "Select KNO,MY From PX Where MRY='利息'"),
            std::vector<std::string>{"2-1|3.0"});
}

// The trigger rejects an insert once two records with this summary exist. All three accounts are
// leaves with nonzero amounts, so two inserts succeed before the third throws, and the unchanged
// count shows that those two were undone as well.
TEST_F(Posting, AFailureLeavesNoRecord) {
  // The third insert fails.
  char* message = nullptr;
  ASSERT_EQ(sqlite3_exec(db.handle(),
                         "CREATE TRIGGER fail_third BEFORE INSERT ON PX WHEN "
                         "(SELECT COUNT(*) FROM PX WHERE MRY='利息')>=2 BEGIN SELECT RAISE(ABORT,'disk full'); END",
                         nullptr, nullptr, &message),
            SQLITE_OK)
      << (message ? message : "");
  const int before = DaoQueryInt(&db, "Select Count(*) From PX");
  EXPECT_THROW(PostInterest(&db, "20260310", "利息", {"1-1", "1-2", "2-1"}, {"1", "2", "3"}, "PX", 1),
               platform::db::Error);
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From PX"), before);
}

// The damaged start belongs to month 2 while the posting date is 10 March, so one bad entry is
// enough to refuse a date outside that month.
TEST_F(Posting, ADateTheCalendarPlacesInNoMonthIsRefused) {
  // Month 2's start written by another program in a form that is no date:
  // the calendar places no date, and nothing is stored as month 00.
  db.execute("Update SysCsTab Set CsVal='2026-2-1' Where CS=4 And CSN=2");
  const int before = DaoQueryInt(&db, "Select Count(*) From PX");
  try {
    PostInterest(&db, "20260310", "利息", {"1-1"}, {"1"}, "PX", 1);
    // Reached only when no exception was thrown. The try block is used instead of EXPECT_THROW so
    // that the message can be compared too.
    ADD_FAILURE() << "posted over a damaged calendar";
  } catch (const platform::db::Error& e) {
    EXPECT_EQ(std::string(e.what()), "日期20260310不在本年度的业务月内。");
  }
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From PX"), before);
}

}  // namespace
