#include "books/cash_check.h"

#include <algorithm>

#include "books/ledger_line.h"
#include "foundation/dao_query.h"
#include "foundation/qz_data.h"
#include "foundation/qz_number.h"
#include "ledger/xm_data_type.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

namespace {

// The records of the status the check counts, as a condition after "And".
std::string StatusFilter(int side, int include) {
  if (include) return {};
  // A mark written with a leading blank (" 2") reads as the mark ("2").
  return side ? " And (Trim(Cer)='0' Or Trim(Cer)='2' Or Trim(Cer)='')" : " And MK='4'";
}

// The account itself and its subtree; the code is data, so a wildcard in it
// matches only itself.
std::string AccountCondition(const std::string& code) {
  return "(KNO=" + SqlQuote(code) + " Or KNO Like " + SqlQuote(SqlLikeLiteral(code) + "-*") + ")";
}

}  // namespace

std::string CashCheckTable(int side) { return side ? "PX" : "P0"; }

int LoadCashCheckRows(int side, const std::string& month, int include, const std::string& code,
                      std::vector<std::string>& dates, std::vector<std::string>& vouchers,
                      std::vector<std::string>& summaries, std::vector<int>& directions,
                      std::vector<double>& amounts, platform::db::Database* db) {
  const std::string voucher = side ? "DZ" : "CER";
  platform::db::Recordset rs(*db);
  rs.open("Select F,MY,Rtrim(T),Rtrim(" + voucher + "),Rtrim(MRY),RN From " + CashCheckTable(side) +
          " Where " + XmMonthsSql(StrToInt(month), StrToInt(month)) + " And Not " +
          XmOpeningRowSql(!side) + " And " + AccountCondition(code) + StatusFilter(side, include) +
          " Order By " + voucher + ",T,RN");
  struct Row {
    int direction;
    double amount;
    std::string date, voucher, summary, dateKey;
    int rn;
  };
  std::vector<Row> rows;
  for (; !rs.isEof(); rs.moveNext()) {
    Row r{rs.isNull(0) ? 0 : static_cast<int>(rs.getLong(0)),
          rs.isNull(1) ? 0 : rs.getDouble(1),
          rs.isNull(2) ? std::string() : rs.getText(2),
          rs.isNull(3) ? std::string() : rs.getText(3),
          rs.isNull(4) ? std::string() : rs.getText(4),
          {},
          rs.isNull(5) ? 0 : static_cast<int>(rs.getLong(5))};
    r.dateKey = LedgerDateKey(r.date);
    rows.push_back(std::move(r));
  }
  // The table orders texts without regard to case and Chinese by pinyin; the
  // check matches the two sides' vouchers by their bytes, so both sides must
  // come in byte order or a voucher of both books falls into two groups.
  // Within a voucher the records go by the day their date names (a date
  // another program wrote as "2026-4-2" is the 2nd, not before the 1st),
  // then by row number.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.voucher != b.voucher) return a.voucher < b.voucher;
    if (a.dateKey != b.dateKey) return a.dateKey < b.dateKey;
    return a.rn < b.rn;
  });
  for (Row& r : rows) {
    directions.push_back(r.direction);
    amounts.push_back(r.amount);
    dates.push_back(std::move(r.date));
    vouchers.push_back(std::move(r.voucher));
    summaries.push_back(std::move(r.summary));
  }
  return static_cast<int>(rows.size());
}

double CashCheckOpeningBalance(int closing, int side, const std::string& month, int include,
                               const std::string& code, platform::db::Database* db) {
  const int m = StrToInt(month);
  const std::string period = closing
                                 ? XmMonthsSql(1, m, true)
                                 : "(" + XmMonthsSql(1, m - 1, true) + " Or (" + XmMonthsSql(m, m) +
                                       " And " + XmOpeningRowSql(!side) + "))";
  return DaoQueryDouble(db, "Select iif(Count(*)>0,sum(f*my),0) From " + CashCheckTable(side) +
                                " Where " + period + " And " + AccountCondition(code) +
                                StatusFilter(side, include));
}
