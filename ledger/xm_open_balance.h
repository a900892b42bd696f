#pragma once
// Opening balances of the ledger accounts. An opening-balance row is a row
// of the record table (PX, or the double-entry module's P0) whose CER is
// blank and whose RN is 0 (or empty); it has TT "01", MK "4", an empty DZ
// and is dated on the start of business month 1. A row with a row number is
// a booked record, with or without a mark. Opening balances are held on
// accounts without sub-accounts; a parent's balance is the sum of its
// sub-accounts' rows.
//
// The account list's opening-balance columns and totals are formatted here
// too, so that what the list shows can be checked without a window.

#include <string>
#include <vector>

#include "ledger/zw_subt.h"

namespace platform::db {
class Database;
}

class COpenBalance {
 public:
  // The table is always named by the caller: 0 PX, any other value P0.
  explicit COpenBalance(int tableFlag) : m_nTableFlag(tableFlag) {}

  int m_nTableFlag;
  double m_dQuantity = 0;  // NU (signed by the direction where summed)
  double m_dAmount = 0;    // MY (signed by the direction where summed)

  std::string GetTableName() const { return m_nTableFlag ? "P0" : "PX"; }
  // The table's opening rows (a record with a row number is a booked record
  // even without a mark, as another program may leave it).
  std::string OpeningRow() const;

  // Reads the opening row of `code`: quantity and amount into this record,
  // returns its F (0 with the record cleared when there is none). Several
  // opening rows of the account are summed on the first one's side. A row
  // with the side in the sign (as the year-end carry writes a credit
  // balance) comes back as Save writes it: the other F and the amount
  // (with its quantity) negated, so that the amount is not below 0.
  int Load(const std::string& code, platform::db::Database* db);

  // One cleared record per sub-account in `result`, each then summing the
  // signed opening rows of the sub-account and its subtree (F*MY, F*NU);
  // the quantity goes back to 0 for a sub-account whose FZ is "0". An empty
  // parent code reads every account.
  void LoadAll(const std::string& parent, std::vector<CZwSubt>& children,
               std::vector<COpenBalance>& result, platform::db::Database* db) const;

  // Replaces the opening row of `code` (and removes any of its parent) by
  // one of direction f with the quantity and amount; nothing is inserted
  // when both are (nearly) 0. The date is the start of business month 1:
  // without it nothing is written and false is returned (the caller shows
  // kNoMonthMessage). An account that has sub-accounts gets no row of its
  // own: that is a platform::db::Error saying so. One transaction: a failure
  // leaves the rows as they were (platform::db::Error passes to the caller).
  // The summary is "上 年 结 转" when the previous year's file exists, else
  // "期 初 余 额"; the operator is the logged-in one. The quantity is
  // stored with `quantityDecimals` decimals: 4 for a typed one, 6 to keep a
  // stored one (the year-end carry writes 6) as it is.
  bool Save(const std::string& code, int f, double quantity, double amount,
            platform::db::Database* db, int quantityDecimals = 4) const;
};

inline constexpr const char* kNoMonthMessage = "请先设置业务月，否则不能保存期初余额。";

// The start date of business month 1 of a year file (YYYYMMDD), empty when
// the calendar has none.
std::string XmFirstMonthStart(platform::db::Database* db);

// What a row of the account list shows in the opening-balance mode, after
// its code and name: quantity (signed, up to 4 decimals), unit price or
// rate (2 to 4 decimals, only with a quantity), side "借", "贷" or "平",
// and the absolute amount (2 decimals).
std::vector<std::string> XmOpeningBalanceColumns(const COpenBalance& balance);

// The totals under the list: the debit total, the credit total (absolute)
// and debit minus credit, each with 2 decimals right-aligned in 17
// characters.
struct XmBalanceTotals {
  double debit = 0;
  double credit = 0;
  void Add(const COpenBalance& balance);
  std::string DebitText() const;
  std::string CreditText() const;
  std::string DifferenceText() const;
};
