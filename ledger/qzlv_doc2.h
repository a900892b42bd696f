#pragma once
// Entry by date (template 121 "按日期录入数据"): the ledger records that
// the logged-in operator entered for one date, one grid row per record with
// its account. Variant 0 has no quantity and rate columns, variant 1 has
// them; the document takes variant 1 as soon as a row's account has
// quantity or foreign-currency accounting. Each body row has three hidden
// cells: the account name, the account's kind (FZ) and the quantity text.
// The remembered texts are the year, month, day and the read-only flag.

#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "ledger/xm_entry_doc.h"
#include "ui/qz_dlg.h"

class CQzlvDoc2 : public CXmEntryDoc {
  Q_OBJECT

 public:
  CQzlvDoc2();

  enum : int { kSummary = 1, kAccount = 2, kName = 3, kMark = 4, kVoucher = 5, kQuantity = 10,
               kRate = 14, kDebit = 20, kCredit = 22 };
  // kExtraAux: the unit or currency number of the row's account when its
  // kind was read (the row's figures are of that unit or currency).
  enum : int { kExtraName = 0, kExtraKind, kExtraQuantity, kExtraAux, kExtraCount };

  std::string m_strDate;  // YYYYMMDD
  std::string m_strDateText;

  void setTitle(const std::string& ignored) override;
  void MakeTitle() override;
  void InitDefaultTemplate(CQzFormTemplate* pTemplate) override;
  void InitDefaultColumns(CQzFormTemplate* pTemplate) override;
  int GetColumnVisibility(CQzFormTemplate* pTemplate, int index) override;
  void InitDefaultHeadNotes(CQzFormTemplate* pTemplate) override;
  bool QueryParameters(int bOpened) override;
  void LoadRows() override;
  bool IsDataModified(std::string* message) override;

  // Reads the operator's rows of the date into the grid.
  void LoadDay();
  // Moves to another date: the rows of that date, the variant they need.
  void GoToDate(const std::string& date);
  // Whether some row's account has quantity or foreign-currency accounting.
  bool NeedsQuantityColumns() const;
  // The records of the rows; the faulty rows (with reasons).
  std::vector<XmRowFault> CollectRows(std::vector<CEntryRow>& rows) override;
  // The account of a code: its kind (FZ, empty when unknown), full name
  // (not read when `name` is null) and unit or currency number (FZN, when
  // `aux` is not null); true when it is a leaf account.
  bool LookUpAccount(const std::string& code, std::string* kind, std::string* name,
                     std::string* aux = nullptr);

  // One grid row kept across a variant switch: every cell by column code,
  // the hidden cells and the blue flags (with their flag characters) by
  // column code.
  struct KeptRow {
    std::vector<std::pair<int, std::string>> cells;
    std::vector<std::pair<int, char>> flagged;
    std::vector<std::string> extra;
  };
  // The grid's rows as they stand, without validation.
  std::vector<KeptRow> GridToRows();
  // Refills the grid of the current variant from kept rows.
  void FillRows(const std::vector<KeptRow>& rows);

  // Runs dialog 881 (tests replace it); true with OK.
  std::function<bool(CQzlvDoc2& doc)> m_fnQuery;

 protected:
  // Faults show in the account column.
  int FaultColumn() override;
  // Replaces the operator's records of the date; logged.
  bool WriteRows(const std::vector<CEntryRow>& rows) override;

 private:
  void FillRow(const CEntryRow& r);
  // LookUpAccount's reading of the file.
  bool ReadAccount(const std::string& code, std::string* kind, std::string* name, std::string* aux);

  // While one pass over the day's rows runs (a load, a collection), each
  // account is read once and its look-up kept for the rows repeating it; a
  // look-up outside a pass (the save's check, typing) reads the file.
  struct AccountLook {
    bool leaf = false;
    bool named = false;  // the name was read
    std::string kind, name, aux;
  };
  class RowPass;
  std::unordered_map<std::string, AccountLook> m_passLookUps;
  // The collected rows' accounts: the kinds and units or currencies
  // ("kind|FZN") their rows show, checked again by the save.
  std::unordered_map<std::string, std::set<std::string>> m_shownAccounts;
  // The stored row of each currency number as the accounts were first read
  // with it (CurrencyRowOf): a currency given another number since is still
  // the currency the rows show.
  std::unordered_map<std::string, long long> m_currencyRows;
  bool m_bInPass = false;
};

class CQzlvView2 : public CXmEntryView {
  Q_OBJECT

 public:
  CQzlvView2();
  CQzlvDoc2* Doc() const;

  void SetupLayout() override;
  bool IsCellEditable(int row, int col, const std::string& region) override;
  void OnCellChanged(int row, int col, const std::string& region, const std::string& text) override;
  void OnEnterCell(int row, int col, const std::string& region) override;
  void FillHeadNoteValue(platform::DrawContext* pDC, CQzFormHeadNote& field) override;
  // Without the name column the code cells show the account names.
  void DrawCellString(int row, int position, platform::DrawContext* pDC, const std::string& text,
                      const std::string& align, const std::string& region, int offsetY) override;
  // The same names for the export (the caret cell included).
  std::string GetShownCellText(int row, int col) override;

  // The account cell changed: kind, name and the blue flag of an unknown
  // account or one with sub-accounts (with a beep).
  void OnAccountChanged(int row, const std::string& code);
  // Commands 43012 and 43013 (Ctrl+PageUp, Ctrl+PageDown): one day back or
  // forward inside the business year, after the question whether to save.
  void StepDay(bool forward);
  bool IsCommandEnabled(int id) override;
  bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
  void PrepareContextMenu(platform::Menu* popup) override;
  // Enter on an account cell without a leaf account opens the account list.
  bool OnEnterKey() override;
  // Double click and F2: a summary cell takes the nearest summary, any other
  // cell opens the account list.
  void OnDoubleClick() override;

  // Command 43507: the account list; on an account cell of a writable
  // document it picks a leaf account into the cell.
  void OnAccountList();
  // Command 43111 "查账": the account book of the caret row's account.
  void OnCheckBook() override;
  // A beep when the caret row's account is unknown or has sub-accounts.
  void CheckAccountCell(int row);
  // Shows or hides the quantity columns as the rows' accounts need them.
  void SwitchVariant();

  // The update hint a window sends the other windows of its document after
  // it replaced the rows (another day) or the columns (another variant).
  static constexpr long kHintRowsReplaced = 43013;
  // Rows or columns replaced in another window of the document are laid out
  // here too; the undo steps of this window name cells that now hold other
  // data, and go.
  void onUpdate(platform::ScrollView* sender, long hint) override;

  // Tests replace the account list's modal run.
  std::function<int(CQzDlg& dlg)> m_fnRunDialog;

 private:
  // Takes the document's rows, lays the grid out again when asked and puts
  // the caret on the cell given (kept inside the grid).
  void ShowRows(int caretRow, int caretCol, bool relayout);
};

// Registers the document and view of template 121.
void XmRegisterDateEntryFactories();
