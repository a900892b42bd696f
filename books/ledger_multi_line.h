#pragma once
// The lines of the multi-column book (one amount column per direct
// sub-account of the chosen account, debit-side columns first) and of the
// quantity book (quantity and foreign-currency accounts), with the
// operations that build them from the record table ("PX" with the accounts
// XM, or "P0" with Subt).
//
// A record belongs to a multi-column when the code of its account, cut
// after the first level below the book's account, is the column's code or
// begins with it and "-". A record that matches no column adds to no
// amount and to no balance. Database errors are platform::db::Error and
// reach the caller with the lines appended so far left in the output.

#include <string>
#include <vector>

namespace platform::db {
class Database;
}

class CLedgerMultiLine {
 public:
  CLedgerMultiLine() = default;
  CLedgerMultiLine(const CLedgerMultiLine&) = default;
  CLedgerMultiLine& operator=(const CLedgerMultiLine&) = default;
  CLedgerMultiLine(CLedgerMultiLine&&) noexcept = default;
  CLedgerMultiLine& operator=(CLedgerMultiLine&&) noexcept = default;

  // n amounts (new ones 0), then Clear.
  void SetColumnCount(int n);
  // Empties the texts, zeroes the balance and every amount.
  void Clear();
  // Zeroes every amount; texts and balance stay.
  void ZeroAmounts();
  // Takes other's texts and balance and adds its amounts over the columns
  // both lines have.
  void Accumulate(const CLedgerMultiLine& other);
  void SetDate(const std::string& date);

  std::string m_strYear;
  std::string m_strMonth;
  std::string m_strDay;
  std::string m_strVoucher;
  std::string m_strSummary;
  std::vector<double> m_arrAmounts;
  double m_dBalance = 0;
};

class CLedgerQtyLine {
 public:
  CLedgerQtyLine() = default;
  CLedgerQtyLine(const CLedgerQtyLine&) = default;
  CLedgerQtyLine& operator=(const CLedgerQtyLine&) = default;
  CLedgerQtyLine(CLedgerQtyLine&&) noexcept = default;
  CLedgerQtyLine& operator=(CLedgerQtyLine&&) noexcept = default;

  void Clear();
  // Empties year, month, day, voucher and summary; the operator stays.
  void ClearTexts();
  // Adds other's four turnovers and takes its two balances; texts stay.
  void Accumulate(const CLedgerQtyLine& other);
  void SetDate(const std::string& date);

  std::string m_strYear;
  std::string m_strMonth;
  std::string m_strDay;
  std::string m_strVoucher;
  std::string m_strSummary;
  std::string m_strOperator;
  double m_dDebitQty = 0;
  double m_dDebit = 0;
  double m_dCredit = 0;
  double m_dCreditQty = 0;
  double m_dBalance = 0;
  double m_dBalanceQty = 0;
};

// The multi-columns of `account`: its direct sub-accounts in code order,
// first those with DLF zero or positive (debit side), then those with DLF
// negative (credit side). Appends each one's code, name and width x 2 (the
// width is DLW when DLF is not 0, 5 when DLF is 0 or DLW is not positive).
// Returns the number of debit-side columns.
int SelectMultiColumns(bool doubleEntry, const std::string& account,
                       std::vector<std::string>* codes, std::vector<std::string>* titles,
                       std::vector<int>* widths, platform::db::Database* db);

// The multi-column book of `account` for business months start..end: an
// opening line, then record lines with month and year totals (monthly
// zero) or one month line and one year line per month (monthly nonzero).
// Returns the number of lines in out.
int BuildMultiColBook(bool doubleEntry, int statusA, int statusB, const std::string& account,
                      const std::vector<std::string>& codes, int debitColumns,
                      const std::string& startMonth, const std::string& endMonth,
                      std::vector<CLedgerMultiLine>* out, platform::db::Database* db,
                      int monthly);

// Called by BuildMultiColBook: condition is the status and account
// condition (may be empty), account the book's account (whose level value
// sorts the records into columns).
void BuildMultiColLedger(const std::string& table, const std::string& condition,
                         const std::string& account, const std::vector<int>& signs,
                         const std::vector<std::string>& codes, const std::string& startMonth,
                         const std::string& endMonth, std::vector<CLedgerMultiLine>* out,
                         platform::db::Database* db);
void BuildMultiColMonthly(const std::string& table, const std::string& condition,
                          const std::string& account, const std::vector<int>& signs,
                          const std::vector<std::string>& codes, const std::string& startMonth,
                          const std::string& endMonth, std::vector<CLedgerMultiLine>* out,
                          platform::db::Database* db);

// The level expression of an account code: the record's code cut after the
// first level below the account (the first level for an empty code). The
// builders compute the same value from each record's code with
// MultiColumnLevelValue rather than in SQL.
std::string MultiColumnLevelExpression(const std::string& account);
std::string MultiColumnLevelValue(const std::string& code, const std::string& account);

// The quantity book of one account (sub-accounts not included). Returns
// the number of lines in out.
int BuildQtyLedger(int statusA, int statusB, const std::string& account,
                   const std::string& startMonth, const std::string& endMonth,
                   std::vector<CLedgerQtyLine>* out, platform::db::Database* db,
                   const std::string& table);
