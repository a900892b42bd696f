#pragma once
// The balance-and-turnover table (template 126 "账簿余额及发生额表"): for a
// period, the sub-accounts of one account (the next level or every level
// below it) with opening balance, debit and credit turnover and closing
// balance, and for quantity or foreign-currency accounts the quantities and
// unit prices or rates. As a balance table ("余额表") it shows the closing
// balance only.
//
// The form number is the turnover flag + 4 x the accounting kinds found
// (1 quantity, 2 foreign currency, 3 both), so that each variant keeps a
// template of its own; every load switches to the variant the accounts
// found call for. The query parameters are nine remembered texts, always
// stored under form 0.

#include <functional>
#include <string>
#include <vector>

#include "books/ledger_line.h"
#include "forms/qz_doc.h"

class CZwFaShengEDoc : public CQzDoc {
  Q_OBJECT

 public:
  CZwFaShengEDoc();

  // Column codes.
  enum : int {
    kCode = 2, kName = 3, kOpenSide = 4, kOpenAmount = 20, kDebit = 23, kCredit = 24,
    kCloseSide = 25, kCloseAmount = 26, kOpenQty = 30, kDebitQty = 33, kCreditQty = 34,
    kCloseQty = 36, kOpenPrice = 40, kDebitPrice = 43, kCreditPrice = 44, kClosePrice = 46,
  };
  // Extra cells behind the shown columns.
  enum : int { kExtraName = 0, kExtraOpenAmount, kExtraCloseAmount, kExtraOpenQty, kExtraCloseQty,
               kExtraCount };

  std::string m_strAccount;      // empty: from the top level
  std::string m_strAccountName;  // NA of m_strAccount
  std::string m_strStartDate, m_strEndDate;
  std::string m_strLevel = "1";  // "0" every level below, else the next level
  int m_nInclude = 0;            // counterpart items / unreviewed vouchers
  int m_nOwnBook = 1;            // kept and toggled; the sums do not depend on it
  int m_nDropClosing = 0;
  int m_nDropTurnover = 0;
  int m_nTurnover = 0;  // 1 balance-and-turnover table, 0 balance table
  int m_nKinds = 0;     // accounting kinds of the last load

  // True for the double-entry tables (module number 1).
  bool IsDoubleEntry() const { return m_nSoft == 1; }
  std::string AccountTable() const { return IsDoubleEntry() ? "Subt" : "XM"; }

  // --- framework hooks ---
  void MakeTitle() override;
  void InitDefaultTemplate(CQzFormTemplate* pTemplate) override;
  void InitDefaultColumns(CQzFormTemplate* pTemplate) override;
  int GetColumnVisibility(CQzFormTemplate* pTemplate, int index) override;
  void InitDefaultHeadNotes(CQzFormTemplate* pTemplate) override;
  void BuildDefaultTopWords(CQzFormTemplate* pTemplate) override;
  bool QueryParameters(int bOpened) override;
  void LoadRows() override;
  void onCloseDocument() override;

  // The period of the table for its head and its window: the common date
  // range caption, but a whole year shows its months too ("2026年01月～12月"),
  // where the caption alone would show the year only.
  std::string PeriodText() const;
  // The window's title names the period.
  std::string TitleSubject() override;

  // --- operations of the table ---
  // Fills the body rows of the kept accounts from the sums.
  virtual void FillRows(const std::vector<std::string>& codes, const std::vector<std::string>& names,
                        const CLedgerSums& sums);
  // code := the account; false when it is empty. With move the account
  // becomes its parent (empty for a level-1 code).
  virtual bool GetParentAccount(std::string* code, bool move);
  // True when code has sub-accounts; with move it becomes the account.
  // Without move (whether the command is enabled) a file another program
  // holds answers false; with move it fails as busy.
  virtual bool EnterAccount(const std::string& code, bool move);

  // Runs the query dialog 870; tests replace it. True with OK.
  std::function<bool(CZwFaShengEDoc& doc)> m_fnQuery;
  // The dialog 870 on this document's members; true with OK, the members
  // and the remembered texts then hold the answers.
  bool RunQueryDialog();

  // The remembered texts (nine query parameters).
  std::vector<std::string>& Parameters() { return RememberedTexts(); }
};

// A stored date moved by whole years into the business year
// firstDay..lastDay (YYYYMMDD) of the open file: the shift that brings it
// inside, so that a business year starting in December of the previous
// calendar year keeps its dates; when no shift does, `year` followed by the
// month and day. 29 February becomes the 28th in a year without it.
std::string QzMoveDateIntoYear(const std::string& stored, const std::string& firstDay,
                               const std::string& lastDay, int year);
