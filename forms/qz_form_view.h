#pragma once
// The grid view at the bottom of every table view of the program: a scroll
// view that shows one printed page of a table form on the screen and on
// paper. The page has six regions, named by fixed texts:
//
//   "TOPIC"     the title, one centred text
//   "HEAD"      head rows of cells placed by position (thousandths of the
//               inner page width) above the table
//   "FORMHEAD"  column-head rows
//   "TEXT"      the body rows; only this region scrolls, by whole rows
//   "FORMFOOT"  column-foot (total) rows under the body
//   "FOOT"      foot rows of placed cells; "TAIL" is another name for it
//
// The view keeps a caret cell for keyboard editing in place (there is no
// edit control: the view draws the cell text and its own caret), a
// selection from an anchor to the caret, undo and redo of single-cell
// edits, and the clipboard as tab-separated text. Every cell text is read
// and written through the virtual cell operations, which derived views
// bind to their document.
//
// Geometry is in pixels on the screen and in printer pixels on paper; the
// page setup record gives fonts, colours, paper, margins and row spacing
// (0.1 mm). The vertical scroll position is the first body row shown.
//
// Life: the document template constructs the view, then InitViewState runs
// once (never from a constructor: it calls the virtual SetupLayout), then
// onInitialUpdate.

#include <functional>
#include <string>
#include <vector>

#include <QPoint>

#include "platform/framework/draw_context.h"
#include "platform/framework/resources.h"
#include "platform/framework/scroll_view.h"
#include "ui/qz_page_setup.h"

namespace platform::db {
class Database;
}

// Command ids of the grid views.
inline constexpr int kQzCmdCalculator = 43002;
inline constexpr int kQzCmdDelete = 43007;
// The update hint a grid view sends the other windows of its document after
// its page setup changed: those laid out under the same setup take it.
inline constexpr long kQzHintPageSetup = 57605;
// The context menu of the grid views (cut, copy, paste).
inline constexpr int kQzGridContextMenu = 306;
// Cursor resources of the grid's hit-test zones.
inline constexpr int kQzCursorRowBorder = 350;     // "TEXTV": drag a row border
inline constexpr int kQzCursorColumnBorder = 351;  // "TEXTH": drag a column border
inline constexpr int kQzCursorSelectRow = 352;     // "TEXTL": select a whole row
inline constexpr int kQzCursorSelectColumn = 353;  // "FORMHEAD": select a whole column
inline constexpr int kQzCursorSelectAll = 354;     // "FORMHEADL": select the body

// The cursor of a cursor resource id (350 to 354); the arrow for others.
QCursor QzGridCursor(int id);

// The view factory of a document template for a grid view class: the view
// is constructed, then InitViewState runs (it calls virtual operations, so
// it never runs from a constructor).
template <class View>
std::function<platform::ScrollView*()> QzFormViewFactory() {
  return [] {
    auto* view = new View;
    view->InitViewState();
    return static_cast<platform::ScrollView*>(view);
  };
}

// The state of one cell before one edit.
class CQzUndoItem {
 public:
  CQzUndoItem() = default;
  CQzUndoItem(int pos, int row, int col, std::string region, std::string text)
      : m_nPos(pos), m_nRow(row), m_nCol(col), m_strRegion(std::move(region)),
        m_strText(std::move(text)) {}
  virtual ~CQzUndoItem() = default;
  CQzUndoItem(const CQzUndoItem&) = default;
  CQzUndoItem& operator=(const CQzUndoItem&) = default;
  bool operator==(const CQzUndoItem& o) const {
    return m_nPos == o.m_nPos && m_nRow == o.m_nRow && m_nCol == o.m_nCol &&
           m_strRegion == o.m_strRegion && m_strText == o.m_strText;
  }
  bool operator!=(const CQzUndoItem& o) const { return !(*this == o); }

  int m_nPos = 0;  // caret position, display columns (GBK widths)
  int m_nRow = 0;
  int m_nCol = 0;
  std::string m_strRegion;
  std::string m_strText;
};

// A rectangle of cells: columns left..right, rows top..bottom, inclusive.
struct QzCellRange {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const QzCellRange&) const = default;
};

// "TAIL" is another name for "FOOT"; the column regions share "TEXT"'s
// columns.
inline std::string QzNormRegion(const std::string& region) {
  return region == "TAIL" ? "FOOT" : region;
}

// Cell texts refused by the cells' input types over one paste, replace or
// import: each refusal is noted, and the user is told once at the end how
// many cells were left as they were and why: the characters the type does
// not take (RefusedCharacters), or a value that does not fit the cell.
struct QzRefusedCells {
  // The final check of a whole value for a cell (CheckValueByType); every
  // refusal is noted: the characters of the value that caused it, or else
  // the value itself (refused for its form or length).
  bool Accepts(const std::string& text, const std::string& type, int first, int second);
  // Shows the message when something was noted; `what` says what was not
  // done ("没有粘贴").
  void Tell(const std::string& what) const;
  std::vector<std::string> chars;
  std::string value;  // the first value refused for its form or length
  int cells = 0;
};

// Tells the user which characters of `text` the input type refuses, when
// some are the reason; false (nothing shown) otherwise.
bool QzTellRefusedCharacters(const std::string& text, const std::string& type);

class CQzFormView : public platform::ScrollView {
  Q_OBJECT

 public:
  CQzFormView();
  ~CQzFormView() override;

  // --- Framework operations -------------------------------------------
  void onInitialUpdate() override;
  // The document changed: the caret is kept inside its cell's text; another
  // window's new page setup is taken (kQzHintPageSetup).
  void onUpdate(platform::ScrollView* sender, long hint) override;
  void onPrepareContext(platform::DrawContext& dc, platform::PrintInfo* info) override;
  void onDraw(platform::DrawContext& dc) override;
  bool onPreparePrinting(platform::PrintInfo& info) override;
  void onBeginPrinting(platform::DrawContext&, platform::PrintInfo&) override {}
  void onEndPrinting(platform::DrawContext&, platform::PrintInfo&) override {}

  // --- Virtual operations, in slot order ------------------------------
  virtual void SetupLayout();
  virtual void ChangeRowCount(int /*count*/) {}
  virtual void DrawExtras(platform::DrawContext* /*pDC*/) {}
  virtual void DrawCell(platform::DrawContext* /*pDC*/, int /*row*/, int /*col*/,
                        const std::string& /*region*/) {}
  virtual void GetCellData(int row, int col, const std::string& region, std::string& text,
                           std::string& type, int& limit1, int& limit2, int flag = 0);
  virtual void SetCellData(int /*row*/, int /*col*/, const std::string& /*region*/,
                           const std::string& /*text*/) {}
  virtual bool IsCellEditable(int /*row*/, int /*col*/, const std::string& /*region*/) {
    return true;
  }
  virtual void OnCellChanged(int /*row*/, int /*col*/, const std::string& /*region*/,
                             const std::string& /*text*/) {}
  // Reports a change of the cell being edited (OnCellChanged) as leaving it
  // would, and takes its text as the edit text: for a save that collects
  // the rows while the caret is still in the edited cell.
  void FinishPendingEdit();
  virtual void MoveRows(int /*at*/, int /*last*/, int /*count*/) {}
  // A whole-row delete moved body row `from` up to `to` by its shown cells:
  // a view whose rows hold more than those (cells behind the shown columns,
  // row marks) moves the rest of the row here, so that the row stays whole.
  virtual void MoveRowExtras(int /*from*/, int /*to*/) {}
  virtual void OnEnterCell(int /*row*/, int /*col*/, const std::string& /*region*/) {}
  virtual void OnLeaveCell(int /*row*/, int /*col*/, const std::string& /*region*/) {}
  virtual int GetVisibleRowCount(bool printing);
  virtual int GetColumnLeft(int col, bool printing, const std::string& region, int row,
                            bool useCellTable);
  virtual int GetTextLeft(int col, bool printing, const std::string& region, int row);
  virtual int GetTextTop(int row, platform::DrawContext* pDC, const std::string& region);
  virtual void DrawBody(platform::DrawContext* pDC);
  virtual void DrawGrid(platform::DrawContext* pDC);
  virtual void DrawLineText(int row, platform::DrawContext* pDC, const std::string& text,
                            const std::string& align, const std::string& region);
  virtual void DrawCellText(int /*row*/, int /*colOrPos*/, platform::DrawContext* /*pDC*/,
                            const std::string& /*text*/, const std::string& /*align*/,
                            const std::string& /*region*/, int /*offsetY*/) {}
  virtual void InitViewState();
  virtual void ReleaseLayout();
  virtual void AppendRowIfFilled();
  virtual bool CanAddRows() { return true; }
  virtual void OnBeforePagination() {}
  virtual bool Copy();
  virtual void Cut();
  virtual void Paste();

  // --- Layout helpers --------------------------------------------------
  void InitRegions(int bodyRows, int headFormRows, int footFormRows, int headRows, int footRows);
  // For "HEAD" or "FOOT" ("TAIL"): the row's cells as (position ‰, width in
  // characters) pairs; other regions, a missing row or no cells change
  // nothing.
  void SetRegionRow(const std::string& region, int row, const std::vector<std::pair<int, int>>& cells);
  void SetColumnWidths(const std::vector<int>& widths);
  void LoadCaretCellData();
  void SyncColumnWidths();
  void RecalcLayout(bool redraw);
  platform::ColorRef GetRegionColor(const std::string& region) const;
  LOGFONT GetRegionFont(const std::string& region, bool printing) const;
  platform::FontSpec GetRegionFontSpec(const std::string& region, bool printing) const;
  int GetRegionFontHeight(const std::string& region, bool printing) const;
  int GetTextWidth(const std::string& text, const std::string& region, bool printing) const;
  int GetCharWidth(const std::string& region, bool printing) const;
  int GetCellCount(int row, const std::string& region) const;
  int GetMaxCellCount(const std::string& region) const;
  void GetMargins(bool printing, int& left, int& top, int& right, int& bottom) const;
  QSize GetPageExtent(bool printing) const;
  int GetColumnsWidth(bool printing);
  int GetCellWidth(int col, bool printing, const std::string& region, int row);
  int GetRowSpacing(bool printing) const;
  int GetFixedHeight(bool printing) const;
  int GetPageCount(bool printing);
  int GetRowTop(int row, platform::DrawContext* pDC, const std::string& region);
  int GetScrollOrigin(platform::DrawContext* pDC) const;
  platform::Rect GetCellRect(int row, int col, const std::string& region,
                             platform::DrawContext* pDC);
  void DrawCellFocus(int row, int col, const std::string& region, platform::DrawContext* pDC,
                     bool show);

  // --- Caret, selection and editing -----------------------------------
  void SetCaretCell(int row, int col, int pos, const std::string& region, int clickX = 0,
                    int clickY = 0, bool updateSelection = true);
  void EnsureCaretVisible();
  // Classifies a point of the viewport (scroll offset not yet added).
  // Pure: nothing changes.
  std::string HitTest(QPoint point, int& row, int& col);
  // The same for a point of the page (scroll offset added); underLastRow
  // tells whether the point lies in the row just under the last body row
  // while that row is shown.
  std::string HitTestPage(int x, int y, int& row, int& col, bool* underLastRow);
  bool SelectBlock(int row, int col, const std::string& zone);
  void ShowCaretIfAllowed(bool show);
  void PushUndo(const CQzUndoItem& item);
  void UndoRedo(bool undo);
  // Empties the undo and redo stacks. Their items name cells by row and
  // column, so rows inserted, deleted or read again would send them to
  // other rows.
  void ClearUndo();
  // Drops the undo and redo steps of cells that an edit of several cells
  // wrote (such an edit is no step of its own): undone or redone, a step
  // would write a text from before that edit over the value it put there.
  void DropUndoOfCells(std::vector<std::pair<int, int>> cells, const std::string& region);
  void DeleteSelection();
  void OnCalculator();
  // Command 57605: the page setup dialog; 1 for OK, else the dialog's result
  // (IDCANCEL, with a message and the former setup kept, when the setup
  // cannot be stored because the window's template is gone).
  int OnPageSetup();

  // Scrolls so that `row` is the first body row shown (clamped).
  void ScrollToRow(int row);
  int GetFirstRow() const;

  // --- Selection facts -------------------------------------------------
  bool HasSelection() const;            // anchor differs from the caret
  bool SelectionInOneRegion() const;    // anchor and caret in the same region
  bool IsMultiCellSelection() const;    // same region, different cells
  QzCellRange GetSelectedCells() const;  // normalised anchor..caret

  // The enabled state of a command id of the context menu.
  bool IsContextCommandEnabled(int id);
  // The context menu with its items enabled (tests read it).
  const platform::Menu& ContextMenu() const { return m_contextMenu; }

  // --- Fields -------------------------------------------------------------
  std::vector<CQzUndoItem> m_arUndo;
  std::vector<CQzUndoItem> m_arRedo;
  platform::db::Database* m_pDatabase = nullptr;
  bool m_bEditable = false;
  bool m_bModified = false;
  // Cells of the pasted text the last block paste looked at.
  int m_nPasteCellsRead = 0;
  bool m_bBlockSelecting = false;
  std::string m_strCellType;
  int m_nLimit1 = 0, m_nLimit2 = 0;
  int m_nMouseState = 0;  // 0 idle, 1 selecting, 2 dragging a border
  int m_nCaretPos = 0;    // display columns into the caret cell's text
  int m_nCaretRow = 0, m_nCaretCol = 0;
  std::string m_strCaretRegion = "TEXT";
  int m_nAnchorPos = 0, m_nAnchorRow = 0, m_nAnchorCol = 0;
  std::string m_strAnchorRegion = "TEXT";
  int m_nEditRow = 0, m_nEditCol = 0;
  std::string m_strEditRegion = "TEXT";
  std::string m_strEditText;
  platform::Menu m_contextMenu;
  int m_nDocKind = 0;  // nFlag of the document: the page-setup key
  double m_dPrintUnitsX = 0.7085;
  double m_dPrintUnitsY = 0.7085;
  double m_dScreenUnits = 0.2;
  double m_dPrintFontScale = 1.8;
  bool m_bFullGrid = true;
  int m_nMarginLeft = 10, m_nMarginTop = 10, m_nMarginRight = 10, m_nMarginBottom = 20;
  int m_nHeadRows = 0;
  int m_nHeadFormRows = 0;
  int m_nBodyRows = 1;
  int m_nFootFormRows = 0;
  int m_nFootRows = 0;
  int m_nColumns = 0;
  std::vector<int> m_arHeadCellCount;
  std::vector<int> m_arFootCellCount;
  std::vector<int> m_arColumnWidth;
  std::vector<std::vector<std::pair<int, int>>> m_arHeadCells;
  std::vector<std::vector<std::pair<int, int>>> m_arFootCells;
  CQzPageSetup m_pageSetup;
  bool m_bCaretVisible = false;
  bool m_bHasFocus = false;
  int m_nDragRow = 0, m_nDragCol = 0;
  int m_nDragStartX = 0, m_nDragStartY = 0;
  int m_nLastLineX = -1, m_nLastLineY = -1;
  std::string m_strDragZone;

 protected:
  // Runs the page setup dialog on the copy; IDOK or the dialog's result.
  virtual int RunPageSetupDialog(CQzPageSetup& copy);
  // Runs the calculator with the expression; true with the result on OK.
  virtual bool RunCalculator(bool send, const std::string& expression, std::string& result);
  // Whether the page setup may be stored under its key: false when the key
  // is the number of the document's template and that template was deleted
  // or renumbered since the window opened.
  bool PageSetupOwnerStored();

  // Keys and mouse; Qt entry points.
  void keyPressEvent(QKeyEvent* event) override;
  void onTextInput(const std::string& text) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  int onScrollAction(Qt::Orientation orientation, int action, int proposed) override;

  // What the page shows under the cells: the grid.
  virtual void DrawPageBackground(platform::DrawContext* pDC) { DrawGrid(pDC); }
  // Draws a cell's text (GetCellData) in its region's font and colour,
  // clipped to the cell; align "LEFT", "MID" or "RIGHT".
  void DrawCellPlain(platform::DrawContext* pDC, int row, int col, const std::string& region,
                     const std::string& align);

  // Key handling of the grid; false when the key is not the grid's.
  virtual bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
  // The typed text (UTF-8) at the caret.
  void OnTypedText(const std::string& typed);
  // Backspace (true) or Delete (false) at the caret.
  void DeleteChar(bool backspace);

  // Whether Shift is held now (keyboard moves and selection).
  bool IsShiftHeld() const;
  // Whether a point of the page (scroll offset added) lies in the selection.
  bool PointInSelection(int x, int y);

  // A cell exists in the current tables.
  bool CellExists(int row, int col, const std::string& region) const;
  // The text of a cell through GetCellData.
  std::string CellText(int row, int col, const std::string& region);
  // The caret position limited to the text and moved off the middle of a
  // character.
  static int ClampPos(const std::string& text, int pos);
  // Column count of a region's row ("TEXT": the columns).
  int RowCellCount(const std::string& region, int row) const { return GetCellCount(row, region); }
  // The printed widths of the columns on paper `inner` wide (from the
  // first column's left, after the one-character lead): whole character
  // widths `w` that together fill the width.
  std::vector<long long> PrintedColumnWidths(long long inner, int w) const;

  // Modifiers of the input event being handled; none between events.
  Qt::KeyboardModifiers m_keyModifiers = Qt::NoModifier;
  QPoint m_dragPoint;
  bool m_bShiftOverride = false;

 private:
  // Geometry of the device a DC stands for: printing and first body row.
  bool IsPrinting(platform::DrawContext* pDC) const { return pDC && pDC->isPrinting(); }
  int ClientWidthNoBars() const;
  int ClientHeightNoBars() const;
  int ScreenScrollBarWidth() const;
  // The edit state of the caret cell: the text scrolled within the cell.
  struct EditLayout {
    int scrolled = 0;  // columns dropped at the left
    std::string shown;
    int caretX = 0;  // x of the caret (page coordinates)
    int x0 = 0, y = 0;
  };
  EditLayout ComputeEditLayout(const std::string& text, int pos);
  int PositionFromClick(const std::string& text, int clickX, bool sameCell);
  void DrawEditCell(platform::DrawContext* pDC);
  void PlaceCaret();
  void UpdateAnchorAfterMove(bool keepAnchor);
  void EndBorderDrag(QPoint point);
  void ApplyVerticalScroll(int proposed);
  void MoveUp();
  void MoveDown();
  void MoveLeftRight(bool right);
  void MoveNextCell(bool backward);
  void ScrollHorizontallyTo(int x);
  void MakeCaret();
  int LastShownBodyRow();
  void UpdateTextRange(int pos);
};
