#include "ledger/xm_carry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <unordered_map>

#include "foundation/dao_query.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_format.h"
#include "foundation/qz_month.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "ledger/xm_data_type.h"
#include "platform/db/collation.h"
#include "platform/db/null_value.h"
#include "platform/db/prepared_statement.h"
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

struct CarryBalance {
  std::string code;
  double amount, quantity;
};

// An amount the carry can write: a sum that is empty or beyond any amount
// (the null marker among them) is 0.
double CarriedValue(double v) { return std::isfinite(v) && std::fabs(v) < 1e18 ? v : 0.0; }

// Every account's balance of the counted records (mark '4') of `records`,
// Sum(f*My) and Sum(f*Nu) grouped by account, in account order. The table
// is read once in stored order: grouped by SQLite through the index on
// (KNO, TT) it takes one random read per record of the year, seconds on a
// large year. The rows are then put in that index's order (code and month
// by the text rules, then as written), so that each sum adds the same
// values in the same order and the code shown is the first row's.
std::vector<CarryBalance> SourceBalances(platform::db::Database* source,
                                         const std::string& records) {
  // The distinct codes and months, each row pointing at its own; NULL is
  // kept apart from every text (and comes before them, as in the index).
  struct Texts {
    std::vector<std::string> values;
    std::vector<bool> isNull;
    std::unordered_map<std::string, int> ids;
    int nullId = -1;
    int Id(const platform::db::PreparedStatement& st, int column) {
      if (st.isNull(column)) {
        if (nullId < 0) nullId = Add(std::string(), true);
        return nullId;
      }
      std::string text = st.getText(column);
      const auto found = ids.find(text);
      if (found != ids.end()) return found->second;
      const int id = Add(text, false);
      ids.emplace(std::move(text), id);
      return id;
    }
    int Add(const std::string& text, bool null) {
      values.push_back(text);
      isNull.push_back(null);
      return static_cast<int>(values.size()) - 1;
    }
    // The rank of each id in the index's order; texts equal by the text
    // rules share one.
    std::vector<int> Ranks() const {
      std::vector<int> order(values.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
      const auto compare = [&](int a, int b) {
        if (isNull[a] || isNull[b]) return isNull[a] == isNull[b] ? 0 : isNull[a] ? -1 : 1;
        return platform::db::compareText(values[a], values[b]);
      };
      std::sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });
      std::vector<int> rank(values.size());
      int r = 0;
      for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && compare(order[i - 1], order[i]) != 0) ++r;
        rank[order[i]] = r;
      }
      return rank;
    }
  };
  struct Row {
    int code, month;
    double amount, quantity;
    bool amountNull, quantityNull;
  };
  Texts codes, months;
  std::vector<Row> rows;
  {
    platform::db::PreparedStatement st(
        *source, "Select Rtrim(KNo),TT,f*My,f*Nu From " + records + " Where mk='4' Order By rowid");
    while (st.step())
      rows.push_back({codes.Id(st, 0), months.Id(st, 1), st.getDouble(2), st.getDouble(3),
                      st.isNull(2), st.isNull(3)});
  }
  const std::vector<int> codeRank = codes.Ranks(), monthRank = months.Ranks();
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    const int ca = codeRank[a.code], cb = codeRank[b.code];
    return ca != cb ? ca < cb : monthRank[a.month] < monthRank[b.month];
  });
  std::vector<CarryBalance> balances;
  for (std::size_t i = 0; i < rows.size();) {
    double amount = 0, quantity = 0;
    bool anyAmount = false, anyQuantity = false;
    std::size_t j = i;
    for (; j < rows.size() && codeRank[rows[j].code] == codeRank[rows[i].code]; ++j) {
      if (!rows[j].amountNull) amount += rows[j].amount, anyAmount = true;
      if (!rows[j].quantityNull) quantity += rows[j].quantity, anyQuantity = true;
    }
    // The sums as the engine gives them: no value at all is empty (0 here).
    balances.push_back({codes.values[rows[i].code], anyAmount ? CarriedValue(amount) : 0.0,
                        anyQuantity ? CarriedValue(quantity) : 0.0});
    i = j;
  }
  return balances;
}

// An opening row of the target with its account code (Rtrim), ordered by
// code by the text rules.
struct CarryOpeningRow {
  std::string code;
  std::int64_t rowid;
  bool isNull;
  bool Before(const CarryOpeningRow& other) const {
    if (isNull || other.isNull) return isNull && !other.isNull;
    return platform::db::compareText(code, other.code) < 0;
  }
};

std::vector<CarryOpeningRow> TargetOpeningRows(platform::db::Database* target,
                                               const std::string& records,
                                               const std::string& opening) {
  std::vector<CarryOpeningRow> rows;
  platform::db::PreparedStatement st(
      *target, "Select Rtrim(KNo),rowid From " + records + " Where " + opening);
  while (st.step())
    rows.push_back({st.isNull(0) ? std::string() : st.getText(0), st.getInt64(1), st.isNull(0)});
  std::stable_sort(rows.begin(), rows.end(),
                   [](const CarryOpeningRow& a, const CarryOpeningRow& b) { return a.Before(b); });
  return rows;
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
    // Only eight-digit dates, as the rate lookup takes them: a date another
    // program wrote as "2025-6-2" sorts above every rate of an earlier
    // year, and carried in place of the latest usable rate it would leave
    // the new year without one.
    rs.Open("Select Rtrim(WNo),Rtrim(Max(T)) From Wbr Where T Like '########' Group By WNo");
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
    // The number as the lists and the lookup read it: a currency another
    // program stored as " 12" has its rates under "12" and is copied into
    // the target as stored.
    const std::string number = "Trim(WNo)=" + SqlQuote(StrTrimSet(l.currency, " "));
    if (DaoQueryInt(target, "Select Count(*) From Wbt Where " + number) <= 0) {
      if (skipped) skipped->push_back({l.currency, "目标账套中没有该外币", rs.m_dValue[1]});
      continue;
    }
    target->execute("Delete From Wbr Where " + number + " And T=" + d);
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

  std::vector<CarryBalance> balances = SourceBalances(source, records);
  platform::db::Transaction tx(*target);
  // An account of the source year that has no counted records left closes
  // at 0: an opening row that an earlier carry gave it in the target must
  // go as well, so such accounts are visited with a zero balance. Accounts
  // the source year does not know keep their opening rows. The target's
  // opening rows are found in one pass over its records (in a year already
  // booked, a search per account would read every record of it through
  // the index); codes compare by the text rules, as the engine's do.
  std::vector<CarryOpeningRow> openingRows = TargetOpeningRows(target, records, opening);
  {
    const auto textLess = [](const std::string& a, const std::string& b) {
      return platform::db::compareText(a, b) < 0;
    };
    std::set<std::string, decltype(textLess)> carried(textLess);
    for (const CarryBalance& b : balances) carried.insert(b.code);
    std::string last;
    bool first = true;
    for (const CarryOpeningRow& row : openingRows) {
      if (!first && platform::db::compareText(row.code, last) == 0) continue;
      first = false;
      last = row.code;
      if (carried.count(row.code) ||
          DaoQueryInt(source,
                      "Select Count(*) From " + accounts + " Where KNo=" + SqlQuote(row.code)) <= 0)
        continue;
      balances.push_back({row.code, 0.0, 0.0});
    }
  }
  platform::db::PreparedStatement remove(*target, "Delete From " + records + " Where rowid=?");
  for (const CarryBalance& b : balances) {
    Progress(progress, "结转分类账余额：" + b.code);
    const std::string k = SqlQuote(b.code);
    const bool nonZero = std::fabs(b.amount) >= 1e-6 || std::fabs(b.quantity) >= 1e-6;
    // A skipped account names its quantity or foreign amount too, which a
    // balance of 0.00 would otherwise hide.
    const auto skip = [&](const char* reason) {
      if (!skipped || !nonZero) return;
      CarrySkip s{b.code, reason, b.amount};
      if (std::fabs(b.quantity) >= 1e-6) {
        const std::string fz =
            DaoQueryString(source, "Select Trim(FZ) From " + accounts + " Where KNo=" + k);
        s.kind = fz == "1" ? 1 : fz == "2" ? 2 : 0;
        if (s.kind) s.quantity = b.quantity;
      }
      skipped->push_back(s);
    };
    if (DaoQueryInt(target, "Select Count(*) From " + accounts + " Where KNo=" + k) != 1) {
      skip("目标账套中没有该账户");
      continue;
    }
    if (DaoQueryInt(target, "Select Count(*) From " + accounts + " Where KNo Like " +
                                SqlQuote(SqlLikeLiteral(b.code) + "-*")) > 0) {
      skip("目标账套中该账户已有下级账户");
      continue;
    }
    // Only the opening rows give way: a record with a row number is a booked
    // record of the new year even where another program left its mark empty.
    const auto same = std::equal_range(
        openingRows.begin(), openingRows.end(), CarryOpeningRow{b.code, 0, false},
        [](const CarryOpeningRow& x, const CarryOpeningRow& y) { return x.Before(y); });
    for (auto row = same.first; row != same.second; ++row) {
      remove.bind(1, row->rowid);
      remove.execute();
    }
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
  for (const CarrySkip& s : skipped) {
    text += "\n" + s.code + "  " + s.reason + "  " + FormatNumber(s.amount, 0, 2, 2, 1);
    if (s.kind != 0)
      text +=
          std::string(s.kind == 1 ? "  数量 " : "  外币 ") + FormatNumber(s.quantity, 0, 0, 6, 1);
  }
  return text;
}
