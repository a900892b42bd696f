/*
 * Converts between business months and dates using the thirteen stored calendar rows, and guards
 * changes to them. To place a date, the rows are loaded, checked as a whole and then counted
 * against the date; the count relies on strictly ascending dates, so the check has to come first.
 * Month ranges take a shorter path that reads a single row and does not check the calendar. A
 * changed date goes through QzCheckMonthDate and then QzSaveMonth, which does not repeat those
 * checks.
 */
#include "foundation/qz_month.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_format.h"
#include "foundation/qz_sys_cs.h"
#include "platform/db/collation.h"
#include "platform/text/gbk.h"

namespace {

// One "%Nd" of sscanf: blanks, an optional sign and digits, at most `width`
// characters counting the sign. False when no digit was read.
bool ScanNumber(const std::string& s, std::size_t& pos, int width, int& out) {
  while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
  // Blanks skipped above do not use up the width, but a sign does. Read as 4, 2 and 2, "2024 1 5"
  // therefore gives 2024, 1 and 5.
  std::size_t start = pos;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    negative = s[pos] == '-';
    ++pos;
  }
  long value = 0;
  bool digits = false;
  while (pos < s.size() && pos - start < static_cast<std::size_t>(width) &&
         std::isdigit(static_cast<unsigned char>(s[pos]))) {
    value = value * 10 + (s[pos] - '0');
    digits = true;
    ++pos;
  }
  // On failure `out` keeps its old value, although `pos` may have moved past blanks or a sign.
  if (!digits) return false;
  out = static_cast<int>(negative ? -value : value);
  return true;
}

// The result points into the caller's text and must not outlive it.
std::string_view WithoutLeadingBlanks(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return value;
}

// The name of calendar row n as the calendar writes it.
std::string MonthRowName(int n) {
  return n == qz_syscs::kYearEndRow ? "十二月结束日" : QzMonthNumeral(n) + "月起始日";
}

}  // namespace

std::string QzMonthNumeral(int n) {
  static const char* const kNumerals[] = {"一", "二", "三", "四",   "五",   "六",
                                          "七", "八", "九", "十", "十一", "十二"};
  return n >= 1 && n <= 12 ? kNumerals[n - 1] : "";
}

// Stops at the first part that cannot be read and leaves the later ones untouched, so the callers
// here set all three to zero beforehand. "20241" returns 2, with year 2024 and month 1.
int QzSplitDate(const std::string& text, int& year, int& month, int& day) {
  std::size_t pos = 0;
  int read = 0;
  if (!ScanNumber(text, pos, 4, year)) return read;
  ++read;
  if (!ScanNumber(text, pos, 2, month)) return read;
  ++read;
  if (!ScanNumber(text, pos, 2, day)) return read;
  return ++read;
}

void QzLoadMonths(std::vector<QzNameTriple>& months, platform::db::Database* db) {
  months.clear();
  QZ_Dbset rs(1, 0, 2, db);
  // The two RTrim columns have no alias and are bound by generated names, so the names and the
  // Select list have to change together. The first text is the row's name, the second its date.
  rs.m_strLongName[0] = "CSN";
  rs.m_strTextName[0] = "Expr1001";
  rs.m_strTextName[1] = "Expr1002";
  rs.Open("Select CSN,RTrim(CsNa),RTrim(CsVal) From SysCsTab Where CS=4 Order By CSN");
  while (!rs.IsEOF()) {
    months.push_back({static_cast<int>(rs.m_lValue[0]), rs.m_strValue[0], rs.m_strValue[1]});
    rs.MoveNext();
  }
}

void QzGetMonthDateParts(int& year, int& month, int& day, platform::db::Database* db, int n,
                         bool end) {
  if (n < 1) n = 1;
  if (n > 12) n = 12;
  // The end of month n is worked out from the start stored in row n + 1. For month 12 that is row
  // 13, which already holds a last day and is returned without stepping back.
  const int row = end ? n + 1 : n;
  const std::string value =
      DaoQueryString(db, StrFormat("Select RTrim(CsVal) From SysCsTab Where CS=4 And Csn=%d", row));
  year = month = day = 0;
  QzSplitDate(value, year, month, day);
  if (!end || row == qz_syscs::kYearEndRow) return;
  // The day before the next month's start.
  if (day > 1) {
    // Stepping back by hand handles month and year borders: a next start of 20240301 gives
    // 20240229, and 20240101 gives 20231231.
    --day;
  } else if (month > 1) {
    --month;
    day = DaysInMonth(year, month);
  } else {
    --year;
    month = 12;
    day = 31;
  }
}

std::string QzGetMonthDate(platform::db::Database* db, int n, bool end) {
  int year = 0, month = 0, day = 0;
  QzGetMonthDateParts(year, month, day, db, n, end);
  std::string text = StrFormat("%4d%2d%2d", year, month, day);
  // The widths pad with blanks, so 2024, 3, 5 is first "2024 3 5" and becomes "20240305" here.
  for (char& c : text)
    if (c == ' ') c = '0';
  return text;
}

int QzGetMonthOfDate(const std::string& date, platform::db::Database* db) {
  try {
    std::vector<QzNameTriple> months;
    QzLoadMonths(months, db);
    return QzMonthOfDate(months, date);
  } catch (const platform::db::Error&) {
    // A database error gives the same 0 as a date before month 1, so callers cannot tell the two
    // apart.
    return 0;
  }
}

int QzMonthOfDate(const std::vector<QzNameTriple>& months, const std::string& date) {
  std::string damage;
  if (!QzCheckMonths(months, 0, damage)) return 0;
  return QzMonthOfCheckedDate(months, date);
}

int QzMonthOfCheckedDate(const std::vector<QzNameTriple>& months, const std::string& date) {
  // With ascending rows, the number of starts not after the date is the month itself. In a default
  // 2024 calendar, 20240315 is preceded by three starts and gives 3.
  int notAfter = 0, equal = 0;
  for (const QzNameTriple& row : months) {
    const std::string_view value = WithoutLeadingBlanks(row.strValue);
    // QzCheckMonths lets a surplus row without a date pass, and it must not raise the count.
    if (value.empty()) continue;
    const int order = platform::db::compareText(value, date);
    if (order <= 0) ++notAfter;
    if (order == 0) ++equal;
  }
  if (notAfter < 13) return notAfter;
  // All thirteen dates are reached on the year end or later. 20241231 equals row 13 and stays in
  // month 12, while 20250101 equals none and gives 13.
  return equal == 1 ? 12 : 13;
}

void QzSetDefaultMonths(platform::db::Database* db, int year) {
  // Deleting and refilling belong to one transaction, so a failing insert cannot leave a partly
  // filled calendar.
  platform::db::Transaction tx(*db);
  db->execute("Delete From SysCsTab Where CS=4");
  // year * 100 + n supplies year and month together: 2024 and 3 make 202403, and the fixed "01"
  // completes 20240301.
  for (int n = 1; n <= 12; ++n)
    db->execute(StrFormat("Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(4,%d,'%s月起始日','%d01')", n,
                          QzMonthNumeral(n), year * 100 + n));
  db->execute(StrFormat("Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(4,13,'十二月结束日','%d1231')",
                        year));
  tx.commit();
}

// Works from structure to content: first that rows 1 to 13 occur once each, then that no other row
// carries a date, and last each date in turn. The later loops rely on the earlier ones, because
// `values` has one slot per row number and a duplicate would overwrite it.
bool QzCheckMonths(const std::vector<QzNameTriple>& months, int year, std::string& message) {
  message.clear();
  auto refuse = [&message](const std::string& what) {
    message = "月份参数已被破坏：" + what + "!";
    return false;
  };
  for (int n = 1; n <= qz_syscs::kYearEndRow; ++n) {
    const auto rows = std::count_if(months.begin(), months.end(),
                                    [n](const QzNameTriple& row) { return row.nNo == n; });
    if (rows == 0) return refuse("缺少" + MonthRowName(n));
    if (rows > 1) return refuse(StrFormat("%s有%d行", MonthRowName(n), static_cast<int>(rows)));
  }
  // A further row without a date is never counted and does no harm.
  std::vector<std::string> values(qz_syscs::kYearEndRow + 1);
  for (const QzNameTriple& row : months) {
    const std::string_view value = WithoutLeadingBlanks(row.strValue);
    if (row.nNo >= 1 && row.nNo <= qz_syscs::kYearEndRow)
      values[static_cast<std::size_t>(row.nNo)] = value;
    else if (!value.empty())
      return refuse(StrFormat("多出序号为%d的一行", row.nNo));
  }
  for (int n = 1; n <= qz_syscs::kYearEndRow; ++n) {
    const std::string name = MonthRowName(n);
    const std::string& value = values[static_cast<std::size_t>(n)];
    if (value.empty()) return refuse(name + "为空");
    bool digits = value.size() == 8;
    for (char c : value) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    if (!digits) return refuse(StrFormat("%s“%s”不是8位数字的日期", name, value));
    // Eight digits are certain by now, so all three parts are read. The month is tested before
    // DaysInMonth is asked about it.
    int y = 0, m = 0, d = 0;
    QzSplitDate(value, y, m, d);
    if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m))
      return refuse(StrFormat("%s“%s”不是有效的日期", name, value));
    if (year > 0) {
      // Only the two ends may leave the year: for 2024, month 1 may start on 20231226 and the year
      // may end on 20250105, but month 2 must start in 2024.
      bool yearOk = y == year;
      if (n == 1) yearOk = yearOk || y == year - 1;
      if (n == qz_syscs::kYearEndRow) yearOk = yearOk || y == year + 1;
      if (!yearOk) return refuse(StrFormat("%s“%s”的年份无效", name, value));
    }
    // Equal dates are refused too, since they would leave a month without a day. The date before
    // has already passed these checks.
    if (n > 1) {
      const std::string& before = values[static_cast<std::size_t>(n) - 1];
      if (platform::db::compareText(value, before) <= 0)
        return refuse(
            StrFormat("%s“%s”已小于或等于%s“%s”", name, value, MonthRowName(n - 1), before));
    }
  }
  return true;
}

// Uses both the position in `months` and the row's own number, so the rows must be complete and in
// CsN order, with position 11 holding month 12 and position 12 the year end.
QzMonthDateCheck QzCheckMonthDate(const std::vector<QzNameTriple>& months, int index,
                                  const std::string& text, int year, std::string& message) {
  message.clear();
  if (index < 0 || index >= static_cast<int>(months.size())) return QzMonthDateCheck::kNoRow;
  // Only digits: a sign or a blank would read as a number and store a
  // value that no longer orders as a date.
  bool digits = platform::text::gbkWidth(text) == 8;
  for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (!digits) {
    message = "设置无效,时期应为8位数字!";
    return QzMonthDateCheck::kBadLength;
  }
  const QzNameTriple& row = months[static_cast<std::size_t>(index)];
  // Tested before the year, so confirming a stored date raises no complaint even if its year would
  // now be refused.
  if (text == row.strValue) return QzMonthDateCheck::kUnchanged;

  int y = 0, m = 0, d = 0;
  QzSplitDate(text, y, m, d);
  bool yearOk = y == year;
  if (index == 12) yearOk = yearOk || y == year + 1;
  if (index == 0) yearOk = yearOk || y == year - 1;
  if (!yearOk) {
    message = "所设置的年份无效!";
    return QzMonthDateCheck::kBadYear;
  }
  const int days = DaysInMonth(y, m);
  if (d > days || d < 1) {
    message = StrFormat("设置无效\n%d年%d月份的有效时期范围是1日～%d日", y, m, days);
    return QzMonthDateCheck::kBadDay;
  }
  // The year end has no following row and is compared with the start of month 12 instead. Plain
  // text comparison is enough, as eight-digit dates sort in calendar order.
  if (row.nNo == qz_syscs::kYearEndRow) {
    if (index < 11 || !(text > months[11].strValue)) {
      message = "设置无效\n12月结束日已小于或等于12月份起始日!";
      return QzMonthDateCheck::kBadOrder;
    }
  } else if (index + 1 < static_cast<int>(months.size()) &&
             !(text < months[static_cast<std::size_t>(index) + 1].strValue)) {
    message = row.nNo == 12 ? "设置无效\n12月份起始日已大于或等于所设置的年终日!"
                            : "设置无效\n本月份起始日已大于或等于所设置的下月起始!";
    return QzMonthDateCheck::kBadOrder;
  }
  // A start not after the previous month's start would leave the calendar
  // out of order, and every month found for a date would be wrong.
  if (index > 0 && row.nNo != qz_syscs::kYearEndRow &&
      !(text > months[static_cast<std::size_t>(index) - 1].strValue)) {
    message = "设置无效\n本月份起始日已小于或等于上月起始日!";
    return QzMonthDateCheck::kBadOrder;
  }
  return QzMonthDateCheck::kOk;
}

bool QzSaveMonth(int csN, const std::string& newDate, const std::string& oldDate) {
  QzAppServices& app = QzGetApp();
  platform::db::Database* db = app.GetYearDatabase();
  if (!db || !db->isOpen()) return false;
  platform::db::Transaction tx(*db);
  // The modules look for saved entries in the dates that move once the
  // transaction holds the write lock: another program cannot save one
  // there between their answer and the write.
  if (!app.CanChangeMonth(csN, oldDate, newDate)) return false;
  // The modules make their changes before the calendar row is written, inside the same
  // transaction; the commit below makes both permanent together.
  app.OnMonthChanged(csN, oldDate, newDate);
  db->execute(StrFormat("Update SysCsTab Set CsVal=%s Where CS=4 And Csn=%d", SqlQuote(newDate), csN));
  tx.commit();
  return true;
}
