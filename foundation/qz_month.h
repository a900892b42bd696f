#pragma once
// The business-month calendar of a year data file: twelve business months,
// each with a start date, and the last day of the twelfth month (the year
// end), kept in group 4 of SysCsTab:
//
//   CsN 1..12  CsNa "一月起始日" ... "十二月起始日"  CsVal start of month n, YYYYMMDD
//   CsN 13     CsNa "十二月结束日"                   CsVal last day of month 12
//
// Every dated query turns a month number into a date range, or a date into
// a month number, through these functions; the administration and the
// modules share them. Those given a database read the table anew on every
// call; database errors are platform::db::Error unless said otherwise.

#include <string>
#include <vector>

#include "platform/db/database.h"

// One calendar row: its CsN, its name and its value, right-trimmed.
struct QzNameTriple {
  int nNo = 0;
  std::string strName;
  std::string strValue;
};

// The Chinese numeral of 1 to 12 ("一" ... "十二"); empty for other numbers.
std::string QzMonthNumeral(int n);

// Empties `months` and appends the calendar rows in CsN order.
void QzLoadMonths(std::vector<QzNameTriple>& months, platform::db::Database* db);

// One date of the calendar, split into year, month and day: without `end`
// the first day of business month n, with it the last day. n below 1 reads
// as 1, above 12 as 12. The last day of month 12 is the stored year end;
// that of another month is the day before the next month's start. A missing
// row or a value that is not a date gives zeros in the parts not read.
void QzGetMonthDateParts(int& year, int& month, int& day, platform::db::Database* db, int n,
                         bool end);

// The same date as 8 characters, YYYYMMDD.
std::string QzGetMonthDate(platform::db::Database* db, int n, bool end);

// The business month that holds the date YYYYMMDD: 0 before month 1, 1 to
// 12, 13 after the year end (the year-end day itself is in month 12). 0
// when the calendar cannot be read or is damaged (see QzMonthOfDate).
int QzGetMonthOfDate(const std::string& date, platform::db::Database* db);

// The same month found in calendar rows read once by QzLoadMonths, for
// callers that place many dates: the number of rows whose date is not after
// `date` (texts compared as the data files compare them), except that all
// 13 give 12 on the year-end day itself and 13 after it. Rows without a
// date are not counted. 0 for every date when the rows fail QzCheckMonths
// without a year: a count over a damaged calendar would put dates into
// wrong months.
int QzMonthOfDate(const std::vector<QzNameTriple>& months, const std::string& date);
// The same count over rows already found sound by QzCheckMonths, for a
// caller that places many dates and checks the calendar once.
int QzMonthOfCheckedDate(const std::vector<QzNameTriple>& months, const std::string& date);

// Whether calendar rows read by QzLoadMonths can place dates: rows 1 to 13
// once each, every value (leading blanks aside) 8 digits making a date that
// exists, each after the one before, and no other row with a value. With `year` above 0 the years
// that the business-month dialog allows hold too: month 1 starts in `year` or the year before,
// months 2 to 12 in `year`, the year end lies in `year` or the year after. False with the first
// fault found in `message`, in words the user can act on.
bool QzCheckMonths(const std::vector<QzNameTriple>& months, int year, std::string& message);

// Replaces the calendar by the default one of the year: month n starts on
// the first day of calendar month n, the year ends on December 31. One
// transaction: a failure leaves the old calendar.
void QzSetDefaultMonths(platform::db::Database* db, int year);

// Splits a date text as "%4d%2d%2d" does: at most 4, 2 and 2 characters,
// each number after optional blanks and sign. Parts that cannot be read
// are 0. Returns the number of parts read.
int QzSplitDate(const std::string& text, int& year, int& month, int& day);

// The checks of a changed calendar date, in order, for row `index` (0 to
// 12) of `months` in a calendar of `year`. kUnchanged means the date is the
// row's date: nothing to do and nothing to say. A refusal other than
// kNoRow and kUnchanged comes with its message in `message`.
enum class QzMonthDateCheck {
  kOk,
  kNoRow,        // index is not a row
  kBadLength,    // not 8 digits
  kUnchanged,
  kBadYear,
  kBadDay,       // day 0 or beyond the month (or a month outside 1 to 12)
  kBadOrder,     // not before the next row and after the previous one (year end: after month 12)
};
QzMonthDateCheck QzCheckMonthDate(const std::vector<QzNameTriple>& months, int index,
                                  const std::string& text, int year, std::string& message);

// Stores a changed calendar date that passed the checks, in one write
// transaction of the application's open year file: the modules are asked
// first (QzGetApp().CanChangeMonth with month, old, new) once it holds the
// write lock, and a refusal returns false without writing. Otherwise the
// modules are told (OnMonthChanged) and row `csN` takes the new date: a
// failing statement raises platform::db::Error and leaves the calendar and
// the modules' tables as they were. False without an open year file.
bool QzSaveMonth(int csN, const std::string& newDate, const std::string& oldDate);
