/*
 * Shows a report table as a scrolling grid with lettered column and numbered row headers, and
 * keeps caret, scroll bars, help and format bar in step with it. The table, zoom, scales and
 * current cell live in the document and are shared by its views; the first visible column and row
 * and the pane place belong to each view. Geometry is in sheet coordinates: GetCellPos sums cell
 * sizes, and ScrollOffset is subtracted to get client positions. Painting runs from onDraw through
 * headers and body to QzrnLayoutText, which caret placement uses too. Screen scales must be set
 * before sizes are computed.
 */
#include "report/qz_rn_view.h"

#include <algorithm>
#include <cmath>

#include <QAbstractSlider>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWhatsThis>

#include "foundation/qz_column.h"
#include "foundation/qz_drawing.h"
#include "foundation/qz_number_fit.h"
#include "foundation/qz_rich_text.h"
#include "platform/db/collation.h"
#include "platform/text/gbk.h"
#include "platform/framework/child_frame.h"
#include "platform/framework/command.h"
#include "platform/services/help.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"

namespace {

using platform::Rect;
using platform::Rgb;

// A canvas that only measures (caret placement, hit tests).
class MeasureCanvas : public QzrnTextCanvas {
 public:
  explicit MeasureCanvas(QzrnFontCache& fonts) : fonts_(fonts) {}
  QSize MeasureRun(const LOGFONT& font, std::string_view text) override {
    // An empty run has no width but keeps the font's height, so an empty text can still give a
    // caret its height.
    const QzrnFontCache::Entry& f = fonts_.Get(font);
    return QSize(text.empty() ? 0 : fonts_.GetRun(font, text).width, f.height);
  }
  void DrawRun(int, int, int, const Rect*, const LOGFONT&, std::string_view, Rgb, Rgb) override {}
  void FillRect(const Rect&, Rgb) override {}

 private:
  // Borrowed from the view, so the canvas must not outlive it.
  QzrnFontCache& fonts_;
};

// A cell's attributes as the grid arrays give them.
struct CellAttrs {
  // Border styles and colours of the four sides. DrawBorderLine draws nothing for style 0 or less,
  // a wide line for 2 and a dotted one for 3.
  QzRect lines;
  QzRect colors;
  Rgb bk = qzrn_color::kWindow;
  // Horizontal code first, vertical second. A horizontal code above 3 joins the cell with others
  // across columns, a vertical code of 4 across rows; spanStart and spanEnd then hold the (column,
  // row) corners of the block.
  QzCellPair align;
  QzCellPair spanStart;
  QzCellPair spanEnd;
};

// Reads past either end give the fallback, so a grid array that is shorter than the table yields
// default attributes or zero sizes instead of a bad access.
template <typename T>
T At(const std::vector<T>& v, int i, T fallback = T{}) {
  return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : fallback;
}

// Cells and borders are indexed differently. Borders hang on grid points, m_nCols + 1 to a row,
// and each point holds the line going down from it (first) and the line going right (second). A
// cell's right border is therefore the first of point g + 1 and its bottom border the second of
// point g + m_nCols + 1: with 4 columns, that is g + 5.
CellAttrs ReadAttrs(const CQzrnData& d, int col, int row) {
  CellAttrs a;
  const int cell = d.CellIndex(col, row);
  a.bk = static_cast<Rgb>(At(d.m_cellBkColors, cell, static_cast<QzCellAttr>(qzrn_color::kWindow)));
  a.align = At(d.m_cellAligns, cell);
  // Without a stored span the cell is its own block of one.
  a.spanStart = At(d.m_spanStarts, cell, QzCellPair{col, row});
  a.spanEnd = At(d.m_spanEnds, cell, QzCellPair{col, row});
  const int g = d.PointIndex(col, row);
  a.lines = {At(d.m_gridLines, g).first, At(d.m_gridLines, g).second, At(d.m_gridLines, g + 1).first,
             At(d.m_gridLines, g + d.m_nCols + 1).second};
  a.colors = {At(d.m_gridColors, g).first, At(d.m_gridColors, g).second,
              At(d.m_gridColors, g + 1).first, At(d.m_gridColors, g + d.m_nCols + 1).second};
  return a;
}

Rect Inset(const Rect& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right - dx, r.bottom - dy}; }

// Rgb keeps red in the lowest byte, so 0x0000FF is pure red here, while QColor takes the three
// parts separately.
QColor ToColor(Rgb c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

CQzrnView::CQzrnView() {
  // The view sets its cursors itself and draws its own white background.
  viewport()->setCursor(Qt::ArrowCursor);
  mapCommand(platform::cmd::Help, [this] { OnHelp(); });
  MapEditCommands();
  MapPasswordCommands();
  MapPageCommands();
  MapFormulaCommands();
  MapFormatCommands();
  MapLayoutCommands();
}

CQzrnView::~CQzrnView() = default;

// Null when no document is attached or it is of another class; the callers here check for that and
// fall back to a default or do nothing.
CQzrnDoc* CQzrnView::GetDocument() const { return dynamic_cast<CQzrnDoc*>(document()); }

CQzrnChildFrm* CQzrnView::GetFrame() const { return qobject_cast<CQzrnChildFrm*>(parentFrame()); }

bool CQzrnView::IsReadOnly() const {
  const CQzrnDoc* doc = GetDocument();
  return !doc || doc->m_bReadOnly;
}

// The views of this frame, which scroll together. The list is never empty: without a frame it
// holds this view alone, so callers can loop without a check.
std::vector<CQzrnView*> CQzrnView::Panes() const {
  std::vector<CQzrnView*> out;
  if (const platform::ChildFrame* f = parentFrame()) {
    for (platform::ScrollView* v : f->views())
      if (auto* rv = qobject_cast<CQzrnView*>(v)) out.push_back(rv);
  }
  if (out.empty()) out.push_back(const_cast<CQzrnView*>(this));
  return out;
}

// The views of the document in all its windows, wider than Panes, for repaints after a change of
// shared state. It falls back to this view in the same way.
std::vector<CQzrnView*> CQzrnView::DocumentViews() const {
  std::vector<CQzrnView*> out;
  if (const CQzrnDoc* doc = GetDocument()) {
    for (platform::ScrollView* v : doc->views())
      if (auto* rv = qobject_cast<CQzrnView*>(v)) out.push_back(rv);
  }
  if (out.empty()) out.push_back(const_cast<CQzrnView*>(this));
  return out;
}

// --- Framework hooks. ---

void CQzrnView::onInitialUpdate() {
  m_nFirstCol = 0;
  m_nFirstRow = 0;
  // The scale comes before the scroll sizes, which are computed from column widths and row heights
  // at that scale.
  UpdateDeviceScale(nullptr);
  UpdateScrollSizes();
  if (CQzrnChildFrm* frame = GetFrame()) frame->OnViewInitialUpdate(this);
  viewport()->update();
}

void CQzrnView::onUpdate(platform::ScrollView*, long) {
  UpdateScrollSizes();
  viewport()->update();
  // The zoom is the document's: the zoom box of every window shows it.
  const CQzrnDoc* doc = GetDocument();
  const CQzrnFormatBar* bar = GetFrame() ? GetFrame()->m_pFormatBar : nullptr;
  if (doc && bar && bar->m_pZoomCombo->count() > 0) {
    // The zoom list runs in steps of 25 from 25%, so 100 gives (100 - 25) / 25 = 3, the fourth
    // entry. FillSizeAndZoomLists must keep that order.
    const int zoomItem = (doc->m_data.m_nScrFact - 25) / 25;
    if (bar->m_pZoomCombo->currentIndex() != zoomItem) bar->m_pZoomCombo->setCurrentIndex(zoomItem);
  }
}

void CQzrnView::onDraw(platform::DrawContext& dc) {
  DrawHeaders(dc);
  DrawBody(dc);
}

// --- Geometry. ---

int CQzrnView::Zoom(bool printing) const {
  const CQzrnDoc* doc = GetDocument();
  if (!doc) return 100;
  // A scale or zoom read from a file or table may be anything.
  return printing ? std::clamp(doc->m_data.m_nLpFact, 10, 400)
                  : std::clamp(doc->m_data.m_nScrFact, 25, 200);
}

double CQzrnView::ScaleX(bool printing) const {
  const CQzrnDoc* doc = GetDocument();
  if (!doc) return kQzrnScreenScale;
  return printing ? doc->m_dPrintScaleX : doc->m_dScaleX;
}

double CQzrnView::ScaleY(bool printing) const {
  const CQzrnDoc* doc = GetDocument();
  if (!doc) return kQzrnScreenScale;
  return printing ? doc->m_dPrintScaleY : doc->m_dScaleY;
}

// Sets the device pixels per tenth of a millimetre. A page 210 mm wide with 4200 pixels gives 4200
// * 0.1 / 210 = 2.0. A printer that reports no size gets 1.0, which avoids a division by zero.
// Print and screen scales are kept apart, so printing does not disturb the view's geometry.
void CQzrnView::UpdateDeviceScale(platform::DrawContext* dc) {
  CQzrnDoc* doc = GetDocument();
  if (!doc) return;
  if (dc && dc->isPrinting()) {
    const int hs = dc->horzSizeMm();
    const int vs = dc->vertSizeMm();
    doc->m_dPrintScaleX = hs > 0 ? dc->horzRes() * 0.1 / hs : 1.0;
    doc->m_dPrintScaleY = vs > 0 ? dc->vertRes() * 0.1 / vs : 1.0;
  } else {
    doc->m_dScaleX = doc->m_dScaleY = kQzrnScreenScale;
  }
}

void CQzrnView::UpdateScrollSizes() {
  const CQzrnDoc* doc = GetDocument();
  if (!doc) return;
  const QPoint end = GetCellPos(doc->m_data.m_nCols, doc->m_data.m_nRows);
  QSize screen(1920, 1080);
  if (const QScreen* s = QGuiApplication::primaryScreen()) screen = s->size();
  // While the flag is set scrollContentsBy ignores the bars; otherwise it would take values that
  // are only half updated here and derive a wrong first column or row from them.
  m_bSettingScroll = true;
  // A whole screen is added beyond the last cell, so that even the last column or row can be
  // scrolled up against the headers.
  setScrollSizes(QSize(end.x() + screen.width(), end.y() + screen.height()), QSize(360, 360),
                 QSize(72, 20));
  // The table may have shrunk since the last call. The inner max keeps the upper bound at 0 for an
  // empty table, as std::clamp needs a bound not below the lower one.
  m_nFirstCol = std::clamp(m_nFirstCol, 0, std::max(0, doc->m_data.m_nCols - 1));
  m_nFirstRow = std::clamp(m_nFirstRow, 0, std::max(0, doc->m_data.m_nRows - 1));
  const QPoint off = ScrollOffset();
  horizontalScrollBar()->setValue(off.x());
  verticalScrollBar()->setValue(off.y());
  m_bSettingScroll = false;
}

// Panes are numbered row by row from 0: in a 2 by 2 split, row 1 and column 0 give 1 * 2 + 0 = 2.
// A window that is not split is pane 0, the one that draws the corner.
int CQzrnView::GetPaneIndex() const {
  if (m_nPaneRows <= 1 && m_nPaneCols <= 1) return 0;
  return m_nPaneRow * m_nPaneCols + m_nPaneCol;
}

// The pane place decides which header strips the view has, and with them each cell position, so
// scroll sizes are renewed and the whole viewport repainted.
void CQzrnView::SetPanePlace(int row, int col, int rows, int cols) {
  m_nPaneRow = row;
  m_nPaneCol = col;
  m_nPaneRows = rows;
  m_nPaneCols = cols;
  UpdateScrollSizes();
  viewport()->update();
}

// Only panes in the first pane column carry the row numbers and only those in the first pane row
// the column letters; elsewhere that strip has size 0. At 150% zoom the strips are 45 wide and 30
// high.
QSize CQzrnView::GetHeaderSize() const {
  const int zoom = Zoom(false);
  return QSize(m_nPaneCol == 0 ? zoom * 30 / 100 : 0, m_nPaneRow == 0 ? zoom * 20 / 100 : 0);
}

// Four pixels less than the header strip: 16 at 100% zoom and 1 at 25%.
int CQzrnView::HeaderFontHeight() const { return Zoom(false) * 20 / 100 - 4; }

// The header size is part of GetCellPos and drops out again here, which leaves the width and
// height of the cells scrolled away. With columns 80 wide and first column 2, the horizontal
// offset is 30 + 160 - 30 = 160. It depends on m_nFirstCol and m_nFirstRow, not on the scroll
// bars, so the view rests on whole cells.
QPoint CQzrnView::ScrollOffset() const {
  const QSize header = GetHeaderSize();
  const QPoint p = GetCellPos(m_nFirstCol, m_nFirstRow);
  return QPoint(p.x() - header.width(), p.y() - header.height());
}

// The part of the viewport right of and below the headers, in client coordinates or, with client
// false, in sheet coordinates.
Rect CQzrnView::GetSheetRect(bool client) const {
  const QSize header = GetHeaderSize();
  Rect r{header.width(), header.height(), viewport()->width(), viewport()->height()};
  if (!client) {
    const QPoint off = ScrollOffset();
    r = r.offset(off.x(), off.y());
  }
  return r;
}

// A column outside the table has width 0, which lets loops over positions run past the end without
// harm.
int CQzrnView::ColumnWidth(int col, bool printing) const {
  const CQzrnDoc* doc = GetDocument();
  if (!doc) return 0;
  return QzrnDeviceLength(At(doc->m_data.m_colWidths, col), Zoom(printing), ScaleX(printing));
}

int CQzrnView::RowHeight(int row, bool printing) const {
  const CQzrnDoc* doc = GetDocument();
  if (!doc) return 0;
  return QzrnDeviceLength(At(doc->m_data.m_rowHeights, row), Zoom(printing), ScaleY(printing));
}

// Adds up the device lengths of the cells one by one, so that a cell's right edge is exactly the
// next one's left edge, whatever rounding each length had. An index of -1 runs no loop and gives
// the edge of the header; DrawHeaders uses this for the axis it does not need. On paper there are
// no headers and positions start at 0.
QPoint CQzrnView::GetCellPos(int n, int m, bool printing) const {
  const QSize header = printing ? QSize(0, 0) : GetHeaderSize();
  int x = header.width();
  int y = header.height();
  for (int c = 0; c < n; ++c) x += ColumnWidth(c, printing);
  for (int r = 0; r < m; ++r) y += RowHeight(r, printing);
  return QPoint(x, y);
}

Rect CQzrnView::GetCellRect(int col, int row, bool printing) const {
  const QPoint p = GetCellPos(col, row, printing);
  return {p.x(), p.y(), p.x() + ColumnWidth(col, printing), p.y() + RowHeight(row, printing)};
}

// The offset is counted from the first column without the header, which is how ScrollOffset and
// the scroll bar values count as well.
int CQzrnView::ColumnAtOffset(int p) const {
  const CQzrnDoc* doc = GetDocument();
  if (!doc) return 0;
  return QzrnIndexAtOffset(QzrnColumnOffsets(doc->m_data, Zoom(false), ScaleX(false)), p);
}

int CQzrnView::RowAtOffset(int p) const {
  const CQzrnDoc* doc = GetDocument();
  if (!doc) return 0;
  return QzrnIndexAtOffset(QzrnRowOffsets(doc->m_data, Zoom(false), ScaleY(false)), p);
}

// Takes a point in sheet coordinates. True with col or row at -1 means the point lies on that
// header, both at -1 the corner; false means beyond the last column or row, so callers must check
// both the result and the signs. With offset 160, header 30 and columns 80 wide, x = 185 is 25 in
// client terms and hits the header, while x = 200 falls into 190 to 270, column 2.
bool CQzrnView::CellAtPoint(QPoint pt, int& col, int& row) const {
  const CQzrnDoc* doc = GetDocument();
  if (!doc) return false;
  const QSize header = GetHeaderSize();
  const QPoint off = ScrollOffset();
  // Points over the headers (in client terms) hit the headers.
  col = -1;
  row = -1;
  if (pt.x() - off.x() >= header.width()) {
    int x = header.width();
    for (int c = 0; c < doc->m_data.m_nCols; ++c) {
      const int w = ColumnWidth(c);
      if (pt.x() >= x && pt.x() < x + w) {
        col = c;
        break;
      }
      x += w;
    }
    if (col < 0) return false;
  }
  if (pt.y() - off.y() >= header.height()) {
    int y = header.height();
    for (int r = 0; r < doc->m_data.m_nRows; ++r) {
      const int h = RowHeight(r);
      if (pt.y() >= y && pt.y() < y + h) {
        row = r;
        break;
      }
      y += h;
    }
    if (row < 0) return false;
  }
  return true;
}

// --- Drawing. ---

QPoint CQzrnView::GetCellOrigin(platform::DrawContext& dc, int col, int row) {
  return GetCellPos(col, row, dc.isPrinting());
}

Rect CQzrnView::GetDrawRect(platform::DrawContext& dc) {
  if (dc.isPrinting()) return GetPrintDrawRect(dc);
  const QPoint off = ScrollOffset();
  return Rect{0, 0, viewport()->width(), viewport()->height()}.offset(off.x(), off.y());
}

// Header cells are placed at the scroll offset on their fixed axis, so they stay at the viewport's
// edge while the sheet moves, and at the cells' own positions on the other. The loops start at the
// first visible cell and end once past the viewport.
void CQzrnView::DrawHeaders(platform::DrawContext& dc) {
  const CQzrnDoc* doc = GetDocument();
  if (!doc) return;
  const QSize header = GetHeaderSize();
  const QPoint off = ScrollOffset();
  const int right = off.x() + viewport()->width();
  const int bottom = off.y() + viewport()->height();
  if (GetPaneIndex() == 0)
    DrawHeaderCell(dc, -1, -1, {off.x(), off.y(), off.x() + header.width(), off.y() + header.height()});
  if (m_nPaneRow == 0) {
    int x = GetCellPos(m_nFirstCol, -1).x();
    for (int c = m_nFirstCol; c < doc->m_data.m_nCols && x <= right; ++c) {
      const int w = ColumnWidth(c);
      DrawHeaderCell(dc, c, -1, {x, off.y(), x + w, off.y() + header.height()});
      x += w;
    }
  }
  if (m_nPaneCol == 0) {
    int y = GetCellPos(-1, m_nFirstRow).y();
    for (int r = m_nFirstRow; r < doc->m_data.m_nRows && y <= bottom; ++r) {
      const int h = RowHeight(r);
      DrawHeaderCell(dc, -1, r, {off.x(), y, off.x() + header.width(), y + h});
      y += h;
    }
  }
}

// A column header has row -1, a row header column -1 and the corner both. The selection test gets
// the same -1 values, and a selected header shows with its colours inverted.
void CQzrnView::DrawHeaderCell(platform::DrawContext& dc, int col, int row, const Rect& r) {
  const CQzrnDoc* doc = GetDocument();
  if (!doc || r.isEmpty()) return;
  Rgb face = qzrn_color::kButtonFace;
  Rgb text = qzrn_color::kWindowText;
  Rgb light = qzrn_color::kWindow;
  if (doc->IsCellSelected(col, row)) {
    face = InvertColor(face, 0);
    text = InvertColor(text, 0);
    light = InvertColor(light, 0);
  }
  // A raised button look: two light pixels left and top, one dark pixel right and bottom, with the
  // label between them.
  dc.fillRect({r.left, r.top, r.left + 2, r.bottom}, light);
  dc.fillRect({r.left, r.top, r.right, r.top + 2}, light);
  const Rect label{r.left + 2, r.top + 2, r.right - 1, r.bottom - 1};
  dc.fillRect(label, face);
  std::string s;
  if (row < 0 && col >= 0) s = ColumnLetters(col);
  else if (col < 0 && row >= 0) s = std::to_string(row + 1);
  if (!s.empty() && !label.isEmpty()) {
    LOGFONT f;
    // At the smallest zoom the height is already down to 1; the max keeps it from reaching 0 or
    // below.
    f.lfHeight = std::max(1, HeaderFontHeight());
    f.lfWeight = 600;
    f.lfCharSet = 134;
    f.lfPitchAndFamily = 32;
    f.lfFaceName = "宋体";
    const QzrnFontCache::Entry& font = m_fonts.Get(f);
    QPainter& p = dc.painter();
    const QString qs = QString::fromStdString(s);
    const double w = font.metrics.horizontalAdvance(qs);
    p.save();
    p.setClipRect(label.toQRect(), Qt::IntersectClip);
    p.setFont(font.font);
    p.setPen(ToColor(text));
    // Centred on the label by the measured width; the baseline stands 3 pixels above its lower
    // edge.
    p.drawText(QPointF((label.left + label.right) / 2 - w / 2, label.bottom - 3), qs);
    p.restore();
  }
  dc.fillRect({r.left, r.bottom - 1, r.right, r.bottom}, text);
  dc.fillRect({r.right - 1, r.top, r.right, r.bottom}, text);
}

void CQzrnView::DrawBody(platform::DrawContext& dc) {
  CQzrnDoc* doc = GetDocument();
  if (!doc) return;
  const CQzrnData& d = doc->m_data;
  const QPoint off = ScrollOffset();
  const int clientRight = off.x() + viewport()->width();
  const int clientBottom = off.y() + viewport()->height();
  const QSize header = GetHeaderSize();
  if (d.m_nRows <= 0 || d.m_nCols <= 0) {
    dc.fillRect({off.x() + header.width(), off.y() + header.height(), clientRight, clientBottom},
                qzrn_color::kWindow);
    return;
  }
  // Column positions of the visible columns, walked once.
  const QPoint first = GetCellPos(m_nFirstCol, m_nFirstRow);
  // The rows reuse this list, so widths are not computed again for each cell. A last column that
  // is only partly visible is included.
  std::vector<std::pair<int, int>> cols;  // (x, width)
  for (int c = m_nFirstCol, x = first.x(); c < d.m_nCols && x <= clientRight; ++c) {
    const int w = ColumnWidth(c);
    cols.push_back({x, w});
    x += w;
  }
  int y = first.y();
  int r = m_nFirstRow;
  int lastRight = first.x();
  for (; r < d.m_nRows && y <= clientBottom; ++r) {
    const int h = RowHeight(r);
    for (std::size_t i = 0; i < cols.size(); ++i) {
      const int c = m_nFirstCol + static_cast<int>(i);
      const Rect cell{cols[i].first, y, cols[i].first + cols[i].second, y + h};
      lastRight = cell.right;
      // The current cell is left out and painted last by DrawCellState, so that its ring and edit
      // text are not covered by the frames of its neighbours.
      if (c == d.m_nCurCol && r == d.m_nCurRow) continue;
      const CellAttrs a = ReadAttrs(d, c, r);
      DrawCellText(dc, c, r, cell, a.bk, a.align.first, a.align.second, a.spanStart, a.spanEnd,
                   doc->GetFormattedText(c, r, true, true), a.lines);
      DrawCellFrame(dc, c, r, cell, m_nFirstCol, m_nFirstRow, a.lines, a.colors, a.align, a.spanStart);
    }
    y += h;
  }
  // r reaches m_nRows only if the last row has been painted, and then the space below is cleared.
  // It starts at off.x(), which takes in the strip under the row numbers, and one pixel down,
  // which spares the bottom border.
  if (r >= d.m_nRows) dc.fillRect({off.x(), y + 1, clientRight, clientBottom}, qzrn_color::kWindow);
  if (!cols.empty() && m_nFirstCol + static_cast<int>(cols.size()) >= d.m_nCols)
    dc.fillRect({lastRight + 1, off.y() + header.height(), clientRight, clientBottom}, qzrn_color::kWindow);
  // The current cell, with its edit text, in every pane.
  if (d.IsCellInside(d.m_nCurCol, d.m_nCurRow)) DrawCellState(dc, d.m_nCurCol, d.m_nCurRow, nullptr, true);
}

QzrnLayoutEnv CQzrnView::LayoutEnv(platform::DrawContext& dc, int col, int row) const {
  const CQzrnDoc* doc = GetDocument();
  QzrnLayoutEnv env;
  env.printing = dc.isPrinting();
  env.textColor = qzrn_color::kWindowText;
  env.bkColor = dc.bkColor();
  env.printPage = m_nPrintPage;
  env.printPages = m_nPrintPages;
  if (!doc) return env;
  const CQzrnData& d = doc->m_data;
  // Fonts are sized for the screen, so on paper they are multiplied by the ratio of the two scales
  // as well as by the print zoom: a printer with twice the pixels per millimetre at 150% gives 2 *
  // 1.5 = 3. The test against 0 guards the division.
  env.scale = env.printing && doc->m_dScaleY != 0
                  ? doc->m_dPrintScaleY / doc->m_dScaleY * Zoom(true) * 0.01
                  : Zoom(false) * 0.01;
  env.cellSelected = doc->IsCellSelected(col, row);
  // A text selection shows only in the current cell, in selection mode 1 and when the range is not
  // empty.
  env.textSelection = d.m_nSelMode == 1 && col == d.m_nCurCol && row == d.m_nCurRow &&
                      d.m_nSelStart != d.m_nSelEnd;
  env.selStart = d.m_nSelStart;
  env.selEnd = d.m_nSelEnd;
  return env;
}

// Callers first pass a null origin to get the size and then the origin worked out from it to draw.
// The text goes by non-const reference, so whoever needs it again hands in a copy for measuring.
QSize CQzrnView::LayoutCellText(platform::DrawContext& dc, int col, int row, const QPoint* origin,
                                const Rect* clip, std::string& text, LOGFONT* font, int gap,
                                int start, int max, int* hit, Rgb* color) {
  QzrnDcCanvas canvas(dc, m_fonts);
  return QzrnLayoutText(canvas, LayoutEnv(dc, col, row), origin, clip, text, font, gap, start, max,
                        hit, color);
}

void CQzrnView::DrawCellText(platform::DrawContext& dc, int col, int row, const Rect& cell, Rgb bk,
                             int horz, int vert, QzCellPair spanStart, QzCellPair spanEnd,
                             std::string text, const QzRect& lines) {
  // Cells that belong to a block share one text laid over the whole block, which DrawSpanText
  // handles cell by cell.
  if (horz > 3 || vert == 4) {
    DrawSpanText(dc, col, row, cell, bk, horz, vert, spanStart, spanEnd, lines);
    return;
  }
  if (col < 0 || row < 0) return;
  const CQzrnDoc* doc = GetDocument();
  const bool printing = dc.isPrinting();
  if (doc && doc->IsCellSelected(col, row)) bk = InvertColor(bk, printing);
  Rect back = cell;
  // Beside a wide border (style 2) the fill starts one pixel further in.
  if (lines.left == 2) back.left += 1;
  if (lines.top == 2) back.top += 1;
  dc.fillRect(back, bk);
  if (text.empty()) return;
  const int P = PixelsPerQuarterMM(dc);
  // With P = 1 a cell 80 wide and 20 high leaves a text area of 70 by 14.
  const Rect tr = Inset(cell, 5 * P, P + 2);
  dc.fillRect(tr, bk);
  dc.setBkColor(bk);
  // The number is fitted before the breaks are marked, because FormattedNumberStart gives a
  // position in the text as it was formatted.
  text = FitCellNumber(dc, col, row, col, row, std::move(text), tr.width());
  // Horizontal code 3 spreads the text over the width: n is the number of marked breaks,
  // QzrnPlaceText works out a gap from it, and the drawing call below receives that gap. The marks
  // must be in the text before it is measured.
  const int n = horz == 3 ? CQzrnDocModel::MarkTextBreaks(text) : 0;
  // A left and bottom aligned text needs no measuring.
  QSize size(0, 0);
  if (horz != 0 || vert == 0 || vert == 2) {
    std::string measured = text;
    size = LayoutCellText(dc, col, row, nullptr, nullptr, measured, nullptr, 0, 0, -1, nullptr, nullptr);
  }
  const QzrnPlacement place = QzrnPlaceText(horz, vert, tr.left, tr.bottom, tr.width(), tr.height(),
                                            size.width(), size.height(), n);
  const QPoint origin(place.x, place.y);
  LayoutCellText(dc, col, row, &origin, &tr, text, nullptr, place.gap, 0, -1, nullptr, nullptr);
}

// The cell being painted (col, row) and the cell that owns the text (textCol, textRow) differ
// within a block, where each cell paints its part of the first one's text. A text without a number
// comes back unchanged.
std::string CQzrnView::FitCellNumber(platform::DrawContext& dc, int col, int row, int textCol,
                                     int textRow, std::string text, int room) {
  // A number wider than its room shows without its thousands separators, or
  // as a row of "*" when its digits do not fit either: a clipped number would
  // read as another one.
  const CQzrnDoc* doc = GetDocument();
  const int at = doc ? doc->FormattedNumberStart(textCol, textRow) : -1;
  if (at < 0 || at > static_cast<int>(text.size())) return text;
  // What stands before the number is kept and measured along with each candidate, so that the
  // width is that of the text as it will be drawn.
  const std::string codes = text.substr(0, static_cast<std::size_t>(at));
  const auto width = [&](const std::string& number) {
    std::string measured = codes + number;
    return LayoutCellText(dc, col, row, nullptr, nullptr, measured, nullptr, 0, 0, -1, nullptr,
                          nullptr)
        .width();
  };
  return codes + FitNumberText(text.substr(static_cast<std::size_t>(at)), room, width);
}

// Each cell of a block paints only its own slice: the text is placed over the whole block and then
// clipped to the cell. In a block of three columns 80 wide, the middle cell places the text over
// all 240 pixels and shows the middle 80. This way the text stays right when the first column is
// scrolled away, and a selected cell inverts only its own part.
void CQzrnView::DrawSpanText(platform::DrawContext& dc, int col, int row, Rect cell, Rgb bk, int horz,
                             int vert, QzCellPair spanStart, QzCellPair spanEnd, const QzRect& lines) {
  const CQzrnDoc* doc = GetDocument();
  if (!doc || col < 0 || row < 0) return;
  const CQzrnData& d = doc->m_data;
  if (d.m_nRows <= 0 || d.m_nCols <= 0) return;
  const bool printing = dc.isPrinting();
  const bool acrossCols = horz > 3;
  const bool acrossRows = vert == 4;
  if (doc->IsCellSelected(col, row)) bk = InvertColor(bk, printing);
  if (acrossCols && col == spanStart.first && lines.left == 2) cell.left += 1;
  if (acrossRows && row == spanStart.second && lines.top == 2) cell.top += 1;
  // A span read from the data may reach outside the table. The start is clamped first and then
  // serves as the lower bound for the end, so the block has at least one column and one row.
  const int c0 = acrossCols ? std::clamp(spanStart.first, 0, d.m_nCols - 1) : col;
  const int c1 = acrossCols ? std::clamp(spanEnd.first, c0, d.m_nCols - 1) : col;
  const int r0 = acrossRows ? std::clamp(spanStart.second, 0, d.m_nRows - 1) : row;
  const int r1 = acrossRows ? std::clamp(spanEnd.second, r0, d.m_nRows - 1) : row;
  const QPoint corner = GetCellOrigin(dc, c0, r0);
  Rect block{corner.x(), corner.y(), corner.x(), corner.y()};
  for (int c = c0; c <= c1; ++c) block.right += ColumnWidth(c, printing);
  for (int r = r0; r <= r1; ++r) block.bottom += RowHeight(r, printing);
  // On paper the block reaches over the columns of it that this page holds
  // (a title laid over the whole table stands over each page's part).
  if (printing && m_bPrintRuns && acrossCols) PrintedColumnSpan(c0, c1, &block.left, &block.right);
  const Rect draw = GetDrawRect(dc);
  // The background of this cell's part of the block.
  Rect back = cell.intersected(draw);
  if (!back.isEmpty()) dc.fillRect(back, bk);
  dc.setBkColor(bk);
  const int P = PixelsPerQuarterMM(dc);
  const Rect inner = Inset(block, 5 * P, P + 2);
  // The background is already filled at this point, so a cell lying wholly in the margin of the
  // block can stop here without leaving old pixels.
  const Rect clip = draw.intersected(cell).intersected(inner);
  if (clip.isEmpty()) return;
  // Codes 4 to 7 are the alignments 0 to 3 applied across columns, so 5 becomes 1.
  const int plainHorz = horz % 4;
  if (acrossCols && r1 - r0 <= 1) {
    std::string text = doc->GetFormattedText(c0, r0, true, true);
    if (text.empty()) return;
    text = FitCellNumber(dc, col, row, c0, r0, std::move(text), inner.width());
    const int n = plainHorz == 3 ? CQzrnDocModel::MarkTextBreaks(text) : 0;
    std::string measured = text;
    const QSize size = LayoutCellText(dc, col, row, nullptr, nullptr, measured, nullptr, 0, 0, -1, nullptr, nullptr);
    const QzrnPlacement place = QzrnPlaceText(plainHorz, vert, inner.left, inner.bottom, inner.width(),
                                              inner.height(), size.width(), size.height(), n);
    const QPoint origin(place.x, place.y);
    LayoutCellText(dc, col, row, &origin, &clip, text, nullptr, place.gap, 0, -1, nullptr, nullptr);
    return;
  }
  // One line per row of the block: the text of its first column.
  struct Line {
    std::string text;
    QSize size;
    int marks;
  };
  std::vector<Line> rowsText;
  int total = 0;
  int k = 0;
  for (int r = r0; r <= r1; ++r) {
    Line line{
        FitCellNumber(dc, col, row, c0, r, doc->GetFormattedText(c0, r, true, true), inner.width()),
        QSize(), 0};
    if (plainHorz == 3) line.marks = CQzrnDocModel::MarkTextBreaks(line.text);
    std::string measured = line.text;
    line.size = LayoutCellText(dc, col, row, nullptr, nullptr, measured, nullptr, 0, 0, -1, nullptr, nullptr);
    // Rows without text are dropped and take no share of the spare height.
    if (line.size.width() > 0) {
      ++k;
      total += line.size.height();
      rowsText.push_back(std::move(line));
    }
  }
  if (k == 0) return;
  // Lines taller together than the block start at its top and are clipped to it.
  const int spare = std::max(0, (inner.height() - total) / k);
  int top = inner.top;
  int clipTop = inner.top - 3;
  for (Line& line : rowsText) {
    const int bottom = top + spare / 2 + line.size.height();
    // The box is just as high as the line, so only the horizontal place and the gap are taken from
    // the result; the bottom computed above is used as it is.
    const QzrnPlacement place = QzrnPlaceText(plainHorz, 1, inner.left, bottom, inner.width(),
                                              line.size.height(), line.size.width(), line.size.height(),
                                              line.marks);
    // The clip starts where the previous line's share ended, so that a line cannot paint over the
    // one above it.
    const Rect lineClip = Rect{inner.left - 3, clipTop, inner.right + 3, clip.bottom}.intersected(clip);
    if (!lineClip.isEmpty()) {
      const QPoint origin(place.x, bottom);
      LayoutCellText(dc, col, row, &origin, &lineClip, line.text, nullptr, place.gap, 0, -1, nullptr, nullptr);
    }
    top = bottom + spare / 2;
    clipTop = bottom + spare / 2;
  }
}

// Styles other than 2 and 3 give a plain line of width P. With thin set, a wide line shrinks to P
// on the screen, which DrawCellFrame asks for at the first visible column and row, next to the
// headers.
void CQzrnView::DrawBorderLine(platform::DrawContext& dc, int style, Rgb color, bool selected, bool thin,
                               int x1, int y1, int x2, int y2) {
  if (style <= 0) return;
  const int P = PixelsPerQuarterMM(dc);
  int width = P;
  platform::PenStyle pen = platform::PenStyle::Solid;
  if (style == 3) pen = platform::PenStyle::Dot;
  else if (style == 2) width = 3 * P;
  if (thin && !dc.isPrinting()) width = P;
  if (selected) color = InvertColor(color, dc.isPrinting());
  dc.setPen(pen, width, color);
  // Moves the line up and left by half its width: 1 pixel for a width of 3, none for a width of 1.
  const int h = width / 2;
  dc.drawLine(x1 - h, y1 - h, x2 - h, y2 - h);
}

// limitCol and limitRow change meaning with the device: on the screen they are the first visible
// column and row, on paper the last ones of the page. Each cell draws its left and top borders;
// right and bottom are drawn only in the last column and row, since elsewhere they are the next
// cell's left and top.
void CQzrnView::DrawCellFrame(platform::DrawContext& dc, int col, int row, const Rect& r, int limitCol,
                              int limitRow, const QzRect& lines, const QzRect& colors, QzCellPair align,
                              QzCellPair spanStart) {
  const CQzrnDoc* doc = GetDocument();
  if (!doc) return;
  const CQzrnData& d = doc->m_data;
  const bool printing = dc.isPrinting();
  const bool lastCol = printing ? col == limitCol : col == d.m_nCols - 1;
  const bool lastRow = printing ? row == limitRow : row == d.m_nRows - 1;
  if (!printing) {
    if (lastCol && !lastRow) dc.fillRect({r.right, r.top, r.right + 3, r.bottom}, qzrn_color::kWindow);
    if (lastRow) dc.fillRect({r.left, r.bottom, r.right + 3, r.bottom + 3}, qzrn_color::kWindow);
  }
  const bool selected = doc->IsCellSelected(col, row);
  const bool firstCol = !printing && col == limitCol;
  const bool firstRow = !printing && row == limitRow;
  // The left border of cells laid together is the first column's; on paper
  // the first column of them that the page holds.
  int spanLeft = spanStart.first;
  if (printing && m_bPrintRuns && align.first >= 4) {
    // The printed extent from the block's start to this column is compared with that of this
    // column alone. Equal left edges mean that no earlier column of the block is on the page, so
    // this cell draws the block's left border.
    int left = 0, right = 0, here = 0;
    if (PrintedColumnSpan(spanStart.first, col, &left, &right) &&
        PrintedColumnSpan(col, col, &here, &right) && left == here)
      spanLeft = col;
  }
  if (align.first < 4 || col == spanLeft)
    DrawBorderLine(dc, lines.left, static_cast<Rgb>(colors.left), selected, firstCol, r.left, r.top, r.left, r.bottom);
  if (align.second != 4 || row == spanStart.second)
    DrawBorderLine(dc, lines.top, static_cast<Rgb>(colors.top), selected, firstRow, r.left, r.top, r.right, r.top);
  if (lastCol)
    DrawBorderLine(dc, lines.right, static_cast<Rgb>(colors.right), selected, false, r.right, r.top, r.right, r.bottom);
  if (lastRow)
    DrawBorderLine(dc, lines.bottom, static_cast<Rgb>(colors.bottom), selected, false, r.left, r.bottom, r.right, r.bottom);
}

// Paints one cell over the finished grid, as the current cell with its ring and edit text or as an
// ordinary one. Cells scrolled off to the left or top are skipped. For the current cell it also
// updates m_nTextFirst, the character its visible text starts at, so painting changes state that
// PlaceCaret reads later.
void CQzrnView::DrawCellState(platform::DrawContext& dc, int col, int row, const Rect* given, bool current) {
  CQzrnDoc* doc = GetDocument();
  if (!doc || col < m_nFirstCol || row < m_nFirstRow) return;
  CQzrnData& d = doc->m_data;
  if (!d.IsCellInside(col, row)) return;
  const Rect rect = given ? *given : GetCellRect(col, row);
  const Rect inner = Inset(rect, 2, 2);
  const bool selected = doc->IsCellSelected(col, row);
  Rgb ring = current ? qzrn_color::kHighlight : qzrn_color::kWindow;
  if (selected) ring = InvertColor(ring, 0);
  const CellAttrs a = ReadAttrs(d, col, row);
  if (!current) {
    dc.frameRect(inner, ring);
    std::string text = doc->GetFormattedText(col, row, true, true);
    const Rect handed = a.align.first > 3 || a.align.second > 3 ? GetSheetRect(false) : rect;
    DrawCellText(dc, col, row, handed, a.bk, a.align.first, a.align.second, a.spanStart, a.spanEnd,
                 text, a.lines);
    RedrawFramesAround(dc, col, row);
    return;
  }
  std::string text = doc->GetCellText(col, row, doc->m_nEditState);
  Rgb bk = a.bk;
  if (selected) bk = InvertColor(bk, 0);
  const bool dragging = d.m_nSelMode == 1 && m_bCaptured && (m_nHitKind == 10 || m_nHitKind == 11);
  if (!dragging) dc.frameRect(rect, bk, 2);
  DrawCellFrame(dc, col, row, rect, m_nFirstCol, m_nFirstRow, a.lines, a.colors, a.align, a.spanStart);
  dc.frameRect(inner, ring);
  const Rect tr = Inset(rect, 3, 3);
  if (text.empty()) {
    dc.fillRect(tr, bk);
    return;
  }
  dc.setBkColor(bk);
  // A start beyond the caret would hide the caret, so the text is shown from its beginning again.
  if (d.m_nTextFirst > d.m_nCaretPos) d.m_nTextFirst = 0;
  std::string probe = text;
  const int w = LayoutCellText(dc, col, row, nullptr, nullptr, probe, nullptr, 0, d.m_nTextFirst,
                               d.m_nCaretPos, nullptr, nullptr).width();
  // The text up to the caret is too wide, so its start has to move on. With 74 pixels of room and
  // 90 up to the caret, the character 16 pixels in is looked up and the start goes one character
  // past it, so that the rest fits. It never goes beyond the caret.
  if (w >= tr.width()) {
    int hit[2] = {w - tr.width(), 0};
    probe = text;
    LayoutCellText(dc, col, row, nullptr, nullptr, probe, nullptr, 0, d.m_nTextFirst, -1, hit, nullptr);
    int pos = hit[1];
    if (pos < d.m_nCaretPos) {
      // On by one character from pos.
      std::string visible = CQzrnDocModel::StripTextCodes(text);
      int v = pos;
      // Positions count in the text without its codes, while charWidth needs the raw byte
      // position. Stepping by the width of the character there keeps the start from landing inside
      // a multi-byte character.
      const std::size_t raw = QzEscRawPos(visible, v);
      if (raw < visible.size()) pos = v + platform::text::charWidth(visible, raw);
    }
    d.m_nTextFirst = std::min(pos, d.m_nCaretPos);
  }
  const QPoint origin(tr.left, tr.bottom);
  LayoutCellText(dc, col, row, &origin, &tr, text, nullptr, 0, d.m_nTextFirst, -1, nullptr, nullptr);
}

// Painting a cell's background can damage the borders it shares. The range is widened by one
// column and one row because the right and bottom borders belong to the next cells: for column 2,
// row 3, these are columns 2 to 3 and rows 3 to 4, held within the table.
void CQzrnView::RedrawFramesAround(platform::DrawContext& dc, int col, int row) {
  const CQzrnDoc* doc = GetDocument();
  if (!doc) return;
  const CQzrnData& d = doc->m_data;
  const CellAttrs a = ReadAttrs(d, col, row);
  int c0 = col, c1 = col, r0 = row, r1 = row;
  if (a.align.first > 3) {
    c0 = a.spanStart.first;
    c1 = a.spanEnd.first;
  }
  if (a.align.second > 3) {
    r0 = a.spanStart.second;
    r1 = a.spanEnd.second;
  }
  c1 = std::min(c1 + 1, d.m_nCols - 1);
  r1 = std::min(r1 + 1, d.m_nRows - 1);
  for (int r = std::max(r0, m_nFirstRow); r <= r1; ++r) {
    for (int c = std::max(c0, m_nFirstCol); c <= c1; ++c) {
      // Cells inside the range do not touch its outline and are skipped.
      if (r != r0 && r != r1 && c != c0 && c != c1) continue;
      const CellAttrs b = ReadAttrs(d, c, r);
      DrawCellFrame(dc, c, r, GetCellRect(c, r), m_nFirstCol, m_nFirstRow, b.lines, b.colors, b.align,
                    b.spanStart);
    }
  }
}

// --- Current cell and caret. ---

void CQzrnView::InvalidateSheetRect(const Rect& r) {
  const QPoint off = ScrollOffset();
  viewport()->update(r.offset(-off.x(), -off.y()).toQRect());
}

// Marks the cell, or the whole block it belongs to, for repainting in each view of the document.
// The rectangle is computed per view, since header strips and scroll places differ, and is widened
// by 4 pixels to take in borders drawn outside the cell.
void CQzrnView::InvalidateCellEverywhere(int col, int row) {
  const CQzrnDoc* doc = GetDocument();
  if (!doc || !doc->m_data.IsCellInside(col, row)) return;
  const CellAttrs a = ReadAttrs(doc->m_data, col, row);
  int c0 = col, c1 = col, r0 = row, r1 = row;
  if (a.align.first > 3) {
    c0 = std::max(0, a.spanStart.first);
    c1 = std::max(c0, a.spanEnd.first);
  }
  if (a.align.second > 3) {
    r0 = std::max(0, a.spanStart.second);
    r1 = std::max(r0, a.spanEnd.second);
  }
  for (CQzrnView* v : DocumentViews()) {
    const Rect first = v->GetCellRect(c0, r0);
    const Rect last = v->GetCellRect(std::min(c1, doc->m_data.m_nCols - 1), std::min(r1, doc->m_data.m_nRows - 1));
    v->InvalidateSheetRect(Rect{first.left, first.top, last.right, last.bottom}.inflated(4, 4));
  }
}

// Reaches the document's views in other windows too, not just the panes of this one.
void CQzrnView::InvalidateAllPanes() {
  for (CQzrnView* v : DocumentViews()) v->viewport()->update();
}

// Makes a cell the current one and places the caret in it. With byPoint, x and y are a sheet
// point; otherwise they are column and row, clamped to the table. Mode 1 only places the caret
// anew, without repainting the cell left behind; mode 2 moves the cell but leaves caret and
// selection as they are. A point on a header or beyond the table keeps the current cell.
void CQzrnView::MoveCaretCell(int x, int y, bool byPoint, int mode) {
  CQzrnDoc* doc = GetDocument();
  if (!doc) return;
  CQzrnData& d = doc->m_data;
  if (d.m_nRows <= 0 || d.m_nCols <= 0) return;
  const bool readOnly = IsReadOnly();
  if (!readOnly) hideCaret();
  // Must come before the current cell changes, or the ring would stay in the old cell.
  if (mode != 1) InvalidateCellEverywhere(d.m_nCurCol, d.m_nCurRow);
  QPoint pt(x, y);
  if (byPoint) {
    int col = 0, row = 0;
    if (CellAtPoint(pt, col, row) && col >= 0 && row >= 0) {
      d.m_nCurCol = col;
      d.m_nCurRow = row;
    }
  } else {
    d.m_nCurCol = std::clamp(x, 0, d.m_nCols - 1);
    d.m_nCurRow = std::clamp(y, 0, d.m_nRows - 1);
  }
  const Rect rect = GetCellRect(d.m_nCurCol, d.m_nCurRow);
  if (!readOnly) showCaret();
  InvalidateCellEverywhere(d.m_nCurCol, d.m_nCurRow);
  if (mode == 2) return;
  // From here on pt no longer holds the arguments but the caret's place in sheet coordinates.
  const QSize size = PlaceCaret(rect, pt, byPoint);
  // Without a selection both ends follow the caret. While text is being selected only a point
  // moves the end; a call by column and row leaves the range alone.
  if (d.m_nSelMode == 0) d.m_nSelStart = d.m_nSelEnd = d.m_nCaretPos;
  else if (d.m_nSelMode == 1 && byPoint) d.m_nSelEnd = d.m_nCaretPos;
  if (readOnly) return;
  UpdateFormatBar();
  if (hasFocus() || !hasCaret()) {
    // The caret is made anew because its size follows the height of the cell's text.
    destroyCaret();
    createCaret(size.width(), size.height());
    const Rect sheet = GetSheetRect(false);
    const QPoint off = ScrollOffset();
    // A caret outside its cell or under the headers is parked out of sight instead of being drawn
    // over something else.
    if (rect.contains(pt.x(), pt.y()) && sheet.contains(pt.x(), pt.y())) setCaretPos(pt - off);
    else setCaretPos(QPoint(-100, -100));
    showCaret();
  }
  // Kept for focusInEvent, which puts the new caret here first.
  m_ptCaret = caretPos();
}

// Works out the caret's size and place from the text of the current cell, first finding the
// character under pt when byPoint is set. It also leaves the font and colour at the caret in the
// document. Each layout call gets a fresh copy of raw, because the text is passed by non-const
// reference.
QSize CQzrnView::PlaceCaret(const Rect& cell, QPoint& pt, bool byPoint) {
  CQzrnDoc* doc = GetDocument();
  if (!doc) return QSize(2, 15);
  CQzrnData& d = doc->m_data;
  MeasureCanvas canvas(m_fonts);
  QzrnLayoutEnv env;
  env.scale = d.m_nScrFact * 0.01;
  env.textColor = qzrn_color::kWindowText;
  env.cellSelected = doc->IsCellSelected(d.m_nCurCol, d.m_nCurRow);
  const std::string raw = doc->GetCellText(d.m_nCurCol, d.m_nCurRow, doc->m_nEditState);
  std::string text = raw;
  const int h = QzrnLayoutText(canvas, env, nullptr, nullptr, text, &doc->m_caretFont, 0, 0, -1, nullptr,
                               nullptr).height();
  // One pixel wide and one more for each 15 of height: 2 at height 15, 3 at height 30.
  const QSize size(h / 15 + 1, h);
  const int caretY = cell.bottom - h - 3;
  if (byPoint) {
    // The text starts 3 pixels inside the cell, as in DrawCellState; both must use the same
    // margin, or clicks and caret would be off. hit[0] carries the distance in and hit[1] the
    // character position out.
    int hit[2] = {pt.x() - cell.left - 3, 0};
    text = raw;
    QzrnLayoutText(canvas, env, nullptr, nullptr, text, nullptr, 0, d.m_nTextFirst, -1, hit, nullptr);
    // Text before m_nTextFirst is not visible, so the caret cannot be put there by a click.
    d.m_nCaretPos = std::max(hit[1], d.m_nTextFirst);
  }
  text = raw;
  std::uint32_t color = 0;
  // The width from the first visible character to the caret gives its horizontal place. This call
  // comes last so that m_caretFont is the font at the caret.
  const int w = QzrnLayoutText(canvas, env, nullptr, nullptr, text, &doc->m_caretFont, 0, d.m_nTextFirst,
                               d.m_nCaretPos, nullptr, &color).width();
  doc->m_caretColor = color;
  pt = QPoint(cell.left + w + 3, caretY);
  return size;
}

// --- Scrolling. ---

void CQzrnView::SetFirstCol(int col) {
  // Set before the bar is moved, because ScrollOffset computes the bar's new value from it. The
  // flag keeps scrollContentsBy from answering that move.
  m_nFirstCol = col;
  m_bSettingScroll = true;
  horizontalScrollBar()->setValue(ScrollOffset().x());
  m_bSettingScroll = false;
  viewport()->update();
  ReplaceCaret();
}

void CQzrnView::SetFirstRow(int row) {
  m_nFirstRow = row;
  m_bSettingScroll = true;
  verticalScrollBar()->setValue(ScrollOffset().y());
  m_bSettingScroll = false;
  viewport()->update();
  ReplaceCaret();
}

// After scrolling, the caret has to move with its cell. Only a view that has both focus and caret
// does so; mode 1 keeps the current cell.
void CQzrnView::ReplaceCaret() {
  const CQzrnDoc* doc = GetDocument();
  if (doc && hasFocus() && hasCaret()) MoveCaretCell(doc->m_data.m_nCurCol, doc->m_data.m_nCurRow, false, 1);
}

void CQzrnView::OnHScroll(QzrnScroll request, int thumb) {
  const CQzrnDoc* doc = GetDocument();
  if (!doc || doc->m_data.m_nRows <= 0 || doc->m_data.m_nCols <= 0) return;
  const QSize header = GetHeaderSize();
  const int visible = viewport()->width() - header.width();
  const int col = QzrnScrollIndex(QzrnColumnOffsets(doc->m_data, Zoom(false), ScaleX(false)), m_nFirstCol,
                                  request, visible, thumb);
  // Panes one above the other show the same columns and move together; those beside them keep
  // their place.
  for (CQzrnView* v : Panes())
    if (v == this || v->m_nPaneCol == m_nPaneCol) v->SetFirstCol(col);
}

void CQzrnView::OnVScroll(QzrnScroll request, int thumb) {
  const CQzrnDoc* doc = GetDocument();
  if (!doc || doc->m_data.m_nRows <= 0 || doc->m_data.m_nCols <= 0) return;
  const QSize header = GetHeaderSize();
  const int visible = viewport()->height() - header.height();
  const int row = QzrnScrollIndex(QzrnRowOffsets(doc->m_data, Zoom(false), ScaleY(false)), m_nFirstRow,
                                  request, visible, thumb);
  // Here the panes side by side follow, as they show the same rows.
  for (CQzrnView* v : Panes())
    if (v == this || v->m_nPaneRow == m_nPaneRow) v->SetFirstRow(row);
}

// Turns a scroll bar action into a move by whole columns or rows and returns the resulting offset
// in place of the proposed one. The bar thus snaps to a cell edge: with columns 80 wide, a thumb
// dragged to 100 ends on a multiple of 80.
int CQzrnView::onScrollAction(Qt::Orientation orientation, int action, int proposed) {
  QzrnScroll request;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: request = QzrnScroll::LineBack; break;
    case QAbstractSlider::SliderSingleStepAdd: request = QzrnScroll::LineOn; break;
    case QAbstractSlider::SliderPageStepSub: request = QzrnScroll::PageBack; break;
    case QAbstractSlider::SliderPageStepAdd: request = QzrnScroll::PageOn; break;
    case QAbstractSlider::SliderToMinimum: request = QzrnScroll::First; break;
    case QAbstractSlider::SliderToMaximum: request = QzrnScroll::Last; break;
    case QAbstractSlider::SliderMove: request = QzrnScroll::Thumb; break;
    default: return proposed;
  }
  if (orientation == Qt::Horizontal) OnHScroll(request, proposed);
  else OnVScroll(request, proposed);
  const QPoint off = ScrollOffset();
  return orientation == Qt::Horizontal ? off.x() : off.y();
}

void CQzrnView::scrollContentsBy(int, int) {
  if (m_bSettingScroll) return;
  // A position set from outside (a bar moved by code): follow it.
  const CQzrnDoc* doc = GetDocument();
  if (doc) {
    const QPoint off = ScrollOffset();
    const int hv = horizontalScrollBar()->value();
    const int vv = verticalScrollBar()->value();
    // A bar that already agrees with the offset leaves the first column alone; only a differing
    // value is turned into the column that lies at it.
    if (hv != off.x()) m_nFirstCol = ColumnAtOffset(hv);
    if (vv != off.y()) m_nFirstRow = RowAtOffset(vv);
  }
  viewport()->update();
}

void CQzrnView::wheelEvent(QWheelEvent* event) {
  // One row per wheel event, however large its angle is.
  OnVScroll(event->angleDelta().y() <= 0 ? QzrnScroll::LineOn : QzrnScroll::LineBack);
  event->accept();
}

void CQzrnView::resizeEvent(QResizeEvent* event) {
  platform::ScrollView::resizeEvent(event);
  UpdateDeviceScale(nullptr);
}

void CQzrnView::focusInEvent(QFocusEvent* event) {
  platform::ScrollView::focusInEvent(event);
  const CQzrnDoc* doc = GetDocument();
  if (doc && !doc->m_bReadOnly) {
    destroyCaret();
    // A provisional caret at the last known place; MoveCaretCell then finds the view with a caret
    // and gives it its proper size and position.
    createCaret(2, 15);
    setCaretPos(m_ptCaret);
    showCaret();
    MoveCaretCell(doc->m_data.m_nCurCol, doc->m_data.m_nCurRow, false, 1);
  }
}

void CQzrnView::focusOutEvent(QFocusEvent* event) {
  platform::ScrollView::focusOutEvent(event);
  if (!IsReadOnly() && hasCaret()) {
    // The place must be read before the caret is destroyed.
    m_ptCaret = caretPos();
    hideCaret();
    destroyCaret();
  }
}

// --- Help. ---

std::string CQzrnView::GetHelpKeyword() const {
  const CQzrnDoc* doc = GetDocument();
  if (!doc) return {};
  const CQzrnData& d = doc->m_data;
  if (d.m_nSelMode == 2) return {};
  std::string visible = CQzrnDocModel::StripTextCodes(doc->GetCellText(d.m_nCurCol, d.m_nCurRow, doc->m_nEditState));
  if (visible.empty()) return {};
  int caret = d.m_nCaretPos;
  if (d.m_nSelMode == 1) {
    int lo = std::min(d.m_nSelStart, d.m_nSelEnd);
    int hi = std::max(d.m_nSelStart, d.m_nSelEnd);
    const std::size_t from = QzEscRawPos(visible, lo);
    const std::size_t to = QzEscRawPos(visible, hi);
    visible = visible.substr(from, to > from ? to - from : 0);
    // The caret is counted from the start of the selected part: for a selection from 3 to 9 with
    // the caret at 9 it becomes 6. The clamp covers a caret outside the range.
    caret = std::clamp(caret - lo, 0, hi - lo);
  }
  return QzrnHelpKeywordAt(visible, caret);
}

void CQzrnView::OnHelp() {
  const CQzrnDoc* doc = GetDocument();
  // In What's This mode the help key does not open the manual.
  if (QWhatsThis::inWhatsThisMode()) return;
  m_strHelpKeyword.clear();
  if (doc && doc->m_data.m_nRows > 0 && doc->m_data.m_nCols > 0) m_strHelpKeyword = GetHelpKeyword();
  // The manual at the function or variable under the caret, or its contents.
  platform::showHelp(m_strHelpKeyword.empty() ? std::string() : platform::keywordHelpTopic(m_strHelpKeyword));
}

// --- Format bar. ---

void CQzrnView::InitFormatBar() {
  m_bComboSelected = false;
  CQzrnChildFrm* frame = GetFrame();
  const CQzrnDoc* doc = GetDocument();
  if (!frame || !frame->m_pFormatBar || !doc) return;
  ConnectFormatBar();
  CQzrnFormatBar* bar = frame->m_pFormatBar;
  const int zoomItem = (doc->m_data.m_nScrFact - 25) / 25;
  if (bar->m_pFontNameCombo->count() > 0) {
    bar->m_pZoomCombo->setCurrentIndex(zoomItem);
    return;
  }
  // The faces that reports name, and the families installed.
  QStringList names;
  for (const std::string& face : platform::mappedFaceNames()) names << QString::fromStdString(face);
  for (const QString& family : QFontDatabase::families()) names << family;
  // An installed family may also be among the mapped names and would otherwise be listed twice.
  names.removeDuplicates();
  // The list is sorted as the program sorts texts: ASCII first without
  // regard to case, common Chinese names by pinyin (GBK byte order).
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return platform::db::compareText(a.toStdString(), b.toStdString()) < 0;
  });
  bar->m_pFontNameCombo->addItems(names);
  bar->m_pFontNameCombo->setCurrentIndex(bar->m_pFontNameCombo->findText(QString::fromUtf8("宋体")));
  // Selects its own default entries, so the size and the document's zoom have to be set after it.
  FillSizeAndZoomLists();
  bar->m_pFontSizeCombo->setCurrentIndex(bar->m_pFontSizeCombo->findText("12"));
  bar->m_pZoomCombo->setCurrentIndex(zoomItem);
}

void CQzrnView::FillSizeAndZoomLists() {
  CQzrnChildFrm* frame = GetFrame();
  if (!frame || !frame->m_pFormatBar) return;
  CQzrnFormatBar* bar = frame->m_pFormatBar;
  // Filling twice would double the entries, and the zoom entry could no longer be computed from
  // its index.
  if (bar->m_pFontSizeCombo->count() > 0) return;
  for (const char* size : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
    bar->m_pFontSizeCombo->addItem(size);
  bar->m_pFontSizeCombo->setCurrentIndex(5);
  // Entry i must stay 25 * (i + 1) percent, because InitFormatBar and onUpdate derive the index
  // from the zoom by calculation, not by looking up the text.
  for (const char* zoom : {" 25%", " 50%", " 75%", "100%", "125%", "150%", "175%", "200%"})
    bar->m_pZoomCombo->addItem(zoom);
  bar->m_pZoomCombo->setCurrentIndex(3);
}
