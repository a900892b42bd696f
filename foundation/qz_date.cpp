/*
 * Does calendar arithmetic and builds captions over digit date texts. DaysBetween and period
 * captions first widen year or month texts through CompleteDateRange and read numbers with
 * readDate8; day counts are differences of two dayNumber results. Captions without a period leave
 * each end to FormatDateText. Clock values take another path, through formatLocal into strftime.
 * Nothing is kept between calls, so their order does not matter.
 */
#include "foundation/qz_date.h"

#include <ctime>
#include <vector>

#include "platform/text/gbk.h"
#include "platform/text/numbers.h"

namespace txt = platform::text;

namespace {

bool isLeap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// C++ division cuts toward zero, but carrying months needs rounding down: -1 / 12 starts as 0 and
// is corrected to -1.
long long floorDiv(long long a, long long b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days from 1 January of year 1 to the given day; months outside 1 to 12 are
// carried into the years, days beyond a month's end run on into the next.
long long dayNumber(int year, int month, int day) {
  // Month 0 of 2024 gives a floor of -1 and becomes month 12 of 2023.
  long long y = year + floorDiv(month - 1, 12);
  const int m = static_cast<int>((month - 1) - floorDiv(month - 1, 12) * 12) + 1;
  const long long py = y - 1;
  // Adds one day per leap year before y: for 2024 that is 505 - 20 + 5 = 490. 1 January of year 1
  // counts as 1, which cancels when two results are subtracted.
  long long n = 365 * py + floorDiv(py, 4) - floorDiv(py, 100) + floorDiv(py, 400);
  for (int i = 1; i < m; ++i) n += DaysInMonth(static_cast<int>(y), i);
  return n + day;
}

// The first `count` characters of a text that consists of ASCII digits only,
// read as a number.
bool readDigits(const std::string& s, std::size_t pos, std::size_t count, int& out) {
  if (pos + count > s.size()) return false;
  int v = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  // Set only after every digit has passed, so a failed read leaves the caller's value alone.
  out = v;
  return true;
}

// An 8-character date of digits only.
bool readDate8(const std::string& s, int& y, int& m, int& d) {
  return s.size() == 8 && readDigits(s, 0, 4, y) && readDigits(s, 4, 2, m) &&
         readDigits(s, 6, 2, d);
}

std::string formatLocal(const platform::LocalDateTime& t, const std::string& format) {
  if (format.empty()) return {};
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_wday = t.dayOfWeek;
  // strftime does not work this out itself; it counts from 0, so 1 March 2024 gives 0 + 31 + 29 =
  // 60.
  int yday = t.day - 1;
  for (int m = 1; m < t.month && m <= 12; ++m) yday += DaysInMonth(t.year, m);
  tm.tm_yday = yday;
  tm.tm_isdst = 0;
  // strftime gives 0 both for a buffer too small and for an empty result.
  for (std::size_t size = 64 + format.size() * 4; size <= 65536; size *= 4) {
    std::vector<char> buf(size);
    const std::size_t n = std::strftime(buf.data(), buf.size(), format.c_str(), &tm);
    if (n > 0) return std::string(buf.data(), n);
  }
  return {};
}

std::string part(const std::string& s, int start, int width) { return txt::midByWidth(s, start, width); }

}  // namespace

int DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return -1;
  if (month == 2 && isLeap(year)) return 29;
  return days[month - 1];
}

bool SplitDateText(const std::string& date, std::string* year, std::string* month,
                   std::string* day) {
  year->clear();
  month->clear();
  day->clear();
  const auto part = [&date](std::size_t pos, std::size_t n) {
    return pos < date.size() ? date.substr(pos, n) : std::string();
  };
  // An empty text takes this branch too. Short texts give empty later parts: 202401 yields 2024,
  // 01 and no day.
  if (date.find_first_not_of("0123456789") == std::string::npos) {
    *year = part(0, 4);
    *month = part(4, 2);
    *day = part(6, 2);
    return true;
  }
  std::vector<std::string> parts(1);
  for (char c : date) {
    // A third separator still opens a fourth part, so 2026-1-5- passes the loop and is turned down
    // by the count below; a fourth separator fails at once.
    if (c >= '0' && c <= '9')
      parts.back() += c;
    else if ((c == '-' || c == '/' || c == '.') && parts.size() < 4)
      parts.emplace_back();
    else
      return false;
  }
  if (parts.size() != 3 || parts[0].size() != 4 || parts[1].empty() || parts[1].size() > 2 ||
      parts[2].empty() || parts[2].size() > 2)
    return false;
  const int y = std::stoi(parts[0]), m = std::stoi(parts[1]), d = std::stoi(parts[2]);
  // 2026-2-29 fails here because DaysInMonth gives 28. The outputs are still empty, as they are
  // filled after this last check.
  if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  const auto twoDigits = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  *year = parts[0];
  *month = twoDigits(m);
  *day = twoDigits(d);
  return true;
}

int CompleteDateRange(std::string& from, std::string& to) {
  // The two steps chain: 2024 becomes 202401 and then 20240101, while at the other end it becomes
  // 202412 and then 20241231.
  if (txt::gbkWidth(from) == 4) from += "01";
  if (txt::gbkWidth(from) == 6) from += "01";
  if (txt::gbkWidth(to) == 4) to += "12";
  if (txt::gbkWidth(to) == 6) {
    int y = 0, m = 0;
    if (readDigits(to, 0, 4, y) && readDigits(to, 4, 2, m) && to.size() == 6) {
      const int last = DaysInMonth(y, m);
      if (last > 0) to += txt::formatInt(last);
    }
  }
  // Width alone is tested, so abcd0101 passes; a caller that computes must check the digits
  // itself, as DaysBetween does.
  return txt::gbkWidth(from) == 8 && txt::gbkWidth(to) == 8 ? 1 : 0;
}

int DaysBetweenYmd(int y1, int m1, int d1, int y2, int m2, int d2) {
  return static_cast<int>(dayNumber(y2, m2, d2) - dayNumber(y1, m1, d1));
}

int DaysBetween(const std::string& from, const std::string& to, int b30Day) {
  std::string f = from, t = to;
  if (!CompleteDateRange(f, t)) return -1;
  int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
  if (!readDate8(f, y1, m1, d1) || !readDate8(t, y2, m2, d2)) return -1;
  if (f == t) return 0;
  // Eight digits sort as text in date order. The swapped call gets completed texts, smaller first,
  // so it recurses once at most.
  if (f > t) return -DaysBetween(t, f, b30Day);
  if (!b30Day) return DaysBetweenYmd(y1, m1, d1, y2, m2, d2);

  // Whole months count 30 days: anchor on the from-day in the last month
  // that does not pass the to-date, then count real days from there.
  int y = y2, m = m2;
  // From 20240131 to 20240301, day 1 lies before day 31, so the anchor month steps back from March
  // to February.
  if (d2 < d1) {
    if (--m == 0) {
      m = 12;
      --y;
    }
  }
  int d = d1;
  const int last = DaysInMonth(y, m);
  // The anchor becomes 29 February, and the result is 1 real day plus 30 for one month, 31.
  if (last > 0 && d > last) d = last;
  return DaysBetweenYmd(y, m, d, y2, m2, d2) + 30 * ((y - y1) * 12 + m - m1);
}

std::string GetToday(const std::string& format) {
  return formatLocal(platform::clockService().localNow(), format);
}

std::string FormatDateYmd(const platform::LocalDateTime& when) { return formatLocal(when, "%Y%m%d"); }

std::string FormatDateYmd(std::chrono::system_clock::time_point when) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  localtime_r(&tt, &tm);
  platform::LocalDateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.dayOfWeek = tm.tm_wday;
  return FormatDateYmd(t);
}

std::string FormatDateText(const std::string& date, const std::string& sep) {
  if (date.empty()) return {};
  const int width = txt::gbkWidth(date);
  std::string out = part(date, 0, 4) + (sep.empty() ? "年" : sep);
  if (width > 4) out += part(date, 4, 2) + (sep.empty() ? "月" : sep);
  if (width > 6) {
    out += part(date, 6, 2);
    if (sep.empty()) out += "日";
  }
  // A text that stops at the year or month ends in a separator: 2024-01- is cut to 2024-01.
  if (!sep.empty() && out.size() >= sep.size() &&
      out.compare(out.size() - sep.size(), sep.size(), sep) == 0)
    out.erase(out.size() - sep.size());
  return out;
}

std::string FormatDateRange(const std::string& from, const std::string& to, const std::string& sep,
                            int bPeriod) {
  std::string f = from;
  // With a period asked for, a lone 2024 thus serves as both ends and completes to 20240101 and
  // 20241231.
  std::string t = to.empty() ? from : to;
  const auto dateWidth = [](const std::string& s) {
    const int w = txt::gbkWidth(s);
    return w == 4 || w == 6 || w == 8;
  };
  if (!dateWidth(f) || !dateWidth(t)) return {};

  if (!bPeriod) {
    std::string out = FormatDateText(f, sep);
    if (t != f) out += "～" + FormatDateText(t, sep);
    return out;
  }

  if (!CompleteDateRange(f, t)) return {};
  const std::string Y = part(f, 0, 4), M = part(f, 4, 2), D = part(f, 6, 2);
  const std::string Y2 = part(t, 0, 4), M2 = part(t, 4, 2), D2 = part(t, 6, 2);
  int y2 = 0, m2 = 0, d2 = 0;
  // 20240201 to 20240229 counts as whole months; an end of 20240228 does not and gets a caption
  // with days.
  const bool wholeMonths = D == "01" && readDate8(t, y2, m2, d2) && d2 == DaysInMonth(y2, m2);
  const bool sameYear = Y == Y2;
  const bool janToDec = M == "01" && M2 == "12";
  const bool plain = sep.empty();
  const std::string& s = sep;

  if (f == t) return plain ? Y + "年" + M + "月" + D + "日" : Y + s + M + s + D;
  if (wholeMonths) {
    if (sameYear && M == M2) return plain ? Y + "年" + M + "月" : Y + s + M;
    if (sameYear && !janToDec) return plain ? Y + "年" + M + "月～" + M2 + "月" : Y + s + M + "～" + M2;
    if (sameYear) return plain ? Y + "年" : Y;
    if (!janToDec)
      return plain ? Y + "年" + M + "月～" + Y2 + "年" + M2 + "月" : Y + s + M + "～" + Y2 + s + M2;
    // Only full years are left here: 20230101 to 20241231 gives 2023年～2024年.
    return plain ? Y + "年～" + Y2 + "年" : Y + "～" + Y2;
  }
  if (sameYear && M == M2)
    return plain ? Y + "年" + M + "月" + D + "日～" + D2 + "日" : Y + s + M + s + D + "～" + D2;
  if (sameYear)
    return plain ? Y + "年" + M + "月" + D + "日～" + M2 + "月" + D2 + "日"
                 : Y + s + M + s + D + "～" + M2 + s + D2;
  return plain ? Y + "年" + M + "月" + D + "日～" + Y2 + "年" + M2 + "月" + D2 + "日"
               : Y + s + M + s + D + "～" + Y2 + s + M2 + s + D2;
}
