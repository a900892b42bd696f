#pragma once
// Entry by account and month (template 120 "按户录入数据"): the ledger
// records of one account for one month, one grid row per record, the
// account's balance at the start of the month in the head and at the end in
// the foot. Saving replaces the logged-in operator's records of that
// account and month (records without an operator code count as the
// operator's); other operators' rows are shown grey and read-only.
//
// The grid variant is the account's auxiliary accounting (0 none, 1
// quantity, 2 foreign currency); variants 1 and 2 have the quantity and
// rate columns. Each body row has two hidden cells: the quantity text and
// the code of the operator who entered the record when that is not the
// logged-in operator. The remembered texts are the year, the month, the
// account code and the read-only flag.

#include <functional>
#include <string>
#include <vector>

#include "ledger/xm_entry_doc.h"

class CQzlvDoc1 : public CXmEntryDoc {
  Q_OBJECT

 public:
  CQzlvDoc1();

  // Column codes.
  enum : int { kDay = 1, kSummary = 2, kMark = 3, kVoucher = 4, kQuantity = 10, kRate = 14,
               kDebit = 20, kCredit = 22 };
  // Hidden cells behind the shown columns.
  enum : int { kExtraQuantity = 0, kExtraOperator = 1, kExtraCount };

  std::string m_strMonth;    // YYYYMM
  std::string m_strAux;      // unit or currency name
  std::string m_strAccount;  // leaf account code
  std::string m_strName;
  std::string m_strFz = "0";
  std::string m_strFzn;  // the unit or currency number read with the rows
  // The currency's stored row (CurrencyRowOf) read with the rows; 0 for
  // another account.
  long long m_nCurrencyRow = 0;
  double m_dOpening = 0;
  int m_nAux = 0;  // 2 with auxiliary accounting

  void MakeTitle() override;
  // "1001 现金 2026年2月": the window names the account and the month.
  std::string TitleSubject() override;
  void InitDefaultTemplate(CQzFormTemplate* pTemplate) override;
  void InitDefaultColumns(CQzFormTemplate* pTemplate) override;
  int GetColumnVisibility(CQzFormTemplate* pTemplate, int index) override;
  void InitDefaultHeadNotes(CQzFormTemplate* pTemplate) override;
  bool SetParameters(std::vector<std::string> params) override;
  bool QueryParameters(int bOpened) override;
  void LoadRows() override;
  bool IsDataModified(std::string* message) override;

  // Fills the grid from the records.
  void FillRows(const std::vector<CEntryRow>& rows);
  // The records of the operator's rows; the faulty rows (with reasons).
  std::vector<XmRowFault> CollectRows(std::vector<CEntryRow>& rows) override;
  // The text of a system head or foot field ("月初余额", "账户代码", ...).
  std::string HeadFootText(const std::string& name);
  // The closing balance: opening plus debits minus credits of every row.
  double ClosingBalance();
  // "月初：250.00(贷)" and the like.
  static std::string BalanceText(const std::string& lead, double balance);
  // Whether a body row was entered by another operator.
  bool IsOtherOperatorRow(int row) const;
  // The day check: 1 to the days of the month and inside the business year.
  bool IsValidDay(const std::string& dayText);
  // The same within the business year first .. last (as XmBusinessYear
  // gives them).
  bool IsDayInYear(const std::string& dayText, const std::string& first,
                   const std::string& last) const;

  // Runs dialog 880 (tests replace it); true with OK.
  std::function<bool(CQzlvDoc1& doc)> m_fnQuery;

 protected:
  // Faults show in the day column.
  int FaultColumn() override;
  // Replaces the operator's records of the account and month; logged.
  // Refused (and said so) when the account is no longer a leaf of XM.
  bool WriteRows(const std::vector<CEntryRow>& rows) override;
};

class CQzlvView1 : public CXmEntryView {
  Q_OBJECT

 public:
  CQzlvView1();
  CQzlvDoc1* Doc() const;

  void SetupLayout() override;
  bool IsCellEditable(int row, int col, const std::string& region) override;
  void OnCellChanged(int row, int col, const std::string& region, const std::string& text) override;
  void OnEnterCell(int row, int col, const std::string& region) override;
  // Other operators' rows are grey.
  platform::ColorRef GetCellTextColor(int col, int row, const std::string& region) override;
  void FillHeadNoteValue(platform::DrawContext* pDC, CQzFormHeadNote& field) override;
  // The closing balance too, which DrawTotals draws.
  std::string GetShownNoteText(platform::DrawContext* pDC, const CQzFormHeadNote& field) override;
  // The totals line, then "月末：" and the closing balance in the place of
  // every used "月末余额" field.
  void DrawTotals(platform::DrawContext* pDC) override;
  void PrepareContextMenu(platform::Menu* popup) override;
  bool IsCommandEnabled(int id) override;
  // Double click and F2: an empty summary takes the nearest one above or below.
  void OnDoubleClick() override;
  // Command 43111 "查账": the account book of the account, months 01 to 12.
  void OnCheckBook() override;

  // The rate fill on entering an empty rate cell of a foreign-currency row.
  void FillRate(int row);
  // A block pasted over cells of another operator's rows leaves those cells
  // as they are; the user is told how many of its cells stayed out.
  void Paste() override;
};

// Registers the document and view of template 120.
void XmRegisterEntryFactories();
