#pragma once
// Interest of the ledger accounts: for every account of a branch of the
// account tree the balance is summed over the days of an interest period
// (the product, 积数) and multiplied by a daily rate in per mille; the
// results can be posted back as one new ledger record per account.
//
// Rates are daily rates in per mille throughout; a monthly rate is 30 and a
// yearly rate 360 times the daily one.

#include <string>
#include <vector>

namespace platform::db {
class Database;
}

// One result row.
class CInterestRow {
 public:
  CInterestRow() = default;
  CInterestRow(const CInterestRow&) = default;
  CInterestRow& operator=(const CInterestRow&) = default;

  // Empties the texts and zeroes the numbers.
  void Clear();

  std::string m_strKno;  // account code
  std::string m_strNa;   // name, indented by level in all-levels mode
  double m_dProduct = 0;
  double m_dInterest = 0;
};

// The interest of the accounts below `code` (empty: the top level) for the
// period start..end (8-digit texts, the end day not counted) at `rate` (daily,
// per mille). direction 1 debit balances, 0 credit (signs turned); method 1
// 等月法 (whole months of 30 days), 0 实月法; allLevels 0 the accounts one
// level below, 1 the whole subtree in tree order with indented names;
// statusA/statusB pass to the ledger engine's record-status filter; dropZero
// leaves out accounts whose product is below 0.001 in size. Appends one row
// per kept account to rows and returns rows' size. `table` is the record
// table, "PX" (accounts XM) or "P0" (accounts Subt).
//
// A record whose date cannot be read stops the computation: -1 is returned
// with the message in *error (rows then hold what was appended before).
// Database errors are platform::db::Error. More than two accounts show
// progress through platform::progressSink(); its cancel stops the
// computation with a platform::db::Error of errc::kCancelled.
int ComputeInterest(const std::string& code, const std::string& start, const std::string& end,
                    double rate, int direction, int method, int allLevels, int statusA, int statusB,
                    int dropZero, std::vector<CInterestRow>& rows, platform::db::Database* db,
                    const std::string& table, std::string* error = nullptr);

// What a posting did.
struct CInterestPosting {
  int nPosted = 0;
  // Accounts left out, each with the reason ("账户不存在", "有下级账户",
  // "利息为零").
  std::vector<std::string> arSkipped;
};

// Posts the interest: one record per lowest-level account of `codes` (the
// parallel `interests` are the shown interest texts, "," allowed) dated
// `date` with the summary, debit when direction is 1, else credit. Empty
// codes are passed over; accounts with sub-accounts and amounts below
// 0.0001 are skipped and listed in the result, and so are codes that no
// longer name an account (re-coded or deleted since the interest was
// computed). All records are written in
// one transaction: a database error (platform::db::Error) leaves the table
// as it was.
CInterestPosting PostInterest(platform::db::Database* db, const std::string& date,
                              const std::string& summary, const std::vector<std::string>& codes,
                              const std::vector<std::string>& interests, const std::string& table,
                              int direction);

// Whole days from `from` to `to` (8-digit dates) as interest counts them;
// false when either is not a date.
bool InterestDays(const std::string& from, const std::string& to, int method, int* days);
