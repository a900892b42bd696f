#pragma once
// The ledger line engine: the lines of an account book built from the
// ledger records of one account (or of a list of accounts and code
// patterns), and the conditions every ledger query shares.
//
// A CLedgerLine is at once a value (one line of a book: date, voucher,
// summary, debit, credit, balance) and, when constructed from a record
// table's name, the engine object whose operations build books from that
// table. "PX" selects the single-entry ledger's tables (records PX,
// accounts XM); any other name the double-entry tables (records P0,
// accounts Subt), for the status condition the empty name included.
//
// Opening-balance records are the rows whose CER is empty (or NULL). Every
// query reads forward once; database errors are platform::db::Error and
// reach the caller with the lines appended so far left in the output.
//
// Account texts reach the SQL only quoted: a code is compared with "=" or
// matched as an escaped Like literal; in the account filter of the books
// "*" and "?" keep their wildcard meaning, every other Like special is
// literal.

#include <string>
#include <string_view>
#include <vector>

class CQzData;
namespace platform::db {
class Database;
}

// The per-account sums of SumBalanceTurnover, one element per account.
struct CLedgerSums {
  enum Index {
    kDebit = 0,     // debit amount of the period
    kDebitQty,      // debit quantity of the period
    kCredit,        // credit amount of the period
    kCreditQty,     // credit quantity of the period
    kBalance,       // closing balance amount, debit positive
    kBalanceQty,    // closing balance quantity, debit positive
    kCount
  };
  std::vector<double> m_arr[kCount];

  std::vector<double>& operator[](int j) { return m_arr[j]; }
  const std::vector<double>& operator[](int j) const { return m_arr[j]; }
};

// The debit and credit turnovers of every business month per account, from
// SumMonthTurnovers: m_arr[kind][month 0..11][account].
struct CLedgerMonthSums {
  enum Index {
    kDebit = 0,  // debit amount of the month
    kDebitQty,   // debit quantity of the month
    kCredit,     // credit amount of the month
    kCreditQty,  // credit quantity of the month
    kCount
  };
  std::vector<double> m_arr[kCount][12];
};

class CLedgerLine {
 public:
  // Captions of the engine's lines (the spaces belong to them).
  static constexpr const char* kOpeningCaption = "期 初 余 额 汇 总";
  static constexpr const char* kDetailMonthCaption = "  本 月 合 计";
  static constexpr const char* kDetailYearCaption = "  本 年 累 计";
  static constexpr const char* kGeneralMonthCaption = "本 月 合 计";
  static constexpr const char* kGeneralYearCaption = "本 年 累 计";

  CLedgerLine() = default;
  explicit CLedgerLine(std::string table) : m_strTable(std::move(table)) {}
  CLedgerLine(const CLedgerLine&) = default;
  CLedgerLine& operator=(const CLedgerLine&) = default;
  CLedgerLine(CLedgerLine&&) noexcept = default;
  CLedgerLine& operator=(CLedgerLine&&) noexcept = default;
  ~CLedgerLine() = default;

  // Empties the six texts after m_strTable and zeroes the numbers.
  void Clear();
  // Empties the six texts after m_strTable; the numbers stay.
  void ClearTexts();
  // Adds other's debit and credit, takes its balance and sets the direction
  // from that balance (tolerance 0.00001).
  void Accumulate(const CLedgerLine& other);
  // Sets year, month and day from a date of 8 characters.
  void SetDate(const std::string& date);

  // --- Engine operations (on an object made from the record table) ---
  // The detail ledger of `account` for business months start..end
  // ("01".."12"), appended to out; returns out's size afterwards.
  int BuildDetailLedger(int statusA, int statusB, const std::string& account,
                        const std::string& startMonth, const std::string& endMonth,
                        std::vector<CLedgerLine>* out, platform::db::Database* db) const;
  // The general ledger (one line per month), appended to out.
  int BuildGeneralLedger(int statusA, int statusB, const std::string& account,
                         const std::string& startMonth, const std::string& endMonth,
                         std::vector<CLedgerLine>* out, platform::db::Database* db) const;
  // The month text read as a decimal number; 0 without a leading number.
  static int MonthNumber(const std::string& month);
  // The record-status condition without a leading "And"; empty when none
  // applies. PX: statusB keeps status 0, 2 and opening rows, statusA keeps
  // status 2 and 1 (both: only 2). Other tables: without statusA only
  // reviewed vouchers (Mk='4').
  std::string RecordStatusFilter(int statusA, int statusB) const;
  // The account condition in brackets for one code or pattern, or several
  // separated by ";": each with all its sub-accounts.
  std::string AccountCodeFilter(const std::string& accounts) const;
  // Per-account turnover of startDate..endDate and closing sums up to
  // endDate for the code-table records in accounts (XM for a table other
  // than "P0", Subt for "P0"): each record row adds to the account of its
  // code and to every ancestor listed. The records are read in one pass in
  // the order they were written; each code's rows are summed in date order. Accounts whose closing sums are zero
  // (dropLevelClosing) or whose turnover is zero (dropZeroTurnover) are
  // removed from accounts and sums. kinds: 1 quantity accounts only, 2
  // foreign-currency only, 3 both, 0 neither. Returns accounts' size.
  int SumBalanceTurnover(int statusA, int statusB, bool dropLevelClosing, bool dropZeroTurnover,
                         const std::string& account, const std::string& startDate,
                         const std::string& endDate, const std::string& table,
                         platform::db::Database* db, int* kinds, std::vector<CQzData>* accounts,
                         CLedgerSums* sums) const;
  // The turnovers of the twelve business months at once (one pass over the
  // records): for each account in accounts and month m, the debit and credit
  // turnover that SumBalanceTurnover gives for the period from the first to
  // the last day of business month m, each account with every descendant.
  void SumMonthTurnovers(int statusA, int statusB, const std::string& table,
                         platform::db::Database* db, const std::vector<CQzData>& accounts,
                         CLedgerMonthSums* sums) const;
  // Replaces the texts of accounts by the concrete accounts below (or equal
  // to) them that have records; with multiColumn only accounts with records
  // below them. Returns the new count.
  int BuildAccountList(bool doubleEntry, bool multiColumn, int statusA, int statusB,
                       std::vector<std::string>* accounts, platform::db::Database* db) const;

  std::string m_strTable;
  std::string m_strYear;
  std::string m_strMonth;
  std::string m_strDay;
  std::string m_strVoucher;
  std::string m_strSummary;
  std::string m_strOperator;
  int m_nDirection = 0;
  double m_dDebit = 0;
  double m_dCredit = 0;
  double m_dBalance = 0;
};

// --- Helpers shared by the books ---

// A code or pattern made safe for a Like pattern of the books: "*" and "?"
// stay wildcards, "#" and "[" match only themselves.
std::string LedgerLikePattern(const std::string& text);
// The balance direction of an amount rounded to cents: +1 above 0, -1 below
// 0, else 0.
int LedgerDirection(double balance);
// "借", "平" or "贷" for a balance (as LedgerDirection).
std::string LedgerDirectionText(double balance);
// An amount of a book cell: precision 2, no thousands separators, empty for
// zero.
std::string LedgerAmountText(double value);
// The number of rows of "Select Count(*) " + fromWhere, for reserving room
// for a book's lines.
void LedgerReserve(std::size_t* capacity, const std::string& fromWhere,
                   platform::db::Database* db);
// Reserves room in `lines` for the records of fromWhere and the month and
// year lines between them; a book of many records would otherwise be
// copied over and over while it grows.
template <class Line>
void LedgerReserveLines(std::vector<Line>* lines, const std::string& fromWhere,
                        platform::db::Database* db) {
  std::size_t records = 0;
  LedgerReserve(&records, fromWhere, db);
  lines->reserve(lines->size() + records + 26);
}
// Closes a month of a detail book (amounts or quantities) that ends on
// `monthEnd` and holds `records` records: its month total when it holds more
// than one, then the year's running total once a month has been closed
// before (`closed`). `month` is cleared for the next month.
template <class Line>
void LedgerCloseMonth(const std::string& monthEnd, int records, int closed, Line& month,
                      Line& year, std::vector<Line>* lines) {
  year.ClearTexts();
  year.SetDate(monthEnd);
  year.m_strSummary = CLedgerLine::kDetailYearCaption;
  if (records > 1) {
    month.ClearTexts();
    month.SetDate(monthEnd);
    month.m_strSummary = CLedgerLine::kDetailMonthCaption;
    lines->push_back(month);
  }
  year.Accumulate(month);
  if (closed > 0) lines->push_back(year);
  month.Clear();
}
// The voucher column of a record table (CER of the double-entry records,
// DZ of the ledger's) and the order of a book's records.
inline const char* LedgerVoucherColumn(bool doubleEntry) { return doubleEntry ? "CER" : "DZ"; }

// Whether a record table name is the double-entry one ("P0", any case).
inline bool LedgerIsDoubleEntryTable(const std::string& table) {
  return table.size() == 2 && (table[0] == 'P' || table[0] == 'p') && table[1] == '0';
}
inline const char* LedgerRecordOrder(bool doubleEntry) {
  return doubleEntry ? " Order By T,CER,Rn" : " Order By T,Rn";
}
// A number read from a recordset: the null marker reads as 0.
double LedgerValue(double value);
// A record's date as the books compare and order it, YYYYMMDD. A date
// another program wrote with separators ("2026-4-2") reads as the day it
// names ("20260402"); any other text is returned as it is.
std::string LedgerDateKey(std::string_view date);
