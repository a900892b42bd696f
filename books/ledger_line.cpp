#include "books/ledger_line.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_month.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "ledger/xm_data_type.h"
#include "ledger/xm_record_groups.h"
#include "ledger/zw_subt.h"
#include "platform/db/collation.h"
#include "platform/db/jet_like.h"
#include "platform/db/null_value.h"
#include "platform/db/prepared_statement.h"
#include "platform/db/recordset.h"

namespace {

constexpr double kDirectionTolerance = 0.00001;

// The parts of text split at ";", empty parts kept ("" gives one part).
std::vector<std::string> SplitAccounts(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(';', from);
    parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return parts;
}

// The record table's name as it goes into SQL: "P0" or "PX", nothing else.
std::string RecordTable(const std::string& table) { return LedgerIsDoubleEntryTable(table) ? "P0" : "PX"; }

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

void LedgerReserve(std::size_t* capacity, const std::string& fromWhere,
                   platform::db::Database* db) {
  QZ_Dbset rs(1, 0, 0, db);
  rs.m_strLongName[0] = "Expr1000";
  rs.Open("Select Count(*) " + fromWhere);
  *capacity = rs.IsEOF() ? 0 : static_cast<std::size_t>(std::max(0L, rs.m_lValue[0]));
}

std::string LedgerLikePattern(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '#' || c == '[') {
      out += '[';
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

int LedgerDirection(double balance) {
  // A balance is a sum of amounts with cents: its side is that of the figure
  // shown, so the last bits a sum of large amounts leaves
  // (90000000000.01 + 0.01 - 90000000000.02) give no side to a balance the
  // book shows as nothing.
  if (std::fabs(balance) < 0.01) balance = RoundTo(balance, 2);
  if (balance < -kDirectionTolerance) return -1;
  if (balance > kDirectionTolerance) return 1;
  return 0;
}

std::string LedgerDirectionText(double balance) {
  switch (LedgerDirection(balance)) {
    case 1:
      return "借";
    case -1:
      return "贷";
    default:
      return "平";
  }
}

std::string LedgerAmountText(double value) {
  // Most cells of a multi-column book are zero: their empty text needs no
  // formatting.
  if (value == 0) return std::string();
  return StrRemoveSet(FormatNumber(value, 0, 0, 2, 0), ",");
}

double LedgerValue(double value) { return platform::db::orZero(value); }

std::string LedgerDateKey(std::string_view date) {
  std::string text(date);
  if (text.find_first_not_of("0123456789") == std::string::npos) return text;
  std::string y, m, d;
  if (!SplitDateText(text, &y, &m, &d) || y.empty()) return text;
  return y + m + d;
}

// ---------------------------------------------------------------------------
// Record operations

void CLedgerLine::Clear() {
  ClearTexts();
  m_nDirection = 0;
  m_dDebit = m_dCredit = m_dBalance = 0;
}

void CLedgerLine::ClearTexts() {
  m_strYear.clear();
  m_strMonth.clear();
  m_strDay.clear();
  m_strVoucher.clear();
  m_strSummary.clear();
  m_strOperator.clear();
}

void CLedgerLine::Accumulate(const CLedgerLine& other) {
  m_dDebit += other.m_dDebit;
  m_dCredit += other.m_dCredit;
  m_dBalance = other.m_dBalance;
  m_nDirection = LedgerDirection(m_dBalance);
}

void CLedgerLine::SetDate(const std::string& date) {
  SplitDateText(date, &m_strYear, &m_strMonth, &m_strDay);
}

int CLedgerLine::MonthNumber(const std::string& month) {
  int n = 0;
  if (std::sscanf(month.c_str(), "%d", &n) != 1) return 0;
  return n;
}

// ---------------------------------------------------------------------------
// Conditions

std::string CLedgerLine::RecordStatusFilter(int statusA, int statusB) const {
  std::string s;
  if (m_strTable == "PX") {
    // A mark another program wrote with a leading blank (" 1") reads as
    // the mark ("1"), as in the entry windows and the reconciliation.
    if (statusB) s = " And (Trim(Cer)='0' Or Trim(Cer)='2' Or Trim(Cer)='' Or Cer=NULL)";
    if (statusA) s += " And (Trim(Cer)='2' Or Trim(Cer)='1')";
  } else if (!statusA) {
    s += " And Mk='4'";
  }
  if (!s.empty()) s.erase(0, 5);
  return s;
}

std::string CLedgerLine::AccountCodeFilter(const std::string& accounts) const {
  const bool wild = accounts.find_first_of("?*") != std::string::npos;
  const std::string column = wild ? "RTrim(KNO)" : "KNO";
  const std::vector<std::string> parts = SplitAccounts(accounts);
  std::string one, two;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string pattern = LedgerLikePattern(parts[i]);
    if (i) {
      one += " Or ";
      two += " Or ";
    }
    one += column + " Like " + SqlQuote(pattern);
    two += "KNO Like " + SqlQuote(pattern + "-*");
  }
  return "(" + one + " Or " + two + ")";
}

// ---------------------------------------------------------------------------
// Detail and general ledgers

namespace {

// Where a record of a detail ledger goes in the book: its date and row
// number, and its place among the records read.
struct LedgerDetailKey {
  std::string date;
  bool rnNull = true;
  double rn = 0;
  std::size_t line = 0;
};

// The account condition with, for one plain code, the range of codes that
// holds the code and its sub-accounts, so that one range of the index on
// KNO gives every row.
std::string LedgerSubtreeCondition(const CLedgerLine& engine, const std::string& account) {
  const std::string filter = engine.AccountCodeFilter(account);
  if (account.empty() || account.find_first_of("*?#[;") != std::string::npos) return filter;
  std::string bound;
  if (!platform::db::likePrefixUpperBound(account + "-", bound)) return filter;
  return "(KNO>=" + SqlQuote(account) + " And KNO<" + SqlQuote(bound) + " And " + filter + ")";
}

}  // namespace

int CLedgerLine::BuildDetailLedger(int statusA, int statusB, const std::string& account,
                                   const std::string& startMonth, const std::string& endMonth,
                                   std::vector<CLedgerLine>* out,
                                   platform::db::Database* db) const {
  const std::string table = RecordTable(m_strTable);
  const std::string s = RecordStatusFilter(statusA, statusB);
  const bool doubleEntry = table == "P0";
  CLedgerLine l, m, y;

  // The account's rows are read once, code by code in date order: the
  // opening rows (every row before the start month and every opening row)
  // are summed as they come, the rows of the period are kept and put in
  // the book's order (date, then row number; rows alike in both keep the
  // order read).
  std::string sql = "Select T,Trim(" + std::string(LedgerVoucherColumn(doubleEntry)) +
                    "),MRY+'\t'+Iif(CER Is Null,'',CER),F,MY,TT,OPNO,CER,RN,Mry From " + table +
                    " Where " + LedgerSubtreeCondition(*this, account);
  if (!s.empty()) sql += " And " + s;
  sql += " Order By KNO,T,rowid";
  platform::db::PreparedStatement rs(*db, sql);
  enum { kT, kVoucher, kSummary, kF, kMy, kTt, kOpno, kCer, kRn, kMry };
  long count = 0;
  double openDebit = 0, openCredit = 0, openBalance = 0;
  std::string openSummary, openOperator;
  // The period's records as lines (amounts set, balances not yet), with
  // their months and where they go in the book.
  std::vector<CLedgerLine> records;
  std::vector<std::string> months;
  std::vector<LedgerDetailKey> keys;
  while (rs.step()) {
    const bool ttNull = rs.isNull(kTt);
    const bool opening = XmIsOpeningRow(doubleEntry, rs.isNull(kCer), rs.getTextView(kCer),
                                        rs.isNull(kRn), rs.getDouble(kRn));
    // A month another program wrote as "3" or " 3" is the program's "03".
    const std::string tt = XmMonthText(rs.getTextView(kTt));
    const bool fNull = rs.isNull(kF), myNull = rs.isNull(kMy);
    const double f = rs.getDouble(kF), my = rs.getDouble(kMy);
    if (opening || (!ttNull && platform::db::compareText(tt, startMonth) < 0)) {
      // The booked records' debit and credit (opening rows add to the
      // balance only), and the balance of all.
      if (!myNull && !fNull && !opening) {
        if (f > 0) openDebit += my;
        if (f < 0) openCredit += my;
      }
      if (!myNull && !fNull) openBalance += f * my;
      if (++count == 1) {
        // RTrim(Mry) and OPNO: the summary and operator of a single row.
        std::string_view mry = rs.getTextView(kMry);
        while (!mry.empty() && mry.back() == ' ') mry.remove_suffix(1);
        openSummary.assign(mry);
        openOperator = rs.getText(kOpno);
      }
      continue;
    }
    if (ttNull || platform::db::compareText(tt, endMonth) > 0) continue;
    CLedgerLine& r = records.emplace_back();
    const std::string_view t = rs.getTextView(kT);
    r.SetDate(std::string(t));
    r.m_strVoucher = rs.getText(kVoucher);
    r.m_strSummary = rs.getText(kSummary);
    r.m_strOperator = rs.getText(kOpno);
    // 0.5*(1+F)*MY and 0.5*(1-F)*MY.
    if (!fNull && !myNull) {
      r.m_dDebit = 0.5 * (1 + f) * my;
      r.m_dCredit = 0.5 * (1 - f) * my;
    }
    months.emplace_back(tt);
    LedgerDetailKey& key = keys.emplace_back();
    key.date = LedgerDateKey(t);
    key.rnNull = rs.isNull(kRn);
    key.rn = rs.getDouble(kRn);
    key.line = keys.size() - 1;
  }
  std::stable_sort(keys.begin(), keys.end(), [](const LedgerDetailKey& a, const LedgerDetailKey& b) {
    if (const int c = platform::db::compareText(a.date, b.date)) return c < 0;
    if (a.rnNull != b.rnNull) return a.rnNull;
    return a.rn < b.rn;
  });

  if (count > 0) {
    l.SetDate(QzGetMonthDate(db, MonthNumber(startMonth), false));
    if (startMonth == "01" && count < 2) {
      l.m_strSummary = openSummary;
      l.m_strOperator = openOperator;
    } else {
      l.m_strSummary = kOpeningCaption;
    }
    l.m_dDebit = openDebit;
    l.m_dCredit = openCredit;
    l.m_dBalance = openBalance;
    out->push_back(l);
    y = l;
    m.m_dBalance = l.m_dBalance;
  }
  if (records.empty()) return static_cast<int>(out->size());
  out->reserve(out->size() + records.size() + 26);

  std::string current = startMonth;
  int n = 0, k = 0;
  for (std::size_t i = 0;; ++i) {
    const bool end = i == keys.size();
    const std::string* month = end ? nullptr : &months[keys[i].line];
    if (n > 0 && (end || *month != current)) {
      LedgerCloseMonth(QzGetMonthDate(db, MonthNumber(current), true), n, k, m, y, out);
      ++k;
      n = 0;
    }
    if (end) break;
    CLedgerLine& r = records[keys[i].line];
    current = *month;
    ++n;
    r.m_dBalance = r.m_dDebit - r.m_dCredit + l.m_dBalance;
    l.m_dBalance = r.m_dBalance;
    m.Accumulate(r);
    out->push_back(std::move(r));
  }
  return static_cast<int>(out->size());
}

int CLedgerLine::BuildGeneralLedger(int statusA, int statusB, const std::string& account,
                                    const std::string& startMonth, const std::string& endMonth,
                                    std::vector<CLedgerLine>* out,
                                    platform::db::Database* db) const {
  const std::string table = RecordTable(m_strTable);
  const std::string s = RecordStatusFilter(statusA, statusB);
  const std::string a = AccountCodeFilter(account);
  const std::string opening = XmOpeningRowSql(table == "P0");
  CLedgerLine h, y;
  {
    QZ_Dbset rs(1, 3, 0, db);
    rs.m_strLongName[0] = "Expr1000";
    rs.m_strDoubleName[0] = "Expr1001";
    rs.m_strDoubleName[1] = "Expr1002";
    rs.m_strDoubleName[2] = "Expr1003";
    std::string sql = "Select Count(*),0.5*Sum((1+F)*MY*iif(" + opening +
                      ",0,1)),0.5*Sum((1-F)*MY*iif(" + opening + ",0,1)),Sum(F*MY) From " + table +
                      " Where " + a + " And (" + XmMonthsSql(1, MonthNumber(startMonth) - 1, true) +
                      " Or " + opening + ")";
    if (!s.empty()) sql += " And " + s;
    rs.Open(sql);
    if (!rs.IsEOF() && rs.m_lValue[0] > 0) {
      h.SetDate(QzGetMonthDate(db, MonthNumber(startMonth), false));
      h.m_strSummary = kOpeningCaption;
      h.m_dDebit = LedgerValue(rs.m_dValue[0]);
      h.m_dCredit = LedgerValue(rs.m_dValue[1]);
      h.m_dBalance = LedgerValue(rs.m_dValue[2]);
      y = h;
      out->push_back(h);
    }
  }
  std::string sql =
      "Select TT,0.5*Sum((1+F)*MY),0.5*Sum((1-F)*MY),Sum(F*MY) From " + table + " Where " + a +
      " And " + XmMonthsSql(MonthNumber(startMonth), MonthNumber(endMonth)) + " And Not " + opening;
  if (!s.empty()) sql += " And " + s;
  sql += " GROUP BY TT ORDER BY TT";
  QZ_Dbset rs(0, 3, 1, db);
  rs.m_strTextName[0] = "TT";
  rs.m_strDoubleName[0] = "Expr1001";
  rs.m_strDoubleName[1] = "Expr1002";
  rs.m_strDoubleName[2] = "Expr1003";
  // A month another program wrote as "3" or " 3" is a group of its own:
  // it joins the month "03".
  std::map<std::string, std::array<double, 3>> months;
  for (rs.Open(sql); !rs.IsEOF(); rs.MoveNext()) {
    std::array<double, 3>& sums = months[XmMonthText(rs.m_strValue[0])];
    for (std::size_t i = 0; i < 3; ++i) sums[i] += LedgerValue(rs.m_dValue[i]);
  }
  int r = 0;
  for (const auto& [month, sums] : months) {
    const std::string d = QzGetMonthDate(db, MonthNumber(month), true);
    h.SetDate(d);
    h.m_strSummary = kGeneralMonthCaption;
    h.m_dDebit = sums[0];
    h.m_dCredit = sums[1];
    y.Accumulate(h);
    h.m_dBalance = h.m_dBalance + sums[2];
    out->push_back(h);
    y.m_dBalance = h.m_dBalance;
    y.SetDate(d);
    y.m_strSummary = kGeneralYearCaption;
    if (r++ > 0) out->push_back(y);
  }
  return static_cast<int>(out->size());
}

// ---------------------------------------------------------------------------
// Balance and turnover

namespace {

// The account entries a grouped code adds to: entries whose code is the
// code or one of its ancestor codes, in account order (as a scan over the
// entries would meet them). Codes are compared as the text collation
// compares them, without trailing blanks or ASCII case: a record another
// program wrote under "1243 " is one of account 1243, as the books read it.
class LedgerAccountMatcher {
 public:
  explicit LedgerAccountMatcher(const std::vector<CQzData>& accounts) {
    sorted_.reserve(accounts.size());
    std::string key;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
      const CQzData& rec = accounts[i];
      if (rec.m_strValue.size() <= static_cast<std::size_t>(CZwSubt::kFz)) continue;
      LedgerGroupKey(rec.m_strValue[CZwSubt::kKno], &key);
      sorted_.emplace_back(key, i);
    }
    std::sort(sorted_.begin(), sorted_.end());
  }
  const std::vector<std::size_t>& Hits(const std::string& code) {
    hits_.clear();
    LedgerGroupKey(code, &kno_);
    const std::string& kno = kno_;
    std::size_t len = kno.size();
    for (;;) {
      const std::string_view prefix(kno.data(), len);
      auto it = std::lower_bound(sorted_.begin(), sorted_.end(), prefix,
                                 [](const auto& e, std::string_view p) { return e.first < p; });
      for (; it != sorted_.end() && it->first == prefix; ++it) hits_.push_back(it->second);
      const std::size_t dash = prefix.rfind('-');
      if (dash == std::string_view::npos) break;
      len = dash;
    }
    std::sort(hits_.begin(), hits_.end());
    return hits_;
  }

 private:
  std::vector<std::pair<std::string, std::size_t>> sorted_;
  std::vector<std::size_t> hits_;
  std::string kno_;
};

// The rows a sum of the engine reads: dated up to endDate, of the account
// and its sub-accounts when an account is given, and of the record status.
std::string LedgerSumWhere(const std::string& endDate, const std::string& account,
                           const std::string& status) {
  std::string where = " Where T<=" + SqlQuote(endDate);
  if (!account.empty())
    where += " And (KNO=" + SqlQuote(account) + " Or KNO Like " +
             SqlQuote(SqlLikeLiteral(account) + "-*") + ")";
  if (!status.empty()) where += " And " + status;
  return where;
}

// Adds a record's value to a sum as SQL's Sum(value) would: a NULL value
// adds nothing.
inline void LedgerAddValue(double& sum, const platform::db::PreparedStatement& st, int column,
                           double factor = 1.0) {
  if (!st.isNull(column)) sum += factor * st.getDouble(column);
}

}  // namespace

int CLedgerLine::SumBalanceTurnover(int statusA, int statusB, bool dropLevelClosing,
                                    bool dropZeroTurnover, const std::string& account,
                                    const std::string& startDate, const std::string& endDate,
                                    const std::string& table, platform::db::Database* db,
                                    int* kinds, std::vector<CQzData>* accounts,
                                    CLedgerSums* sums) const {
  *kinds = 0;
  const std::size_t n = accounts->size();
  for (auto& arr : sums->m_arr) arr.assign(n, 0.0);
  std::vector<int> kind(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const CQzData& rec = (*accounts)[i];
    if (rec.m_strValue.size() > static_cast<std::size_t>(CZwSubt::kFz))
      kind[i] = StrToInt(rec.m_strValue[CZwSubt::kFz]);
  }

  // Per code: the debit MY and NU of the booked records (no opening rows)
  // dated from start, the two of F<0, Sum(F*MY) and Sum(F*NU) over the rows
  // up to endDate.
  const std::string from = startDate;
  const auto groups = LedgerSumByCode<std::array<double, 6>>(
      db, RecordTable(table), "F,MY,NU,CER,RN",
      LedgerSumWhere(endDate, account, RecordStatusFilter(statusA, statusB)),
      [&from, &endDate, doubleEntry = LedgerIsDoubleEntryTable(table)](
          std::array<double, 6>& s, const platform::db::PreparedStatement& st) {
        if (st.isNull(2)) return;
        // A date written with separators sorts below every date of digits
        // in the text order: it is placed by the day it names.
        const std::string t = LedgerDateKey(st.getTextView(1));
        if (platform::db::compareText(t, endDate) > 0) return;
        const double f = st.getDouble(2);
        const bool turnover = !XmIsOpeningRow(doubleEntry, st.isNull(5), st.getTextView(5),
                                              st.isNull(6), st.getDouble(6)) &&
                              platform::db::compareText(t, from) >= 0;
        if (turnover && f > 0) {
          LedgerAddValue(s[0], st, 3);
          LedgerAddValue(s[1], st, 4);
        } else if (turnover && f < 0) {
          LedgerAddValue(s[2], st, 3);
          LedgerAddValue(s[3], st, 4);
        }
        LedgerAddValue(s[4], st, 3, f);
        LedgerAddValue(s[5], st, 4, f);
      });

  // Each code adds to its own account and every ancestor listed, in code
  // order; the running sum is rounded before each addition.
  LedgerAccountMatcher matcher(*accounts);
  for (const auto& g : groups) {
    for (std::size_t i : matcher.Hits(g.kno)) {
      for (int j = 0; j < 6; ++j) {
        if ((j & 1) && kind[i] == 0) continue;
        double& sum = sums->m_arr[j][i];
        sum = RoundTo(sum, (j & 1) ? 4 : 2) + g.sums[static_cast<std::size_t>(j)];
      }
    }
  }

  auto dropWhere = [&](auto&& drop) {
    std::size_t w = 0;
    for (std::size_t i = 0; i < accounts->size(); ++i) {
      if (drop(i)) continue;
      if (w != i) {
        (*accounts)[w] = (*accounts)[i];
        for (auto& arr : sums->m_arr) arr[w] = arr[i];
        kind[w] = kind[i];
      }
      ++w;
    }
    accounts->erase(accounts->begin() + static_cast<std::ptrdiff_t>(w), accounts->end());
    for (auto& arr : sums->m_arr) arr.resize(w);
    kind.resize(w);
  };
  auto& v = sums->m_arr;
  // A closing balance is level when it is nothing to the cent and its
  // quantity nothing to 4 decimals: the last bits a sum of large amounts
  // leaves (90000000000.01 + 0.01 - 90000000000.02) keep no account.
  if (dropLevelClosing)
    dropWhere([&](std::size_t i) {
      return std::fabs(RoundTo(v[CLedgerSums::kBalance][i], 2)) +
                 std::fabs(RoundTo(v[CLedgerSums::kBalanceQty][i], 4)) <=
             0.00001;
    });
  if (dropZeroTurnover)
    dropWhere([&](std::size_t i) {
      return std::fabs(v[CLedgerSums::kDebit][i]) + std::fabs(v[CLedgerSums::kDebitQty][i]) +
                 std::fabs(v[CLedgerSums::kCredit][i]) +
                 std::fabs(v[CLedgerSums::kCreditQty][i]) <=
             0.00001;
    });
  bool one = false, two = false;
  for (int k : kind) {
    one = one || k == 1;
    two = two || k == 2;
  }
  *kinds = (one ? 1 : 0) + (two ? 2 : 0);
  return static_cast<int>(accounts->size());
}

void CLedgerLine::SumMonthTurnovers(int statusA, int statusB, const std::string& table,
                                    platform::db::Database* db,
                                    const std::vector<CQzData>& accounts,
                                    CLedgerMonthSums* sums) const {
  const std::size_t n = accounts.size();
  for (auto& kindSums : sums->m_arr)
    for (auto& month : kindSums) month.assign(n, 0.0);
  std::vector<int> kind(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    if (accounts[i].m_strValue.size() > static_cast<std::size_t>(CZwSubt::kFz))
      kind[i] = StrToInt(accounts[i].m_strValue[CZwSubt::kFz]);

  // The business months' first and last days.
  std::array<std::string, 12> first, last;
  for (int m = 0; m < 12; ++m) {
    first[static_cast<std::size_t>(m)] = QzGetMonthDate(db, m + 1, false);
    last[static_cast<std::size_t>(m)] = QzGetMonthDate(db, m + 1, true);
  }
  const bool doubleEntry = LedgerIsDoubleEntryTable(table);
  constexpr std::size_t kPerMonth = CLedgerMonthSums::kCount;
  const auto groups = LedgerSumByCode<std::array<double, 12 * kPerMonth>>(
      db, RecordTable(table), "F,MY,NU,CER,RN",
      LedgerSumWhere(last[11], "", RecordStatusFilter(statusA, statusB)),
      [&](std::array<double, 12 * kPerMonth>& s, const platform::db::PreparedStatement& st) {
        if (st.isNull(2) || XmIsOpeningRow(doubleEntry, st.isNull(5), st.getTextView(5),
                                           st.isNull(6), st.getDouble(6)))
          return;
        const double f = st.getDouble(2);
        if (!(f > 0) && !(f < 0)) return;
        const std::string t = LedgerDateKey(st.getTextView(1));
        for (std::size_t m = 0; m < 12; ++m) {
          if (platform::db::compareText(t, first[m]) < 0 ||
              platform::db::compareText(t, last[m]) > 0)
            continue;
          const std::size_t base = m * kPerMonth + (f > 0 ? CLedgerMonthSums::kDebit
                                                            : CLedgerMonthSums::kCredit);
          LedgerAddValue(s[base], st, 3);
          LedgerAddValue(s[base + 1], st, 4);
        }
      });
  LedgerAccountMatcher matcher(accounts);
  for (const auto& g : groups) {
    for (std::size_t i : matcher.Hits(g.kno)) {
      for (std::size_t j = 0; j < kPerMonth; ++j) {
        if ((j & 1) && kind[i] == 0) continue;
        for (std::size_t m = 0; m < 12; ++m) {
          double& sum = sums->m_arr[j][m][i];
          sum = RoundTo(sum, (j & 1) ? 4 : 2) + g.sums[m * kPerMonth + j];
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Account list

int CLedgerLine::BuildAccountList(bool doubleEntry, bool multiColumn, int statusA, int statusB,
                                  std::vector<std::string>* accounts,
                                  platform::db::Database* db) const {
  const std::string table = doubleEntry ? "P0" : "PX";
  std::string s = RecordStatusFilter(statusA, statusB);
  if (!s.empty()) s += " And ";
  std::vector<std::string> used;
  for (const std::string& entry : *accounts) {
    QZ_Dbset rs(0, 0, 1, db);
    rs.m_strTextName[0] = "KNO";
    rs.Open("Select distinct KNO From " + table + " Where " + s + AccountCodeFilter(entry));
    for (; !rs.IsEOF(); rs.MoveNext()) used.push_back(rs.m_strValue[0]);
  }

  CZwSubt root(doubleEntry ? 1 : 0);
  root.KNO().clear();
  std::vector<CQzData> candidates;
  root.CollectDescendants(db, candidates);

  std::vector<std::string> result;
  for (const CQzData& rec : candidates) {
    const std::string& code = rec.m_strValue[CZwSubt::kKno];
    bool listed = false;
    for (const std::string& entry : *accounts) {
      if (code == entry || MatchWildcard(code, entry + "-*")) {
        listed = true;
        break;
      }
    }
    if (!listed) continue;
    bool take = false;
    const std::string below = code + "-";
    for (const std::string& u : used) {
      if (u.compare(0, below.size(), below) == 0 || (!multiColumn && u == code)) {
        take = true;
        break;
      }
    }
    if (take) result.push_back(code);
  }
  *accounts = std::move(result);
  return static_cast<int>(accounts->size());
}
