#include "books/ledger_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "foundation/qz_data.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_month.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "ledger/zw_subt.h"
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
  return StrRemoveSet(FormatNumber(value, 0, 0, 2, 0), ",");
}

double LedgerValue(double value) { return value == platform::db::kNullDouble ? 0.0 : value; }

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
  m_strYear = StrPart(date, 0, 4);
  m_strMonth = StrPart(date, 4, 2);
  m_strDay = StrPart(date, 6, 2);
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
    if (statusB) s = " And (Cer='0' Or Cer='2' Or Cer='' Or Cer=NULL)";
    if (statusA) s += " And (Cer='2' Or Cer='1')";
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

int CLedgerLine::BuildDetailLedger(int statusA, int statusB, const std::string& account,
                                   const std::string& startMonth, const std::string& endMonth,
                                   std::vector<CLedgerLine>* out,
                                   platform::db::Database* db) const {
  const std::string table = RecordTable(m_strTable);
  const std::string s = RecordStatusFilter(statusA, statusB);
  const std::string a = AccountCodeFilter(account);
  CLedgerLine l, m, y;

  // Opening balance: every row before the start month and every opening
  // row; the debit and credit turnover of the ordinary rows among them.
  // (An ordinary row has a non-empty status; "Cer<>NULL" would never hold.)
  {
    QZ_Dbset rs(1, 3, 2, db);
    rs.m_strTextName[0] = "Expr1000";
    rs.m_strTextName[1] = "Expr1001";
    rs.m_strDoubleName[0] = "Expr1002";
    rs.m_strDoubleName[1] = "Expr1003";
    rs.m_strDoubleName[2] = "Expr1004";
    rs.m_strLongName[0] = "Expr1005";
    std::string sql =
        "Select Max(RTrim(Mry)),Max(OPNO),Sum(MY*iif(f>0 And Cer<>'',1,0)),"
        "Sum(MY*iif(f<0 And Cer<>'',1,0)),\t\tSum(f*MY),Count(*) From " +
        table + " Where " + a + " And (TT<" + SqlQuote(startMonth) + " Or Cer='' Or Cer=NULL)";
    if (!s.empty()) sql += " And " + s;
    rs.Open(sql);
    const long count = rs.IsEOF() ? 0 : rs.m_lValue[0];
    if (count > 0) {
      l.SetDate(QzGetMonthDate(db, MonthNumber(startMonth), false));
      if (startMonth == "01" && count < 2) {
        l.m_strSummary = rs.m_strValue[0];
        l.m_strOperator = rs.m_strValue[1];
      } else {
        l.m_strSummary = kOpeningCaption;
      }
      l.m_dDebit = LedgerValue(rs.m_dValue[0]);
      l.m_dCredit = LedgerValue(rs.m_dValue[1]);
      l.m_dBalance = LedgerValue(rs.m_dValue[2]);
      out->push_back(l);
      y = l;
      m.m_dBalance = l.m_dBalance;
    }
  }

  const bool doubleEntry = table == "P0";
  std::string from = " From " + table + " Where " + a + " And CER<>'' And TT>=" +
                     SqlQuote(startMonth) + " And TT<=" + SqlQuote(endMonth);
  if (!s.empty()) from += " And " + s;
  LedgerReserveLines(out, from, db);
  std::string sql = "select T,Trim(" + std::string(LedgerVoucherColumn(doubleEntry)) +
                    "),MRY+'\t'+CER,0.5*(1+F)*MY,0.5*(1-F)*MY,TT,OPNO" + from;
  sql += LedgerRecordOrder(doubleEntry);
  QZ_Dbset rs(0, 2, 5, db);
  rs.m_strTextName[0] = "T";
  rs.m_strTextName[1] = "Expr1001";
  rs.m_strTextName[2] = "Expr1002";
  rs.m_strTextName[3] = "TT";
  rs.m_strTextName[4] = "OPNO";
  rs.m_strDoubleName[0] = "Expr1003";
  rs.m_strDoubleName[1] = "Expr1004";
  rs.Open(sql);
  if (rs.IsEOF()) return static_cast<int>(out->size());

  std::string current = startMonth;
  int n = 0, k = 0;
  for (;;) {
    const bool end = rs.IsEOF();
    if (n > 0 && (end || rs.m_strValue[3] != current)) {
      LedgerCloseMonth(QzGetMonthDate(db, MonthNumber(current), true), n, k, m, y, out);
      ++k;
      n = 0;
    }
    if (end) break;
    current = rs.m_strValue[3];
    ++n;
    l.SetDate(rs.m_strValue[0]);
    l.m_strVoucher = rs.m_strValue[1];
    l.m_strSummary = rs.m_strValue[2];
    l.m_strOperator = rs.m_strValue[4];
    l.m_dDebit = LedgerValue(rs.m_dValue[0]);
    l.m_dCredit = LedgerValue(rs.m_dValue[1]);
    l.m_dBalance = l.m_dDebit - l.m_dCredit + l.m_dBalance;
    m.Accumulate(l);
    out->push_back(l);
    rs.MoveNext();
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
  const std::string start = SqlQuote(startMonth);
  CLedgerLine h, y;
  {
    QZ_Dbset rs(1, 3, 0, db);
    rs.m_strLongName[0] = "Expr1000";
    rs.m_strDoubleName[0] = "Expr1001";
    rs.m_strDoubleName[1] = "Expr1002";
    rs.m_strDoubleName[2] = "Expr1003";
    std::string sql =
        "Select Count(*),0.5*Sum((1+F)*MY*ABS(iif(CER='',0,1))),"
        "0.5*Sum((1-F)*MY*ABS(iif(CER='',0,1))),Sum(F*MY) From " +
        table + " Where " + a + " And (TT<" + start + " Or (TT=" + start + " And CER=''))";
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
      "Select TT,0.5*Sum((1+F)*MY*ABS(iif(CER='',0,1))),"
      "0.5*Sum((1-F)*MY*ABS(iif(CER='',0,1))),Sum(F*MY) From " +
      table + " Where " + a + " And (TT>" + start + " Or (TT=" + start +
      " And CER<>'')) And TT<=" + SqlQuote(endMonth);
  if (!s.empty()) sql += " And " + s;
  sql += " GROUP BY TT ORDER BY TT";
  QZ_Dbset rs(0, 3, 1, db);
  rs.m_strTextName[0] = "TT";
  rs.m_strDoubleName[0] = "Expr1001";
  rs.m_strDoubleName[1] = "Expr1002";
  rs.m_strDoubleName[2] = "Expr1003";
  rs.Open(sql);
  for (int r = 0; !rs.IsEOF(); ++r, rs.MoveNext()) {
    const std::string d = QzGetMonthDate(db, MonthNumber(rs.m_strValue[0]), true);
    h.SetDate(d);
    h.m_strSummary = kGeneralMonthCaption;
    h.m_dDebit = LedgerValue(rs.m_dValue[0]);
    h.m_dCredit = LedgerValue(rs.m_dValue[1]);
    y.Accumulate(h);
    h.m_dBalance = h.m_dBalance + LedgerValue(rs.m_dValue[2]);
    out->push_back(h);
    y.m_dBalance = h.m_dBalance;
    y.SetDate(d);
    y.m_strSummary = kGeneralYearCaption;
    if (r > 0) out->push_back(y);
  }
  return static_cast<int>(out->size());
}

// ---------------------------------------------------------------------------
// Balance and turnover

int CLedgerLine::SumBalanceTurnover(int statusA, int statusB, bool dropLevelClosing,
                                    bool dropZeroTurnover, const std::string& account,
                                    const std::string& startDate, const std::string& endDate,
                                    const std::string& table, platform::db::Database* db,
                                    int* kinds, std::vector<CQzData>* accounts,
                                    CLedgerSums* sums) const {
  *kinds = 0;
  const std::size_t n = accounts->size();
  for (auto& arr : sums->m_arr) arr.assign(n, 0.0);

  // Accounts in code order with their positions, for a walk over the
  // prefixes of each record's code (the code and each ancestor code).
  auto codeOf = [](const CQzData& rec) -> const std::string& {
    return rec.m_strValue[CZwSubt::kKno];
  };
  std::vector<int> kind(n, 0);
  std::vector<std::pair<std::string, std::size_t>> sorted;
  sorted.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const CQzData& rec = (*accounts)[i];
    if (rec.m_strValue.size() <= static_cast<std::size_t>(CZwSubt::kFz)) continue;
    sorted.emplace_back(codeOf(rec), i);
    kind[i] = StrToInt(rec.m_strValue[CZwSubt::kFz]);
  }
  std::sort(sorted.begin(), sorted.end());

  const std::string from = SqlQuote(startDate);
  std::string sql = "Select Sum(MY*iif(F>0 And T>=" + from + " And Cer<>'',1,0)),"
                    "Sum(NU*iif(F>0 And T>=" + from + " And Cer<>'',1,0)),"
                    "Sum(MY*iif(F<0 And T>=" + from + " And Cer<>'',1,0)),"
                    "Sum(NU*iif(F<0 And T>=" + from + " And Cer<>'',1,0)),"
                    "Sum(F*MY),Sum(F*NU),KNO From " + RecordTable(table) +
                    " Where T<=" + SqlQuote(endDate);
  if (!account.empty())
    sql += " And (KNO=" + SqlQuote(account) + " Or KNO Like " +
           SqlQuote(SqlLikeLiteral(account) + "-*") + ")";
  const std::string s = RecordStatusFilter(statusA, statusB);
  if (!s.empty()) sql += " And " + s;
  sql += " Group By KNO";

  QZ_Dbset rs(0, 6, 1, db);
  for (int j = 0; j < 6; ++j) rs.m_strDoubleName[static_cast<std::size_t>(j)] = "Expr100" + std::to_string(j);
  rs.m_strTextName[0] = "KNO";
  rs.Open(sql);
  std::vector<std::size_t> hits;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    const std::string& kno = rs.m_strValue[0];
    // The accounts this row adds to: its own code and every ancestor code,
    // in account order (as a scan over the accounts would meet them).
    hits.clear();
    std::size_t len = kno.size();
    for (;;) {
      const std::string_view prefix(kno.data(), len);
      auto it = std::lower_bound(sorted.begin(), sorted.end(), prefix,
                                 [](const auto& e, std::string_view p) { return e.first < p; });
      for (; it != sorted.end() && it->first == prefix; ++it) hits.push_back(it->second);
      const std::size_t dash = prefix.rfind('-');
      if (dash == std::string_view::npos) break;
      len = dash;
    }
    std::sort(hits.begin(), hits.end());
    for (std::size_t i : hits) {
      for (int j = 0; j < 6; ++j) {
        if ((j & 1) && kind[i] == 0) continue;
        double& sum = sums->m_arr[j][i];
        sum = RoundTo(sum, (j & 1) ? 4 : 2) + LedgerValue(rs.m_dValue[static_cast<std::size_t>(j)]);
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
  if (dropLevelClosing)
    dropWhere([&](std::size_t i) {
      return std::fabs(v[CLedgerSums::kBalance][i]) + std::fabs(v[CLedgerSums::kBalanceQty][i]) <=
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
