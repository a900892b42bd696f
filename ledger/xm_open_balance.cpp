#include "ledger/xm_open_balance.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "foundation/qz_app_services.h"
#include "foundation/qz_data.h"
#include "foundation/qz_dbset.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "foundation/qz_sys_cs.h"
#include "ledger/xm_data_type.h"
#include "platform/db/collation.h"
#include "platform/db/database.h"
#include "platform/db/null_value.h"

namespace {

std::string ParentOf(const std::string& code) {
  const auto pos = code.rfind('-');
  return pos == std::string::npos ? std::string() : code.substr(0, pos);
}

}  // namespace

// An opening row the books count: one with record mark "4". Another program
// may leave the mark empty or "0"; the books, the balances and the carry
// leave such a row out, so the opening balance neither shows nor replaces
// it.
std::string COpenBalance::OpeningRow() const {
  return "(" + std::string(XmOpeningRowSql(m_nTableFlag != 0)) + " And MK='4')";
}

std::string XmFirstMonthStart(platform::db::Database* db) {
  if (!db || !db->isOpen() || !db->tableExists("SysCsTab")) return {};
  std::string value = CQzSysCs(db).GetValue(4, 1);
  std::string out;
  for (char c : value)
    if (c != ' ') out += c;
  return out;
}

int COpenBalance::Load(const std::string& code, platform::db::Database* db) {
  m_dQuantity = 0;
  m_dAmount = 0;
  QZ_Dbset rs(1, 2, 0, db);
  rs.m_strLongName = {"F"};
  rs.m_strDoubleName = {"MY", "NU"};
  rs.Open("Select F,MY,NU From " + GetTableName() + " Where KNO=" + SqlQuote(code) + " And " +
          OpeningRow());
  // An empty amount or quantity (another program may leave them empty)
  // counts as nothing. Another program may also write several opening rows
  // of one account: they are summed on the side of the first row that has
  // one, as the account list sums them, so that saving the balance shown
  // keeps their total. A row without a side counts only when no row has one.
  int f = 0;
  double amountWithoutSide = 0, quantityWithoutSide = 0;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    const int side = platform::db::orZero(rs.m_lValue[0]);
    const double amount = platform::db::orZero(rs.m_dValue[0]);
    const double quantity = platform::db::orZero(rs.m_dValue[1]);
    if (side == 0) {
      amountWithoutSide += amount;
      quantityWithoutSide += quantity;
      continue;
    }
    if (f == 0) f = side;
    const double sign = (side > 0) == (f > 0) ? 1.0 : -1.0;
    m_dAmount += sign * amount;
    m_dQuantity += sign * quantity;
  }
  if (f == 0) {
    m_dAmount = amountWithoutSide;
    m_dQuantity = quantityWithoutSide;
  }
  // The year-end carry keeps the side in the sign (F 1, a credit balance
  // negative); hand it back as Save writes it: the side in F, a positive
  // amount.
  if (f != 0 && (m_dAmount < 0 || (m_dAmount == 0 && m_dQuantity < 0))) {
    f = -f;
    m_dAmount = 0.0 - m_dAmount;  // a zero stays +0, not -0
    m_dQuantity = 0.0 - m_dQuantity;
  }
  return f;
}

void COpenBalance::LoadAll(const std::string& parent, std::vector<CZwSubt>& children,
                           std::vector<COpenBalance>& result, platform::db::Database* db) const {
  result.assign(children.size(), COpenBalance(m_nTableFlag));
  // A row belongs to the first listed account that is its code or a part of
  // its code ending before a "-". The accounts are looked up by code (the
  // first of equal codes), so that a chart of thousands of accounts is not
  // walked once per row.
  std::unordered_map<std::string, std::size_t> byCode;
  byCode.reserve(children.size());
  for (std::size_t i = 0; i < children.size(); ++i) byCode.emplace(children[i].KNO(), i);
  auto add = [&](std::string code, double amount, double quantity) {
    while (!code.empty() && code.back() == ' ') code.pop_back();
    std::size_t owner = children.size();
    auto consider = [&](const std::string& part) {
      const auto found = byCode.find(part);
      if (found != byCode.end()) owner = std::min(owner, found->second);
    };
    consider(code);
    for (std::size_t dash = code.find('-'); dash != std::string::npos;
         dash = code.find('-', dash + 1))
      consider(code.substr(0, dash));
    if (owner == children.size()) return;
    // A product with an empty column is empty: it counts as nothing.
    result[owner].m_dAmount += platform::db::orZero(amount);
    result[owner].m_dQuantity += platform::db::orZero(quantity);
  };
  if (parent.empty()) {
    // Every account's opening rows: ordered by code, SQLite would walk the
    // whole table through the index on (KNO, TT), one random read per
    // record of the year. The table is read once in stored order instead,
    // and the few opening rows are put in that index's order (code, month,
    // then as written), so that every sum adds the same values in the same
    // order.
    QZ_Dbset rs(0, 2, 2, db);
    rs.m_strTextName = {"KNO", "TT"};
    rs.m_strDoubleName = {"Expr1001", "Expr1002"};
    rs.Open("Select KNO,F*MY,F*NU,TT From " + GetTableName() + " Where " + OpeningRow() +
            " Order By rowid");
    struct Row {
      std::string code, month;
      double amount, quantity;
    };
    std::vector<Row> rows;
    for (; !rs.IsEOF(); rs.MoveNext())
      rows.push_back({rs.m_strValue[0], rs.m_strValue[1], rs.m_dValue[0], rs.m_dValue[1]});
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
      const int byCode = platform::db::compareText(a.code, b.code);
      return byCode != 0 ? byCode < 0 : platform::db::compareText(a.month, b.month) < 0;
    });
    for (const Row& r : rows) add(r.code, r.amount, r.quantity);
  } else {
    QZ_Dbset rs(0, 2, 1, db);
    rs.m_strTextName = {"KNO"};
    rs.m_strDoubleName = {"Expr1001", "Expr1002"};
    rs.Open("Select KNO,F*MY,F*NU From " + GetTableName() + " Where (KNO=" + SqlQuote(parent) +
            " Or KNO Like " + SqlQuote(SqlLikeLiteral(parent) + "-*") + ") And " + OpeningRow() +
            " Order By KNO");
    for (; !rs.IsEOF(); rs.MoveNext()) add(rs.m_strValue[0], rs.m_dValue[0], rs.m_dValue[1]);
  }
  // Amounts are stored with cents: a sum is rounded to them, so that the
  // last bits a sum of large amounts leaves (10000000000.10 + 0.20 -
  // 10000000000.30) do not put an account that nets to nothing on a side.
  // A quantity stays as summed (the year-end carry writes 6 decimals), so
  // that the unit price shown is the one of the stored figures.
  for (std::size_t i = 0; i < children.size(); ++i) {
    result[i].m_dAmount = RoundTo(result[i].m_dAmount, 2);
    if (children[i].FZ() == "0") result[i].m_dQuantity = 0;
  }
}

bool COpenBalance::Save(const std::string& code, int f, double quantity, double amount,
                        platform::db::Database* db, int quantityDecimals) const {
  const std::string date = XmFirstMonthStart(db);
  if (date.size() != 8) return false;
  QzAppServices& app = QzGetApp();
  const std::string summary =
      app.GetAdjacentYearFile(true).empty() ? "期 初 余 额" : "上 年 结 转";
  const std::string table = GetTableName();
  // Opening rows hold positive amounts: a negative amount is the other side.
  if (amount < 0) {
    f = -f;
    amount = -amount;
    quantity = -quantity;
  }
  platform::db::Transaction tx(*db);
  // Another user may have given the account its first sub-account (which
  // took over its opening row) since its balance was shown: a row of its
  // own would then be counted beside its sub-accounts' rows.
  CZwSubt account(m_nTableFlag);
  account.KNO() = code;
  if (db->tableExists(account.GetTableName()) && account.HasSubAccounts(db))
    throw platform::db::Error(0, "账户“" + code + "”已有下级账户，期初余额只能录入到下级账户！");
  db->execute("Delete From " + table + " Where KNO=" + SqlQuote(code) + " And " + OpeningRow());
  const std::string parent = ParentOf(code);
  if (!parent.empty())
    db->execute("Delete From " + table + " Where KNO=" + SqlQuote(parent) + " And " + OpeningRow());
  if (std::fabs(quantity) + std::fabs(amount) > 0.0001) {
    db->execute(
        StrFormat("Insert Into %s(T,CER,RN,DZ,MRY,KNO,F,MY,NU,MK,TT,OPNO,LY,bz) "
                  "Values(%s,'',0,'',%s,%s,%d,%.2f,%.*f,'4','01',%s,'0','0')",
                  table, SqlQuote(date), SqlQuote(summary), SqlQuote(code), f, amount,
                  quantityDecimals, quantity, SqlQuote(app.GetOperatorNo())));
  }
  tx.commit();
  return true;
}

std::vector<std::string> XmOpeningBalanceColumns(const COpenBalance& b) {
  std::vector<std::string> out;
  out.push_back(FormatNumber(b.m_dQuantity, 0, 0, 4, 0));
  if (std::fabs(b.m_dQuantity) > 0.00001 && b.m_dQuantity * b.m_dAmount > 0.00001)
    out.push_back(FormatNumber(b.m_dAmount / b.m_dQuantity, 0, 2, 4, 0));
  else
    out.emplace_back();
  out.emplace_back(b.m_dAmount > 1e-6 ? "借" : b.m_dAmount < -1e-6 ? "贷" : "平");
  out.push_back(FormatNumber(std::fabs(b.m_dAmount), 0, 2, 2, 0));
  return out;
}

void XmBalanceTotals::Add(const COpenBalance& b) {
  if (b.m_dAmount > 1e-6) debit += b.m_dAmount;
  if (b.m_dAmount < -1e-6) credit += -b.m_dAmount;
}

std::string XmBalanceTotals::DebitText() const { return FormatNumber(debit, 17, 2, 2, 1); }
std::string XmBalanceTotals::CreditText() const { return FormatNumber(credit, 17, 2, 2, 1); }
std::string XmBalanceTotals::DifferenceText() const {
  // Totals that agree to the cent show 0.00, not the last bits of their
  // sums (which would read as no figure at all).
  return FormatNumber(RoundTo(debit - credit, 2), 17, 2, 2, 1);
}
