#pragma once
// The records of the accountant-versus-cashier check: for one business
// month, the vouchered records of an account and its subtree from the
// double-entry record table (P0, side 0) or the ledger's record table (PX,
// side 1), and the balance of either side before or up to that month.
// Headless; the check's document builds its table on these.

#include <string>
#include <vector>

namespace platform::db {
class Database;
}

// The record table of a side: "P0" for side 0, "PX" for side 1.
std::string CashCheckTable(int side);

// Appends the month's records of `code` and its sub-accounts that carry a
// voucher number, ordered by voucher number (byte by byte, as the check
// matches them), date and row number, to the parallel arrays (date T,
// voucher number, summary MRY, direction F, amount MY) and returns how many
// were appended. Without `include`, side 1 leaves
// out the unreconciled counterpart items (CER "1") and side 0 the vouchers
// not yet reviewed (MK other than "4"). Database errors are
// platform::db::Error.
int LoadCashCheckRows(int side, const std::string& month, int include, const std::string& code,
                      std::vector<std::string>& dates, std::vector<std::string>& vouchers,
                      std::vector<std::string>& summaries, std::vector<int>& directions,
                      std::vector<double>& amounts, platform::db::Database* db);

// The signed balance (debit positive) of `code` and its sub-accounts on
// side `side`: with `closing` up to the end of business month `month`,
// otherwise before it together with the month's rows without a voucher
// (the opening rows). The records counted follow `include` as above.
double CashCheckOpeningBalance(int closing, int side, const std::string& month, int include,
                               const std::string& code, platform::db::Database* db);
