#include "books/interest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "books/ledger_line.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_format.h"
#include "foundation/qz_month.h"
#include "foundation/qz_number.h"
#include "ledger/xm_data_type.h"
#include "ledger/xm_entry_rows.h"
#include "ledger/zw_subt.h"
#include "platform/db/collation.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/prepared_statement.h"
#include "platform/db/recordset.h"
#include "platform/services/services.h"

namespace {

std::string RightTrim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

// A calendar date of 8 digits.
bool IsDate(const std::string& s) {
  if (s.size() != 8 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  int y = 0, m = 0, d = 0;
  if (std::sscanf(s.c_str(), "%4d%2d%2d", &y, &m, &d) != 3) return false;
  return m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

// The account table that belongs to the record table.
std::string AccountTable(const std::string& table) {
  return table == "P0" || table == "p0" ? "Subt" : "XM";
}

}  // namespace

void CInterestRow::Clear() {
  m_strKno.clear();
  m_strNa.clear();
  m_dProduct = 0;
  m_dInterest = 0;
}

bool InterestDays(const std::string& from, const std::string& to, int method, int* days) {
  if (!IsDate(from) || !IsDate(to)) return false;
  *days = DaysBetween(from, to, method);
  return true;
}

namespace {

// ASCII letters lowered: codes compare so in Like and in the collation.
std::string InterestFold(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return out;
}

// The accounts of the list a record's code counts for: the account whose
// code equals it (trailing blanks and letter case aside, as "KNO='code'"
// compares) and every account whose code followed by "-" begins it (as
// "KNO Like 'code-*'" matches), each found once per code.
class InterestAccounts {
 public:
  explicit InterestAccounts(const std::vector<std::string>& codes) {
    for (std::size_t i = 0; i < codes.size(); ++i) byCode_[InterestFold(codes[i])].push_back(i);
  }
  const std::vector<std::size_t>& Of(std::string_view kno) {
    auto cached = cache_.find(std::string(kno));
    if (cached != cache_.end()) return cached->second;
    std::vector<std::size_t> hits;
    std::string_view whole = kno;
    while (!whole.empty() && whole.back() == ' ') whole.remove_suffix(1);
    const std::string folded = InterestFold(kno);
    auto add = [&](std::string_view code) {
      auto it = byCode_.find(std::string(code));
      if (it != byCode_.end()) hits.insert(hits.end(), it->second.begin(), it->second.end());
    };
    add(std::string_view(folded).substr(0, whole.size()));
    for (std::size_t at = folded.find('-'); at != std::string::npos; at = folded.find('-', at + 1))
      add(std::string_view(folded).substr(0, at));
    std::sort(hits.begin(), hits.end());
    return cache_.emplace(std::string(kno), std::move(hits)).first->second;
  }

 private:
  std::unordered_map<std::string, std::vector<std::size_t>> byCode_;
  std::unordered_map<std::string, std::vector<std::size_t>> cache_;
};

// A sum of amounts times days, kept exactly in units of 1e-10 of each
// amount's decimal value (an amount is taken as its 15 significant digits,
// as it was typed): 90000000000.01 + 0.01 - 90000000000.02 in doubles
// leaves about -0.0000153, a product of thousandths over a year, where the
// account holds nothing. Amounts no such unit holds (1e15 and more, not
// finite) are added as doubles beside.
class InterestSum {
 public:
  void Add(double value, long long times) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) {
      rest_ += static_cast<double>(times) * value;
      return;
    }
    units_ += Units(value) * times;
  }
  void Add(const InterestSum& other, long long times) {
    units_ += other.units_ * times;
    rest_ += other.rest_ * static_cast<double>(times);
  }
  double Value() const { return static_cast<double>(units_) / 1e10 + rest_; }

 private:
  using Int = __int128;
  static Int Units(double value) {
    // Amounts with cents, the usual case, without a text.
    const double cents = std::nearbyint(value * 100);
    if (cents / 100 == value) return static_cast<Int>(static_cast<long long>(cents)) * 100000000;
    char text[40];
    std::snprintf(text, sizeof text, "%.14e", value);
    // d.dddddddddddddde[+-]x: 15 digits and the power of ten of the first.
    Int digits = 0;
    const char* c = text;
    const bool negative = *c == '-';
    if (negative) ++c;
    for (; *c && *c != 'e'; ++c)
      if (*c >= '0' && *c <= '9') digits = digits * 10 + (*c - '0');
    int shift = (*c == 'e' ? std::atoi(c + 1) : 0) - 14 + 10;
    for (; shift > 0; --shift) digits *= 10;
    if (shift < -16) {
      digits = 0;  // below the unit
    } else if (shift < 0) {
      Int ten = 1;
      for (; shift < 0; ++shift) ten *= 10;
      digits = (digits + ten / 2) / ten;
    }
    return negative ? -digits : digits;
  }
  Int units_ = 0;
  double rest_ = 0;
};

// Values of one code's rows, kept with their dates so that they can be
// added in date order.
struct InterestCodeRows {
  std::string kno;
  std::vector<std::pair<std::string, double>> before;   // balance rows before the start
  std::vector<std::pair<std::string, double>> opening;  // opening rows
};

}  // namespace

int ComputeInterest(const std::string& code, const std::string& start, const std::string& end,
                    double rate, int direction, int method, int allLevels, int statusA, int statusB,
                    int dropZero, std::vector<CInterestRow>& rows, platform::db::Database* db,
                    const std::string& table, std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return -1;
  };
  int period = 0;
  if (!InterestDays(start, end, method, &period))
    return fail("计息时间“" + start + "”至“" + end + "”不是正确的日期。");

  // The accounts and every read of their records see one state of the
  // file: a record changed by another program between two reads would
  // count twice or not at all.
  std::optional<platform::db::ReadTransaction> snapshot(std::in_place, *db);
  // The snapshot's first read, in one statement: while another program
  // holds the file it alone waits and fails (the list's read below would
  // wait too and show a bare error of its own before the next read failed).
  DaoQueryInt(db, "Select Count(*) From " + AccountTable(table));

  // 1-2. The accounts, in tree order.
  CZwSubt record(AccountTable(table) == "Subt" ? 1 : 0);
  record.KNO() = code;
  std::vector<CQzData> accounts;
  if (allLevels)
    record.ReadChildren(db, accounts);
  else
    record.SelectAll(db, accounts, 2);
  const int count = static_cast<int>(accounts.size());
  std::vector<std::string> codes;
  for (const CQzData& account : accounts) codes.push_back(RightTrim(account.m_strValue[CZwSubt::kKno]));

  // 3-4. Every account's product comes from one read of the records. For
  // each account: the rows of the period (status condition, dated start to
  // end) count d(T, end) times their amount, added in the order of date and
  // row number; the balance before the start (status condition) and the
  // opening rows (no condition) count the whole period, each summed code by
  // code in date order.
  const std::string status = CLedgerLine(table).RecordStatusFilter(statusA, statusB);
  const bool doubleEntry = LedgerIsDoubleEntryTable(table);
  InterestAccounts matcher(codes);
  std::vector<InterestSum> product(static_cast<std::size_t>(count));
  std::vector<std::string> badDate(static_cast<std::size_t>(count));
  std::vector<char> bad(static_cast<std::size_t>(count), 0);
  // Days from each date to the end; records come date by date.
  std::string daysOf;
  bool daysReadable = false;
  int daysCount = 0;
  auto addPeriodRow = [&](std::string_view kno, const std::string& t, bool valueNull, double value) {
    const std::vector<std::size_t>& hits = matcher.Of(kno);
    if (hits.empty()) return;
    if (t != daysOf) {
      daysOf = t;
      daysReadable = InterestDays(t, end, method, &daysCount);
    }
    const bool readable = daysReadable;
    const int days = daysCount;
    for (std::size_t i : hits) {
      if (bad[i]) continue;
      if (!readable) {
        bad[i] = 1;
        badDate[i] = t;
        continue;
      }
      if (!valueNull) product[i].Add(value, days);
    }
  };
  // The records below the root (all records without one), in the order
  // they were written.
  const std::string subtree =
      code.empty() ? std::string()
                   : " Where (KNO=" + SqlQuote(code) + " Or KNO Like " +
                         SqlQuote(SqlLikeLiteral(code) + "-*") + ")";
  std::unordered_map<std::string, std::size_t> codeAt;
  std::vector<InterestCodeRows> byCode;
  bool periodInOrder = true;
  {
    std::string lastT;
    bool lastRnNull = true;
    double lastRn = 0;
    bool anyPeriodRow = false;
    platform::db::PreparedStatement rs(
        *db, "Select KNO,T,Cer,f*My,Rn," + (status.empty() ? std::string("1") : "iif(" + status + ",1,0)") +
                 " From " + table + subtree + " Order By rowid");
    std::string key;
    while (rs.step()) {
      const std::string_view kno = rs.getTextView(0);
      if (matcher.Of(kno).empty()) continue;
      // A date written with separators is placed by the day it names.
      const std::string t = LedgerDateKey(rs.getTextView(1));
      const bool rnNull = rs.isNull(4);
      const double rn = rs.getDouble(4);
      const bool blank = XmIsOpeningRow(doubleEntry, rs.isNull(2), rs.getTextView(2), rnNull, rn);
      const bool counted = rs.getDouble(5) != 0;
      const bool valueNull = rs.isNull(3);
      const double value = rs.getDouble(3);
      if (blank || (counted && !rs.isNull(1) && platform::db::compareText(t, start) < 0)) {
        key = InterestFold(kno);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        auto it = codeAt.find(key);
        if (it == codeAt.end()) {
          it = codeAt.emplace(key, byCode.size()).first;
          byCode.emplace_back();
          byCode.back().kno.assign(kno);
        }
        InterestCodeRows& c = byCode[it->second];
        if (!valueNull) (blank ? c.opening : c.before).emplace_back(t, value);
        continue;
      }
      if (!counted || rs.isNull(1) || platform::db::compareText(t, end) > 0) continue;
      // A row of the period; rows are taken in date and row number order.
      if (anyPeriodRow) {
        const int c = platform::db::compareText(t, lastT);
        if (c < 0 || (c == 0 && (rnNull != lastRnNull ? rnNull : (!rnNull && rn < lastRn))))
          periodInOrder = false;
      }
      anyPeriodRow = true;
      lastT.assign(t);
      lastRnNull = rnNull;
      lastRn = rn;
      if (periodInOrder) {
        // Trim(T), then its trailing blanks of any kind.
        std::string_view trimmed(t);
        while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
        addPeriodRow(kno, RightTrim(std::string(trimmed)), valueNull, value);
      }
    }
  }
  if (!periodInOrder) {
    // Rows entered out of date order: the period's rows are read again in
    // date and row number order.
    std::fill(product.begin(), product.end(), InterestSum());
    std::fill(bad.begin(), bad.end(), 0);
    // A date written with separators sorts below every date of digits
    // (and so is read by T<=end): the rows are placed by the days they
    // name, then by row number, in the order written.
    std::string q1 = "Select KNO,T,f*My,Rn From " + table + " Where Not " +
                     XmOpeningRowSql(doubleEntry) + " And T<=" + SqlQuote(end);
    if (!status.empty()) q1 += " And " + status;
    if (!subtree.empty()) q1 += " And " + subtree.substr(7);
    struct PeriodRow {
      std::string kno, t;
      bool valueNull, rnNull;
      double value, rn;
    };
    std::vector<PeriodRow> period;
    platform::db::PreparedStatement rs(*db, q1 + " Order By rowid");
    while (rs.step()) {
      if (rs.isNull(1)) continue;
      std::string t = LedgerDateKey(rs.getTextView(1));
      if (platform::db::compareText(t, start) < 0 || platform::db::compareText(t, end) > 0)
        continue;
      period.push_back({rs.getText(0), std::move(t), rs.isNull(2), rs.isNull(3), rs.getDouble(2),
                        rs.getDouble(3)});
    }
    std::stable_sort(period.begin(), period.end(), [](const PeriodRow& a, const PeriodRow& b) {
      if (const int c = platform::db::compareText(a.t, b.t)) return c < 0;
      if (a.rnNull != b.rnNull) return a.rnNull;
      return !a.rnNull && a.rn < b.rn;
    });
    for (const PeriodRow& r : period) {
      // Trim(T), then its trailing blanks of any kind.
      std::string_view trimmed(r.t);
      while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
      addPeriodRow(r.kno, RightTrim(std::string(trimmed)), r.valueNull, r.value);
    }
  }
  // The balances before the start and the opening balances, code by code in
  // code order, each code's rows in date order.
  std::vector<std::size_t> order(byCode.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return platform::db::compareText(byCode[a].kno, byCode[b].kno) < 0;
  });
  std::vector<InterestSum> before(static_cast<std::size_t>(count)), opening(before);
  auto byDate = [](const auto& a, const auto& b) { return platform::db::compareText(a.first, b.first) < 0; };
  for (std::size_t k : order) {
    InterestCodeRows& c = byCode[k];
    std::stable_sort(c.before.begin(), c.before.end(), byDate);
    std::stable_sort(c.opening.begin(), c.opening.end(), byDate);
    for (std::size_t i : matcher.Of(c.kno)) {
      for (const auto& r : c.before) before[i].Add(r.second, 1);
      for (const auto& r : c.opening) opening[i].Add(r.second, 1);
    }
  }

  snapshot.reset();

  // 5. Progress above two accounts.
  platform::ProgressSink& progress = platform::progressSink();
  const bool showProgress = count > 2;
  if (showProgress) progress.begin("正在计算利息...", count);
  struct EndProgress {
    platform::ProgressSink& sink;
    bool on;
    ~EndProgress() {
      if (on) sink.end();
    }
  } endProgress{progress, showProgress};

  // 6. Each account.
  for (int i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const CQzData& account = accounts[at];
    CInterestRow row;
    const std::string& kno = codes[at];
    if (bad[at])
      return fail("账户“" + kno + "”有一条日期为“" + badDate[at] + "”的账簿记录，无法计算天数，计息中止。");
    InterestSum sum = product[at];
    sum.Add(before[at], period);
    sum.Add(opening[at], period);
    double p = sum.Value();
    if (showProgress) {
      progress.setPosition(i + 1);
      // 取消 in the progress window stops the computation: no table of part
      // of the accounts is given.
      if (progress.cancelled())
        throw platform::db::Error(platform::db::errc::kCancelled, "操作已被用户取消。");
    }
    if (std::fabs(p) < 0.001 && dropZero) continue;
    if (direction == 0) p = -p;
    row.m_strKno = kno;
    row.m_strNa = account.m_strValue[CZwSubt::kNa];
    row.m_dProduct = p;
    // Kept to 15 significant digits, as a product of amounts is in journal
    // entry: 700 at 0.35 per thousand is 0.245 and shows 0.25, where the
    // bare double lies just below the half cent.
    row.m_dInterest = XmProduct(p * rate, 0.001);
    rows.push_back(row);
  }
  return static_cast<int>(rows.size());
}

CInterestPosting PostInterest(platform::db::Database* db, const std::string& date,
                              const std::string& summary, const std::vector<std::string>& codes,
                              const std::vector<std::string>& interests, const std::string& table,
                              int direction) {
  CInterestPosting result;
  const int month = QzGetMonthOfDate(date, db);
  // A date the calendar places in no month of the year (a calendar another
  // program damaged) would be stored as month 00 or 13, in no book.
  if (month < 1 || month > 12)
    throw platform::db::Error(0, "日期" + date + "不在本年度的业务月内。", "");
  const std::string monthText = month < 10 ? StrFormat("0%1d", month) : StrFormat("%2d", month);
  const std::string accountTable = AccountTable(table);
  const std::string opno = QzGetApp().GetOperatorNo();

  platform::db::Transaction tx(*db);
  for (std::size_t i = 0; i < interests.size(); ++i) {
    const std::string code = i < codes.size() ? RightTrim(codes[i]) : std::string();
    if (code.empty()) continue;
    // The table may have been computed before the account was re-coded or
    // deleted (in another window or program): a record of a code without
    // an account would show in no book.
    if (DaoQueryInt(db, "Select Count(*) From " + accountTable + " Where KNO=" + SqlQuote(code)) ==
        0) {
      result.arSkipped.push_back(code + " 账户不存在");
      continue;
    }
    if (DaoQueryInt(db, "Select Count(*) From " + accountTable + " Where KNO Like " +
                            SqlQuote(SqlLikeLiteral(code) + "-*")) >= 1) {
      result.arSkipped.push_back(code + " 有下级账户");
      continue;
    }
    std::string text = interests[i];
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    const double amount = StrToDouble(text);
    if (std::fabs(amount) < 0.0001) {
      result.arSkipped.push_back(code + " 利息为零");
      continue;
    }
    const int rn = DaoQueryInt(db, "Select iif(Count(*)>0,Max(RN),0) From " + table + " Where KNO=" +
                                       SqlQuote(code) + " And T=" + SqlQuote(date)) +
                   1;
    db->execute("Insert InTo " + table + "(T,DZ,MRY,CER,KNO,F,MY,NU,MK,RN,TT,OPNO,LY,bz) VALUES(" +
                    StrFormat("%s,'',%s,'0',%s,%d,%.2f,0,'4',%d,%s,%s,'0','0')", SqlQuote(date),
                              SqlQuote(summary), SqlQuote(code), direction == 1 ? 1 : -1, amount,
                              rn, SqlQuote(monthText), SqlQuote(opno)),
                true);
    ++result.nPosted;
  }
  tx.commit();
  return result;
}
