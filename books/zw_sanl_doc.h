#pragma once
// The account books document (template 122 "会计账簿"): the general and
// detail ledgers of an account in amount, quantity, foreign-currency and
// multi-column form, built from the ledger records on every query and
// turned into the rows, columns and head blocks of the table document.
//
// Book kinds are the form numbers of the document's template entry:
//   0 amount ledger (three columns)    lines of CLedgerLine
//   1 quantity-amount ledger           lines of CLedgerQtyLine
//   2 foreign-currency ledger          lines of CLedgerQtyLine
//   9 multi-column ledger              lines of CLedgerMultiLine
// Module 1 reads the double-entry tables (P0, Subt), any other module the
// single-entry tables (PX, XM).
//
// A multi-column book shows one amount column per direct sub-account of
// the account, debit side first, right after the balance column. Wide
// books are divided into column pages: the first page keeps the date,
// voucher, summary, direction and balance columns; later pages drop
// direction and balance and, unless asked to repeat them, the date,
// voucher and summary columns too. The inserted columns live only in the
// in-memory form template of the current page; the stored template keeps
// the default columns.

#include <functional>
#include <string>
#include <vector>

#include "books/ledger_line.h"
#include "books/ledger_multi_line.h"
#include "forms/qz_doc.h"

struct QzNameTriple;

// Column codes of the account books (nType modulo 100).
enum ZwSanLColumn {
  kZwColYear = 2,
  kZwColMonth = 3,
  kZwColDay = 4,
  kZwColVoucher = 5,
  kZwColSummary = 6,
  kZwColDebit = 20,
  kZwColCredit = 22,
  kZwColDirection = 23,
  kZwColBalance = 24,
  kZwColDebitQty = 30,
  kZwColCreditQty = 32,
  kZwColBalanceQty = 34,
  kZwColDebitPrice = 40,
  kZwColCreditPrice = 42,
  kZwColBalancePrice = 44,
  kZwColOperator = 50,
};

class CZwSanLDoc : public CQzDoc {
  Q_OBJECT

 public:
  CZwSanLDoc();
  ~CZwSanLDoc() override;

  // The book kind: the form number of the template entry.
  int GetKind() const { return m_entry.nForm; }
  bool IsDoubleEntry() const { return m_nSoft == 1; }
  // "P0" for module 1, else "PX".
  std::string RecordTable() const { return IsDoubleEntry() ? "P0" : "PX"; }

  // --- Opening, parameters and closing --------------------------------------
  // The parameter list is stored under form 0 whatever the book's kind.
  void onCloseDocument() override;
  // Loads the 13 parameter strings into the members (defaults when the list
  // does not hold exactly 13).
  void MakeTitle() override;
  // Parameters from another module: start month, end month and a non-empty
  // account, the months two digits from "01" to "12", start not after end.
  // Single-entry books take the own-book option alone, double-entry books
  // both options (every voucher).
  bool SetParameters(std::vector<std::string> params) override;
  // The account-book query (dialog 860 in query mode); false on cancel.
  bool QueryParameters(int bOpened) override;
  void LoadRows() override;
  void InitDefaultHeadNotes(CQzFormTemplate* pTemplate) override;

  // The query of the account books: fills the members from the user's
  // choice and returns true, or false when cancelled. The account dialog
  // installs it; tests script it. Without one the stored parameters stand.
  using QueryFunction = std::function<bool(CZwSanLDoc& doc)>;
  static void SetQueryFunction(QueryFunction query);
  // After an accepted query: writes the parameter strings, puts the current
  // account first in the list when missing, and with m_bWithSubAccounts
  // replaces the list by the accounts with records (falling back to the
  // current account).
  void AcceptQuery();
  // Whether the account list fits its parameter row; false with a message.
  static bool AccountListFits(const std::vector<std::string>& accounts, std::string* message);

  // --- Building the book -----------------------------------------------------
  // Book choice and captions of the current account.
  virtual void MakeTitles();
  // The window's title names the book's account: "1002 银行存款".
  std::string TitleSubject() override;
  // Builds the lines of the current book and turns them into rows; returns
  // the number of lines. A database error is shown once and the lines built
  // so far are kept.
  virtual int BuildLedger();
  // Whether the last build met a database error (said, its lines partial).
  bool m_bReadFailed = false;
  virtual int FillAmountRows(std::vector<CLedgerLine>* lines);
  virtual int FillQuantityRows(std::vector<CLedgerQtyLine>* lines);
  // The topic of the template with the book title put in.
  void MakeTopic(int kind);
  // "#fy" of the head blocks becomes the year ("2026年").
  void PutYearInHeads();
  // The texts of the head and foot value fields (account, name, period,
  // unit, supervisor, operator).
  void FillHeadTexts();
  // A record row (not a total, opening or inserted row): its hidden voucher
  // cell (double-entry books) or status cell (single-entry books) is set.
  bool IsRecordRow(int row) const;
  // Carry rows for printing with rowsPerPage body rows a page: no record
  // row ends a page; the page ends with "  过  次  页" carrying the sums
  // since the last other row and the next starts with "  承  前  页" (a
  // blank row after a total row). Returns the inserted indexes in order.
  // Detail books only; others get none.
  std::vector<int> InsertCarryRows(int rowsPerPage);
  // Removes inserted rows, last first.
  void RemoveCarryRows(std::vector<int>* inserted);
  // Whether the printed book rules off the row: a row that is no record
  // (IsRecordRow) when its summary starts with "本" or "结" (the totals and
  // the carry to the next year), a record row when the next row is no
  // record row of the same business month. `months` is the year's calendar (QzLoadMonths);
  // without it the dates' calendar months decide.
  bool RuleUnderRow(int row, const std::vector<QzNameTriple>& months) const;
  // The same over a calendar checked once for many rows: `placesDates` is
  // what QzCheckMonths said of `months` (a damaged calendar places no date,
  // so no two voucher rows lie in different months).
  bool RuleUnderRow(int row, const std::vector<QzNameTriple>& months, bool placesDates) const;
  // The stored parameter strings (the template's remembered texts).
  std::vector<std::string>& Parameters() { return RememberedTexts(); }

  // --- Form template of the books -----------------------------------------
  // For kind 9 the current column page's multi-columns are inserted after
  // the balance column and headed.
  void LoadTemplate() override;
  void InitDefaultTemplate(CQzFormTemplate* pTemplate) override;
  void InitDefaultColumns(CQzFormTemplate* pTemplate) override;
  int GetColumnVisibility(CQzFormTemplate* pTemplate, int index) override;
  void BuildDefaultTopWords(CQzFormTemplate* pTemplate) override;
  void OnTemplateLoaded(CQzFormTemplate* pTemplate) override;
  void OnTemplateReady(CQzFormTemplate* pTemplate) override;

  // --- Multi-column book ---------------------------------------------------
  // Chooses the multi-columns and builds the lines; returns their number.
  // With m_bHideEmptyColumns, columns that are zero on every line go.
  int BuildMultiColumnLines(std::vector<CLedgerMultiLine>* lines);
  // The column paging fields from the counts, the options and
  // m_nColumnPage (reset to 0 when it points beyond the last page).
  void PageColumns();
  // A column title broken into two head lines ("\" between them) near half
  // its width, at a character boundary; short titles and templates of fewer
  // than 3 head rows keep the title.
  std::string WrapTitle(const std::string& title) const;
  // The table rows of the multi-column lines (plus the carry line to the
  // next year, which is not added to `lines`); returns the number of lines
  // turned into rows.
  virtual int FillMultiColumnRows(int count, std::vector<CLedgerMultiLine>* lines);
  // The next LoadRows lays the lines of the last multi-column build out on
  // the current column page without reading the records again: a column-page
  // step is no refresh. A book not built since, of another kind, or whose
  // read failed is built anew. The request holds for one LoadRows.
  void ReuseLinesOnNextLoad() { m_bReuseLines = true; }
  // The head blocks of kind 9 (date, voucher, summary, balance groups).
  void BuildMultiColumnTopWords(CQzFormTemplate* pTemplate);
  // Inserts the current page's multi-columns after the balance column of
  // the template; returns the index of the balance column (-1 when the
  // template has none even after its default columns were rebuilt).
  int InsertPageColumns(CQzFormTemplate* pTemplate);
  // Moves the head blocks right of the balance column and adds the debit
  // and credit groups over the page's multi-columns.
  void HeadPageColumns(CQzFormTemplate* pTemplate);

  // The next year's file exists, or (module 1) the year is at month 12,
  // and the book runs to the year's last month: the book ends with a carry
  // line to the next year. A book that ends earlier (January to May) does
  // not close the year, and its last balance is not the one carried.
  bool NeedsCarryLine() const;

  // --- Data (parameter indexes in brackets) --------------------------------
  std::vector<std::string> m_arrAccounts;  // [12] joined by ";"
  int m_nAccountCount = 0;
  int m_nAccountIndex = 0;
  std::string m_strAccount;  // [2]
  std::string m_strAccountName;
  std::string m_strOwnName;  // the account's own name, the last of the path
  std::string m_strStartMonth = "01";  // [0]
  std::string m_strEndMonth = "12";    // [1]
  std::string m_strYear;
  std::string m_strPeriod;
  std::string m_strUnitOrCurrency;
  int m_nBookChoice = 0;  // [3] 0 automatic, 1 detail, 2 general
  int m_bDetail = 1;      // [4]
  int m_bHasSubAccounts = 0;
  int m_bCounterOrUnreviewed = 0;  // [5] statusA
  int m_bOwnBook = 1;              // [6] statusB
  int m_bWithSubAccounts = 0;      // [11]
  int m_nMultiColumnCount = 0;
  int m_nDebitColumnCount = 0;
  int m_nFirstPageColumns = 5;  // [10] 3..50
  int m_nFirstPageWidth = 0;
  int m_nColumnPageCount = 0;
  int m_nColumnPage = 0;
  int m_nPageFirstColumn = 0;
  int m_nPageColumnCount = 0;
  int m_nPageDebitColumns = 0;
  int m_nBalanceColumnPos = 0;
  int m_bMultiColumn = 0;        // [7]
  int m_bHideEmptyColumns = 1;   // [8]
  int m_bRepeatDateSummary = 0;  // [9]
  std::vector<std::string> m_arrColumnCodes;
  std::vector<std::string> m_arrColumnTitles;
  std::vector<int> m_arrColumnWidths;
  std::string m_strTopic;

 private:
  // Set while the base loads the template of a kind-9 page: the loaded
  // template then gets the page's columns.
  bool m_bInsertPage = false;
  // The template of the page before its columns were inserted.
  CQzFormTemplate m_pageBase;
  // The lines of the last multi-column build, for the column pages shown
  // after it; valid while m_bLinesKept.
  std::vector<CLedgerMultiLine> m_keptLines;
  bool m_bLinesKept = false;
  bool m_bReuseLines = false;
};

// The quantity and price captions of a book kind ("数  量"/"单  价", for
// kind 2 "外币数"/"汇  率").
std::string ZwQuantityCaption(int kind);
std::string ZwPriceCaption(int kind);
