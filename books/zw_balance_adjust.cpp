#include "books/zw_balance_adjust.h"

#include <cstdio>

#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_month.h"
#include "foundation/qz_string.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

namespace {

std::string DottedDate(const std::string& t) {
  if (t.size() < 6) return t;
  return t.substr(0, 4) + "." + t.substr(4, 2) + "." + t.substr(6);
}

std::string RightTrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// One side's unreconciled records, receipts first, each group by date.
struct Side {
  Side(platform::db::Database& db) : rs(db) {}
  platform::db::Recordset rs;
  int state = 0;
};

}  // namespace

void CBalanceAdjustRow::Clear() { *this = CBalanceAdjustRow(); }

int QueryCountAndSum(platform::db::Database* db, const std::string& sql, double& sum) {
  platform::db::Recordset rs(*db);
  rs.open(sql);
  sum = 0;
  if (rs.isEof()) return 0;
  const int count = rs.getLong(0);
  if (count != 0 && !rs.isNull(1)) sum = rs.getDouble(1);
  return count;
}

void BuildBalanceAdjustTable(const std::string& start, const std::string& end,
                             const std::string& code, double otherBalance,
                             platform::db::Database* db, std::vector<CBalanceAdjustRow>& rows) {
  // The totals and the listed items come from one state of the file: a mark
  // set by another program between them would list an item under the wrong
  // heading or leave it out of its total.
  platform::db::ReadTransaction snapshot(*db);
  const std::string k = SqlQuote(code), s = SqlQuote(start), e = SqlQuote(end);
  const std::string items = " From PX Where Trim(KNO)=" + k + " And T>=" + s + " And T<=" + e +
                            " And RN>0";
  double b1 = 0, r1 = 0, p1 = 0, r2 = 0, p2 = 0;
  QueryCountAndSum(db,
                   "Select Count(*),Sum(F*MY) From PX Where Trim(KNO)=" + k + " And T<=" + e +
                       " And Trim(CER)<>'1'",
                   b1);
  const int n1 = QueryCountAndSum(db, "Select Count(*),Sum(MY)" + items + " And F=1 And Trim(CER)='1'", r1);
  QueryCountAndSum(db, "Select Count(*),Sum(MY)" + items + " And F=-1 And Trim(CER)='1'", p1);
  const int n2 = QueryCountAndSum(db, "Select Count(*),Sum(MY)" + items + " And F=1 And Trim(CER)='0'", r2);
  QueryCountAndSum(db, "Select Count(*),Sum(MY)" + items + " And F=-1 And Trim(CER)='0'", p2);

  CBalanceAdjustRow line;
  line.m_strOwnSummary = "调节前本账户余额";
  line.m_dOwnAmount = b1;
  line.m_strOtherSummary = "调节前对方账户余额";
  line.m_dOtherAmount = otherBalance;
  rows.push_back(line);
  line.Clear();
  line.m_strOwnSummary = line.m_strOtherSummary = "加：未达收入";
  line.m_dOwnAmount = r1;
  line.m_dOtherAmount = r2;
  rows.push_back(line);

  // The own side lists the counterpart's items not yet booked (CER 1), the
  // counterpart side the own items it has not yet shown (CER 0).
  Side own(*db), other(*db);
  const std::string list = "Select T,Rtrim(MRY),MY" + items + " And Trim(CER)=";
  own.rs.open(list + "'1' Order By -1*F,T");
  other.rs.open(list + "'0' Order By -1*F,T");
  auto fill = [](Side& side, int k, int count, double payments, std::string& date,
                 std::string& summary, double& amount) {
    if (k == count) {
      date.clear();
      summary = "减：未达支出";
      amount = payments;
      if (side.state == 0) side.state = 1;
    } else if (side.state == 2) {
      date.clear();
      summary.clear();
      amount = 0;
    } else {
      date = DottedDate(RightTrim(side.rs.getText(0)));
      summary = side.rs.getText(1);
      amount = side.rs.getDouble(2);
      side.state = 0;
    }
  };
  for (int k = 0;; ++k) {
    if (own.rs.isEof()) own.state = 2;
    if (other.rs.isEof()) other.state = 2;
    if (own.state == 2 && other.state == 2 && k != n1 && k != n2) break;
    line.Clear();
    fill(own, k, n1, p1, line.m_strOwnDate, line.m_strOwnSummary, line.m_dOwnAmount);
    fill(other, k, n2, p2, line.m_strOtherDate, line.m_strOtherSummary, line.m_dOtherAmount);
    rows.push_back(line);
    if (own.state == 0) own.rs.moveNext();
    if (other.state == 0) other.rs.moveNext();
  }
  own.rs.close();
  other.rs.close();

  line.Clear();
  line.m_strOwnSummary = "调节后本账户余额";
  line.m_dOwnAmount = b1 + r1 - p1;
  line.m_strOtherSummary = "调节后对方账户余额";
  line.m_dOtherAmount = otherBalance + r2 - p2;
  rows.push_back(line);
}

std::string BalanceAdjustDate(const std::string& year, const std::string& month,
                              const std::string& day) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%4d%2d%2d", StrScanInt(year), StrScanInt(month), StrScanInt(day));
  std::string s = buf;
  for (char& c : s)
    if (c == ' ') c = '0';
  return s;
}

bool CheckBalanceAdjustParameters(const std::string& startYear, const std::string& startMonth,
                                  const std::string& startDay, const std::string& endYear,
                                  const std::string& endMonth, const std::string& endDay,
                                  const std::string& code, platform::db::Database* db,
                                  CBalanceAdjustCheck* failure) {
  auto fail = [&](const char* message, int focus) {
    if (failure) *failure = {message, focus};
    return false;
  };
  const int sy = StrScanInt(startYear), sm = StrScanInt(startMonth), sd = StrScanInt(startDay);
  const int ey = StrScanInt(endYear), em = StrScanInt(endMonth), ed = StrScanInt(endDay);
  if (sy < 1990 || sy > 9999) return fail("起始时间的年度不合理，请重输!", 1105);
  if (sm < 1 || sm > 12) return fail("起始时间的月份不合理，请重输!", 1221);
  if (sd < 1 || sd > DaysInMonth(sy, sm)) return fail("起始时间的日不合理，请重输!", 1223);
  if (ey < 1990 || ey > 9999) return fail("终止时间的年度不合理，请重输!", 1220);
  if (em < 1 || em > 12) return fail("终止时间的月份不合理，请重输!", 1222);
  if (ed < 1 || ed > DaysInMonth(ey, em)) return fail("终止时间的日不合理，请重输!", 1224);
  const std::string start = BalanceAdjustDate(startYear, startMonth, startDay);
  const std::string end = BalanceAdjustDate(endYear, endMonth, endDay);
  if (start < QzGetMonthDate(db, 1, false)) return fail("起始时间小于本年度的年初日，请重输!", 1105);
  if (end > QzGetMonthDate(db, 12, true)) return fail("终止时间大于本年度的年末日，请重输!", 1220);
  if (code.empty()) return fail("指定账户不能为空，请重输!", 1225);
  // The account itself by equality and its subtree by an escaped pattern, so
  // a pasted wildcard cannot match other accounts.
  double unused = 0;
  if (QueryCountAndSum(db,
                       "Select Count(*),0 From XM Where Trim(KNO)=" + SqlQuote(code) +
                           " Or Trim(KNO) Like " + SqlQuote(SqlLikeLiteral(code) + "-*"),
                       unused) != 1)
    return fail("指定账户不存在或非明细账户，请重输!", 1225);
  if (QueryCountAndSum(db, "Select Count(*),0 From PX Where Trim(KNO)=" + SqlQuote(code), unused) == 0)
    return fail("指定账户本年度无任何数据，请重新指定其他账户！", 1225);
  return true;
}
