#pragma once
// The second layer of the grid views: a CQzFormView that owns a form
// template and lays itself out from it (template-driven layout and fixed
// texts are drawn by the next layer of hooks), and the table editing
// commands of the form frames' Edit menu: paste one value into many cells,
// copy the caret cell's value down its column, insert a blank row, select
// all, find, find next, replace and overprinting. The find and replace
// histories live in the year data file (SysCsTab 1000 to 1003).

#include <QPoint>

#include <string>
#include <vector>

#include "forms/qz_form_template.h"
#include "forms/qz_form_view.h"
#include "ui/qz_dlg.h"

class QCheckBox;
class QComboBox;
class CSecondView;

// Command ids of CSecondView.
inline constexpr int kQzCmdOverprint = 43400;
inline constexpr int kQzCmdPasteMany = 43401;
inline constexpr int kQzCmdCopyDown = 43402;
inline constexpr int kQzCmdInsertRowAt = 43403;
inline constexpr int kQzCmdInsertRowAfter = 43404;

// SysCsTab groups of the find dialog, in the year data file.
inline constexpr int kQzFindHistoryGroup = 1000;
inline constexpr int kQzReplaceFindHistoryGroup = 1001;
inline constexpr int kQzReplacementHistoryGroup = 1002;
inline constexpr int kQzWholeMatchGroup = 1003;
// A history keeps CsN 0 (the newest) to 50.
inline constexpr int kQzFindHistoryLast = 50;

class CSecondView : public CQzFormView {
  Q_OBJECT

 public:
  CSecondView();
  ~CSecondView() override;

  void onInitialUpdate() override;
  void onDraw(platform::DrawContext& dc) override;
  bool onPreparePrinting(platform::PrintInfo& info) override;
  // A job the user stopped counts as not confirmed: a run of jobs stops.
  void onEndPrinting(platform::DrawContext& dc, platform::PrintInfo& info) override;

  // --- Template-driven layout (overrides) ---------------------------------
  // Sets the template-driven flag, turns the full grid off, loads the
  // template once (bound to the view's database and document kind) when it
  // has no columns, then LayoutFromTemplate. A template without columns or
  // column-head rows leaves the demonstration layout.
  void SetupLayout() override;
  // Clears the caches and the overprint flag, then CQzFormView's.
  void InitViewState() override;
  // On the screen during a paint, the count of that paint.
  int GetVisibleRowCount(bool printing) override;
  // Columns from the boundary cache of the device; "HEAD" and "FOOT" as the
  // base computes them.
  int GetColumnLeft(int col, bool printing, const std::string& region, int row,
                    bool useCellTable) override;
  int GetTextLeft(int col, bool printing, const std::string& region, int row) override;
  int GetTextTop(int row, platform::DrawContext* pDC, const std::string& region) override;
  void DrawBody(platform::DrawContext* pDC) override;
  // A cell's text: align "PERCENT" places it at a position in thousandths
  // of the inner page width (colOrPos), unclipped; "MID", "RIGHT" or
  // anything else (left) inside the cell of column colOrPos, clipped and
  // opaque so that a shorter text covers an older one.
  void DrawCellText(int row, int colOrPos, platform::DrawContext* pDC, const std::string& text,
                    const std::string& align, const std::string& region, int offsetY) override;

  // --- Virtual operations added -------------------------------------------
  // The title, head and foot notes and head blocks of the template.
  virtual void DrawFixedTexts(platform::DrawContext* pDC);
  virtual void DrawDecorations(platform::DrawContext* pDC) { DrawFixedTexts(pDC); }
  virtual void PrepareHeadNote(CQzFormHeadNote& /*note*/) {}
  virtual void AfterInitialUpdate1() {}
  virtual void AfterInitialUpdate2() {}
  virtual platform::ColorRef GetCellTextColor(int /*col*/, int /*row*/, const std::string& region) {
    return GetRegionColor(region);
  }

  // --- Template layout and fixed texts ------------------------------------
  // Refills every cache for the device of the DC (run at the start of each
  // paint and body paint).
  void RefreshCaches(platform::DrawContext* pDC);
  // Lays the regions, columns and page setup out from m_template.
  void LayoutFromTemplate();
  // The column-head blocks, each framed on its left and top edges and its
  // caption drawn by DrawBlockLines. Blocks reaching beyond the shown
  // columns or head rows are clamped; a block left empty is skipped.
  void DrawHeadBlocks(platform::DrawContext* pDC, const std::vector<CQzFormTopWord>& blocks,
                      const std::string& region, const std::string& align);
  // The lines of a block caption ("\" splits, a doubled one is a
  // backslash) spread evenly over the rectangle.
  void DrawBlockLines(platform::DrawContext* pDC, int left, int top, int right, int bottom,
                      const std::string& text, int lineHeight, const std::string& region,
                      const std::string& align);
  // A text over the block of cells of a region (columns and rows
  // inclusive), on a cleared background.
  void DrawBlockText(platform::DrawContext* pDC, const std::string& text, int col1, int row1,
                     int col2, int row2, const std::string& region, const std::string& align);
  // The lines of a block caption.
  static std::vector<std::string> SplitBlockLines(const std::string& text);
  // The character width of a region ("TEXT", "FORMHEAD", "FORMFOOT" take
  // "TEXT"'s; "TOPIC", "HEAD" their own; others "TAIL"'s), from the paint's
  // cache when it is valid.
  int GetCachedCharWidth(const std::string& region, bool printing) const;
  // Printing on a printer in overprint mode: only the data are drawn.
  bool IsOverprinting(platform::DrawContext* pDC) const {
    return pDC && pDC->isPrinting() && m_bOverprint;
  }

  // --- Operations ---------------------------------------------------------
  void SetDirectPrint(bool direct) { m_bDirectPrint = direct; }
  bool WasPrintConfirmed() const { return m_bPrintResult; }
  // The selected rectangle when anchor and caret are different "TEXT"
  // cells (true), otherwise the whole body (false).
  bool GetFindRange(QzCellRange& range) const;
  // The next cell of the range: right, then the next row, then the top.
  static void NextCell(int& col, int& row, const QzCellRange& range);
  // The caret cell's text, or the text between anchor and caret within it.
  std::string GetSelectedText();

  // Commands.
  void OnDelete();
  void OnOverprint();
  void OnPasteMany();
  void OnCopyDown();
  void OnInsertRow(bool after);
  void OnSelectAll();
  void OnFind();
  void OnFindNext();
  void OnReplace();

  // Searches the range from the start cell (not examined); a start outside
  // the range (-1, -1 for none) searches the whole range from its top left
  // cell. True when the caret moved to a match.
  bool FindFrom(const QzCellRange& range, int startCol, int startRow);
  // Replaces in every editable cell of the range; the number of cells
  // written.
  int ReplaceIn(const QzCellRange& range, int startCol, int startRow);

  // --- Fields -------------------------------------------------------------
  bool m_bDirectPrint = false;
  bool m_bPrintResult = false;
  bool m_bDeleting = false;
  bool m_bEnterMovesDown = false;
  bool m_bTemplateDriven = false;
  CQzFormTemplate m_template;
  // The layout caches of one device (0 screen, 1 printer). Visible rows,
  // character widths and body geometry hold during one paint; the column
  // boundaries hold while the geometry they were computed from is the same.
  struct LayoutCache {
    int visibleRows = 0;
    int charWidth[4] = {0, 0, 0, 0};  // "TOPIC", "HEAD", "TEXT", "TAIL"
    std::vector<int> columnLeft;      // columns 0 .. n
    std::vector<long long> columnKey; // what columnLeft was computed from
    int bodyTop = 0, bodyRowHeight = 0, bodyScrollRow = 0;
  };
  LayoutCache m_cache[2];
  bool m_bOverprint = false;
  std::string m_strFind;
  std::string m_strReplaceFind;
  std::string m_strReplacement;
  bool m_bWholeMatch = false;
  QzCellRange m_findRange;
  // Whether the Find searched a selection (kept for Find next) rather than
  // the whole body (searched as it stands at each Find next).
  bool m_bFindInSelection = false;

 protected:
  bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;
  void resizeEvent(QResizeEvent* event) override;
  // The grid and, unless overprinting, the fixed texts.
  void DrawPageBackground(platform::DrawContext* pDC) override;
  // Runs the find dialog (mode 1 find, 0 replace); true on OK. Tests
  // replace it.
  virtual bool RunFindDialog(int mode);
  // Whether a cell text matches the find text.
  bool Matches(const std::string& text, const std::string& find) const;
};

// The find and replace dialog 851 of the grid views.
class CQzFindDlg : public CQzDlg {
  Q_OBJECT

 public:
  static constexpr int kTemplate = 851;
  static constexpr int kFindCombo = 1000;
  static constexpr int kReplaceCombo = 1001;
  static constexpr int kWholeMatch = 1004;
  static constexpr int kReplaceLabel = 1005;
  static constexpr int kFindLabel = 1006;
  static constexpr int kMaxText = 200;

  // mode 1 find, 0 replace.
  CQzFindDlg(CSecondView* view, int mode, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool save) override;
  bool CheckData() override;

  // Fills a combo box from a history (CsN order); selects the newest entry
  // when the starting text is empty.
  void FillCombo(QComboBox* box, int group, const std::string& start);
  // Adds the text to a history unless the combo box already lists it.
  void AddToHistory(int group, const std::string& text, QComboBox* box);

  QComboBox* FindCombo() const;
  QComboBox* ReplaceCombo() const;
  QCheckBox* WholeMatchCheck() const;

  CSecondView* m_pView;
  int m_nMode;
  std::string m_strFind;
  std::string m_strReplace;
  bool m_bWholeMatch = false;

 private:
  bool m_bPlaceGivenUp =
      false;          // the stored place would have left part of the dialog off the screen
  QPoint m_placedAt;  // the frame's top-left as placed on opening
};
