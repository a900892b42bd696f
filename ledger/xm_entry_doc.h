#pragma once
// What the two ledger entry documents share (by account and month, template
// 120; by date, template 121): the column table and the record cells of a
// grid row, the read-only rule, the save with its refusal of faulty rows;
// and of their views the mark column's text, the blue flagged cells, the
// recalculation of the amount cells and the account book opened by "查账".

#include <functional>
#include <string>
#include <vector>

#include "forms/qz_doc.h"
#include "forms/qz_forth_view.h"
#include "ledger/xm_entry_rows.h"

// The command of the book check.
inline constexpr int kXmCmdCheckBook = 43111;

// The codes of the columns both documents have (their numbers differ).
struct XmEntryCodes {
  int summary, mark, voucher, quantity, rate, debit, credit;
};

// One column of a document's default template.
struct XmEntryColumn {
  int code, fact, less, more;
  const char* text;
  bool quantityOnly;  // only in the variants with quantity and rate
};

// The cell of column `col` of a grid row; a column the row lacks (or -1)
// gives a scratch text, so that writes to it go nowhere.
std::string& XmCellOf(std::vector<std::string>& row, int col);

// The rate fill (XmFillRate) on a grid row, its quantity, rate, debit and
// credit in the shown columns given (-1: not shown); true when the rate
// cell was filled.
bool XmFillRateInRow(std::vector<std::string>& row, int quantity, int rate, int debit, int credit,
                     double value);

class CXmEntryDoc : public CQzDoc {
  Q_OBJECT

 public:
  explicit CXmEntryDoc(const XmEntryCodes& codes) : m_codes(codes) {}

  bool m_bFirst = true;

  // Read-only when the fourth remembered text is "1" or the operator lacks
  // the right of data entry (0213), whatever path opened the document. The
  // remembered texts are shared by every window of the kind: once the
  // document has taken its parameters, the fourth text it was opened with
  // counts (TakeReadOnlyChoice), not the one a later opening wrote.
  bool IsReadOnly() override;
  void NewData() override;
  // A read-only document says so and keeps its rows; the marks of an
  // earlier refused save go; faulty rows are marked in the column of
  // FaultColumn and nothing is written; otherwise
  // WriteRows stores the records, and a message names the rows it left out
  // for want of an amount (they stay in the grid).
  bool SaveData(int n) override;

  // The records of the rows to save; the faulty rows (with reasons). The
  // rows with something typed but no amount go to m_leftOut.
  virtual std::vector<XmRowFault> CollectRows(std::vector<CEntryRow>& rows) = 0;

  const XmEntryCodes m_codes;
  // The rows of the last collection that a save leaves out (grid rows).
  std::vector<XmRowFault> m_leftOut;

  // The fingerprint of the operator's stored rows that the grid was loaded
  // from (EntryRowsStamp); a save checks it, so that rows saved elsewhere
  // since are never overwritten unseen. Empty when none was taken.
  std::string m_strRowsStamp;

 protected:
  // Loads the operator's rows (LoadEntryRows) and takes their fingerprint,
  // both from one state of the file.
  void LoadStampedRows(const std::string& code, const std::string& monthOrDate, std::vector<CEntryRow>& rows,
                       bool byAccount);
  // The fingerprint for a save: null when none was taken.
  std::string* RowsStamp() { return m_strRowsStamp.empty() ? nullptr : &m_strRowsStamp; }
  // The first title takes variant 0; `extraCells` hidden cells per row; the
  // remembered texts, when not four, become the clock's year and month,
  // its day ("%02d") with `withDay` or else the empty text, and "0"
  // (writable). The clock is read once, so the three agree at midnight.
  void MakeEntryTitle(int extraCells, bool withDay);
  // The template's columns from `columns` (those of the quantity variants
  // only when the variant is not 0); `hiddenCode` starts hidden.
  void InitEntryColumns(CQzFormTemplate* t, const std::vector<XmEntryColumn>& columns, int hiddenCode = -1);
  // Puts a record's summary, mark, voucher, quantity (also into the hidden
  // cell `extraQuantity` after the shown ones), amount and rate into a row.
  void PutRecordCells(std::vector<std::string>& row, const CEntryRow& r, int extraQuantity);
  // Where the collection's columns stand.
  XmEntryColumns EntryColumns();
  // Has each view report the cell still being edited (its recalculation),
  // so that rows collected with the caret in a changed cell hold the change.
  void FinishViewEdits();
  // The column whose cells show the faults of a refused save.
  virtual int FaultColumn() = 0;
  // Stores the collected records and logs the change; false when that failed.
  virtual bool WriteRows(const std::vector<CEntryRow>& rows) = 0;
  std::vector<std::string>& Remembered() { return RememberedTexts(); }
  // Keeps the read-only choice of the remembered texts as this document's.
  void TakeReadOnlyChoice();

 private:
  // 1 or 0 once TakeReadOnlyChoice ran; -1 before.
  int m_nOpenedReadOnly = -1;
};

class CXmEntryView : public CForthView {
  Q_OBJECT

 public:
  // Command 43111 "查账" runs OnCheckBook when it is enabled.
  CXmEntryView();
  CXmEntryDoc* EntryDoc() const;

  // The mark column shows "本账达", "对方达" or "双方达" for its digit.
  void DrawCellString(int row, int position, platform::DrawContext* pDC, const std::string& text,
                      const std::string& align, const std::string& region, int offsetY) override;
  // The words of the mark column, as drawn, for the other columns the cell.
  std::string GetShownCellText(int row, int col) override;
  // Flagged cells (faulty or unknown) are blue.
  platform::ColorRef GetCellTextColor(int col, int row, const std::string& region) override;
  // The recalculation of a changed quantity, rate, debit or credit cell;
  // nothing for another column.
  void Recalculate(int row, int col);
  // After the recalculation or the rate fill rewrote cells of a row: the
  // totals here are drawn again, and the other windows of the document show
  // the new cells and totals. A rate filled into the cell the caret has
  // just entered is where that cell's editing starts (not the user's change).
  void ShowRecalculatedCells();
  // Command 43111 "查账": the account book of the document's account.
  virtual void OnCheckBook() = 0;
  // A block of several rows pasted over the cells from the caret down (from
  // a column other than the first, or narrower than the grid: a block copied
  // from a spreadsheet without the mark column) lands whole: the grid first
  // grows at its end by the rows the block runs past the last one, which
  // would otherwise be left out unseen.
  void Paste() override;

  // Opens the account book with its parameters (tests replace it).
  std::function<void(const std::vector<std::string>& params)> m_fnOpenBook;

 protected:
  // The rate fill (XmFillRateInRow) on body row `row` of the document;
  // true when the rate cell was filled. A fill that changed the row's
  // amount (made from the rate and the row's foreign amount) is an edit to
  // save, as a typed amount is: the window is modified, so that the save
  // command and the question on closing keep the amount the window and its
  // balance show. A fill of the rate alone (not stored) leaves it as it was.
  bool FillRateInRow(int row, int quantity, int rate, int debit, int credit, double value);
  // Whether "查账" applies: the caret on a body row, and the right to
  // see the books (0201).
  bool CanCheckBook();
  // Opens the account book of `code`, months 01 to 12.
  void OpenBook(const std::string& code);
  // Puts `items` before "剪切" in the context menu (or its first popup).
  static void InsertBeforeCut(platform::Menu* popup, std::vector<platform::MenuItem> items);
};
