#pragma once
// Journal entry rows: the ledger records (PX) that the two entry documents
// show as grid rows, their loading and saving, the month opening balance,
// the rules that turn grid rows into records, and the grid's recalculation
// of quantity, rate and amounts. Everything here works on plain texts and
// numbers, so the rules can be checked without a grid.

#include <functional>
#include <string>
#include <vector>

namespace platform::db {
class Database;
}

// One ledger record as journal entry holds it.
class CEntryRow {
 public:
  CEntryRow() = default;
  CEntryRow(const CEntryRow&) = default;
  CEntryRow& operator=(const CEntryRow&) = default;
  virtual ~CEntryRow() = default;

  std::string T;     // date YYYYMMDD
  std::string KNO;   // account code
  std::string DZ;    // voucher number, four digits or empty
  std::string MRY;   // summary
  std::string CER;   // reconciliation mark "0", "1" or "2"
  std::string OPNO;  // operator who entered the row
  int F = 0;         // 1 debit, -1 credit, 0 undecided
  double NU = 0;     // quantity or foreign amount
  double MY = 0;     // amount

  void Reset();
  // Equal date, account, summary, voucher and mark, direction, and
  // quantity and amount within 0.000001; the operator takes no part.
  bool SameContent(const CEntryRow& other) const;
};

// Appends the entry rows (RN > 0, or marked rows without a row number) of
// an account and month YYYYMM (every operator's, byAccount) or of a date
// YYYYMMDD (the logged-in operator's, with the rows without an operator
// code).
void LoadEntryRows(const std::string& code, const std::string& monthOrDate,
                   std::vector<CEntryRow>& rows, platform::db::Database* db, bool byAccount);

// A fingerprint of the rows a save replaces: the logged-in operator's entry
// rows of the account and month (byAccount) or of the date, with the rows
// without an operator code, as stored now.
// A document takes it when it loads its rows; equal fingerprints mean the
// rows were not changed in between.
std::string EntryRowsStamp(const std::string& code, const std::string& monthOrDate,
                           platform::db::Database* db, bool byAccount);

// The refusal of a save whose rows were changed elsewhere since they were
// loaded (another window or instance saved them).
extern const char* const kXmRowsChangedText;

// Replaces the logged-in operator's entry rows of the account and month
// (byAccount) or of the date by `rows`, numbered RN 1, 2, ... without gaps;
// rows with |NU| + |MY| below 0.00001 or a date that is not 8 characters
// are left out. One write transaction: while another instance holds the
// file, "有人正在存盘！" is shown and false returned; any failing statement
// rolls the whole save back (a message says so) and returns false.
// With a `stamp` (EntryRowsStamp taken when the rows were loaded), the
// save first checks, inside its transaction, that the stored rows are
// still those: when they were changed since, nothing is written,
// kXmRowsChangedText is shown and false returned. After a save *stamp is
// the fingerprint of the rows just written.
// The operator's rows include those without an operator code, which the
// entry shows as the operator's own, and marked rows without a row number:
// the save (and the fingerprint) takes them too, and writes them again
// under the operator, numbered with the others.
// With a `refusal`, it is asked first inside the transaction: a text
// refuses the save (the text is shown, nothing is written, false returned).
bool SaveEntryRows(const std::string& code, const std::string& monthOrDate,
                   const std::vector<CEntryRow>& rows, platform::db::Database* db, bool byAccount,
                   std::string* stamp = nullptr, const std::function<std::string()>& refusal = {});

// The account's balance (debit positive) before the month YYYYMM: its
// counting records (MK "4") of earlier months and its opening rows.
double MonthOpeningBalance(const std::string& code, const std::string& month,
                           platform::db::Database* db);

// ---- grid rows into records ----

// Where the columns the rules read stand among a grid's cells; -1 when
// the column is not shown.
struct XmEntryColumns {
  int summary = -1;
  int voucher = -1;
  int quantity = -1;
  int debit = -1;
  int credit = -1;
  int account = -1;  // the entry by date's account code
};

// What the document adds to a row that has an amount: its account, date and
// mark, and whether the account has auxiliary accounting. False with a
// reason refuses the row (unknown or non-leaf account, bad day, a date
// outside the business year).
using XmRowContext =
    std::function<bool(int row, CEntryRow& record, bool* auxiliary, std::string* reason)>;

struct XmRowFault {
  int row;
  std::string reason;
};

// Applies the completion rules to every grid row: summary, voucher number
// (rewritten in its cell), quantity, direction and amount; empty rows are
// skipped; rows of auxiliary accounts whose amount and quantity have
// opposite signs, and rows the context refuses, are faults. Without a
// summary or a voucher column every row is a fault. The rows that pass go
// to `out` in grid order.
// Rows without an amount or quantity that a save cannot keep, but that hold
// something typed (a summary, a voucher number, an account, an amount
// cell), go to `leftOut` with what they hold, so that the save can name
// them; blank rows go nowhere.
std::vector<XmRowFault> XmCollectEntryRows(std::vector<std::vector<std::string>>& cells,
                                           const XmEntryColumns& columns,
                                           const XmRowContext& context,
                                           std::vector<CEntryRow>& out,
                                           std::vector<XmRowFault>* leftOut = nullptr);

// The message that refuses a save with faulty rows (row numbers from 1).
std::string XmFaultMessage(const std::vector<XmRowFault>& faults);

// The message after a save that left rows without an amount out.
std::string XmLeftOutMessage(const std::vector<XmRowFault>& leftOut);

// The flag character of a cell marked by a refused save. The checks made
// while typing (an unknown account, a bad day) flag with '1'; a save's
// marks are told apart so that the next save can take them away.
inline constexpr char kXmSaveFaultFlag = '2';

// Takes away the marks of the previous refused save (kXmSaveFaultFlag);
// the flags of the checks made while typing stay. True when a mark went.
bool XmClearRowFaults(std::vector<std::string>& rowMarks);

// Marks each faulty row's cell in `column` of the grid's row marks (blue,
// kXmSaveFaultFlag unless a check made while typing flagged it already)
// and shows the message that refuses the save.
void XmShowRowFaults(const std::vector<XmRowFault>& faults, int column,
                     std::vector<std::string>& rowMarks);

// ---- the grid rules ----

// A number as the grid writes it: rounded to `precision`, trailing zeros
// cut, no separators; empty for a value that rounds to zero.
std::string XmCellNumber(double x, int precision);

// The product of a quantity and a unit price (or of a foreign amount and a
// rate) as the decimals of its factors give it: the double product kept to
// 15 significant digits, so that rounding it to cents rounds the true half
// cent up (3 x 0.145 is 0.435 and gives 0.44; its double lies just below).
double XmProduct(double a, double b);

// The rate of stored rows (MY / NU), written with 6 decimals like a
// computed one; empty without a quantity.
std::string XmLoadedRate(double my, double nu);

// The shown text of a reconciliation mark: "本账达", "对方达", "双方达" or
// empty.
std::string XmMarkText(const std::string& cell);

// Whether a row flag marks the cell of shown column `column` (blue).
bool XmIsFlagged(const std::string& flags, int column);

// One row's quantity, rate, debit and credit cells (an absent column has
// `has...` false and is neither read nor written).
struct XmAmountCells {
  bool hasQuantity = false, hasRate = false, hasDebit = false, hasCredit = false;
  std::string quantity, rate, debit, credit;
};

enum class XmChangedCell { Quantity, Rate, Debit, Credit };

// Which cells the recalculation rewrote.
struct XmRecalc {
  bool quantity = false, rate = false, debit = false, credit = false;
};

// The recalculation after the user changed one cell (its new text already
// in `cells`): a negative rate turns positive, a debit empties the credit
// and the reverse, quantity and amount give the rate, quantity and rate
// give the amount. The amount of the last step uses the exact rate of the
// step before, not its 6-decimal text.
XmRecalc XmRecalculate(XmAmountCells& cells, XmChangedCell changed);

// The rate fill on entering an empty rate cell of a foreign-currency row:
// the rate of the account's currency on the date (0: nothing changes).
// True when the cell was filled (and the amount recomputed when the row
// has a quantity).
bool XmFillRate(XmAmountCells& cells, double rate);
