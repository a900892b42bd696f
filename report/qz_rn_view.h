#pragma once
// The view of a report document in one pane of the report frame's
// splitter: row and column headers, cells with their backgrounds, border
// lines and rich texts, the current cell with its edit text and caret, and
// scrolling by whole columns and rows. Every pane shows the same document;
// its first visible column and row are its own, the current cell and the
// selection are the document's.
//
// Coordinates. Sheet coordinates put the top-left corner of cell (0, 0) at
// (header width, header height); the scroll position of a pane is the
// offset of its first visible column and row from column and row 0, so the
// first visible cell appears right of and below the headers. Lengths of the
// sheet (tenths of a millimetre) become trunc(L x zoom x scale x 0.01)
// device units, each column width and row height by itself.
//
// Drawing happens in paint events; whatever changes what a pane shows (the
// current cell, scrolling, cell contents) repaints the affected area of
// every pane.

#include <array>
#include <string>

#include <QPoint>
#include <QSize>

#include "foundation/qz_logfont.h"
#include "platform/framework/scroll_view.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_layout.h"

class CQzrnDoc;
class CQzrnChildFrm;
class CQzrnFormatBar;

// Colours of the view: fixed, so that the sheet looks the same on every
// desktop theme (0x00BBGGRR).
namespace qzrn_color {
inline constexpr platform::Rgb kWindow = 0xFFFFFF;
inline constexpr platform::Rgb kWindowText = 0x000000;
inline constexpr platform::Rgb kButtonFace = 0xC0C0C0;
inline constexpr platform::Rgb kHighlight = 0x800000;  // navy
}  // namespace qzrn_color

class CQzrnView : public platform::ScrollView {
  Q_OBJECT

 public:
  CQzrnView();
  ~CQzrnView() override;

  CQzrnDoc* GetDocument() const;
  // Command 43324 "报表加密...": sets or removes the report's passwords.
  void OnReportPasswords();
  // Command 57605 "打印页面设置(&L)...": the sheet's page fields through dialog 831.
  void OnPageSetup();
  CQzrnChildFrm* GetFrame() const;

  // --- Framework hooks. ---
  void onInitialUpdate() override;
  void onUpdate(platform::ScrollView* sender, long hint) override;
  void onDraw(platform::DrawContext& dc) override;

  // --- Geometry. ---
  // Screen scales (no context or a screen context: 0.379147) or the printer
  // scales of a printing context.
  void UpdateDeviceScale(platform::DrawContext* dc);
  void UpdateScrollSizes();
  // Position among the splitter's panes, row by row; 0 when not split.
  int GetPaneIndex() const;
  // Row header width and column header height of this pane.
  QSize GetHeaderSize() const;
  // The height of the header labels' font: zoom x 20 / 100 - 4.
  int HeaderFontHeight() const;
  // The client area without this pane's headers, in sheet coordinates
  // unless client coordinates are asked for.
  platform::Rect GetSheetRect(bool client) const;
  // (header width + widths of columns 0 .. n-1, header height + heights of
  // rows 0 .. m-1); -1 or 0 adds nothing. With printing, the print scale.
  QPoint GetCellPos(int n, int m, bool printing = false) const;
  platform::Rect GetCellRect(int col, int row, bool printing = false) const;
  // The converted width of a column and height of a row.
  int ColumnWidth(int col, bool printing = false) const;
  int RowHeight(int row, bool printing = false) const;
  // The column (row) at an offset from column (row) 0.
  int ColumnAtOffset(int p) const;
  int RowAtOffset(int p) const;
  // The scroll position: offsets of the first visible column and row.
  QPoint ScrollOffset() const;

  // --- Drawing. ---
  void DrawHeaders(platform::DrawContext& dc);
  void DrawHeaderCell(platform::DrawContext& dc, int col, int row, const platform::Rect& r);
  void DrawBody(platform::DrawContext& dc);
  void DrawCellState(platform::DrawContext& dc, int col, int row, const platform::Rect* rect,
                     bool current);
  void RedrawFramesAround(platform::DrawContext& dc, int col, int row);
  void DrawCellText(platform::DrawContext& dc, int col, int row, const platform::Rect& cell,
                    platform::Rgb bkColor, int horz, int vert, QzCellPair spanStart,
                    QzCellPair spanEnd, std::string text, const QzRect& lines);
  void DrawSpanText(platform::DrawContext& dc, int col, int row, platform::Rect cell,
                    platform::Rgb bkColor, int horz, int vert, QzCellPair spanStart,
                    QzCellPair spanEnd, const QzRect& lines);
  // The formatted text of cell (textCol, textRow) as it fits `room` when
  // drawn in cell (col, row): a number too wide keeps its digits
  // (FitNumberText); any other text is returned as it is.
  std::string FitCellNumber(platform::DrawContext& dc, int col, int row, int textCol, int textRow,
                            std::string text, int room);
  // Measures and, with an origin, draws a rich cell text on one line.
  QSize LayoutCellText(platform::DrawContext& dc, int col, int row, const QPoint* origin,
                       const platform::Rect* clip, std::string& text, LOGFONT* font, int gap,
                       int start, int max, int* hit, platform::Rgb* color);
  void DrawCellFrame(platform::DrawContext& dc, int col, int row, const platform::Rect& r,
                     int limitCol, int limitRow, const QzRect& lines, const QzRect& colors,
                     QzCellPair align, QzCellPair spanStart);
  void DrawBorderLine(platform::DrawContext& dc, int style, platform::Rgb color, bool selected,
                      bool thin, int x1, int y1, int x2, int y2);
  // The cell's top-left corner and the area drawn into (the client area in
  // sheet coordinates on the screen).
  virtual QPoint GetCellOrigin(platform::DrawContext& dc, int col, int row);
  virtual platform::Rect GetDrawRect(platform::DrawContext& dc);

  // --- Current cell and caret. ---
  // Makes (x, y) the current cell (by point: the cell under the sheet point)
  // and repaints the old and new current cells in every pane; mode 1 leaves
  // the old cell alone, mode 2 stops before placing the caret.
  void MoveCaretCell(int x, int y, bool byPoint, int mode);
  // The caret size for the current cell; by point sets the caret position
  // from pt's x and moves pt to the caret.
  QSize PlaceCaret(const platform::Rect& cell, QPoint& pt, bool byPoint);
  // The cell under a sheet point (headers give -1); false outside the sheet.
  bool CellAtPoint(QPoint sheetPt, int& col, int& row) const;

  // --- Scrolling. ---
  void OnHScroll(QzrnScroll request, int thumb = 0);
  void OnVScroll(QzrnScroll request, int thumb = 0);
  // Sets the first visible column or row and the scroll bar without asking
  // the other panes (the frame keeps them in step).
  void SetFirstCol(int col);
  void SetFirstRow(int row);
  // Places the caret again after the pane moved (focused pane only).
  void ReplaceCaret();

  // --- Format bar (filled at initial update). ---
  void InitFormatBar();
  void FillSizeAndZoomLists();

  // --- Format bar and font commands; report/qz_rn_view_format.cpp. ---
  // Font name, size and zoom combos: a confirmed choice is applied when the
  // list closes.
  void OnComboSelEndOk();
  void OnFontNameCloseUp();
  void OnFontSizeCloseUp();
  void OnZoomCloseUp();
  // Combos, style states and the cell position follow the current cell.
  void UpdateFormatBar();
  // 43301 the font dialog; 32787, 43308, 43309 the style toggles.
  void OnFormatFont();
  void OnBold();
  void OnItalic();
  void OnUnderline();
  // The enable rule of the commands that change the sheet: a sheet with
  // cells that is not read-only.
  void OnUpdateEditCommand(platform::CommandUi& ui);
  // The table lines: the preset styles 0 .. 8 (43336 .. 43343, 33354) or
  // -1 the line dialog (43303), on the current range, one undo step when
  // anything changed.
  void ApplyLineStyle(int style);

  // --- Layout commands; report/qz_rn_view_layout.cpp. ---
  // 43302 / 43317: rows and columns through dialog 825.
  void OnInsertRowsCols();
  void OnDeleteRowsCols();
  // Alignment: -1 dialog 826 (43304), 0 .. 7 a horizontal code, 10 + a
  // vertical code (10, 11, 12, 14).
  void ApplyAlignment(int code);
  // 43305: row heights and column widths through dialog 829.
  void OnRowColSizes();
  // 43318: the number format of the selected cells through dialog 833.
  void OnNumberFormat();
  // 43325 / 43326: the print order states.
  void OnPrintByRow();
  void OnPrintByCol();
  // 43313 (0), 43314 (3), 43316 (1), 43315 (2): the layer shown and edited.
  void SetEditState(int state);

  // --- Help. ---
  std::string GetHelpKeyword() const;
  void OnHelp();
  // The keyword that the last F1 looked up.
  const std::string& LastHelpKeyword() const { return m_strHelpKeyword; }

  // --- Splitter pane place (set by the frame). ---
  void SetPanePlace(int row, int col, int rows, int cols);
  int PaneRow() const { return m_nPaneRow; }
  int PaneCol() const { return m_nPaneCol; }

  // Repaints a rectangle given in sheet coordinates, in this pane.
  void InvalidateSheetRect(const platform::Rect& r);
  // Repaints a cell (and the lines around it) in every pane of every window
  // of the document.
  void InvalidateCellEverywhere(int col, int row);
  // Repaints every pane of every window of the document.
  void InvalidateAllPanes();

  // --- Editing: keys, typing, mouse, clipboard, undo. ---
  // Keys of the view (others are not handled): Backspace, Delete, Tab, Esc,
  // Enter, arrows, Page Up/Down, Home, End.
  bool OnKeyDown(int key, Qt::KeyboardModifiers mods);
  // Typed characters (UTF-8), from key and input-method events.
  void OnChar(const std::string& text);
  void BeginKeyAction(int key, Qt::KeyboardModifiers mods);
  void MoveVertical(int key, Qt::KeyboardModifiers mods);
  void MoveHorizontal(int key, Qt::KeyboardModifiers mods);
  bool CaretRight(Qt::KeyboardModifiers mods);
  bool CaretLeft(Qt::KeyboardModifiers mods);
  void OnPageKey(int key, Qt::KeyboardModifiers mods);
  void OnHomeEnd(int key, Qt::KeyboardModifiers mods);
  void OnDeleteKey(int key);
  void EnsureCellVisible(bool repaint, int col = -1, int row = -1);
  void RedrawAllPanes(bool reset);
  // Mouse hits in sheet coordinates: the kind (0 nothing, 10 a cell, 11 the
  // current cell; headers: 1 a header cell, 2 a border, 3 the border of a
  // hidden row or column).
  int HitTest(QPoint pt, QPoint& cell, platform::Rect& rect) const;
  int HitTestHeaders(QPoint pt, QPoint& cell, QPoint& dragLine);
  void ClickCell(QPoint pt, Qt::KeyboardModifiers mods);
  void DragSelect(QPoint pt);
  // Phase 0 start, 1 track, 2 finish.
  void DragBorder(QPoint pt, int phase);
  void FinishBorderDrag();
  // Status pane 0 while a border is dragged: the row height or column
  // width in millimetres; kind 2 clears it.
  void ShowDragSize(int kind);
  // Clipboard (57634, 57635, 57637) and the clear operation.
  bool OnEditCopy();
  void OnEditCut();
  void OnEditPaste();
  void ClearSelection();
  // Undo (57643) and redo (57644).
  void ReplayUndo(bool undo);
  // A font change from the format commands.
  void ApplyFontChange(const LOGFONT& font, std::uint32_t color, const std::string& codeTemplate);
  // Whether the border drag line is shown, and where (sheet coordinates).
  bool IsDragLineShown() const { return m_bDragLine; }

  // --- Formulas: editing (33359), calculation (43319), audit (43320),
  // variables (43119) and the calculator (43002); report/qz_rn_view_calc.cpp.
  void MapFormulaCommands();
  void OnEditFormula();
  void OnCalculate();
  void OnAudit();
  void OnVariables();
  void OnCalculator();
  // Aggregation (43323, F8).
  void OnAggregate();
  // Calculation (forbidden edit state 2) or audit (1) is allowed.
  bool CanCalculate(int forbiddenEditState) const;
  // The status text of a mother table, where calculation and audit are
  // greyed: they work on child tables, which must be made first. Shown in
  // the frame's message pane while it is free, taken away on a child table.
  void ShowMotherTableHint();
  static const char* const kMotherTableHint;

  // --- Printing (report/qz_rn_print.cpp): commands 57607, 57608, 57609. ---
  bool onPreparePrinting(platform::PrintInfo& info) override;
  void onBeginPrinting(platform::DrawContext& dc, platform::PrintInfo& info) override;
  void onPrint(platform::DrawContext& dc, platform::PrintInfo& info) override;
  void onEndPrinting(platform::DrawContext& dc, platform::PrintInfo& info) override;
  // The printable area of the page in printer units; false (and empty)
  // when the margins leave no room.
  bool GetPrintableRect(platform::Rect* rect) const;
  // Device widths of columns firstCol..endCol-1 and heights of rows
  // firstRow..endRow-1, each converted by itself.
  QSize SumDeviceSizes(int firstCol, int firstRow, int endCol, int endRow, bool printing) const;
  // Draws a block of cells from its first cell's origin; the closing flags
  // draw the right (bottom) border of the last column (row).
  void DrawCellRange(int firstCol, int firstRow, int endCol, int endRow, platform::DrawContext& dc,
                     bool closeRight, bool closeBottom);
  // The printable area in the current logical coordinates of a print.
  platform::Rect GetPrintDrawRect(platform::DrawContext& dc) const;
  QPoint m_ptPrintBase{0, 0};
  bool m_bPreviewToolBarHidden = false;
  // While a page prints: its columns as they lie on the paper, in runs of
  // sheet columns first..end-1 that start at x `at` (in the page's
  // coordinates), and the paper x minus the sheet x of the block being
  // drawn. A block of cells laid together is laid out over the columns of it
  // that the page holds, not over columns printed on other pages.
  struct PrintRun {
    int first = 0, end = 0, at = 0;
  };
  std::array<PrintRun, 3> m_printColRuns{};
  int m_nPrintShiftX = 0;
  bool m_bPrintRuns = false;
  // The paper left and right of columns first..last of a print's runs, in
  // the coordinates of the block being drawn; false when the page holds none.
  bool PrintedColumnSpan(int first, int last, int* left, int* right) const;

  // --- Members. ---
  QPoint m_ptCaret{-100, -100};
  int m_nFirstCol = 0;
  int m_nFirstRow = 0;
  std::string m_strImeChar;
  QPoint m_hitCell{0, 0};
  QPoint m_ptDragLine{0, 0};
  int m_nDragOffset = 0;
  QPoint m_ptLastMouse{0, 0};
  int m_nTimer = 0;
  bool m_bCaptured = false;
  int m_nHitKind = 0;
  bool m_bComboSelected = false;
  int m_nPrintPage = 0;
  int m_nPrintPages = 0;

 protected:
  int onScrollAction(Qt::Orientation orientation, int action, int proposed) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void onTextInput(const std::string& text) override;
  // Shows which characters of a typed or pasted text have no GBK form (the
  // report files of the original cannot hold them); true when there were
  // some and the text must not go in.
  static bool TellCharactersOutsideGbk(const std::string& text);
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void MapEditCommands();
  void MapFormatCommands();
  void MapLayoutCommands();
  // One step of the current cell (or, extending, of the range's moving
  // corner) to (col, row), scrolling a line or, with Ctrl, as far as needed
  // when the cell lies outside the pane.
  void StepToCell(int col, int row, bool extending, Qt::KeyboardModifiers mods, bool vertical, bool forward);
  // After the caret moved inside the cell: Shift extends the text selection.
  void FinishCaretStep(Qt::KeyboardModifiers mods);
  void RowColCommand(bool insert);
  void ConnectFormatBar();
  CQzrnFormatBar* FormatBar() const;
  // 0 bold, 1 italic, 2 underline.
  void ToggleStyle(int which);
  // Report protection passwords: command 43324 and its enabling.
  void MapPasswordCommands();
  // Page setup command 57605.
  void MapPageCommands();
  bool HasSheet() const;
  void SetHitCursor(int kind, bool column);
  void AfterEdit();

  // The zoom and scale of a context: the screen's or the printer's.
  int Zoom(bool printing) const;
  double ScaleX(bool printing) const;
  double ScaleY(bool printing) const;
  QzrnLayoutEnv LayoutEnv(platform::DrawContext& dc, int col, int row) const;
  bool IsReadOnly() const;
  // Every report view of the frame (this one alone when not in a frame).
  std::vector<CQzrnView*> Panes() const;
  // Every report view of the document, in each of its windows (this one
  // alone without a document): what one window changes, all of them show.
  std::vector<CQzrnView*> DocumentViews() const;

  QzrnFontCache m_fonts;
  int m_nPaneRow = 0;
  int m_nPaneCol = 0;
  int m_nPaneRows = 1;
  int m_nPaneCols = 1;
  std::string m_strHelpKeyword;
  bool m_bSettingScroll = false;
  bool m_bDragLine = false;
  int m_nPressKind = 0;
  Qt::KeyboardModifiers m_mods;
};
