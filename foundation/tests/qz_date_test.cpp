/*
 * Pins down date helpers that work on digit strings of four (year), six (month) or eight (day)
 * characters. Most tests run a table of cases through one helper and print the inputs on failure,
 * so a broken row can be found. Completion of short dates comes first because day counts and
 * period captions depend on the same widening: a start goes to its first day, an end to its last.
 * Only the GetToday test replaces the process's clock; the others take their dates as arguments.
 */
#include "foundation/qz_date.h"

#include <gtest/gtest.h>

#include "platform/services/fakes.h"

TEST(DaysInMonth, FollowsTheGregorianLeapRule) {
  // 1900 divides by 100 but not by 400, so it has no 29 February; 2000 divides by 400 and keeps
  // it.
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
  EXPECT_EQ(DaysInMonth(2024, 4), 30);
  EXPECT_EQ(DaysInMonth(2024, 12), 31);
  // A month outside 1 to 12 gives -1 instead of a length.
  EXPECT_EQ(DaysInMonth(2024, 13), -1);
  EXPECT_EQ(DaysInMonth(2024, 0), -1);
}

TEST(CompleteDateRange, CompletesYearsAndMonths) {
  // The last two fields are the strings expected after the call. On a 0 result the end that can be
  // completed is still rewritten, while the bad one stays as it was.
  struct Case { const char* from; const char* to; int result; const char* from2; const char* to2; };
  const Case cases[] = {
      {"2024", "2024", 1, "20240101", "20241231"},
      {"202402", "202402", 1, "20240201", "20240229"},
      {"202302", "202311", 1, "20230201", "20231130"},
      {"20240105", "20240120", 1, "20240105", "20240120"},
      {"20245", "2024", 0, "20245", "20241231"},
      {"2024", "202413", 0, "20240101", "202413"},  // no 13th month to end
      {"2024", "", 0, "20240101", ""},
  };
  for (const auto& c : cases) {
    // The call rewrites its arguments, so each row needs fresh strings.
    std::string f = c.from, t = c.to;
    EXPECT_EQ(CompleteDateRange(f, t), c.result) << c.from << " " << c.to;
    EXPECT_EQ(f, c.from2);
    EXPECT_EQ(t, c.to2);
  }
}

TEST(DaysBetween, CountsRealAndThirtyDayMonths) {
  // The count is the difference between the two days, not counting both: 2024 runs from 1 January
  // to 31 December, giving 365 in a leap year. The thirty-day mode takes whole months as 30 and
  // adds the real days left over: 11 * 30 + 30 = 360.
  struct Case { const char* from; const char* to; int real; int thirty; };
  const Case cases[] = {
      {"2024", "2024", 365, 360},
      {"202401", "202403", 90, 90},
      {"20240131", "20240301", 30, 31},
      {"20240105", "20240101", -4, -4},
      {"20240101", "20240101", 0, 0},
      {"20231231", "20240101", 1, 1},
      {"20230315", "20250314", 730, 717},  // 23 whole months, 15 Feb to 14 Mar
      {"20000101", "20010101", 366, 360},
      {"19000101", "19010101", 365, 360},
      {"20240115", "20240315", 60, 60},
      {"20240330", "20240429", 30, 30},   // anchored on 30 March
      {"20240331", "20240430", 30, 30},   // day 31 cut to April's 30th
      {"20240131", "20240229", 29, 29},
      {"2024011", "20240101", -1, -1},    // cannot be completed
      {"2024-1-5", "20240101", -1, -1},   // not digits
      {"abcd", "2024", -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DaysBetween(c.from, c.to, 0), c.real) << c.from << " " << c.to;
    EXPECT_EQ(DaysBetween(c.from, c.to, 1), c.thirty) << c.from << " " << c.to << " 30-day";
  }
  // Reversed ranges give the negated count in both modes.
  EXPECT_EQ(DaysBetween("20250314", "20230315", 1), -717);
  EXPECT_EQ(DaysBetween("20240301", "20240131", 0), -30);
}

TEST(DaysBetweenYmd, CountsAcrossYearsAndMonthOverflow) {
  EXPECT_EQ(DaysBetweenYmd(2023, 12, 31, 2024, 1, 1), 1);
  // 25 * 365 = 9125, plus seven leap days from 2000 to 2024.
  EXPECT_EQ(DaysBetweenYmd(1999, 3, 1, 2024, 3, 1), 9132);
  EXPECT_EQ(DaysBetweenYmd(2024, 3, 1, 2024, 1, 1), -60);
  EXPECT_EQ(DaysBetweenYmd(2024, 2, 29, 2024, 3, 1), 1);
  // A day past the month's end runs on into the next month.
  EXPECT_EQ(DaysBetweenYmd(2024, 2, 31, 2024, 3, 2), 0);
}

TEST(GetToday, FormatsTheClockServiceTime) {
  // The clock is declared before the scope that points to it, so it outlives that scope.
  platform::FixedClock clock({2024, 3, 5, 7, 8, 9, 2});
  platform::ScopedClock scoped(&clock);
  EXPECT_EQ(GetToday("%Y%m%d"), "20240305");
  EXPECT_EQ(GetToday("%Y%m%d%H%M%S"), "20240305070809");
  EXPECT_EQ(GetToday("%Y 年 %m 月 %d 日"), "2024 年 03 月 05 日");
  EXPECT_EQ(GetToday("%Y%m"), "202403");
  EXPECT_EQ(GetToday(""), "");
  // Changing the installed clock shows that each call reads the time anew.
  clock.time = {2025, 12, 31, 23, 59, 58, 3};
  EXPECT_EQ(GetToday("%Y%m%d"), "20251231");
}

TEST(FormatDateYmd, WritesEightDigits) {
  EXPECT_EQ(FormatDateYmd(platform::LocalDateTime{2016, 12, 10, 0, 0, 0, 6}), "20161210");
  platform::FixedClock clock({2024, 1, 15, 12, 0, 0, 1});
  EXPECT_EQ(FormatDateYmd(clock.now()), "20240115");
}

TEST(FormatDateText, WritesPartsWithSeparatorOrUnits) {
  // The length of the date decides how many parts are written. An empty separator selects the 年,
  // 月, 日 units, and a separator may be several bytes long.
  struct Case { const char* date; const char* sep; const char* text; };
  const Case cases[] = {
      {"20240115", "-", "2024-01-15"},
      {"202401", "-", "2024-01"},
      {"2024", "-", "2024"},
      {"20240115", "", "2024年01月15日"},
      {"202401", "", "2024年01月"},
      {"2024", "", "2024年"},
      {"20240115", ".", "2024.01.15"},
      {"20240115", "／", "2024／01／15"},
      {"", "-", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateText(c.date, c.sep), c.text) << c.date;
}

TEST(FormatDateRange, PeriodCaptions) {
  // With the period flag set, a range covering whole months or years shrinks to them, and the end
  // drops the parts it shares with the start. 20240101 to 20240228 stays in days because that
  // February has 29. An empty end means the start alone, although CompleteDateRange returns 0 for
  // it.
  struct Case { const char* from; const char* to; const char* plain; const char* dashed; };
  const Case cases[] = {
      {"20240115", "20240115", "2024年01月15日", "2024-01-15"},
      {"20240115", "", "2024年01月15日", "2024-01-15"},
      {"202401", "202401", "2024年01月", "2024-01"},
      {"20240101", "20240131", "2024年01月", "2024-01"},
      {"202401", "202403", "2024年01月～03月", "2024-01～03"},
      {"202402", "202412", "2024年02月～12月", "2024-02～12"},
      {"2024", "2024", "2024年", "2024"},
      {"202401", "202412", "2024年", "2024"},
      {"20231201", "20240229", "2023年12月～2024年02月", "2023-12～2024-02"},
      {"2023", "2024", "2023年～2024年", "2023～2024"},
      {"202301", "202412", "2023年～2024年", "2023～2024"},
      {"20240105", "20240120", "2024年01月05日～20日", "2024-01-05～20"},
      {"20240105", "20240320", "2024年01月05日～03月20日", "2024-01-05～03-20"},
      {"20240101", "20240228", "2024年01月01日～02月28日", "2024-01-01～02-28"},
      {"20231205", "20240120", "2023年12月05日～2024年01月20日", "2023-12-05～2024-01-20"},
      {"20245", "2024", "", ""},
      {"2024", "202413", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDateRange(c.from, c.to, "", 1), c.plain) << c.from << " " << c.to;
    EXPECT_EQ(FormatDateRange(c.from, c.to, "-", 1), c.dashed) << c.from << " " << c.to;
  }
}

TEST(FormatDateRange, WithoutPeriodJoinsTheTwoTexts) {
  EXPECT_EQ(FormatDateRange("20240105", "20240120", "-", 0), "2024-01-05～2024-01-20");
  EXPECT_EQ(FormatDateRange("20240105", "20240120", "", 0), "2024年01月05日～2024年01月20日");
  EXPECT_EQ(FormatDateRange("202401", "202401", "-", 0), "2024-01");
  EXPECT_EQ(FormatDateRange("202401", "", "", 0), "2024年01月");
  // Without the flag each end keeps its own precision, so a year can stand beside a month.
  EXPECT_EQ(FormatDateRange("2024", "202403", "-", 0), "2024～2024-03");
  EXPECT_EQ(FormatDateRange("2024010", "20240120", "-", 0), "");
}
