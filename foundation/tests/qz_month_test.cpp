/*
 * Checks the month calendar kept in SysCsTab under CS=4: rows 1 to 12 hold the start dates of the
 * months and row 13 the last day of the year, as eight-digit texts. QzLoadMonths reads the rows,
 * QzCheckMonths judges them as a whole, and the month lookups place a date by them, giving 0 when
 * the calendar is damaged. QzCheckMonthDate tests a single new value against its neighbours, and
 * QzSaveMonth writes one after asking the modules. The database tests share the Months fixture,
 * which starts from the default calendar of 2006.
 */
#include "foundation/qz_month.h"

#include <gtest/gtest.h>

#include "foundation/dao_query.h"
#include "foundation/qz_app_fake.h"
#include "foundation/qz_sys_cs.h"
#include "platform/db/database.h"
#include "testsupport/temp_dir.h"

namespace {

using platform::db::Database;

class Months : public ::testing::Test {
 protected:
  // The table must exist before QzSetDefaultMonths can fill it; a test then begins with 13 rows
  // for 2006.
  void SetUp() override {
    db.create(dir.file("2006.lvd"));
    db.execute(qz_syscs::kCreateTable);
    db.execute(qz_syscs::kCreateIndex);
    QzSetDefaultMonths(&db, 2006);
  }
  // Changes a row that is already there; for a missing number the update matches nothing and no
  // row is added. csN 13 sets the year end.
  void SetStart(int csN, const std::string& date) {
    db.execute("Update SysCsTab Set CsVal='" + date + "' Where CS=4 And Csn=" + std::to_string(csN));
  }
  // dir stands before db because members are destroyed in reverse order, so db goes while its
  // folder still exists.
  qztest::TempDir dir{"qzmonths"};
  Database db;
};

TEST_F(Months, DefaultCalendarHasTwelveStartsAndTheYearEnd) {
  // The stale row shows that QzLoadMonths replaces the vector's contents instead of adding to
  // them.
  std::vector<QzNameTriple> months{{99, "stale", "x"}};
  QzLoadMonths(months, &db);
  ASSERT_EQ(months.size(), 13u);
  EXPECT_EQ(months[0].nNo, 1);
  EXPECT_EQ(months[0].strName, "一月起始日");
  EXPECT_EQ(months[0].strValue, "20060101");
  EXPECT_EQ(months[9].strName, "十月起始日");
  EXPECT_EQ(months[11].strName, "十二月起始日");
  EXPECT_EQ(months[11].strValue, "20061201");
  EXPECT_EQ(months[12].nNo, 13);
  EXPECT_EQ(months[12].strName, "十二月结束日");
  EXPECT_EQ(months[12].strValue, "20061231");
  // Replacing keeps 13 rows.
  QzSetDefaultMonths(&db, 2007);
  EXPECT_EQ(DaoQueryInt(&db, "Select Count(*) From SysCsTab Where CS=4"), 13);
  EXPECT_EQ(QzGetMonthDate(&db, 12, true), "20071231");
}

TEST_F(Months, MonthDatesOverATableOfCalendars) {
  struct Case {
    std::vector<std::pair<int, std::string>> starts;  // rows changed from the default of 2006
    int n;
    bool end;
    std::string expected;
  };
  // A month ends on the day before the next start: with row 2 at 20060126, month 1 ends on
  // 20060125. Month 12 has no following start, so row 13 is returned without taking a day off.
  const Case cases[] = {
      {{}, 1, false, "20060101"},
      {{}, 1, true, "20060131"},
      {{}, 12, true, "20061231"},
      {{}, 0, false, "20060101"},    // below 1 reads as month 1
      {{}, 15, false, "20061201"},   // above 12 reads as month 12
      {{}, 15, true, "20061231"},
      {{{3, "20060301"}}, 2, true, "20060228"},
      {{{1, "20040101"}, {2, "20040201"}, {3, "20040301"}}, 2, true, "20040229"},  // leap year
      {{{1, "20051226"}, {2, "20060101"}}, 1, true, "20051231"},  // month 1 starts in the previous year
      {{{1, "20051226"}}, 1, false, "20051226"},
      {{{2, "20060126"}}, 1, true, "20060125"},
      {{{13, "20070105"}}, 12, true, "20070105"},  // the year end is the stored date itself
  };
  for (const Case& c : cases) {
    QzSetDefaultMonths(&db, 2006);
    for (const auto& [row, date] : c.starts) SetStart(row, date);
    EXPECT_EQ(QzGetMonthDate(&db, c.n, c.end), c.expected) << "n " << c.n << " end " << c.end;
  }
  int y = -1, m = -1, d = -1;
  QzSetDefaultMonths(&db, 2006);
  QzGetMonthDateParts(y, m, d, &db, 3, true);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20060331);
}

TEST_F(Months, MonthOfDate) {
  SetStart(1, "20051226");
  const std::pair<std::string, int> cases[] = {
      {"20051225", 0},   // before month 1
      {"20051226", 1},   // a start date belongs to its month
      {"20060101", 1},
      {"20060201", 2},
      {"20060415", 4},
      {"20061201", 12},
      {"20061231", 12},  // the year-end day
      {"20070101", 13},  // after the year end
      {"x' Or 'a'='a", 13},  // a quote stays inside the text: after every date
  };
  std::vector<QzNameTriple> months;
  QzLoadMonths(months, &db);
  // The month is the number of starts not later than the date: 20060201 has reached 20051226 and
  // 20060201, so 2. Row 13 counts only once its own day is over, which keeps 20061231 in month 12
  // and puts 20070101 in 13.
  for (const auto& [date, month] : cases) {
    EXPECT_EQ(QzGetMonthOfDate(date, &db), month) << date;
    EXPECT_EQ(QzMonthOfDate(months, date), month) << date;  // the rows read once
  }
  // A further row without a date is not counted.
  db.execute("Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(4,14,'','')");
  EXPECT_EQ(QzGetMonthOfDate("20060415", &db), 4);
  EXPECT_EQ(QzGetMonthOfDate("20070101", &db), 13);
  // A database that was never opened gives 0 instead of an exception.
  Database closed;
  EXPECT_EQ(QzGetMonthOfDate("20060101", &closed), 0);
}

// A calendar another program or an earlier version left damaged places no
// date at all: a count of starts over it would put dates into wrong months.
TEST_F(Months, DamagedCalendarPlacesNoDate) {
  struct Case {
    std::vector<std::pair<int, std::string>> rows;  // rows changed from the default of 2026
    std::string damage;                             // an extra statement
    std::string message;
  };
  // "2026-2-1" has eight characters but not eight digits, so length alone does not settle it.
  // Dates must rise strictly: a year end of 20261201 equals the start of month 12 and is refused.
  const Case cases[] = {
      {{{2, "2026-2-1"}}, "", "月份参数已被破坏：二月起始日“2026-2-1”不是8位数字的日期!"},
      {{{13, "20260229"}}, "", "月份参数已被破坏：十二月结束日“20260229”不是有效的日期!"},
      {{{4, "20261301"}}, "", "月份参数已被破坏：四月起始日“20261301”不是有效的日期!"},
      {{{6, "20260415"}},
       "",
       "月份参数已被破坏：六月起始日“20260415”已小于或等于五月起始日“20260501”!"},
      {{{13, "20261201"}},
       "",
       "月份参数已被破坏：十二月结束日“20261201”已小于或等于十二月起始日“20261201”!"},
      {{{3, ""}}, "", "月份参数已被破坏：三月起始日为空!"},
      {{}, "Delete From SysCsTab Where CS=4 And CSN=7", "月份参数已被破坏：缺少七月起始日!"},
      {{},
       "Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(4,14,'十三月起始日','20261215')",
       "月份参数已被破坏：多出序号为14的一行!"},
      {{},
       "Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(4,5,'五月起始日','20260505')",
       "月份参数已被破坏：五月起始日有2行!"},
  };
  for (const Case& c : cases) {
    QzSetDefaultMonths(&db, 2026);
    for (const auto& [row, date] : c.rows) SetStart(row, date);
    if (!c.damage.empty()) db.execute(c.damage);
    std::vector<QzNameTriple> months;
    QzLoadMonths(months, &db);
    std::string message;
    EXPECT_FALSE(QzCheckMonths(months, 2026, message)) << c.message;
    EXPECT_EQ(message, c.message);
    // One bad row disables the whole calendar: with just row 13 wrong, 20260115 would still fit
    // month 1, yet the answer is 0.
    for (const char* date : {"20260115", "20260520", "20261231"})
      EXPECT_EQ(QzMonthOfDate(months, date), 0) << c.message << " " << date;
    EXPECT_EQ(QzGetMonthOfDate("20260115", &db), 0) << c.message;
  }
}

TEST(MonthsCheck, YearsFollowTheDialogsRules) {
  // Builds a calendar whose rows have no names. The messages still name the row, such as 三月起始日 for
  // 3, so QzCheckMonths must derive that from the row's number and not from strName.
  auto calendar = [](int year) {
    std::vector<QzNameTriple> months;
    for (int n = 1; n <= 12; ++n)
      months.push_back({n, "", std::to_string(year * 10000 + n * 100 + 1)});
    months.push_back({13, "", std::to_string(year) + "1231"});
    return months;
  };
  struct Case {
    int year;  // of the file; the default calendar of `made` with row `row` changed
    int made;
    int row;
    std::string value;
    std::string message;  // empty: the calendar is usable
  };
  // Row 1 may lie in the year before the file's and row 13 in the year after; the others must be
  // in the file's own year. So a calendar of 2026 in a file of 2027 passes at row 1 and is refused
  // at row 2.
  const Case cases[] = {
      {2026, 2026, 0, "", ""},
      {2024, 2024, 3, "20240229", ""},  // a leap year: February has 29 days
      {2026, 2026, 3, "20260229", "月份参数已被破坏：三月起始日“20260229”不是有效的日期!"},
      {2026, 2026, 1, "20251226", ""},   // month 1 starts in the year before
      {2026, 2026, 13, "20270105", ""},  // the year ends in the next one
      {2027, 2027, 13, "20280229", ""},  // on a leap day
      {2026, 2026, 1, " 20260101", ""},  // leading blanks are read over, as when dates are placed
      {2026, 2026, 1, "20241226", "月份参数已被破坏：一月起始日“20241226”的年份无效!"},
      {2026, 2026, 13, "20281231", "月份参数已被破坏：十二月结束日“20281231”的年份无效!"},
      {2027, 2026, 0, "", "月份参数已被破坏：二月起始日“20260201”的年份无效!"},  // another year's
      {2028, 2028, 13, "20290229", "月份参数已被破坏：十二月结束日“20290229”不是有效的日期!"},
      {2026, 2026, 5, "2026 5 1", "月份参数已被破坏：五月起始日“2026 5 1”不是8位数字的日期!"},
  };
  for (const Case& c : cases) {
    std::vector<QzNameTriple> months = calendar(c.made);
    // Row n sits at index n - 1 only until the extra row goes in at the front, so the change has
    // to come first.
    if (c.row) months[static_cast<std::size_t>(c.row - 1)].strValue = c.value;
    // A further row without a date is no damage.
    months.insert(months.begin(), {0, "", ""});
    months.push_back({14, "", " "});
    std::string message = "stale";
    EXPECT_EQ(QzCheckMonths(months, c.year, message), c.message.empty()) << c.row << c.value;
    EXPECT_EQ(message, c.message) << c.row << c.value;
    // Without a year only the order and the dates count.
    EXPECT_EQ(QzCheckMonths(months, 0, message),
              c.message.find("年份") != std::string::npos || c.message.empty())
        << c.row << c.value;
  }
}

TEST_F(Months, DefaultMonthsFailingHalfWayLeaveTheOldCalendar) {
  // A date that differs from the default tells the restored calendar from a freshly written one.
  SetStart(5, "20060505");
  db.execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON SysCsTab WHEN NEW.CSN=13 BEGIN SELECT RAISE(ABORT,'no'); END");
  // The trigger lets rows 1 to 12 through and aborts on 13, so without a rollback the edited row 5
  // and the old year end could be lost.
  EXPECT_THROW(QzSetDefaultMonths(&db, 2007), platform::db::Error);
  std::vector<QzNameTriple> months;
  QzLoadMonths(months, &db);
  ASSERT_EQ(months.size(), 13u);
  EXPECT_EQ(months[4].strValue, "20060505");
  EXPECT_EQ(months[12].strValue, "20061231");
}

TEST(MonthDateCheck, RefusesWithTheMessagesAndAcceptsTheRules) {
  std::vector<QzNameTriple> months;
  for (int n = 1; n <= 12; ++n) months.push_back({n, "", "2006" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "01"});
  months.push_back({13, "十二月结束日", "20061231"});
  struct Case {
    int index;
    std::string text;
    QzMonthDateCheck result;
    std::string message;
  };
  // index counts from 0: 4 is the start of month 5, 12 the year end, and 13 lies past the last
  // row. A start must lie strictly between its neighbours: for April, index 3, 20060430 is
  // accepted and 20060501, the start of May, is not.
  const Case cases[] = {
      {13, "20060101", QzMonthDateCheck::kNoRow, ""},
      {-1, "20060101", QzMonthDateCheck::kNoRow, ""},
      {4, "2006051", QzMonthDateCheck::kBadLength, "设置无效,时期应为8位数字!"},
      {4, "200605011", QzMonthDateCheck::kBadLength, "设置无效,时期应为8位数字!"},
      {4, "2006-5-1", QzMonthDateCheck::kBadLength, "设置无效,时期应为8位数字!"},
      {4, "2006五月", QzMonthDateCheck::kBadLength, "设置无效,时期应为8位数字!"},
      {4, "20060501", QzMonthDateCheck::kUnchanged, ""},
      {12, "20071231", QzMonthDateCheck::kOk, ""},   // year end in the next year
      {12, "20081231", QzMonthDateCheck::kBadYear, "所设置的年份无效!"},
      {0, "20051201", QzMonthDateCheck::kOk, ""},    // month 1 in the previous year
      {0, "20041201", QzMonthDateCheck::kBadYear, "所设置的年份无效!"},
      {4, "20050501", QzMonthDateCheck::kBadYear, "所设置的年份无效!"},
      {1, "20060229", QzMonthDateCheck::kBadDay, "设置无效\n2006年2月份的有效时期范围是1日～28日"},
      {4, "20061301", QzMonthDateCheck::kBadDay, "设置无效\n2006年13月份的有效时期范围是1日～-1日"},
      {4, "20060500", QzMonthDateCheck::kBadDay, "设置无效\n2006年5月份的有效时期范围是1日～31日"},
      {3, "20060501", QzMonthDateCheck::kBadOrder, "设置无效\n本月份起始日已大于或等于所设置的下月起始!"},
      {3, "20060430", QzMonthDateCheck::kOk, ""},
      {11, "20061231", QzMonthDateCheck::kBadOrder, "设置无效\n12月份起始日已大于或等于所设置的年终日!"},
      {12, "20061201", QzMonthDateCheck::kBadOrder, "设置无效\n12月结束日已小于或等于12月份起始日!"},
      {4, "20060401", QzMonthDateCheck::kBadOrder, "设置无效\n本月份起始日已小于或等于上月起始日!"},
      {4, "20060402", QzMonthDateCheck::kOk, ""},
  };
  for (const Case& c : cases) {
    // Results without a text, kNoRow, kUnchanged and kOk, must clear the message too.
    std::string message = "stale";
    EXPECT_EQ(QzCheckMonthDate(months, c.index, c.text, 2006, message), c.result) << c.index << " " << c.text;
    EXPECT_EQ(message, c.message) << c.index << " " << c.text;
  }
}

TEST(MonthDateSplit, ReadsAsTheDateFormatDoes) {
  int y = 0, m = 0, d = 0;
  EXPECT_EQ(QzSplitDate("20060315", y, m, d), 3);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20060315);
  // Cleared so that the month 3 of the first date cannot remain in m: "2006" supplies the year
  // alone and returns 1, the number of parts read.
  y = m = d = 0;
  EXPECT_EQ(QzSplitDate("2006", y, m, d), 1);
  EXPECT_EQ(y, 2006);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(QzSplitDate("", y, m, d), 0);
}

}  // namespace

namespace {

TEST_F(Months, SavingAMonthAsksAndTellsTheModulesInOneTransaction) {
  FakeQzApp app;
  ScopedQzApp scope(&app);
  // The arguments are month, new date, old date, while the recorded questions and changes hold
  // month, old, new.
  EXPECT_FALSE(QzSaveMonth(5, "20060505", "20060501"));  // no year file open
  app.yearDb = &db;

  // A refusal ends the save after the question: the stored date stays and no change is announced.
  app.canChangeMonth = [](int, const std::string&, const std::string&) { return false; };
  EXPECT_FALSE(QzSaveMonth(5, "20060505", "20060501"));
  EXPECT_EQ(QzGetMonthDate(&db, 5, false), "20060501");
  ASSERT_EQ(app.monthQuestions.size(), 1u);
  EXPECT_EQ(app.monthQuestions[0], std::make_tuple(5, std::string("20060501"), std::string("20060505")));
  EXPECT_TRUE(app.monthChanges.empty());

  app.canChangeMonth = nullptr;
  EXPECT_TRUE(QzSaveMonth(5, "20060505", "20060501"));
  EXPECT_EQ(QzGetMonthDate(&db, 5, false), "20060505");
  // Month 4 now ends on 20060504 though its own row is untouched, since its end comes from the
  // start of month 5.
  EXPECT_EQ(QzGetMonthDate(&db, 4, true), "20060504");
  ASSERT_EQ(app.monthChanges.size(), 1u);
  EXPECT_EQ(app.monthChanges[0], std::make_tuple(5, std::string("20060501"), std::string("20060505")));

  // A failing write leaves the date.
  db.execute("CREATE TRIGGER refuse BEFORE UPDATE ON SysCsTab BEGIN SELECT RAISE(ABORT,'no'); END");
  EXPECT_THROW(QzSaveMonth(6, "20060606", "20060601"), platform::db::Error);
  EXPECT_EQ(QzGetMonthDate(&db, 6, false), "20060601");
  // The exception must not leave the transaction open, or later writes would stay inside it.
  EXPECT_EQ(db.transactionDepth(), 0);
}

}  // namespace
