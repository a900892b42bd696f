#pragma once
// The balance reconciliation statement (余额调节表) of one ledger account:
// the book balance against the balance the counterpart reports, with the
// unreconciled receipts and payments of either side, computed from the
// reconciliation marks (PX.CER) of the records. Headless; the document and
// its dialog build on it.

#include <string>
#include <vector>

namespace platform::db {
class Database;
}

// One line of the statement.
class CBalanceAdjustRow {
 public:
  CBalanceAdjustRow() = default;
  CBalanceAdjustRow(const CBalanceAdjustRow&) = default;
  CBalanceAdjustRow& operator=(const CBalanceAdjustRow&) = default;

  // Empties the texts and zeroes the amounts.
  void Clear();

  std::string m_strOwnDate;  // "YYYY.MM.DD" of a listed own record, empty on summary lines
  std::string m_strOwnSummary;
  double m_dOwnAmount = 0;
  std::string m_strOtherDate;
  std::string m_strOtherSummary;
  double m_dOtherAmount = 0;
};

// Runs `sql`, whose first row holds a count and a sum; returns the count and
// puts the sum (0 when the count is 0) into sum.
int QueryCountAndSum(platform::db::Database* db, const std::string& sql, double& sum);

// Appends the statement lines for the account `code` between the 8-digit
// dates start and end (the end need not follow the start) to rows.
// otherBalance is the balance the counterpart reports. Database errors are
// platform::db::Error.
void BuildBalanceAdjustTable(const std::string& start, const std::string& end,
                             const std::string& code, double otherBalance,
                             platform::db::Database* db, std::vector<CBalanceAdjustRow>& rows);

// The 8-digit date "%4d%2d%2d" of year, month and day texts read as numbers,
// blanks replaced by "0".
std::string BalanceAdjustDate(const std::string& year, const std::string& month,
                              const std::string& day);

// The parameter checks of the reconciliation dialog, in their order. On a
// failure returns false with the message and the id of the control to focus.
struct CBalanceAdjustCheck {
  std::string strMessage;
  int nFocus = 0;
};
bool CheckBalanceAdjustParameters(const std::string& startYear, const std::string& startMonth,
                                  const std::string& startDay, const std::string& endYear,
                                  const std::string& endMonth, const std::string& endDay,
                                  const std::string& code, platform::db::Database* db,
                                  CBalanceAdjustCheck* failure);
