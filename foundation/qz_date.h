#pragma once
// Calendar functions over the program's date texts: 8 characters of year,
// month and day ("%Y%m%d"); a month is the first 6 characters and a year the
// first 4. Several functions take a 4- or 6-character text and complete it.
// The calendar is Gregorian. Lengths are counted as GBK does (an ASCII
// character is 1 wide), so a text with other characters never passes for a
// date of the right length by accident.

#include <chrono>
#include <string>

#include "platform/services/services.h"

// Days of the month (28 to 31); -1 for a month outside 1 to 12.
int DaysInMonth(int year, int month);

// Completes a range in place: `from` of 4 characters gets "01" appended and
// one of 6 characters gets "01"; `to` of 4 characters gets "12" appended and
// one of 6 characters gets its month's last day. A 6-character `to` whose
// month is not a month (not 6 digits, or a month outside 01 to 12) is left
// as it is. Returns 1 when both texts are then 8 characters long, else 0.
int CompleteDateRange(std::string& from, std::string& to);

// The year, month and day texts a stored date shows. The program writes
// YYYYMMDD, and a text of digits is cut at those places. Another program may
// write the parts with separators ("2026-1-5", "2026/1/6", "2026.1.7"): such
// a date gives its four-digit year and its month and day with two digits.
// A text of neither shape, or one naming no real day, gives three empty
// texts and false.
bool SplitDateText(const std::string& date, std::string* year, std::string* month,
                   std::string* day);

// Days from the first date to the second (negative when the first is later).
// Days beyond the end of a month run on into the next month.
int DaysBetweenYmd(int y1, int m1, int d1, int y2, int m2, int d2);

// Days from `from` to `to` after completing both as CompleteDateRange does:
// negative when `from` is later, 0 for equal texts. With `b30Day` set, every
// whole month counts 30 days and the rest counts real days (interest
// counting). Returns -1 when a text cannot be completed to 8 characters or is
// not made of digits.
int DaysBetween(const std::string& from, const std::string& to, int b30Day);

// The current local date and time of the clock service, formatted with a
// strftime format ("%Y%m%d", "%Y%m%d%H%M%S", ...).
std::string GetToday(const std::string& format);

// A date and time as "%Y%m%d".
std::string FormatDateYmd(const platform::LocalDateTime& when);
std::string FormatDateYmd(std::chrono::system_clock::time_point when);  // local time

// A date text of 4, 6 or 8 characters written with a separator between its
// parts ("2024-01-15", "2024-01"), or with "年", "月" and "日" when the
// separator is empty ("2024年01月15日"). An empty date gives the empty text.
std::string FormatDateText(const std::string& date, const std::string& sep);

// The caption of a range of two dates of 4, 6 or 8 characters. An empty `to`
// is taken as `from`; any other length gives the empty text. Without
// `bPeriod`: the two date texts joined by "～" (one when they are equal).
// With `bPeriod`: both are completed and the shortest caption that fits is
// chosen ("2024年", "2024年01月～03月", "2024年01月05日～20日", ...).
std::string FormatDateRange(const std::string& from, const std::string& to, const std::string& sep,
                            int bPeriod);
