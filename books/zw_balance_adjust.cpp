#include "books/zw_balance_adjust.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "books/ledger_line.h"
#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_month.h"
#include "foundation/qz_string.h"
#include "platform/db/collation.h"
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

// One side's unreconciled records, receipts first, each group by date, and
// the next to list.
template <class Items>
struct SideOf {
  const Items* items = nullptr;
  std::size_t at = 0;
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
  // The account's records are read once and placed by the day their dates
  // name: a date another program wrote with separators ("2026-4-2") sorts
  // below every date of digits in the text order, so T<=end reads it
  // whatever its day, and it is kept or left here.
  struct Item {
    std::string t, summary;
    bool fNull, myNull;
    double f, my;
  };
  std::vector<Item> ownItems, otherItems;
  double b1 = 0, r1 = 0, p1 = 0, r2 = 0, p2 = 0;
  int n1 = 0, n2 = 0;
  {
    platform::db::Recordset rs(*db);
    rs.open("Select T,F,MY,Trim(CER),RN,Rtrim(MRY) From PX Where Trim(KNO)=" + SqlQuote(code) +
            " And T<=" + SqlQuote(end) + " Order By rowid");
    for (; !rs.isEof(); rs.moveNext()) {
      if (rs.isNull(0)) continue;
      const std::string t = LedgerDateKey(rs.getText(0));
      if (platform::db::compareText(t, end) > 0) continue;
      const bool fNull = rs.isNull(1), myNull = rs.isNull(2), cerNull = rs.isNull(3);
      const double f = rs.getDouble(1), my = rs.getDouble(2);
      const std::string cer = cerNull ? std::string() : rs.getText(3);
      // The balance: Sum(F*MY) of the rows up to the end not marked "1".
      if (!cerNull && platform::db::compareText(cer, "1") != 0 && !fNull && !myNull) b1 += f * my;
      // The items of the period (a row number above 0) marked "1" or "0".
      if (platform::db::compareText(t, start) < 0 || rs.isNull(4) || !(rs.getDouble(4) > 0) ||
          cerNull)
        continue;
      const bool one = platform::db::compareText(cer, "1") == 0;
      if (!one && platform::db::compareText(cer, "0") != 0) continue;
      (one ? ownItems : otherItems)
          .push_back({t, rs.isNull(5) ? std::string() : rs.getText(5), fNull, myNull, f, my});
      if (!fNull && f == 1) {
        ++(one ? n1 : n2);
        if (!myNull) (one ? r1 : r2) += my;
      } else if (!fNull && f == -1 && !myNull) {
        (one ? p1 : p2) += my;
      }
    }
  }
  // Receipts first, each group by date (Order By -1*F,T).
  for (std::vector<Item>* items : {&ownItems, &otherItems})
    std::stable_sort(items->begin(), items->end(), [](const Item& x, const Item& y) {
      if (x.fNull != y.fNull) return x.fNull;
      if (!x.fNull && -x.f != -y.f) return -x.f < -y.f;
      return platform::db::compareText(x.t, y.t) < 0;
    });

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
  SideOf<std::vector<Item>> own, other;
  own.items = &ownItems;
  other.items = &otherItems;
  auto fill = [](SideOf<std::vector<Item>>& side, int k, int count, double payments,
                 std::string& date, std::string& summary, double& amount) {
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
      const Item& item = (*side.items)[side.at];
      date = DottedDate(RightTrim(item.t));
      summary = item.summary;
      amount = item.myNull ? 0 : item.my;
      side.state = 0;
    }
  };
  for (int k = 0;; ++k) {
    if (own.at >= own.items->size()) own.state = 2;
    if (other.at >= other.items->size()) other.state = 2;
    if (own.state == 2 && other.state == 2 && k != n1 && k != n2) break;
    line.Clear();
    fill(own, k, n1, p1, line.m_strOwnDate, line.m_strOwnSummary, line.m_dOwnAmount);
    fill(other, k, n2, p2, line.m_strOtherDate, line.m_strOtherSummary, line.m_dOtherAmount);
    rows.push_back(line);
    if (own.state == 0) ++own.at;
    if (other.state == 0) ++other.at;
  }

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
