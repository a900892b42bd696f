/*
 * Builds two account books as lists of lines from the record table: one spreads amounts over a
 * column per sub-account, the other shows quantities beside amounts for a single account. Each
 * build first sums what lies before the start month into an opening line, then reads the records
 * of the chosen months and appends them with month and year totals. Column selection comes first,
 * because its codes and its count of debit-side columns decide where a record lands and with which
 * sign. The opening line also seeds the later steps: its balance starts the running balance and
 * its amounts start the year totals. Records are loaded into memory and sorted or folded there
 * before any total is cut.
 */
#include "books/ledger_multi_line.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "books/ledger_line.h"
#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_month.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "ledger/xm_data_type.h"
#include "ledger/zw_subt.h"
#include "platform/db/collation.h"
#include "platform/db/null_value.h"

namespace {

constexpr const char* kMultiOpeningCaption = "期初余额汇总";
constexpr const char* kMultiMonthCaption = "本 月 合 计";
constexpr const char* kMultiYearCaption = "本 年 累 计";

// Whether a level value belongs to a column code.
bool Matches(const std::string& value, const std::string& code) {
  // The next character must be a dash or the end, so code "1001" takes "1001" and "1001-02" but
  // not "10012". The length test comes first, which keeps the index on the following line within
  // the text.
  if (value.size() < code.size() || value.compare(0, code.size(), code) != 0) return false;
  return value.size() == code.size() || value[code.size()] == '-';
}

// The month-end dates of business months 1 to 12, indexed by a month text
// clamped to that range (journal entry writes "01" to "12").
class MonthEnds {
 public:
  explicit MonthEnds(platform::db::Database* db) {
    // Fetches all twelve dates once, so closing a month in the loops needs no further call with
    // the database.
    for (int m = 1; m <= 12; ++m) ends_[static_cast<std::size_t>(m - 1)] = QzGetMonthDate(db, m, true);
  }
  const std::string& operator[](const std::string& month) const {
    // The clamp keeps the index inside the twelve slots: a month text of 0 reads the first entry
    // and one of 13 the last.
    const int m = std::clamp(StrToInt(month), 1, 12);
    return ends_[static_cast<std::size_t>(m - 1)];
  }

 private:
  std::array<std::string, 12> ends_;
};

}  // namespace

std::string MultiColumnLevelValue(const std::string& code, const std::string& account) {
  // Position just past the account and its dash, where the next level starts. For account "1001"
  // it is 5, so in "1001-02-03" the search from there finds the dash at 7 and the value is
  // "1001-02". An empty account starts at 0 and gives "1001".
  const std::size_t h = account.empty() ? 0 : account.size() + 1;
  // A code no longer than the account and its dash has no level below and stays whole. When no
  // further dash is found, the substring also runs to the end of the code.
  std::string v = h >= code.size() ? code : code.substr(0, code.find('-', h));
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}

// ---------------------------------------------------------------------------
// Line records

void CLedgerMultiLine::SetColumnCount(int n) {
  // A negative count becomes zero columns. Amounts held before are discarded, not carried over to
  // the new width.
  m_arrAmounts.assign(static_cast<std::size_t>(std::max(0, n)), 0.0);
  Clear();
}

void CLedgerMultiLine::Clear() {
  m_strYear.clear();
  m_strMonth.clear();
  m_strDay.clear();
  m_strVoucher.clear();
  m_strSummary.clear();
  m_dBalance = 0;
  ZeroAmounts();
}

void CLedgerMultiLine::ZeroAmounts() { std::fill(m_arrAmounts.begin(), m_arrAmounts.end(), 0.0); }

// Amounts are turnovers and add up, while the balance is a running figure, so the later one
// replaces the earlier. The caption is overwritten too, which is why a total line must get its own
// caption after this call.
void CLedgerMultiLine::Accumulate(const CLedgerMultiLine& other) {
  m_strYear = other.m_strYear;
  m_strMonth = other.m_strMonth;
  m_strDay = other.m_strDay;
  m_strVoucher = other.m_strVoucher;
  m_strSummary = other.m_strSummary;
  const std::size_t n = std::min(m_arrAmounts.size(), other.m_arrAmounts.size());
  for (std::size_t i = 0; i < n; ++i) m_arrAmounts[i] += other.m_arrAmounts[i];
  m_dBalance = other.m_dBalance;
}

void CLedgerMultiLine::SetDate(const std::string& date) {
  SplitDateText(date, &m_strYear, &m_strMonth, &m_strDay);
}

void CLedgerQtyLine::Clear() {
  m_strYear.clear();
  m_strMonth.clear();
  m_strDay.clear();
  m_strVoucher.clear();
  m_strSummary.clear();
  m_strOperator.clear();
  m_dDebitQty = m_dDebit = m_dCredit = m_dCreditQty = m_dBalance = m_dBalanceQty = 0;
}

void CLedgerQtyLine::ClearTexts() {
  m_strYear.clear();
  m_strMonth.clear();
  m_strDay.clear();
  m_strVoucher.clear();
  m_strSummary.clear();
}

// Unlike the multi-column version, this leaves date, voucher and summary alone, so a total keeps
// the texts it already has.
void CLedgerQtyLine::Accumulate(const CLedgerQtyLine& other) {
  m_dDebitQty += other.m_dDebitQty;
  m_dDebit += other.m_dDebit;
  m_dCreditQty += other.m_dCreditQty;
  m_dCredit += other.m_dCredit;
  m_dBalance = other.m_dBalance;
  m_dBalanceQty = other.m_dBalanceQty;
}

void CLedgerQtyLine::SetDate(const std::string& date) {
  SplitDateText(date, &m_strYear, &m_strMonth, &m_strDay);
}

// ---------------------------------------------------------------------------
// Multi-column book

int SelectMultiColumns(bool doubleEntry, const std::string& account,
                       std::vector<std::string>* codes, std::vector<std::string>* titles,
                       std::vector<int>* widths, platform::db::Database* db) {
  CZwSubt subt(doubleEntry ? 1 : 0);
  subt.KNO() = account;
  std::vector<CQzData> children;
  subt.SelectAll(db, children, 2);
  int debit = 0;
  // Two passes over the same list put the debit side before the credit side and keep the order of
  // the query within each side. The builders depend on this split, since they tell the sides apart
  // by column position alone.
  for (int pass = 0; pass < 2; ++pass) {
    for (const CQzData& child : children) {
      // Another program may leave the side or the width empty: an empty
      // side is none (a debit-side column), an empty width the standard one.
      const long dlf = platform::db::orZero(child.m_lValue[CZwSubt::kDlf]);
      // Skips a child whose side does not belong to this pass; a side of zero counts as debit.
      if ((pass == 0) != (dlf >= 0)) continue;
      const long dlw = platform::db::orZero(child.m_lValue[CZwSubt::kDlw]);
      // A side without a width of its own gets the standard width.
      const int width = dlf != 0 && dlw > 0 ? static_cast<int>(dlw) : 5;
      codes->push_back(child.m_strValue[CZwSubt::kKno]);
      titles->push_back(child.m_strValue[CZwSubt::kNa]);
      // A child with side 1 and width 8 yields 16. With side 0 the stored width is ignored and the
      // result is 10.
      widths->push_back(width * 2);
      if (pass == 0) ++debit;
    }
  }
  return debit;
}

std::string MultiColumnLevelExpression(const std::string& account) {
  // SQL text positions start at 1, hence the extra one for the Mid calls. For account "1001" these
  // are 5 and 6: on "1001-02-03", Mid gives "02-03", Instr finds the dash at 3, and Left keeps 5 +
  // 2 characters, "1001-02".
  const int h = account.empty() ? 0 : static_cast<int>(account.size()) + 1;
  const int l = h + 1;
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "RTrim(Left(KNO,%d+Iif(Instr(MId(KNO,%d),'-')>0,Instr(MId(KNO,%d),'-')-1,"
                "Len(MId(KNO,%d)))))",
                h, l, l, l);
  return buf;
}

int BuildMultiColBook(bool doubleEntry, int statusA, int statusB, const std::string& account,
                      const std::vector<std::string>& codes, int debitColumns,
                      const std::string& startMonth, const std::string& endMonth,
                      std::vector<CLedgerMultiLine>* out, platform::db::Database* db,
                      int monthly) {
  const std::string table = doubleEntry ? "P0" : "PX";
  std::string condition = CLedgerLine(table).RecordStatusFilter(statusA, statusB);
  if (!account.empty()) {
    if (!condition.empty()) condition += " And ";
    // The dash before the wildcard leaves out records on the account itself and on codes that
    // merely share its first digits. An empty account adds no restriction, so the book then covers
    // the top level.
    condition += "KNO Like " + SqlQuote(SqlLikeLiteral(account) + "-*");
  }
  const int n = static_cast<int>(codes.size());
  // A credit column flips the sign so that its normal amounts read as positive. A signed record of
  // -300 shows as 300 in a credit column, while the balance still moves by -300.
  std::vector<int> signs(codes.size());
  for (int i = 0; i < n; ++i) signs[static_cast<std::size_t>(i)] = i < debitColumns ? 1 : -1;

  CLedgerMultiLine opening;
  opening.SetColumnCount(n);
  int groups = 0;
  {
    // Grouped by code and folded by level value here: the same sums as a
    // grouping by the level expression, without evaluating it per record.
    QZ_Dbset rs(0, 1, 1, db);
    rs.m_strDoubleName[0] = "Expr1000";
    rs.m_strTextName[0] = "KNO";
    // A start month of "04" asks for months 1 to 3 plus the opening rows. The parentheses around
    // the Or matter, because the status and account condition added with And has to bind both
    // halves.
    std::string sql = "Select Sum(F*MY),KNO From " + table + " Where (" +
                      XmMonthsSql(1, StrToInt(startMonth) - 1, true) + " Or " +
                      XmOpeningRowSql(LedgerIsDoubleEntryTable(table)) + ")";
    if (!condition.empty()) sql += " And " + condition;
    sql += " Group By KNO";
    // Several codes fold into one entry here: "1001-02-01" and "1001-02-02" both add to "1001-02"
    // for account "1001".
    std::map<std::string, double> byLevel;
    for (rs.Open(sql); !rs.IsEOF(); rs.MoveNext())
      byLevel[MultiColumnLevelValue(rs.m_strValue[0], account)] += LedgerValue(rs.m_dValue[0]);
    for (const auto& [value, sum] : byLevel) {
      for (int i = 0; i < n; ++i) {
        if (!Matches(value, codes[static_cast<std::size_t>(i)])) continue;
        // Assigned rather than added, which relies on a column matching at most one level value.
        // That holds while the column codes are direct sub-accounts, as the values are cut at that
        // same level.
        opening.m_arrAmounts[static_cast<std::size_t>(i)] = signs[static_cast<std::size_t>(i)] * sum;
        opening.m_dBalance += sum;
      }
      ++groups;
    }
  }
  // One group is enough for an opening line, even if it matches no column or the sums cancel out.
  // With no groups nothing is appended, and the builders start from zero.
  if (groups > 0 || std::fabs(opening.m_dBalance) > 0.0001) {
    opening.SetDate(QzGetMonthDate(db, StrToInt(startMonth), false));
    opening.m_strVoucher.clear();
    opening.m_strSummary = kMultiOpeningCaption;
    out->push_back(opening);
  }
  if (monthly == 0)
    BuildMultiColLedger(table, condition, account, signs, codes, startMonth, endMonth, out, db);
  else
    BuildMultiColMonthly(table, condition, account, signs, codes, startMonth, endMonth, out, db);
  return static_cast<int>(out->size());
}

void BuildMultiColLedger(const std::string& table, const std::string& condition,
                         const std::string& account, const std::vector<int>& signs,
                         const std::vector<std::string>& codes, const std::string& startMonth,
                         const std::string& endMonth, std::vector<CLedgerMultiLine>* out,
                         platform::db::Database* db) {
  const int n = static_cast<int>(codes.size());
  CLedgerMultiLine month, year;
  month.SetColumnCount(n);
  // The first line of the output is taken as the opening line, so the output has to be empty when
  // the book is begun. Its amounts stay in the year line, and year totals therefore include
  // everything before the start month.
  if (!out->empty())
    year = out->front();
  else
    year.SetColumnCount(n);
  // Copied before the year balance is zeroed, because this line carries the opening balance
  // forward as the running balance.
  CLedgerMultiLine line = year;
  line.ZeroAmounts();
  year.m_dBalance = 0;
  const MonthEnds ends(db);

  const bool doubleEntry = LedgerIsDoubleEntryTable(table);
  // The same From and Where text serves both the reservation and the select, so the two cover the
  // same records.
  std::string from = " From " + table + " \t\tWhere " +
                     XmMonthsSql(StrToInt(startMonth), StrToInt(endMonth)) + " And Not " +
                     XmOpeningRowSql(LedgerIsDoubleEntryTable(table));
  if (!condition.empty()) from += " And " + condition;
  LedgerReserveLines(out, from, db);
  // A null CER is turned into empty text because joining with + yields Null in Access SQL when
  // either side is Null, and the summary would be lost with it.
  std::string sql = "Select F*MY,RTrim(TT),RTrim(" + std::string(LedgerVoucherColumn(doubleEntry)) +
                    "),KNO,RTrim(T),Mry+'\t'+Iif(CER Is Null,'',CER),RN" + from;
  sql += LedgerRecordOrder(doubleEntry);
  QZ_Dbset rs(0, 2, 5, db);
  rs.m_strDoubleName[0] = "Expr1000";
  rs.m_strDoubleName[1] = "RN";
  for (int i = 0; i < 5; ++i) rs.m_strTextName[static_cast<std::size_t>(i)] = "Expr" + std::to_string(1001 + i);
  // Unnamed expressions are numbered by their place in the select list. KNO stands fourth and
  // keeps its own name, so it replaces Expr1003 while the texts after it stay Expr1004 and
  // Expr1005.
  rs.m_strTextName[2] = "KNO";
  // The records in the book's order: by the day each date names (another
  // program may write a date as "2026-4-2"), as the detail ledger orders
  // them; within a day single-entry records by row number, double-entry
  // ones as read (voucher, then row number).
  struct Row {
    double amount, rn;
    std::string month, voucher, value, date, summary, day;
  };
  std::vector<Row> rows;
  for (rs.Open(sql); !rs.IsEOF(); rs.MoveNext())
    rows.push_back({LedgerValue(rs.m_dValue[0]), rs.m_dValue[1], XmMonthText(rs.m_strValue[0]),
                    rs.m_strValue[1], MultiColumnLevelValue(rs.m_strValue[2], account),
                    rs.m_strValue[3], rs.m_strValue[4], LedgerDateKey(rs.m_strValue[3])});
  // Without records in the range the book ends with the opening line, if there is one, and gets no
  // totals.
  if (rows.empty()) return;
  // For double-entry records of one day the comparison reports neither as smaller, so the stable
  // sort is what preserves the order in which they were read.
  std::stable_sort(rows.begin(), rows.end(), [doubleEntry](const Row& a, const Row& b) {
    if (const int c = platform::db::compareText(a.day, b.day)) return c < 0;
    return !doubleEntry && a.rn < b.rn;
  });

  std::string current;
  int count = 0;
  // Runs one step past the last row so that the final month is closed by the same block as the
  // others. The end flag is tested before the row is read, which keeps the index in bounds.
  for (std::size_t r = 0;; ++r) {
    const bool end = r == rows.size();
    if (count > 0 && (end || rows[r].month != current)) {
      month.SetDate(ends[current]);
      month.m_strVoucher.clear();
      month.m_strSummary = kMultiMonthCaption;
      // The month line sums only column amounts, so it takes its balance from the last record. The
      // year line then receives it through Accumulate.
      month.m_dBalance = line.m_dBalance;
      // A month with a single record gets no month total, as it would only repeat that record's
      // amounts; the year line still follows.
      if (count > 1) out->push_back(month);
      year.Accumulate(month);
      // Has to come after Accumulate, which has just copied the month caption into the year line.
      year.m_strSummary = kMultiYearCaption;
      out->push_back(year);
      if (end) break;
      month.ZeroAmounts();
      count = 0;
    }
    if (end) break;
    const Row& row = rows[r];
    current = row.month;
    line.SetDate(row.date);
    line.m_strVoucher = row.voucher;
    line.m_strSummary = row.summary;
    for (int i = 0; i < n; ++i) {
      const auto c = static_cast<std::size_t>(i);
      if (!Matches(row.value, codes[c])) continue;
      line.m_arrAmounts[c] = signs[c] * row.amount;
      line.m_dBalance += row.amount;
      month.m_arrAmounts[c] += signs[c] * row.amount;
    }
    // A record that matches no column is still listed, with zero amounts and the balance
    // unchanged.
    out->push_back(line);
    // Clears the columns so the next record does not show this one's amount; the balance stays and
    // runs on.
    line.ZeroAmounts();
    ++count;
  }
}

void BuildMultiColMonthly(const std::string& table, const std::string& condition,
                          const std::string& account, const std::vector<int>& signs,
                          const std::vector<std::string>& codes, const std::string& startMonth,
                          const std::string& endMonth, std::vector<CLedgerMultiLine>* out,
                          platform::db::Database* db) {
  const int n = static_cast<int>(codes.size());
  CLedgerMultiLine year;
  if (!out->empty())
    year = out->front();
  else
    year.SetColumnCount(n);
  // The month line starts with the opening balance and keeps it running across months; only its
  // amounts are reset at each close. With 1000 brought forward, a debit sum of 200 and a credit
  // sum of -50, it shows 200 and 50 with a balance of 1150.
  CLedgerMultiLine month = year;
  month.ZeroAmounts();
  year.m_dBalance = 0;
  const MonthEnds ends(db);

  // Grouped by month and code and folded by level value here: the same
  // sums as a grouping by the level expression, in month order.
  std::string sql = "Select Sum(F*MY),RTrim(TT),KNO From " + table + " \t\tWhere " +
                    XmMonthsSql(StrToInt(startMonth), StrToInt(endMonth)) + " And Not " +
                    XmOpeningRowSql(LedgerIsDoubleEntryTable(table));
  if (!condition.empty()) sql += " And " + condition;
  sql += " Group By TT,KNO Order By TT";
  QZ_Dbset rs(0, 1, 2, db);
  rs.m_strDoubleName[0] = "Expr1000";
  rs.m_strTextName[0] = "Expr1001";
  rs.m_strTextName[1] = "KNO";
  struct Group {
    std::string month, value;
    double sum;
  };
  std::vector<Group> groups;
  {
    // The map sorts by month text first, so the groups of one month end up side by side, which the
    // loop below needs to cut its totals.
    std::map<std::pair<std::string, std::string>, double> sums;
    for (rs.Open(sql); !rs.IsEOF(); rs.MoveNext())
      sums[{XmMonthText(rs.m_strValue[0]), MultiColumnLevelValue(rs.m_strValue[1], account)}] +=
          LedgerValue(rs.m_dValue[0]);
    for (const auto& [key, sum] : sums) groups.push_back({key.first, key.second, sum});
  }
  if (groups.empty()) return;

  std::string current;
  for (std::size_t g = 0;; ++g) {
    const bool end = g >= groups.size();
    // An empty current month marks the first step, when there is nothing to close yet.
    if (!current.empty() && (end || groups[g].month != current)) {
      month.SetDate(ends[current]);
      month.m_strVoucher.clear();
      month.m_strSummary = kMultiMonthCaption;
      // Appended for each month that has groups, however few, since no record lines are listed in
      // this form.
      out->push_back(month);
      year.Accumulate(month);
      year.m_strSummary = kMultiYearCaption;
      out->push_back(year);
      if (end) break;
      month.ZeroAmounts();
    }
    if (end) break;
    current = groups[g].month;
    const double sum = groups[g].sum;
    for (int i = 0; i < n; ++i) {
      const auto c = static_cast<std::size_t>(i);
      if (!Matches(groups[g].value, codes[c])) continue;
      // Level values are distinct within a month after the folding, so a column is set once per
      // month and assignment is enough.
      month.m_arrAmounts[c] = signs[c] * sum;
      month.m_dBalance += sum;
    }
  }
}

// ---------------------------------------------------------------------------
// Quantity book

int BuildQtyLedger(int statusA, int statusB, const std::string& account,
                   const std::string& startMonth, const std::string& endMonth,
                   std::vector<CLedgerQtyLine>* out, platform::db::Database* db,
                   const std::string& table) {
  const bool doubleEntry = LedgerIsDoubleEntryTable(table);
  // The table argument only decides between single and double entry; the queries use the name
  // chosen here.
  const std::string name = doubleEntry ? "P0" : "PX";
  const std::string condition = CLedgerLine(name).RecordStatusFilter(statusA, statusB);
  CLedgerQtyLine line, month, year;
  {
    // The turnover sums count the booked records before the start month;
    // the opening rows add to the balance only.
    const std::string booked = "Not " + std::string(XmOpeningRowSql(doubleEntry));
    QZ_Dbset rs(1, 6, 2, db);
    rs.m_strTextName[0] = "Expr1000";
    rs.m_strTextName[1] = "Expr1001";
    for (int i = 0; i < 6; ++i) rs.m_strDoubleName[static_cast<std::size_t>(i)] = "Expr" + std::to_string(1002 + i);
    rs.m_strLongName[0] = "Expr1008";
    // Opening rows count in the signed sums but not in the four turnovers. An opening row of 500,
    // a booked debit of 200 and a booked credit of 50 give turnovers of 200 and 50 and a balance
    // of 650.
    std::string sql = "Select Max(RTrim(Mry)),Max(RTrim(OPNO)),Sum(NU*iif(f>0 And " + booked +
                      ",1,0)),Sum(MY*iif(f>0 And " + booked + ",1,0)),Sum(NU*iif(f<0 And " +
                      booked + ",1,0)),Sum(MY*iif(f<0 And " + booked +
                      ",1,0)),Sum(f*NU),Sum(f*MY),Count(*) From " + name +
                      " Where KNO=" + SqlQuote(account) + " And (" +
                      XmMonthsSql(1, StrToInt(startMonth) - 1, true) + " Or " +
                      XmOpeningRowSql(doubleEntry) + ")";
    if (!condition.empty()) sql += " And " + condition;
    rs.Open(sql);
    const long count = rs.IsEOF() ? 0 : rs.m_lValue[0];
    // A query of aggregates without Group By returns a row even when no record matches, so the
    // count decides whether there is an opening line.
    if (count > 0) {
      // The record's own summary is shown only when a single record makes up the opening of month
      // "01". Over several records Max would merely pick one of their texts, so the general
      // caption is used instead.
      line.m_strSummary = startMonth == "01" && count == 1 ? rs.m_strValue[0]
                                                          : std::string(CLedgerLine::kOpeningCaption);
      line.m_strOperator = rs.m_strValue[1];
      line.m_dDebitQty = LedgerValue(rs.m_dValue[0]);
      line.m_dDebit = LedgerValue(rs.m_dValue[1]);
      line.m_dCreditQty = LedgerValue(rs.m_dValue[2]);
      line.m_dCredit = LedgerValue(rs.m_dValue[3]);
      line.m_dBalanceQty = LedgerValue(rs.m_dValue[4]);
      line.m_dBalance = LedgerValue(rs.m_dValue[5]);
      line.SetDate(QzGetMonthDate(db, StrToInt(startMonth), false));
      out->push_back(line);
      // The year starts with the turnovers before the start month, whereas the month takes over
      // only the two balances, because its own turnovers begin at zero.
      year = line;
      month.m_dBalance = line.m_dBalance;
      month.m_dBalanceQty = line.m_dBalanceQty;
    }
  }

  // Opening-balance records (empty status) are left out.
  char months[64];
  // The buffer holds the fixed text with two integers of full length.
  std::snprintf(months, sizeof months, " And Val(TT)>=%d And Val(TT)<=%d", StrToInt(startMonth),
                StrToInt(endMonth));
  std::string from = " From " + name + " Where KNO=" + SqlQuote(account) + " And Not " +
                     XmOpeningRowSql(doubleEntry) + months;
  if (!condition.empty()) from += " And " + condition;
  LedgerReserveLines(out, from, db);
  // The sign F splits each record into a debit and a credit half: for F = 1 the factors are 1 and
  // 0, for F = -1 they are 0 and 1. One of the two sides is therefore zero on each line.
  std::string sql =
      "select RTrim(T),RTrim(" + std::string(LedgerVoucherColumn(doubleEntry)) +
      "),MRY+'\t'+Iif(CER Is Null,'',CER),Rtrim(TT),Rtrim(OPNO),0.5*(1+F)*NU,0.5*(1+F)*MY,"
      "0.5*(1-F)*NU,0.5*(1-F)*MY,RN" +
      from;
  sql += LedgerRecordOrder(doubleEntry);
  QZ_Dbset rs(0, 5, 5, db);
  for (int i = 0; i < 5; ++i) rs.m_strTextName[static_cast<std::size_t>(i)] = "Expr" + std::to_string(1000 + i);
  for (int i = 0; i < 4; ++i) rs.m_strDoubleName[static_cast<std::size_t>(i)] = "Expr" + std::to_string(1005 + i);
  rs.m_strDoubleName[4] = "RN";
  // The records in the book's order: by the day each date names (another
  // program may write a date as "2026-4-2"), as the detail ledger orders
  // them; within a day single-entry records by row number, double-entry
  // ones as read (voucher, then row number).
  struct Row {
    std::string date, voucher, summary, month, opno, day;
    double debitQty, debit, creditQty, credit, rn;
  };
  std::vector<Row> rows;
  for (rs.Open(sql); !rs.IsEOF(); rs.MoveNext())
    rows.push_back({rs.m_strValue[0], rs.m_strValue[1], rs.m_strValue[2],
                    XmMonthText(rs.m_strValue[3]), rs.m_strValue[4],
                    LedgerDateKey(rs.m_strValue[0]), LedgerValue(rs.m_dValue[0]),
                    LedgerValue(rs.m_dValue[1]), LedgerValue(rs.m_dValue[2]),
                    LedgerValue(rs.m_dValue[3]), rs.m_dValue[4]});
  if (rows.empty()) return static_cast<int>(out->size());
  std::stable_sort(rows.begin(), rows.end(), [doubleEntry](const Row& a, const Row& b) {
    if (const int c = platform::db::compareText(a.day, b.day)) return c < 0;
    return !doubleEntry && a.rn < b.rn;
  });

  std::string current = startMonth;
  int closed = 0, count = 0;
  for (std::size_t r = 0;; ++r) {
    const bool end = r == rows.size();
    if (count > 0 && (end || rows[r].month != current)) {
      // Closing has to happen before the new month's first record is accumulated. The loop itself
      // neither clears the month line nor adds to the year line; it hands both over, with the
      // records in this month and the months closed before it.
      LedgerCloseMonth(QzGetMonthDate(db, StrToInt(current), true), count, closed, month, year, out);
      count = 0;
      ++closed;
    }
    if (end) break;
    ++count;
    const Row& row = rows[r];
    current = row.month;
    line.SetDate(row.date);
    line.m_strVoucher = row.voucher;
    line.m_strSummary = row.summary;
    line.m_strOperator = row.opno;
    line.m_dDebitQty = row.debitQty;
    line.m_dDebit = row.debit;
    line.m_dCreditQty = row.creditQty;
    line.m_dCredit = row.credit;
    // The balances run on from the opening line, or from zero without one: 650 followed by a debit
    // of 100 becomes 750.
    line.m_dBalanceQty += line.m_dDebitQty - line.m_dCreditQty;
    line.m_dBalance += line.m_dDebit - line.m_dCredit;
    // Comes after the balance update, because Accumulate copies the line's balances into the month
    // as they stand.
    month.Accumulate(line);
    out->push_back(line);
  }
  return static_cast<int>(out->size());
}
