#include "ledger/xm_carry.h"

#include <cmath>
#include <set>

#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_format.h"
#include "foundation/qz_month.h"
#include "foundation/qz_number.h"
#include "ledger/xm_data_type.h"
#include "platform/db/null_value.h"
#include "platform/services/services.h"

namespace {

void Progress(platform::ProgressSink* progress, const std::string& text) {
  if (progress) progress->setText(text);
}

std::string WithoutBlanks(std::string s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
  return out;
}

// The stored start of business month 1 without blanks; empty when the file
// has no such row.
std::string MonthOneStart(platform::db::Database* db) {
  if (!db->tableExists("SysCsTab")) return {};
  std::vector<QzNameTriple> months;
  QzLoadMonths(months, db);
  for (const QzNameTriple& row : months)
    if (row.nNo == 1) return WithoutBlanks(row.strValue);
  return {};
}

}  // namespace

void CarryForwardRates(platform::db::Database* source, platform::db::Database* target,
                       platform::ProgressSink* progress, std::vector<CarrySkip>* skipped) {
  struct Latest {
    std::string currency, date;
  };
  std::vector<Latest> latest;
  {
    QZ_Dbset rs(0, 0, 2, source);
    rs.m_strTextName = {"Expr1000", "Expr1001"};
    rs.Open("Select Rtrim(WNo),Rtrim(Max(T)) From Wbr Group By WNo");
    for (; !rs.IsEOF(); rs.MoveNext()) latest.push_back({rs.m_strValue[0], rs.m_strValue[1]});
  }
  platform::db::Transaction tx(*target);
  for (const Latest& l : latest) {
    Progress(progress, "结转外币汇率：" + l.currency);
    const std::string w = SqlQuote(l.currency), d = SqlQuote(l.date);
    QZ_Dbset rs(0, 2, 0, source);
    rs.m_strDoubleName = {"My1", "My2"};
    rs.Open("Select My1,My2 From Wbr Where WNo=" + w + " And T=" + d);
    if (rs.IsEOF()) continue;
    if (DaoQueryInt(target, "Select Count(*) From Wbt Where WNo=" + w) <= 0) {
      if (skipped) skipped->push_back({l.currency, "目标账套中没有该外币", rs.m_dValue[1]});
      continue;
    }
    target->execute("Delete From Wbr Where WNo=" + w + " And T=" + d);
    // An amount another program left empty is carried as 0 (a rate the
    // lookup gives as 0), never as the null marker.
    target->execute(StrFormat("Insert Into Wbr(WNO,T,MY1,MY2) Values(%s,%s,%s,%s)", w, d,
                              StrFormat("%.6f", platform::db::orZero(rs.m_dValue[0])),
                              StrFormat("%.6f", platform::db::orZero(rs.m_dValue[1]))));
  }
  tx.commit();
}

void CarryForwardBalances(int tableFlag, platform::db::Database* source,
                          platform::db::Database* target, platform::ProgressSink* progress,
                          std::vector<CarrySkip>* skipped) {
  const std::string records = tableFlag ? "P0" : "PX";
  const std::string accounts = tableFlag ? "Subt" : "XM";
  const std::string opening = XmOpeningRowSql(tableFlag != 0);
  std::string date = MonthOneStart(target);
  if (date.empty()) date = MonthOneStart(source);
  if (date.empty()) date = std::to_string(QzGetApp().GetYear()) + "0101";

  struct Balance {
    std::string code;
    double amount, quantity;
  };
  std::vector<Balance> balances;
  {
    QZ_Dbset rs(0, 2, 1, source);
    rs.m_strTextName = {"Expr1000"};
    rs.m_strDoubleName = {"Expr1001", "Expr1002"};
    rs.Open("Select Rtrim(KNo),Sum(f*My),Sum(f*Nu) From " + records +
            " Where mk='4' Group By KNo");
    for (; !rs.IsEOF(); rs.MoveNext()) {
      const auto value = [](double v) { return std::isfinite(v) && std::fabs(v) < 1e18 ? v : 0.0; };
      balances.push_back({rs.m_strValue[0], value(rs.m_dValue[0]), value(rs.m_dValue[1])});
    }
  }

  platform::db::Transaction tx(*target);
  // An account of the source year that has no counted records left closes
  // at 0: an opening row that an earlier carry gave it in the target must
  // go as well, so such accounts are visited with a zero balance. Accounts
  // the source year does not know keep their opening rows.
  {
    std::set<std::string> carried;
    for (const Balance& b : balances) carried.insert(b.code);
    QZ_Dbset rs(0, 0, 1, target);
    rs.m_strTextName = {"Expr1000"};
    rs.Open("Select Rtrim(KNo) From " + records + " Where " + opening + " Group By KNo");
    for (; !rs.IsEOF(); rs.MoveNext()) {
      const std::string code = rs.m_strValue[0];
      if (carried.count(code) ||
          DaoQueryInt(source, "Select Count(*) From " + accounts + " Where KNo=" + SqlQuote(code)) <= 0)
        continue;
      balances.push_back({code, 0.0, 0.0});
    }
  }
  for (const Balance& b : balances) {
    Progress(progress, "结转分类账余额：" + b.code);
    const std::string k = SqlQuote(b.code);
    const bool nonZero = std::fabs(b.amount) >= 1e-6 || std::fabs(b.quantity) >= 1e-6;
    if (DaoQueryInt(target, "Select Count(*) From " + accounts + " Where KNo=" + k) != 1) {
      if (skipped && nonZero) skipped->push_back({b.code, "目标账套中没有该账户", b.amount});
      continue;
    }
    if (DaoQueryInt(target, "Select Count(*) From " + accounts + " Where KNo Like " +
                                SqlQuote(SqlLikeLiteral(b.code) + "-*")) > 0) {
      if (skipped && nonZero) skipped->push_back({b.code, "目标账套中该账户已有下级账户", b.amount});
      continue;
    }
    // Only the opening rows give way: a record with a row number is a booked
    // record of the new year even where another program left its mark empty.
    target->execute("Delete From " + records + " Where " + opening + " And KNo=" + k);
    bool insert = std::fabs(b.amount) >= 1e-6;
    if (!insert && std::fabs(b.quantity) >= 1e-6)
      insert = DaoQueryInt(target, "Select Count(*) From " + accounts + " Where KNo=" + k +
                                       " And FZ<>'0'") > 0;
    if (!insert) continue;
    target->execute(StrFormat(
        "Insert Into %s(TT,T,CER,RN,DZ,MRY,KNO,OPNO,F,MY,NU,MK,LY,bz) "
        "Values('01',%s,'',0,'','上年结转',%s,'',1,%s,%s,'4','0','0')",
        records, SqlQuote(date), k, StrFormat("%.2f", b.amount), StrFormat("%.6f", b.quantity)));
  }
  tx.commit();
}

std::string DescribeSkipped(const std::vector<CarrySkip>& skipped) {
  if (skipped.empty()) return {};
  std::string text = "以下项目未能结转：";
  for (const CarrySkip& s : skipped)
    text += "\n" + s.code + "  " + s.reason + "  " +
            FormatNumber(s.amount, 0, 2, 2, 1);
  return text;
}
