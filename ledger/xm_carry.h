#pragma once
// The ledger's year-end carry of exchange rates and closing balances from
// the previous year's data file (source) into the following one (target).
// Each runs in one transaction on the target: a database error leaves the
// target as it was and passes to the caller as platform::db::Error.

#include <string>
#include <vector>

#include "platform/db/database.h"

namespace platform {
class ProgressSink;
}

// An account or currency the carry left out, with why.
struct CarrySkip {
  std::string code;    // account code or currency number
  std::string reason;  // "目标账套中没有该账户" and the like
  double amount = 0;   // the balance (or rate) that was not carried
  // The quantity (kind 1) or foreign amount (kind 2) of an account with
  // auxiliary accounting that was not carried; kind 0 for none.
  int kind = 0;
  double quantity = 0;
};

// Brings every currency's latest exchange rate into the target (replacing
// a target rate of the same currency and date). Currencies the target does
// not have are appended to `skipped` (when given).
void CarryForwardRates(platform::db::Database* source, platform::db::Database* target,
                       platform::ProgressSink* progress, std::vector<CarrySkip>* skipped = nullptr);

// Writes every account's closing balance of the source as its opening row
// in the target (table flag 0: PX and XM; otherwise P0 and Subt). Accounts
// missing in the target or with sub-accounts there get no row; those with a
// non-zero balance are appended to `skipped` (when given). An account of
// the source without counted records closes at 0: its opening rows in the
// target are removed, as for any account whose balance is 0.
void CarryForwardBalances(int tableFlag, platform::db::Database* source,
                          platform::db::Database* target, platform::ProgressSink* progress,
                          std::vector<CarrySkip>* skipped = nullptr);

// The message listing skipped items ("" for none).
std::string DescribeSkipped(const std::vector<CarrySkip>& skipped);
