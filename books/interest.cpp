#include "books/interest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "books/ledger_line.h"
#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_date.h"
#include "foundation/qz_format.h"
#include "foundation/qz_month.h"
#include "foundation/qz_number.h"
#include "ledger/zw_subt.h"
#include "platform/db/database.h"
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

// The records of the account and of all its sub-accounts.
std::string SubtreeCondition(const std::string& code) {
  return " And (KNO=" + SqlQuote(code) + " Or KNO Like " + SqlQuote(SqlLikeLiteral(code) + "-*") + ")";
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

  // 1-2. The accounts, in tree order.
  CZwSubt record(AccountTable(table) == "Subt" ? 1 : 0);
  record.KNO() = code;
  std::vector<CQzData> accounts;
  if (allLevels)
    record.ReadChildren(db, accounts);
  else
    record.SelectAll(db, accounts, 2);

  // 3-4. The queries.
  std::string q1 = "Select Trim(T),f*My From " + table + " Where Cer<>'' And T>=" + SqlQuote(start) +
                   " And T<=" + SqlQuote(end);
  std::string q2 = "Select iif(Count(*)>0,sum(f*My),0) From " + table + " Where Cer<>'' And T<" +
                   SqlQuote(start);
  const std::string q3 = "Select iif(Count(*)>0,sum(f*My),0) From " + table + " Where Cer=''";
  const std::string status = CLedgerLine(table).RecordStatusFilter(statusA, statusB);
  if (!status.empty()) {
    q1 += " And " + status;
    q2 += " And " + status;
  }

  // 5. Progress above two accounts.
  const int count = static_cast<int>(accounts.size());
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
    const CQzData& account = accounts[static_cast<std::size_t>(i)];
    CInterestRow row;
    const std::string kno = RightTrim(account.m_strValue[CZwSubt::kKno]);
    const std::string k = SubtreeCondition(kno);
    double product = 0;
    {
      platform::db::Recordset rs(*db);
      for (rs.open(q1 + k); !rs.isEof(); rs.moveNext()) {
        const std::string t = RightTrim(rs.getText(0));
        int days = 0;
        if (!InterestDays(t, end, method, &days))
          return fail("账户“" + kno + "”有一条日期为“" + t + "”的账簿记录，无法计算天数，计息中止。");
        product += days * LedgerValue(rs.getDouble(1));
      }
    }
    product += period * LedgerValue(DaoQueryDouble(db, q2 + k));
    product += period * LedgerValue(DaoQueryDouble(db, q3 + k));
    if (showProgress) progress.setPosition(i + 1);
    if (std::fabs(product) < 0.001 && dropZero) continue;
    if (direction == 0) product = -product;
    row.m_strKno = kno;
    row.m_strNa = account.m_strValue[CZwSubt::kNa];
    row.m_dProduct = product;
    row.m_dInterest = product * rate * 0.001;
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
  const std::string monthText = month < 10 ? StrFormat("0%1d", month) : StrFormat("%2d", month);
  const std::string accountTable = AccountTable(table);
  const std::string opno = QzGetApp().GetOperatorNo();

  platform::db::Transaction tx(*db);
  for (std::size_t i = 0; i < interests.size(); ++i) {
    const std::string code = i < codes.size() ? RightTrim(codes[i]) : std::string();
    if (code.empty()) continue;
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
