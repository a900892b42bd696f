#include "ledger/wb_currency.h"

#include <algorithm>
#include <cmath>

#include "foundation/dao_query.h"
#include "foundation/qz_data.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "platform/db/database.h"
#include "platform/db/null_value.h"
#include "platform/db/prepared_statement.h"
#include "platform/db/recordset.h"

namespace {

using platform::db::Database;

// The account tables that may hold currency accounts.
const char* const kAccountTables[] = {"Subt", "XM"};

// Rolls back an open inner or outer transaction when it was not committed.
class Savepoint {
 public:
  explicit Savepoint(Database& db) : db_(db) { db_.beginTrans(); }
  ~Savepoint() {
    if (!done_) {
      try {
        db_.rollback();
      } catch (...) {
      }
    }
  }
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;
  void commit() {
    db_.commitTrans();
    done_ = true;
  }
  void rollback() {
    db_.rollback();
    done_ = true;
  }

 private:
  Database& db_;
  bool done_ = false;
};

// Currency numbers and rate dates are held trimmed; another program may
// have stored one blank-padded (" 12") or left it empty (NULL), which the
// lists show as empty text, so rows are matched by their trimmed text.
std::string NumberIs(const char* column, const std::string& number) {
  if (number.empty()) return std::string("(") + column + " Is Null Or Trim(" + column + ")='')";
  return std::string("Trim(") + column + ")=" + SqlQuote(number);
}

int CountCurrency(const std::string& number, Database* db) {
  return DaoQueryInt(db, "Select Count(*) From Wbt Where " + NumberIs("WNO", number));
}

// Inserts a currency row inside the caller's (or a new) transaction and
// keeps it only when the number is there once.
int InsertCurrencyRow(const CWbtCurrency& c, Database* db) {
  Savepoint tx(*db);
  db->execute("Insert Into Wbt(WNO,NA,HO) Values(" + SqlQuote(c.WNO) + "," + SqlQuote(c.NA) + "," +
              SqlQuote(c.HO) + ")");
  if (CountCurrency(c.WNO, db) < 2) {
    tx.commit();
    return 1;
  }
  tx.rollback();
  return 0;
}

std::string TrimmedWhite(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

bool CWbrRate::IsSame(const CWbrRate& other) const {
  return T == other.T && std::fabs(MY1 - other.MY1) < 0.00001 &&
         std::fabs(MY2 - other.MY2) < 0.00001;
}

std::string FormatCurrencyNo(int number) { return StrFormat("%04d", number); }

int LoadCurrencies(std::vector<CWbtCurrency>& currencies, Database* db) {
  platform::db::Recordset rs(*db);
  rs.open("Select Trim(WNO),Trim(NA),Trim(HO) From Wbt Order By WNO");
  int n = 0;
  for (; !rs.isEof(); rs.moveNext(), ++n)
    currencies.push_back({TrimmedWhite(rs.getText(0)), TrimmedWhite(rs.getText(1)), TrimmedWhite(rs.getText(2))});
  return n;
}

int FindCurrency(const std::string& number, const std::vector<CWbtCurrency>& currencies) {
  for (std::size_t i = 0; i < currencies.size(); ++i)
    if (currencies[i].WNO == number) return static_cast<int>(i);
  return 0;
}

int GetNextCurrencyNo(Database* db) {
  if (DaoQueryInt(db, "Select Count(*) From Wbt") == 0) return 1;
  // Rows without a number (NULL) give an empty maximum: they count as 0.
  const double highest = platform::db::orZero(DaoQueryDouble(db, "Select Max(Val(WNO)) From Wbt"));
  return static_cast<int>(std::clamp(highest, 0.0, 9999.0)) + 1;
}

int InsertCurrency(const CWbtCurrency& currency, Database* db) {
  return InsertCurrencyRow(currency, db);
}

int UpdateCurrency(const std::string& oldNumber, const CWbtCurrency& c, Database* db) {
  Savepoint tx(*db);
  db->execute("Update Wbt Set WNO=" + SqlQuote(c.WNO) + ",NA=" + SqlQuote(c.NA) +
              ",HO=" + SqlQuote(c.HO) + " Where " + NumberIs("WNO", oldNumber));
  if (CountCurrency(c.WNO, db) > 1) {
    tx.rollback();
    return 0;
  }
  // Accounts and rates without a number belong to no currency.
  if (c.WNO != oldNumber && !oldNumber.empty()) {
    const std::string to = SqlQuote(c.WNO);
    db->execute("Update Wbr Set WNO=" + to + " Where " + NumberIs("WNO", oldNumber));
    // Only currency accounts: a quantity account's unit may read like a number.
    for (const char* table : kAccountTables)
      if (db->tableExists(table))
        db->execute(std::string("Update ") + table + " Set FZN=" + to + " Where " +
                    NumberIs("FZN", oldNumber) + " And FZ='2'");
  }
  tx.commit();
  return 1;
}

long long CurrencyRowOf(const std::string& number, Database* db) {
  if (number.empty() || !db) return 0;
  platform::db::PreparedStatement q(*db, "Select rowid From Wbt Where " + NumberIs("WNO", number));
  long long row = 0;
  int found = 0;
  while (q.step()) {
    row = q.getInt64(0);
    ++found;
  }
  return found == 1 ? row : 0;
}

bool IsCurrencyUsed(const std::string& number, Database* db) {
  if (number.empty()) return false;  // an account without a number names none
  for (const char* table : kAccountTables)
    if (db->tableExists(table) &&
        DaoQueryInt(db, std::string("Select Count(*) From ") + table + " Where " +
                            NumberIs("FZN", number) + " And FZ='2'") > 0)
      return true;
  return false;
}

int DeleteCurrency(const std::string& number, Database* db) {
  Savepoint tx(*db);
  if (IsCurrencyUsed(number, db)) return 0;
  db->execute("Delete From Wbt Where " + NumberIs("WNO", number));
  if (!number.empty()) db->execute("Delete From Wbr Where " + NumberIs("WNO", number));
  tx.commit();
  return 1;
}

int CopyCurrencies(const std::string& number, Database* target, Database* source) {
  platform::db::Recordset rs(*source);
  rs.open("Select Trim(NA),Trim(HO) From Wbt Where " + NumberIs("WNO", number));
  if (rs.isEof()) return 0;
  const CWbtCurrency c{number, TrimmedWhite(rs.getText(0)), TrimmedWhite(rs.getText(1))};
  rs.close();
  return InsertCurrencyRow(c, target);
}

int LoadWbrRates(const std::string& number, std::vector<CWbrRate>& rates, Database* db) {
  if (number.empty()) return 0;
  platform::db::Recordset rs(*db);
  rs.open("Select Trim(T),MY1,MY2 From Wbr Where " + NumberIs("WNO", number) + " Order By T,rowid");
  int n = 0;
  for (; !rs.isEof(); rs.moveNext(), ++n) {
    CWbrRate r;
    r.T = TrimmedWhite(rs.getText(0));
    r.MY1 = rs.isNull(1) ? 0 : rs.getDouble(1);
    r.MY2 = rs.isNull(2) ? 0 : rs.getDouble(2);
    rates.push_back(r);
  }
  return n;
}

int FindWbrRate(const std::string& date, const std::vector<CWbrRate>& rates) {
  for (std::size_t i = 0; i < rates.size(); ++i)
    if (rates[i].T == date) return static_cast<int>(i);
  return 0;
}

namespace {

// A rate amount as written: rounded to 2 decimals, or, when it is the amount
// the row held (`kept`), as stored, so that changing a rate's date or its
// other amount does not cut one that another program stored with more.
std::string RateAmountSql(double amount, const double* kept = nullptr) {
  if (kept && amount == *kept) return StrFormat("%.17g", amount);
  return StrFormat("%.2f", RoundTo(amount, 2));
}

int InsertRateRow(const std::string& number, const CWbrRate& rate, const CWbrRate* old,
                  Database* db) {
  const std::string w = SqlQuote(number), t = SqlQuote(rate.T);
  Savepoint tx(*db);
  db->execute(StrFormat("Insert Into Wbr(WNO,T,MY1,MY2) Values(%s,%s,%s,%s)", w, t,
                        RateAmountSql(rate.MY1, old ? &old->MY1 : nullptr),
                        RateAmountSql(rate.MY2, old ? &old->MY2 : nullptr)));
  if (DaoQueryInt(db, "Select Count(*) From Wbr Where " + NumberIs("WNO", number) + " And T=" + t) <
      2) {
    tx.commit();
    return 1;
  }
  tx.rollback();
  return 0;
}

}  // namespace

int InsertWbrRate(const std::string& number, const CWbrRate& rate, Database* db) {
  return InsertRateRow(number, rate, nullptr, db);
}

void DeleteWbrRate(const std::string& number, const std::string& date, Database* db) {
  db->execute("Delete From Wbr Where " + NumberIs("WNO", number) + " And " + NumberIs("T", date));
}

namespace {

// An amount as the rate list read it: an empty amount (NULL) was read as 0.
std::string AmountIs(const char* column, double amount) {
  return StrFormat("Abs(iif(%s Is Null,0,%s)-(%.17g))<0.00001", column, column, amount);
}

// The one row behind a listed rate: its date and both amounts, the first
// written when another program stored the same rate more than once. The
// table has no key, so this keeps a change of one of two rates of a date
// from reaching the other.
std::string OneRateRow(const std::string& number, const CWbrRate& rate) {
  return "rowid=(Select Min(rowid) From Wbr Where " + NumberIs("WNO", number) + " And " +
         NumberIs("T", rate.T) + " And " + AmountIs("MY1", rate.MY1) + " And " +
         AmountIs("MY2", rate.MY2) + ")";
}

}  // namespace

int DeleteWbrRate(const std::string& number, const CWbrRate& rate, Database* db) {
  Savepoint tx(*db);
  const std::string row = OneRateRow(number, rate);
  if (DaoQueryInt(db, "Select Count(*) From Wbr Where " + row) == 0) return 0;
  db->execute("Delete From Wbr Where " + row);
  tx.commit();
  return 1;
}

int ModifyWbrRate(const std::string& number, const std::string& oldDate, const CWbrRate& rate,
                  Database* db) {
  Savepoint tx(*db);
  DeleteWbrRate(number, oldDate, db);
  if (!InsertWbrRate(number, rate, db)) {
    tx.rollback();
    return 0;
  }
  tx.commit();
  return 1;
}

int ModifyWbrRate(const std::string& number, const CWbrRate& oldRate, const CWbrRate& rate,
                  Database* db) {
  Savepoint tx(*db);
  const std::string row = OneRateRow(number, oldRate);
  // On its own date the row is changed in place: a second rate another
  // program stored on that date neither refuses the change nor is lost.
  if (rate.T == oldRate.T && DaoQueryInt(db, "Select Count(*) From Wbr Where " + row) > 0) {
    db->execute(StrFormat("Update Wbr Set T=%s,MY1=%s,MY2=%s Where %s", SqlQuote(rate.T),
                          RateAmountSql(rate.MY1, &oldRate.MY1),
                          RateAmountSql(rate.MY2, &oldRate.MY2), row));
    tx.commit();
    return 1;
  }
  db->execute("Delete From Wbr Where " + row);
  if (!InsertRateRow(number, rate, &oldRate, db)) {
    tx.rollback();
    return 0;
  }
  tx.commit();
  return 1;
}

double GetWbrRate(const std::string& date, const std::string& code, Database* db, int tableFlag) {
  if (code.empty()) return 0;
  const std::string table = tableFlag ? "Subt" : "XM";
  if (!db->tableExists(table)) return 0;
  std::string number;
  {
    platform::db::Recordset rs(*db);
    rs.open("Select Trim(FZ),Trim(FZN) From " + table + " Where KNO=" + SqlQuote(code) +
            " Or KNO Like " + SqlQuote(SqlLikeLiteral(code) + "-*"));
    if (rs.isEof()) return 0;
    const std::string fz = TrimmedWhite(rs.getText(0));
    number = TrimmedWhite(rs.getText(1));
    rs.moveNext();
    // Exactly one account: the code exists and has no sub-accounts.
    if (!rs.isEof() || fz != "2" || number.empty()) return 0;
  }
  const std::string w = NumberIs("WNO", number);
  std::string latest;
  {
    // Only eight-digit dates order as dates: a date another program wrote
    // as "2026-6-1" sorts before every month and would hold from the first
    // day of the year on.
    platform::db::Recordset rs(*db);
    rs.open("Select Rtrim(Max(T)),Count(*) From Wbr Where " + w + " And T<=" + SqlQuote(date) +
            " And T Like '########'");
    if (rs.isEof() || rs.getLong(1) == 0) return 0;
    latest = rs.getText(0);
  }
  platform::db::Recordset rs(*db);
  rs.open("Select iif(My1=0,0,My2/My1) From Wbr Where " + w + " And T=" + SqlQuote(latest) +
          " Order By rowid");
  if (rs.isEof() || rs.isNull(0)) return 0;
  // A foreign amount near zero overflows the division: no usable rate.
  const double rate = rs.getDouble(0);
  return std::isfinite(rate) ? rate : 0;
}
