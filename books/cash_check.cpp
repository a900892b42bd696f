#include "books/cash_check.h"

#include "foundation/dao_query.h"
#include "foundation/qz_data.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

namespace {

// The records of the status the check counts, as a condition after "And".
std::string StatusFilter(int side, int include) {
  if (include) return {};
  return side ? " And (Cer='0' Or Cer='2' Or Cer='')" : " And MK='4'";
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
  rs.open("Select F,MY,Rtrim(T),Rtrim(" + voucher + "),Rtrim(MRY) From " + CashCheckTable(side) +
          " Where TT=" + SqlQuote(month) + " And CER<>'' And " + AccountCondition(code) +
          StatusFilter(side, include) + " Order By " + voucher + ",T,RN");
  int n = 0;
  for (; !rs.isEof(); rs.moveNext(), ++n) {
    directions.push_back(rs.isNull(0) ? 0 : rs.getLong(0));
    amounts.push_back(rs.isNull(1) ? 0 : rs.getDouble(1));
    dates.push_back(rs.isNull(2) ? std::string() : rs.getText(2));
    vouchers.push_back(rs.isNull(3) ? std::string() : rs.getText(3));
    summaries.push_back(rs.isNull(4) ? std::string() : rs.getText(4));
  }
  return n;
}

double CashCheckOpeningBalance(int closing, int side, const std::string& month, int include,
                               const std::string& code, platform::db::Database* db) {
  const std::string m = SqlQuote(month);
  const std::string period =
      closing ? "TT<=" + m : "(TT<" + m + " Or (TT=" + m + " And CER=''))";
  return DaoQueryDouble(db, "Select iif(Count(*)>0,sum(f*my),0) From " + CashCheckTable(side) +
                                " Where " + period + " And " + AccountCondition(code) +
                                StatusFilter(side, include));
}
