#pragma once
// The grid view of the balance-and-turnover table: drilling into a
// sub-account (43013 "子目余额") and back (43012 "后退"), the level and
// record options of the context menu, the head fields from the document,
// the account name in the code cell while the name column is hidden, and
// one total row when one level of sub-accounts is listed.

#include "books/zw_fasheng_doc.h"
#include "forms/qz_forth_view.h"

class CZwFaShengEView : public CForthView {
  Q_OBJECT

 public:
  enum : int {
    kBack = 43012, kEnter = 43013, kRefresh = 43112, kInclude = 43512, kOwnBook = 43513,
    kNextLevel = 43515, kAllLevels = 43516, kDropClosing = 43517, kDropTurnover = 43518,
  };

  CZwFaShengEView();
  CZwFaShengEDoc* GetDoc() const { return qobject_cast<CZwFaShengEDoc*>(GetDocument()); }

  // The update hint a window sends the other windows of its document after
  // it reloaded the table.
  static constexpr long kHintTableReloaded = 43112;
  // A table reloaded in another window of the document is laid out here
  // too: its rows, columns and total row may all have changed.
  void onUpdate(platform::ScrollView* sender, long hint) override;

  void SetupLayout() override;
  void FillHeadNoteValue(platform::DrawContext* pDC, CQzFormHeadNote& field) override;
  void PrepareContextMenu(platform::Menu* popup) override;
  bool IsCommandEnabled(int id) override;
  bool DrawCellCustom(platform::DrawContext* pDC, int row, int col, const std::string& region) override;
  void AccumulateRow(int row, std::vector<double>& sums) override;
  void DrawTotalRow(int first, int last, const std::vector<std::string>& texts,
                    platform::DrawContext* pDC) override;
  // The account name in the code cell while the name column is hidden.
  std::string GetShownCellText(int row, int col) override;
  // The balance sides' 借/贷 and the balances without their sign.
  std::vector<std::string> GetShownTotalTexts(const std::vector<std::string>& texts) override;

  // Whether a toggle command's option is on (the check mark).
  bool IsCommandChecked(int id);
  void OnEnter();
  void OnBack();
  void OnRefresh();
  void OnToggle(int id);

  // The column code of a shown column (-1 none).
  int ColumnCode(int col) const;

 private:
  // What a command may change in the document: the query and the rows.
  struct Shown {
    std::string account, accountName, level;
    int include = 0, ownBook = 0, dropClosing = 0, dropTurnover = 0, kinds = 0;
    CQzDoc::ShownRows rows;
  };
  Shown KeepShown() const;
  // Reloads the document's rows; lays the grid out again (with the page
  // setup of the new form number) when asked or the form number changed.
  // A read that fails (another program holds the file) puts back what
  // `shown` kept, so the table and its options stay as they were shown.
  void Reload(int caretRow, Shown&& shown, bool relayout = false);
  // Takes the document's rows, lays the grid out again when asked (with the
  // page setup of the form number) and puts the caret on caretRow.
  void ShowRows(int caretRow, bool relayout);
  // The account name shown in a body cell of the code column while the name
  // column is hidden (null otherwise).
  const std::string* NameInCodeCell(int row, int col) const;
};
