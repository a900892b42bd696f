#pragma once
// The view of the account books (template 122): the book's grid with its
// context menu, browsing to the previous or next account (Ctrl+PgUp,
// Ctrl+PgDn) and to the left or right column page of a wide multi-column
// book (Ctrl+Left, Ctrl+Right), the output choice, the two record-status
// options, the head and foot texts, column widths kept per multi-column page
// layout, and the carry rows at printed page ends.

#include <vector>

#include "books/zw_sanl_doc.h"
#include "forms/qz_forth_view.h"
#include "platform/framework/print.h"

// Commands of the account books view.
inline constexpr int kZwCmdPrevAccount = 43012;   // "上一个账户\tCtrl+PgUp"
inline constexpr int kZwCmdNextAccount = 43013;   // "下一个账户\tCtrl+PgDn"
inline constexpr int kZwCmdLeftPage = 43026;      // "左栏页\tCtrl+←"
inline constexpr int kZwCmdRightPage = 43027;     // "右栏页\tCtrl+→"
inline constexpr int kZwCmdVoucher = 43111;       // "查凭证"
inline constexpr int kZwCmdRefresh = 43112;       // "刷新"
inline constexpr int kZwCmdOutputAuto = 43509;    // "自动选择输出方式"
inline constexpr int kZwCmdOutputDetail = 43510;  // "输出明细记录"
inline constexpr int kZwCmdOutputSummary = 43511; // "输出汇总记录"
inline constexpr int kZwCmdCounter = 43512;       // "含对方账户账簿记录" / "包含未核凭证"
inline constexpr int kZwCmdOwnBook = 43513;       // "含本账户账簿记录"
inline constexpr int kZwCmdOverprint = 43400;     // "套打(&T)\tCtrl+T"

class CZwSanLView : public CForthView {
  Q_OBJECT

 public:
  CZwSanLView();
  ~CZwSanLView() override;

  CZwSanLDoc* GetBooksDoc() const;

  // A book rebuilt in another window of the document is laid out here too:
  // its kind, columns and rows may all have changed.
  void onUpdate(platform::ScrollView* sender, long hint) override;
  void SetupLayout() override;
  // On paper, detail books get red rules under the last record of each
  // month and under the total lines.
  void onDraw(platform::DrawContext& dc) override;
  void OnBeforePagination() override;
  bool onPreparePrinting(platform::PrintInfo& info) override;
  // Puts the carry rows back when an earlier pass removed them.
  void onBeginPrinting(platform::DrawContext& dc, platform::PrintInfo& info) override;
  void onEndPrinting(platform::DrawContext& dc, platform::PrintInfo& info) override;
  void PrepareHeadNote(CQzFormHeadNote& note) override;
  void PrepareContextMenu(platform::Menu* popup) override;
  bool IsCommandEnabled(int id) override;
  // Prints the whole book: every account and, for a multi-column book,
  // every column page; flag 1 overprints. The print dialog shows once, and
  // the pages chosen in it are the pages printed of each account's book and
  // column page (their page numbers start again at 1): a range that ends at
  // the last page the dialog offered (as "all" does) runs to the end of
  // each, and a book shorter than the range's first page prints nothing.
  virtual void PrintAllAccounts(int flag);

  // The book built anew for the document's current account and page.
  void Refresh();
  // Output choice 0 automatic, 1 detail, 2 summary.
  void OnOutputChoice(int choice);
  void StepAccount(int delta);
  // Shows another column page of the book on screen: its lines are laid out
  // again, not read again (a column-page step is no refresh).
  void StepColumnPage(int delta);
  // Removes carry rows still in the document (idempotent).
  void RemoveInsertedRows();

  std::vector<int> m_arrInsertedRows;

  // The update hint a window sends the other windows of its document after
  // it rebuilt the book.
  static constexpr long kHintBookRebuilt = 43112;

 protected:
  bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;

 private:
  // Lays the grid out for the document's current book and rows.
  void ShowRebuiltBook();
  // The document's current column page of the lines built last.
  void ShowColumnPage();

  // While all accounts print into a PDF file: the file of the whole run,
  // which takes the chosen name only when every account has printed.
  platform::PdfFileOutput* m_pRunFile = nullptr;
  bool m_bRunFileFailed = false;
  // The page range of a print run, taken from its first job's dialog.
  bool m_bInRun = false;
  bool m_bRunRangeSet = false;
  int m_nRunFromPage = 1;
  int m_nRunToPage = 0;
  bool m_bRunToEnd = true;
  // The last job of the run had no page in the range and printed nothing.
  bool m_bRunJobSkipped = false;
};
