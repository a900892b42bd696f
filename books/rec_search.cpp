#include "books/rec_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "books/ledger_line.h"
#include "foundation/dao_query.h"
#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "ledger/zw_subt.h"
#include "platform/db/collation.h"
#include "platform/db/null_value.h"
#include "platform/db/recordset.h"
#include "platform/text/numbers.h"

namespace {

double AmountOf(const std::string& text) {
  double v = 0;
  if (!platform::text::parseDouble(text, v)) return 0;
  return v;
}

// An amount limit is legal when it is a number text with a digit that
// reads as a finite number. "-" or "." alone is only the start of an amount:
// read as 0 it would turn a search for exactly the other limit into a range
// from 0. One too long for a double would read as infinity and be written
// into the SQL and the caption as 0.00.
bool LegalAmount(const std::string& text) {
  return IsNumberText(text, -1, -1) && text.find_first_of("0123456789") != std::string::npos &&
         std::isfinite(AmountOf(text));
}

// An amount limit with two decimals, locale-free and without separators,
// rounded as the program's number texts are; one that rounds to zero is
// "0.00", never "-0.00".
std::string SearchAmountText(double v) {
  const std::string text = FormatPlainNumber(v, 2, 2);
  return text.empty() ? "0.00" : text;
}

// An amount as SQL: the amount text in brackets.
std::string SqlAmount(double v) { return "(" + SearchAmountText(v) + ")"; }

// The side and the amount of a record as the books show them. The year-end
// carry writes a credit opening balance (blank CER) as a debit row with a
// negative amount; the books, the balance table and the opening balances
// show it on the credit side with a positive amount, and so does the
// search, which also finds it by that side and amount. Other rows keep F
// and MY as entered (a red-ink reversal stays a negative amount).
constexpr const char* kSide = "Iif(Trim(CER)='' And MY<0,-F,F)";
constexpr const char* kAmount = "Iif(Trim(CER)='' And MY<0,-MY,MY)";

}  // namespace

double CRecSearchCriteria::AmountFrom() const { return AmountOf(m_strAmountFrom); }
double CRecSearchCriteria::AmountTo() const { return AmountOf(m_strAmountTo); }
int CRecSearchCriteria::StartMonth() const { return StrScanInt(m_strStartMonth); }
int CRecSearchCriteria::EndMonth() const { return StrScanInt(m_strEndMonth); }

int CRecSearchCriteria::Check(platform::db::Database* db, std::string* message, bool requireMatch) {
  if (!m_strAccount.empty()) {
    const std::string sql = "Select Count(*) From " + AccountTable() +
                            " Where KNO=" + SqlQuote(m_strAccount) + " Or KNO Like " +
                            SqlQuote(SqlLikeLiteral(m_strAccount) + "-*");
    if (DaoQueryInt(db, sql) < 1) {
      *message = "给定的科代码不存在，请重输!";
      return kAccount;
    }
  }
  if (!m_strAmountFrom.empty() && !LegalAmount(m_strAmountFrom)) {
    *message = "非法的金额，请重输!";
    return kAmountFrom;
  }
  if (!m_strAmountTo.empty() && !LegalAmount(m_strAmountTo)) {
    *message = "非法的金额，请重输!";
    return kAmountTo;
  }
  const double from = AmountFrom(), to = AmountTo();
  // Two limits typed make a range, a limit of 0 as well: one whose first
  // limit is above the second finds nothing, and saying that there is no
  // such record would hide the limits typed the wrong way round. A single
  // limit leaves the other box empty and searches that amount.
  if (!m_strAmountFrom.empty() && !m_strAmountTo.empty() && from - to > 0.00001) {
    *message = "后一个金额应不小于前一个金额";
    return kAmountTo;
  }
  const int start = StartMonth(), end = EndMonth();
  if (start < 1 || start > 12) {
    *message = "起始月份不合理，请重输!";
    return kStartMonth;
  }
  if (end < 1 || end > 12 || end < start) {
    *message = "终止月份不合理，请重输!";
    return kEndMonth;
  }
  m_strSummary = StrRemoveSet(m_strSummary, " ");
  if (requireMatch && DaoQueryInt(db, FirstMatchSql()) == 0) {
    *message = "没有满足条件的记录";
    return kSummary;
  }
  return 0;
}

std::string CRecSearchCriteria::FromWhere() const {
  char months[96];
  std::snprintf(months, sizeof months, " Where Val(TT)>=%d And Val(TT)<=%d And MK='4'",
                StartMonth(), EndMonth());
  std::string s = " From " + RecordTable() + months;
  if (m_nDirection == 1)
    s += std::string(" And ") + kSide + "=1";
  else if (m_nDirection == 2)
    s += std::string(" And ") + kSide + "=-1";
  if (!m_strSummary.empty()) s += " And Instr(1,MRY," + SqlQuote(m_strSummary) + ",0)>0";
  if (!m_strAccount.empty())
    s += " And (KNO=" + SqlQuote(m_strAccount) + " Or KNO Like " +
         SqlQuote(SqlLikeLiteral(m_strAccount) + "-*") + ")";
  const double from = AmountFrom(), to = AmountTo();
  const std::string my = kAmount;
  if (!m_strAmountFrom.empty() && !m_strAmountTo.empty() && std::fabs(from - to) > 0.00001)
    s += " And " + my + "-" + SqlAmount(from) + ">=-0.000001 And " + my + "-" + SqlAmount(to) +
         "<=0.000001";
  else if (std::fabs(from) > 0.00001)
    s += " And abs(" + my + "-" + SqlAmount(from) + ")<0.00001";
  else if (std::fabs(to) > 0.00001)
    s += " And abs(" + my + "-" + SqlAmount(to) + ")<0.00001";
  return s;
}

std::string CRecSearchCriteria::SearchSql() const {
  const std::string voucher = m_bDoubleEntry ? "CER" : "DZ";
  // By the month's value: another program may write April as "4", which
  // as text would sort after "12". Records alike in these keys (a voucher
  // left blank, the rows of one voucher) follow the books: by date, then
  // by row number.
  const std::string order =
      (m_bSortByAccount ? "KNO,Val(TT)," + voucher : "Val(TT)," + voucher) + ",T,RN";
  // The last two columns are the keys before the voucher in that order:
  // RunRecordSearch places the records alike in them and in the voucher by
  // the days their dates name.
  return std::string("Select ") + kSide + "," + kAmount + ",Rtrim(T),Rtrim(" + voucher +
         "),Rtrim(KNO),Rtrim(MRY),Val(TT)," + (m_bSortByAccount ? "Rtrim(KNO)" : "''") +
         FromWhere() + " Order By " + order;
}

std::string CRecSearchCriteria::Caption(platform::db::Database* db) const {
  std::string c;
  if (!m_strAccount.empty()) c += "账户：" + GetAccountName(m_strAccount, db, AccountTable());
  char buf[128];
  if (StartMonth() == EndMonth())
    std::snprintf(buf, sizeof buf, "  %s 年 %d 月", m_strYearText.c_str(), StartMonth());
  else
    std::snprintf(buf, sizeof buf, "  %s 年 %d 月 至 %d 月", m_strYearText.c_str(), StartMonth(),
                  EndMonth());
  c += buf;
  const double from = AmountFrom(), to = AmountTo();
  if (!m_strAmountFrom.empty() && !m_strAmountTo.empty() && std::fabs(from - to) > 0.00001)
    c += " 金额在[" + SearchAmountText(from) + " ～ " + SearchAmountText(to) + "]内";
  else if (std::fabs(from) > 0.00001)
    c += " 限制金额 = " + SearchAmountText(from);
  else if (std::fabs(to) > 0.00001)
    c += " 限制金额 = " + SearchAmountText(to);
  if (m_nDirection == 1) c += "(借方)";
  if (m_nDirection == 2) c += "(贷方)";
  if (!m_strSummary.empty()) c += " 摘要包含“" + m_strSummary + "”";
  return c;
}

std::string GetAccountName(const std::string& code, platform::db::Database* db,
                           const std::string& table) {
  QZ_Dbset rs(0, 0, 1, db);
  rs.m_strTextName[0] = "Expr1000";
  rs.Open("Select Rtrim(NA) From " + std::string(table == "Subt" ? "Subt" : "XM") +
          " Where KNO=" + SqlQuote(code));
  return rs.IsEOF() ? std::string() : rs.m_strValue[0];
}

void RunRecordSearch(const std::string& sql, std::vector<CSearchRow>* lines,
                     platform::db::Database* db, const std::string& table) {
  QZ_Dbset rs(1, 1, 6, db);
  rs.m_strLongName[0] = "Expr1000";    // the side
  rs.m_strDoubleName[0] = "Expr1001";  // the amount
  for (int i = 0; i < 6; ++i)
    rs.m_strTextName[static_cast<std::size_t>(i)] = "Expr" + std::to_string(1002 + i);
  rs.Open(sql);
  std::map<std::string, std::string> names;
  double total = 0;
  int found = 0;
  // Per line: the keys before the voucher in the order of the search and
  // the date as the books order it.
  std::vector<std::string> group, day;
  const std::size_t first = lines->size();
  for (; !rs.IsEOF(); rs.MoveNext()) {
    CSearchRow row;
    group.push_back(rs.m_strValue[4] + '\t' + rs.m_strValue[5] + '\t' + rs.m_strValue[1]);
    day.push_back(LedgerDateKey(rs.m_strValue[0]));
    SplitDateText(rs.m_strValue[0], &row.m_strYear, &row.m_strMonth, &row.m_strDay);
    row.m_strVoucher = StrTrimSet(rs.m_strValue[1], " ");
    row.m_strAccount = StrTrimSet(rs.m_strValue[2], " ");
    row.m_strSummary = StrTrimSet(rs.m_strValue[3], " ");
    auto it = names.find(row.m_strAccount);
    if (it == names.end())
      it = names.emplace(row.m_strAccount, GetAccountName(row.m_strAccount, db, table)).first;
    row.m_strAccountName = it->second;
    // A record another program left without a side is on neither side
    // and adds nothing to the total, as in the books.
    row.m_nDirection = platform::db::orZero(rs.m_lValue[0]);
    row.m_dAmount = platform::db::orZero(rs.m_dValue[0]);
    total += row.m_nDirection * row.m_dAmount;
    lines->push_back(row);
    ++found;
  }
  // A date another program wrote with separators ("2026-3-7") sorts below
  // every date of digits in the text order: within its month and voucher the
  // record is placed by the day it names, as in the books.
  for (std::size_t a = 0; a < group.size();) {
    std::size_t b = a + 1;
    while (b < group.size() && group[b] == group[a]) ++b;
    if (b - a > 1) {
      std::vector<std::size_t> order(b - a);
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = a + i;
      std::stable_sort(order.begin(), order.end(), [&day](std::size_t x, std::size_t y) {
        return platform::db::compareText(day[x], day[y]) < 0;
      });
      std::vector<CSearchRow> sorted;
      for (std::size_t i : order) sorted.push_back((*lines)[first + i]);
      std::copy(sorted.begin(), sorted.end(),
                lines->begin() + static_cast<std::ptrdiff_t>(first + a));
    }
    a = b;
  }
  if (found > 1) {
    CSearchRow sum;
    sum.m_strSummary = "  合      计";
    // The total is a sum of amounts with cents: rounded to them, the last
    // bits a sum of large amounts leaves put a total of nothing on no side.
    const double net = RoundTo(total, 2);
    sum.m_nDirection = net > 0.00001 ? 1 : (net < -0.00001 ? -1 : 0);
    sum.m_dAmount = std::fabs(net);
    lines->push_back(sum);
  }
}
