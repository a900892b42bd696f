#pragma once
// The interest calculation table (template 128 "利息计算表"): for an
// interest period, the accounts of a branch of the account tree with their
// products (积数) and interest; the view moves up and down the tree, opens
// an account's book and posts the interest as ledger records.
//
// The parameters are fifteen remembered texts: start year, month, day, end
// year, month, day, account code, daily rate, direction, method, rate unit,
// all levels, status flag 1, status flag 2, drop zero.

#include <functional>
#include <string>
#include <vector>

#include "books/interest.h"
#include "forms/qz_doc.h"
#include "forms/qz_forth_view.h"

class CQzlvDoc3 : public CQzDoc {
  Q_OBJECT

 public:
  CQzlvDoc3();

  // Column codes.
  enum : int { kCode = 2, kName = 3, kProduct = 20, kInterest = 21 };
  // Extra cells behind the shown columns.
  enum : int { kExtraName = 0, kExtraProduct, kExtraInterest, kExtraCount };

  std::string m_strAccount;      // empty: the top-level accounts
  std::string m_strAccountName;  // NA of m_strAccount, for the head field
  std::string m_strStartDate, m_strEndDate;
  int m_nDirection = 1;  // 1 debit, 0 credit
  int m_nMethod = 1;     // 1 等月法, 0 实月法
  int m_nUnit = 0;       // 0 per day, 1 per month, 2 per year
  double m_dRate = 0.3;  // daily, per mille
  int m_nAllLevels = 0;
  int m_nStatusA = 0, m_nStatusB = 1;
  int m_nDropZero = 0;
  // The record table of each body row.
  std::vector<std::string> m_arKeys;
  // Set once the interest was posted from one of the document's windows:
  // every window shows the same interest, and none of them posts it again.
  bool m_bPosted = false;

  bool IsDoubleEntry() const { return m_nSoft == 1; }
  std::string RecordTable() const { return IsDoubleEntry() ? "P0" : "PX"; }
  std::string AccountTable() const { return IsDoubleEntry() ? "Subt" : "XM"; }

  // --- framework hooks ---
  void MakeTitle() override;
  void InitDefaultTemplate(CQzFormTemplate* pTemplate) override;
  void InitDefaultColumns(CQzFormTemplate* pTemplate) override;
  void InitDefaultHeadNotes(CQzFormTemplate* pTemplate) override;
  bool QueryParameters(int bOpened) override;
  void LoadRows() override;

  // Runs the parameter dialog 866; tests may replace it. True with OK.
  std::function<bool(CQzlvDoc3& doc)> m_fnQuery;
  bool RunQueryDialog();
  // Writes the parameters into the fifteen remembered texts.
  void StoreParameters();
  // Places the remembered period (texts 0 to 5) in the open file's year.
  void PlacePeriodInYear(std::vector<std::string>& texts) const;
  // The fifteen remembered texts.
  std::vector<std::string>& Parameters() { return RememberedTexts(); }
  // True when the code has sub-accounts.
  bool HasSubAccounts(const std::string& code);
  // True when the interest computed now, with the same parameters, is the
  // interest the rows show, account by account; false when records entered,
  // changed or posted since the rows were loaded give another one.
  // platform::db::Error passes to the caller.
  bool ShowsCurrentInterest();
};

class CQzlvView3 : public CForthView {
  Q_OBJECT

 public:
  enum : int {
    kBack = 43012, kEnter = 43013, kFind = 43111, kRefresh = 43112, kStatusA = 43512,
    kStatusB = 43513, kNextLevel = 43515, kAllLevels = 43516, kDropZero = 43517, kPost = 43519,
  };

  CQzlvView3();
  CQzlvDoc3* GetDoc() const { return qobject_cast<CQzlvDoc3*>(GetDocument()); }

  // The update hint a window sends the other windows of its document after
  // it reloaded the table.
  static constexpr long kHintTableReloaded = 43112;
  // A table reloaded in another window of the document is laid out here
  // too: its rows and its total row may have changed.
  void onUpdate(platform::ScrollView* sender, long hint) override;

  // Set when the view is made; cleared by a successful posting.
  bool m_bCanPost = true;

  void SetupLayout() override;
  void FillHeadNoteValue(platform::DrawContext* pDC, CQzFormHeadNote& field) override;
  void PrepareContextMenu(platform::Menu* popup) override;
  bool IsCommandEnabled(int id) override;
  bool DrawCellCustom(platform::DrawContext* pDC, int row, int col, const std::string& region) override;

  // The account name in the code cell while the name column is hidden, as
  // drawn, so that the workbook export writes what is shown.
  std::string GetShownCellText(int row, int col) override;

  bool IsCommandChecked(int id);
  void OnBack();
  void OnEnter();
  void OnFind();
  void OnRefresh();
  void OnToggle(int id);
  void OnPost();

  // The code cell of a body row; empty without the code column.
  std::string RowCode(int row) const;

 private:
  void Reload(int caretRow);
  // The row's account name when the cell is in the code column and the
  // name column is hidden; false for every other cell.
  bool NameInCodeCell(int row, int col, std::string* name);
};

// Installs the interest table's document and view in the ledger module
// (call before the module registers its templates).
void InterestRegisterFactories();
