// CQzFormView: fields, layout, geometry on screen and paper, drawing,
// pagination and the page setup command. Caret, mouse, keys, clipboard and
// undo are in qz_form_view_edit.cpp.

#include "forms/qz_form_view.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "forms/qz_doc.h"
#include "foundation/qz_app_services.h"
#include "foundation/qz_clipboard.h"
#include "foundation/qz_string.h"
#include "platform/db/database.h"
#include "platform/db/null_value.h"
#include "platform/framework/command.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/wait_window.h"
#include "platform/services/services.h"
#include "ui/qz_dlg.h"
#include "ui/qz_page_setup_dlg.h"

namespace {

// Fonts and character widths by font descriptor: computed once per
// descriptor, so every answer still follows the current page setup.
struct FontKey {
  // FontSpec's width and charSet take no part in the comparison, so descriptors that differ only
  // in those two share one cache entry, the one made first.
  platform::FontSpec spec;
  bool operator<(const FontKey& o) const {
    const auto& a = spec;
    const auto& b = o.spec;
    return std::tie(a.face, a.height, a.weight, a.italic, a.underline, a.strikeOut) <
           std::tie(b.face, b.height, b.weight, b.italic, b.underline, b.strikeOut);
  }
};

// charWidth is in device pixels and is the unit that the column widths and the head and foot cell
// widths are multiplied by.
struct FontInfo {
  QFont font;
  int charWidth = 0;
};

// The returned reference points into the cache. A later call may empty the cache, so take what you
// need before asking for another font.
const FontInfo& FontFor(const platform::FontSpec& spec) {
  static std::map<FontKey, FontInfo> cache;
  auto it = cache.find(FontKey{spec});
  if (it != cache.end()) return it->second;
  // A scaled print font is a new descriptor for each scale, so the cache is bounded: a miss with
  // more than 256 entries held drops them all and starts again.
  if (cache.size() > 256) cache.clear();
  FontInfo info;
  info.font = platform::makeQFont(spec);
  // A column is so many characters wide: one character is as wide as the
  // widest digit, and as half a Chinese character, so that a column of n
  // characters shows n digits (voucher numbers, days) whole also in fonts
  // whose digits are wider than their letters.
  const QFontMetricsF metrics(info.font);
  double unit = metrics.horizontalAdvance(QStringLiteral("T"));
  for (char16_t digit = u'0'; digit <= u'9'; ++digit)
    unit = std::max(unit, metrics.horizontalAdvance(QChar(digit)));
  unit = std::max(unit, metrics.horizontalAdvance(QChar(u'中')) / 2);
  // The small subtraction keeps floating point noise from costing a pixel: 7.0000001 stays 7,
  // while 7.2 becomes 8.
  info.charWidth = static_cast<int>(std::ceil(unit - 1e-6));
  return cache.emplace(FontKey{spec}, info).first->second;
}

using platform::qt::qs;

}  // namespace

QCursor QzGridCursor(int id) {
  switch (id) {
    case kQzCursorRowBorder: return QCursor(Qt::SplitVCursor);
    case kQzCursorColumnBorder: return QCursor(Qt::SplitHCursor);
    case kQzCursorSelectRow: return QCursor(Qt::PointingHandCursor);
    case kQzCursorSelectColumn: return QCursor(Qt::UpArrowCursor);
    case kQzCursorSelectAll: return QCursor(Qt::CrossCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

CQzFormView::CQzFormView() {
  setFrameShape(QFrame::NoFrame);
  // Tracking is set on the viewport too, as the mouse moves over that widget; without it Qt
  // reports moves only while a button is held.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::ArrowCursor);

  mapCommand(platform::cmd::FilePageSetup, [this] { OnPageSetup(); });
  mapCommand(kQzCmdCalculator, [this] { OnCalculator(); });
  mapCommand(kQzCmdDelete, [this] { DeleteSelection(); });
  // Unlike Cut, Delete does not ask for HasSelection, so it is also enabled when only the caret
  // stands in a cell.
  mapUpdate(kQzCmdDelete, [this](platform::CommandUi& ui) {
    ui.enable(m_bEditable && SelectionInOneRegion());
  });
  mapCommand(platform::cmd::EditCopy, [this] { Copy(); });
  // Copy leaves out m_bEditable, so it also works in a read-only view.
  mapUpdate(platform::cmd::EditCopy, [this](platform::CommandUi& ui) {
    ui.enable(HasSelection() && SelectionInOneRegion());
  });
  mapCommand(platform::cmd::EditCut, [this] { Cut(); });
  mapUpdate(platform::cmd::EditCut, [this](platform::CommandUi& ui) {
    ui.enable(m_bEditable && HasSelection() && SelectionInOneRegion());
  });
  mapCommand(platform::cmd::EditPaste, [this] { Paste(); });
  mapUpdate(platform::cmd::EditPaste, [this](platform::CommandUi& ui) {
    ui.enable(m_bEditable && IsClipboardTextAvailable(CF_TEXT));
  });
  // Undo and redo share one handler; true steps back, false steps forward. Each is enabled by its
  // own stack.
  mapCommand(platform::cmd::EditUndo, [this] { UndoRedo(true); });
  mapUpdate(platform::cmd::EditUndo, [this](platform::CommandUi& ui) {
    ui.enable(m_bEditable && !m_arUndo.empty());
  });
  mapCommand(platform::cmd::EditRedo, [this] { UndoRedo(false); });
  mapUpdate(platform::cmd::EditRedo, [this](platform::CommandUi& ui) {
    ui.enable(m_bEditable && !m_arRedo.empty());
  });
  mapUpdate(platform::cmd::FileNew, [this](platform::CommandUi& ui) { ui.enable(m_bEditable); });
}

CQzFormView::~CQzFormView() = default;

// ---------------------------------------------------------------------------
// State and layout

void CQzFormView::InitViewState() {
  // The order below matters. InitRegions and SetupLayout fix the rows and columns, then the caret
  // cell is read, then the page setup is loaded, and SyncColumnWidths comes last because it
  // compares the loaded widths with m_nColumns.
  m_pDatabase = QzGetDatabase();

  m_nDragRow = m_nDragCol = 0;
  m_nDragStartX = m_nDragStartY = 0;
  // -1 means that no drag line is showing; onDraw paints the line only for positions from 0 up.
  m_nLastLineX = m_nLastLineY = -1;
  m_strDragZone.clear();
  m_bCaretVisible = false;
  m_bHasFocus = false;
  m_nMouseState = 0;
  m_bEditable = m_bModified = m_bBlockSelecting = false;
  m_nCaretRow = m_nCaretCol = m_nCaretPos = 0;
  m_nAnchorRow = m_nAnchorCol = m_nAnchorPos = 0;
  m_strCaretRegion = m_strAnchorRegion = "TEXT";

  // Starting scales for paper. onPreparePrinting replaces them with values computed from the
  // printer's resolution, and they stay in force when it finds none.
  m_dPrintUnitsX = m_dPrintUnitsY = 0.7085;
  m_dScreenUnits = 0.2;
  m_dPrintFontScale = 1.8;
  // A minimal layout of one body row and nothing else, so that the counts and tables agree before
  // SetupLayout fills them.
  InitRegions(1, 0, 0, 0, 0);

  // The menu resource wins when it exists and has entries; otherwise a built-in popup with cut,
  // copy and paste is used.
  if (const platform::Menu* menu = platform::resources().menu(kQzGridContextMenu); menu && !menu->empty())
    m_contextMenu = *menu;
  else
    m_contextMenu = {platform::MenuItem::makePopup(
        "", {platform::MenuItem::command(platform::cmd::EditCut, "剪切(&T)\tCtrl+X"),
             platform::MenuItem::command(platform::cmd::EditCopy, "复制(&C)\tCtrl+C"),
             platform::MenuItem::command(platform::cmd::EditPaste, "粘贴(&P)\tCtrl+V")})};

  m_pageSetup.sFieldMode = "0";
  SetupLayout();
  LoadCaretCellData();

  // The mode is copied before Load or Reset and written back afterwards, so the view keeps its own
  // mode whatever these calls leave in the setup.
  const std::string mode = m_pageSetup.sFieldMode;
  if (m_pDatabase) {
    try {
      m_pageSetup.Load(m_pDatabase, m_nDocKind, mode);
    } catch (const platform::db::Error&) {
      // A year file without the page tables: the defaults of the kind.
      m_pageSetup.Reset(m_nDocKind, mode);
    }
  } else {
    m_pageSetup.Reset(m_nDocKind, mode);
  }
  m_pageSetup.sFieldMode = mode;
  SyncColumnWidths();
}

// m_nColumns goes to 0 together with m_arColumnWidth, because the column loops index that vector
// up to m_nColumns.
void CQzFormView::ReleaseLayout() {
  m_arColumnWidth.clear();
  m_arHeadCellCount.clear();
  m_arFootCellCount.clear();
  m_arHeadCells.clear();
  m_arFootCells.clear();
  m_nColumns = 0;
  m_contextMenu.clear();
}

// The default layout: ten body rows, one row in each of the four other row regions, and five
// columns. The margins are screen pixels; paper takes its margins from the page setup.
void CQzFormView::SetupLayout() {
  m_nMarginLeft = 10;
  m_nMarginTop = 10;
  m_nMarginRight = 10;
  m_nMarginBottom = 20;
  m_bFullGrid = true;
  // InitRegions has to come before SetRegionRow: it sets the row counts that SetRegionRow checks
  // against and empties the cell tables.
  InitRegions(10, 1, 1, 1, 1);
  SetColumnWidths({20, 10, 6, 12, 18});
  // Each pair is a left position in thousandths of the width between the margins and a width in
  // characters: {335, 4} starts 33.5% of the way across and is four characters wide.
  SetRegionRow("HEAD", 0, {{335, 4}, {440, 2}, {520, 2}, {730, 4}, {900, 4}});
  SetRegionRow("FOOT", 0, {{200, 4}, {300, 20}});
}

void CQzFormView::InitRegions(int bodyRows, int headFormRows, int footFormRows, int headRows,
                              int footRows) {
  // At least one body row is kept even when 0 is asked for; the page count formula and the caret
  // at row 0 rely on it. The other regions may be empty.
  m_nBodyRows = std::max(1, bodyRows);
  m_nHeadFormRows = std::max(0, headFormRows);
  m_nFootFormRows = std::max(0, footFormRows);
  m_nHeadRows = std::max(0, headRows);
  m_nFootRows = std::max(0, footRows);
  // The tables are rebuilt empty at their new size, so cells set for an earlier layout are lost
  // and have to be set again.
  m_arHeadCellCount.assign(static_cast<size_t>(m_nHeadRows), 0);
  m_arFootCellCount.assign(static_cast<size_t>(m_nFootRows), 0);
  m_arHeadCells.assign(static_cast<size_t>(m_nHeadRows), {});
  m_arFootCells.assign(static_cast<size_t>(m_nFootRows), {});
}

void CQzFormView::SetRegionRow(const std::string& region, int row,
                               const std::vector<std::pair<int, int>>& cells) {
  const std::string r = QzNormRegion(region);
  // Bad input is ignored without a message. An empty list therefore does not clear a row; it
  // leaves the former cells in place.
  if (cells.empty() || row < 0) return;
  if (r == "HEAD" && row < m_nHeadRows) {
    // The count and the cell list are written together: GetCellCount answers from the first, the
    // position and width lookups from the second.
    m_arHeadCellCount[static_cast<size_t>(row)] = static_cast<int>(cells.size());
    m_arHeadCells[static_cast<size_t>(row)] = cells;
  } else if (r == "FOOT" && row < m_nFootRows) {
    m_arFootCellCount[static_cast<size_t>(row)] = static_cast<int>(cells.size());
    m_arFootCells[static_cast<size_t>(row)] = cells;
  }
}

void CQzFormView::SetColumnWidths(const std::vector<int>& widths) {
  // An empty list leaves the former columns. Otherwise m_nColumns follows the vector's size, which
  // the loops over m_arColumnWidth depend on.
  if (widths.empty()) return;
  m_nColumns = static_cast<int>(widths.size());
  m_arColumnWidth = widths;
}

// Brings the widths in the page setup and those in the view together. The setup wins if it has
// exactly one width per column; otherwise the view's widths overwrite it.
void CQzFormView::SyncColumnWidths() {
  if (static_cast<int>(m_pageSetup.nWidths.size()) == m_nColumns && m_nColumns > 0) {
    // A width another program left empty is read as its null marker: it
    // counts as no width, as 0 does.
    for (int& w : m_pageSetup.nWidths) w = platform::db::orZero(w);
    // Only the view's copy gets the fallback of 14 for a missing width. With stored widths {20, 0,
    // 6} the view uses {20, 14, 6} and the setup keeps its 0.
    m_arColumnWidth = m_pageSetup.nWidths;
    for (int& w : m_arColumnWidth)
      if (w <= 0) w = 14;
  } else {
    // The stored list belongs to a different number of columns, or is empty, so it cannot be
    // matched column by column.
    m_pageSetup.nWidths = m_arColumnWidth;
  }
}

// Makes the caret's cell the edited one, reads its text and limits, and collapses the selection by
// moving the anchor onto the caret.
void CQzFormView::LoadCaretCellData() {
  m_nEditRow = m_nCaretRow;
  m_nEditCol = m_nCaretCol;
  m_strEditRegion = m_strCaretRegion;
  // Without a frame or a document no cell is asked for, and the edit text stays as it was.
  if (parentFrame() || document()) {
    std::string text;
    GetCellData(m_nCaretRow, m_nCaretCol, m_strCaretRegion, text, m_strCellType, m_nLimit1,
                m_nLimit2, 0);
    m_strEditText = text;
    // The new cell's text may be shorter than the old caret position. The clamp has to precede the
    // copy to the anchor below, or the two would differ and look like a selection.
    m_nCaretPos = ClampPos(text, m_nCaretPos);
  }
  m_nAnchorRow = m_nCaretRow;
  m_nAnchorCol = m_nCaretCol;
  m_nAnchorPos = m_nCaretPos;
  m_strAnchorRegion = m_strCaretRegion;
}

void CQzFormView::onInitialUpdate() {
  platform::ScrollView::onInitialUpdate();
  // Read again here, since the load in InitViewState is skipped if the view had neither frame nor
  // document then.
  LoadCaretCellData();
  RecalcLayout(true);
}

void CQzFormView::GetCellData(int, int, const std::string&, std::string& text, std::string& type,
                              int& limit1, int& limit2, int) {
  // The fallback for a view that supplies no data of its own; the text says that the derived class
  // provides no value.
  text = "派生类无值提供";
  type = "STRING";
  limit1 = 20;
  limit2 = 0;
}

// ---------------------------------------------------------------------------
// Fonts, colours, widths

platform::ColorRef CQzFormView::GetRegionColor(const std::string& region) const {
  // The topic and the head have their own colours, the form head, body and form foot share the
  // text colour. GetRegionFont groups the regions in the same way.
  const std::string r = QzNormRegion(region);
  if (r == "TOPIC") return static_cast<platform::ColorRef>(m_pageSetup.TopicColor);
  if (r == "HEAD") return static_cast<platform::ColorRef>(m_pageSetup.HeadColor);
  if (r == "FORMHEAD" || r == "TEXT" || r == "FORMFOOT")
    return static_cast<platform::ColorRef>(m_pageSetup.TextColor);
  // FOOT ends here, and so does any region name not recognised above.
  return static_cast<platform::ColorRef>(m_pageSetup.TailColor);
}

// Returns the region's font with a positive height, because the layout code uses that height
// directly as the height of a text line.
LOGFONT CQzFormView::GetRegionFont(const std::string& region, bool printing) const {
  const std::string r = QzNormRegion(region);
  LOGFONT lf;
  if (r == "TOPIC") lf = m_pageSetup.lfTopic;
  else if (r == "HEAD") lf = m_pageSetup.lfHead;
  else if (r == "FORMHEAD" || r == "TEXT" || r == "FORMFOOT") lf = m_pageSetup.lfText;
  else lf = m_pageSetup.lfTail;
  // No std::abs on the least int.
  long long h = lf.lfHeight < 0 ? -static_cast<long long>(lf.lfHeight) : lf.lfHeight;
  // The scaled height is cut, not rounded: 12 at a scale of 1.8 gives 21.
  if (printing) h = static_cast<long long>(static_cast<double>(h) * m_dPrintFontScale);
  // The cap keeps a huge stored height within int and limits the size of the sums made from it.
  lf.lfHeight = static_cast<int>(std::min<long long>(h, 100000));
  lf.lfWidth = 0;
  return lf;
}

platform::FontSpec CQzFormView::GetRegionFontSpec(const std::string& region, bool printing) const {
  const LOGFONT lf = GetRegionFont(region, printing);
  platform::FontSpec f;
  // A setup without a face name or weight still gives a usable font: 宋体 at weight 400.
  f.face = lf.lfFaceName.empty() ? std::string("宋体") : lf.lfFaceName;
  f.height = lf.lfHeight;
  f.width = 0;
  f.weight = lf.lfWeight <= 0 ? 400 : lf.lfWeight;
  f.italic = lf.lfItalic != 0;
  f.underline = lf.lfUnderline != 0;
  f.strikeOut = lf.lfStrikeOut != 0;
  f.charSet = lf.lfCharSet;
  return f;
}

int CQzFormView::GetRegionFontHeight(const std::string& region, bool printing) const {
  return GetRegionFont(region, printing).lfHeight;
}

int CQzFormView::GetTextWidth(const std::string& text, const std::string& region,
                              bool printing) const {
  const FontInfo& f = FontFor(GetRegionFontSpec(region, printing));
  // Rounded to the nearest pixel, measured with the same cached font that supplies the character
  // width, so alignment and column widths agree.
  return static_cast<int>(std::lround(QFontMetricsF(f.font).horizontalAdvance(qs(text))));
}

int CQzFormView::GetCharWidth(const std::string& region, bool printing) const {
  return FontFor(GetRegionFontSpec(region, printing)).charWidth;
}

// Head and foot rows out of range, and regions without cells of their own such as TOPIC or
// FORMHEAD, give 0, which makes the loops in onDraw skip them.
int CQzFormView::GetCellCount(int row, const std::string& region) const {
  const std::string r = QzNormRegion(region);
  if (r == "TEXT") return m_nColumns;
  if (r == "HEAD")
    return row >= 0 && row < m_nHeadRows ? m_arHeadCellCount[static_cast<size_t>(row)] : 0;
  if (r == "FOOT")
    return row >= 0 && row < m_nFootRows ? m_arFootCellCount[static_cast<size_t>(row)] : 0;
  return 0;
}

int CQzFormView::GetMaxCellCount(const std::string& region) const {
  // Anything other than HEAD is answered from the foot's counts, TEXT included; use GetCellCount
  // for the body.
  const auto& counts = QzNormRegion(region) == "HEAD" ? m_arHeadCellCount : m_arFootCellCount;
  int most = 0;
  for (int c : counts) most = std::max(most, c);
  return most;
}

// ---------------------------------------------------------------------------
// Page geometry

int CQzFormView::ScreenScrollBarWidth() const {
  // This is the thickness a scroll bar would have, whether or not one is showing.
  return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

// contentsRect still includes the strip taken by scroll bars, unlike the viewport. Measuring the
// viewport would let a bar that appears change the layout, which could hide the bar again.
int CQzFormView::ClientWidthNoBars() const { return contentsRect().width(); }
int CQzFormView::ClientHeightNoBars() const { return contentsRect().height(); }

void CQzFormView::GetMargins(bool printing, int& left, int& top, int& right, int& bottom) const {
  if (!printing) {
    left = m_nMarginLeft;
    top = m_nMarginTop;
    right = m_nMarginRight;
    bottom = m_nMarginBottom;
    return;
  }
  // On paper the printer's offset is taken off in setup units before scaling. A left margin of 200
  // with an offset of 40 at 1.1813 dots per unit gives 160 * 1.1813, cut to 189.
  const int ox = QzGetApp().GetPrintOffsetX();
  const int oy = QzGetApp().GetPrintOffsetY();
  left = static_cast<int>((m_pageSetup.PageLeft - ox) * m_dPrintUnitsX);
  top = static_cast<int>((m_pageSetup.PageTop - oy) * m_dPrintUnitsY);
  right = static_cast<int>((m_pageSetup.PageRight - ox) * m_dPrintUnitsX);
  bottom = static_cast<int>((m_pageSetup.PageBottom - oy) * m_dPrintUnitsY);
}

QSize CQzFormView::GetPageExtent(bool printing) const {
  if (printing) {
    const int ox = QzGetApp().GetPrintOffsetX();
    const int oy = QzGetApp().GetPrintOffsetY();
    // The offset is taken off both edges, so this is the paper's extent less a strip on each side.
    return QSize(static_cast<int>((m_pageSetup.PageWidth - 2 * ox) * m_dPrintUnitsX),
                 static_cast<int>((m_pageSetup.PageLength - 2 * oy) * m_dPrintUnitsY));
  }
  const int cw = ClientWidthNoBars();
  const int ch = ClientHeightNoBars();
  // A window without a size yet has no page; GetVisibleRowCount then finds no room and answers 0.
  if (cw <= 0 || ch <= 0) return QSize(0, 0);
  int l, t, r, b;
  GetMargins(false, l, t, r, b);
  auto* self = const_cast<CQzFormView*>(this);
  // The width may exceed the window, and then the view scrolls sideways. GetColumnLeft calls back
  // into GetPageExtent for HEAD and FOOT, so its TEXT branch, used here, must not, or the two
  // would recurse without end.
  const int width = l + self->GetColumnsWidth(false) + r;
  int height = ch;
  // When the page is wider than the window, a horizontal scroll bar covers the bottom, and that
  // height is not available for rows.
  if (cw < width) height -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  return QSize(width, height);
}

int CQzFormView::GetRowSpacing(bool printing) const {
  // Cut to whole pixels, so a small PageRow gives 0 on screen: 4 * 0.2 is 0.8 and becomes 0.
  return static_cast<int>(m_pageSetup.PageRow * (printing ? m_dPrintUnitsY : m_dScreenUnits));
}

// Adds up the height of everything except the body rows. It has to match the steps in GetTextTop,
// or the foot would run off the page or leave a gap.
int CQzFormView::GetFixedHeight(bool printing) const {
  int l, t, r, b;
  GetMargins(printing, l, t, r, b);
  const int s = GetRowSpacing(printing);
  const int hT = GetRegionFontHeight("TOPIC", printing);
  const int hH = GetRegionFontHeight("HEAD", printing);
  const int hB = GetRegionFontHeight("TEXT", printing);
  const int hF = GetRegionFontHeight("FOOT", printing);
  // Each row outside the body brings one spacing; the 2 extra ones stand above and below the topic
  // line.
  return t + b + hT + m_nHeadRows * hH + m_nFootRows * hF +
         (m_nHeadFormRows + m_nFootFormRows) * hB +
         s * (m_nHeadFormRows + m_nHeadRows + m_nFootRows + m_nFootFormRows + 2);
}

// Counts the body rows that fit whole on a page. 0 means that none fits, and callers have to test
// for it before dividing by it or drawing.
int CQzFormView::GetVisibleRowCount(bool printing) {
  const int step = GetRegionFontHeight("TEXT", printing) + GetRowSpacing(printing);
  if (step <= 0) return 0;
  const int room = GetPageExtent(printing).height() - GetFixedHeight(printing);
  if (room <= 0) return 0;
  // A room of 310 with a step of 19 gives 16 rows; the remaining 6 pixels stay unused.
  return room / step;
}

int CQzFormView::GetPageCount(bool printing) {
  // When no row fits, the user gets a message box here, so this is for commands. Drawing code asks
  // GetVisibleRowCount instead.
  const int u = GetVisibleRowCount(printing);
  if (u <= 0) {
    platform::messageBox("行距太大，或纸张太小！", "", platform::MsgButtons::Ok,
                         platform::MsgIcon::Error);
    return 0;
  }
  // Rounds up: with 16 rows to a page, 16 body rows give 15 / 16 + 1 = 1 page and 40 rows give 39
  // / 16 + 1 = 3.
  return (m_nBodyRows - 1) / u + 1;
}

int CQzFormView::GetScrollOrigin(platform::DrawContext* pDC) const {
  // The origin's y counts body rows, not pixels: the first visible row on screen, the first row of
  // the page on paper. Without a context the scroll bar gives the same number.
  if (pDC) return -pDC->viewportOrigin().y();
  return GetFirstRow();
}

int CQzFormView::GetFirstRow() const { return verticalScrollBar()->value(); }

// Gives the y of a row's text in any region. From top to bottom the order is topic, head, form
// head, body, form foot, foot; an unknown region gives 0.
int CQzFormView::GetTextTop(int row, platform::DrawContext* pDC, const std::string& region) {
  const bool printing = IsPrinting(pDC);
  const int r = GetScrollOrigin(pDC);
  int l, t, rm, b;
  GetMargins(printing, l, t, rm, b);
  const int s = GetRowSpacing(printing);
  const int hT = GetRegionFontHeight("TOPIC", printing);
  const int hH = GetRegionFontHeight("HEAD", printing);
  const int hB = GetRegionFontHeight("TEXT", printing);
  const int hF = GetRegionFontHeight("FOOT", printing);
  // The form foot and foot are placed below u full rows, not below the last row in use, so they
  // keep their place on a last page that is only partly filled.
  const int u = GetVisibleRowCount(printing);
  const int y0 = t + hT + 2 * s + m_nHeadRows * (hH + s);
  const int y1 = y0 + m_nHeadFormRows * (hB + s);
  const std::string reg = QzNormRegion(region);
  int y;
  if (reg == "TOPIC") y = t + s;
  else if (reg == "HEAD") y = t + hT + 2 * s + row * (hH + s);
  else if (reg == "FORMHEAD") y = y0 + row * (hB + s);
  else if (reg == "TEXT") y = y1 + (row - r) * (hB + s);
  else if (reg == "FORMFOOT") y = y1 + (u + row) * (hB + s);
  else if (reg == "FOOT") y = y1 + (u + m_nFootFormRows) * (hB + s) + row * (hF + s);
  else return 0;
  // The context shifts everything up by r, so r is added back to cancel it. On page 3 with 16 rows
  // per page r is 32: body row 32 is placed at y1 + 32 and lands on y1.
  return y + r;
}

int CQzFormView::GetRowTop(int row, platform::DrawContext* pDC, const std::string& region) {
  // The line above a row runs half a spacing over its text, rounded up: 2 pixels for a spacing of
  // 4, 3 for 5.
  return GetTextTop(row, pDC, region) - (GetRowSpacing(IsPrinting(pDC)) + 1) / 2;
}

// Gives the x at which a cell's text starts. For the body, col may equal m_nColumns, which stands
// for the right edge; in the head and foot the position comes from the cell table.
int CQzFormView::GetColumnLeft(int col, bool printing, const std::string& region, int row,
                               bool useCellTable) {
  int L, T, R, B;
  GetMargins(printing, L, T, R, B);
  const std::string reg = QzNormRegion(region);
  if (reg == "HEAD" || reg == "FOOT") {
    // Without the table, or for a cell it does not hold, col itself is taken as the position in
    // thousandths.
    int p = col;
    if (useCellTable) {
      const auto& table = reg == "HEAD" ? m_arHeadCells : m_arFootCells;
      if (row >= 0 && row < static_cast<int>(table.size()) && col >= 0 &&
          col < static_cast<int>(table[static_cast<size_t>(row)].size()))
        p = table[static_cast<size_t>(row)][static_cast<size_t>(col)].first;
    }
    const long long inner = GetPageExtent(printing).width() - R - L;
    // With 800 pixels between the margins, position 335 gives 268. The product is formed in long
    // long so that a wide page cannot overflow it.
    return L + static_cast<int>(inner * p / 1000);
  }
  const int n = m_nColumns;
  const int w = GetCharWidth("TEXT", printing);
  // D is the full width in characters: one ahead of the first column, then each width plus one for
  // the gap. Widths 20, 10, 6, 12 and 18 give 1 + 71 = 72.
  long long D = 1;
  for (int i = 0; i < n; ++i) D += m_arColumnWidth[static_cast<size_t>(i)] + 1;
  col = std::clamp(col, 0, std::max(0, n));
  if (printing) {
    const double P = m_pageSetup.PageWidth * m_dPrintUnitsX;
    // On paper the right edge is fixed at the margin whatever the widths add up to, so the last
    // column takes up what rounding left over.
    if (col >= n) return static_cast<int>(P - R);
    const long long A = static_cast<long long>(P - R - L);
    const std::vector<long long> widths = PrintedColumnWidths(A, w);
    long long left = L + w;
    for (int i = 0; i < col; ++i) left += widths[static_cast<size_t>(i)];
    return static_cast<int>(left);
  }
  const int cw = ClientWidthNoBars();
  if (cw <= 0) return 0;
  // Room for the vertical scroll bar is set aside even while it is hidden, so the columns do not
  // move when it appears.
  const long long wc = cw - ScreenScrollBarWidth();
  // M is the space left after the columns have their widths. If it would be negative it becomes 0:
  // the columns stay whole and the page grows wider than the window.
  const long long M = std::max<long long>(0, wc - R - L - static_cast<long long>(w) * D);
  // The spare space is shared out equally. With 1000 pixels, margins of 10, a character width of 8
  // and D = 72, M is 980 - 576 = 404, so five columns get 80 each and the right edge takes the
  // other 4.
  const long long E = n > 0 ? M / n : 0;
  long long left = L + w;
  for (int i = 0; i < col; ++i) left += E + static_cast<long long>(w) * (m_arColumnWidth[static_cast<size_t>(i)] + 1);
  if (col == n && n > 0) left += M % n;
  return static_cast<int>(left);
}

// Returns the printed width of each column, gap included, in device pixels. The single character
// ahead of the first column is counted in the total but is not part of the result.
std::vector<long long> CQzFormView::PrintedColumnWidths(long long inner, int w) const {
  const int n = std::max(0, m_nColumns);
  const auto chars = [this](int i) {
    return static_cast<long long>(m_arColumnWidth[static_cast<size_t>(i)]) + 1;
  };
  // Each column's share of the page in column units (its width + 1 of
  // `units` in all), cut to whole character widths with the cut-off
  // fractions carried on so that the columns fill the width.
  long long units = 1;
  for (int i = 0; i < n; ++i) units += chars(i);
  std::vector<double> exact(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    exact[static_cast<size_t>(i)] =
        static_cast<double>(inner) * chars(i) / static_cast<double>(units);
  // A page narrower than the columns at their widths shrinks them all
  // alike, which leaves a month, day or voucher column of two to four
  // characters with one character or none. There each column keeps its
  // first characters (up to four, all of a narrow column's) and only what
  // the wider columns have beyond them gives way, in proportion; a page too
  // narrow even for that keeps the even shrink.
  constexpr long long kKept = 4;
  // Example: inner 500, w 10 and widths 20, 10, 6, 12, 18. At full width 720 is needed. Each
  // column keeps 5 characters, gap included, so kept is 26, beyond 46 and spare 240. The first
  // column gets 50 + 240 * 16 / 46, about 133.5.
  if (w > 0 && inner < static_cast<long long>(w) * units) {
    long long kept = 1, beyond = 0;
    for (int i = 0; i < n; ++i) {
      const long long k = std::clamp<long long>(chars(i), 1, kKept + 1);
      kept += k;
      beyond += chars(i) - k;
    }
    const long long spare = inner - static_cast<long long>(w) * kept;
    // If spare is negative even the kept characters do not fit, and the even shares computed above
    // stand. Testing beyond also guards the division.
    if (spare >= 0 && beyond > 0)
      for (int i = 0; i < n; ++i) {
        const long long k = std::clamp<long long>(chars(i), 1, kKept + 1);
        exact[static_cast<size_t>(i)] =
            static_cast<double>(w) * k + static_cast<double>(spare) *
                                             static_cast<double>(chars(i) - k) /
                                             static_cast<double>(beyond);
      }
  }
  std::vector<long long> widths(static_cast<size_t>(n));
  // carry collects what the rounding down cuts off. With w 10, shares of 133.5 and 81.3 become 130
  // and 80 and leave 4.8 for the columns that follow.
  double carry = 0;
  for (int i = 0; i < n; ++i) {
    const double e = exact[static_cast<size_t>(i)];
    // Without a character width there is no step to round to, and the division below would fail.
    if (w <= 0) {
      widths[static_cast<size_t>(i)] = static_cast<long long>(e);
      continue;
    }
    long long width = static_cast<long long>(w) * static_cast<long long>(std::floor(e / w));
    carry += e - static_cast<double>(width);
    // One extra character per column is enough: carry is at most w beforehand and grows by less
    // than w, so it ends below w again.
    if (carry > w) {
      width += w;
      carry -= w;
    }
    widths[static_cast<size_t>(i)] = width;
  }
  return widths;
}

// Despite the name, this is the x of the grid line to the left of a cell, while GetColumnLeft
// gives the start of its text. At a character width of 8 the line stands 3 pixels before the text.
int CQzFormView::GetTextLeft(int col, bool printing, const std::string& region, int row) {
  return GetColumnLeft(col, printing, region, row, true) - (GetCharWidth(region, printing) - 1) / 2;
}

// Measured from the left margin, so it includes the one character ahead of the first column.
int CQzFormView::GetColumnsWidth(bool printing) {
  int L, T, R, B;
  GetMargins(printing, L, T, R, B);
  return GetColumnLeft(m_nColumns, printing, "TEXT", 0, true) - L;
}

int CQzFormView::GetCellWidth(int col, bool printing, const std::string& region, int row) {
  const std::string reg = QzNormRegion(region);
  const int w = GetCharWidth(reg, printing);
  if (reg == "HEAD" || reg == "FOOT") {
    const auto& table = reg == "HEAD" ? m_arHeadCells : m_arFootCells;
    // A cell missing from the table has width 0.
    if (row < 0 || row >= static_cast<int>(table.size()) || col < 0 ||
        col >= static_cast<int>(table[static_cast<size_t>(row)].size()))
      return 0;
    return w * table[static_cast<size_t>(row)][static_cast<size_t>(col)].second;
  }
  // The room for text is the distance to the next column less one character, which is the gap. col
  // has to be below m_nColumns; beyond it both edges coincide and the result is negative.
  return GetColumnLeft(col + 1, printing, reg, row, true) - GetColumnLeft(col, printing, reg, row, true) - w;
}

platform::Rect CQzFormView::GetCellRect(int row, int col, const std::string& region,
                                        platform::DrawContext* pDC) {
  const bool printing = IsPrinting(pDC);
  const std::string reg = QzNormRegion(region);
  const int w = GetCharWidth(reg, printing);
  platform::Rect rc;
  // The rectangle starts one pixel inside the left and top lines, and its right and bottom come
  // out on the next cell's lines, so filling a cell leaves its own left and top lines alone.
  rc.left = GetTextLeft(col, printing, reg, row) + 1;
  rc.top = GetRowTop(row, pDC, reg) + 1;
  rc.right = rc.left + GetCellWidth(col, printing, reg, row) + w - 1;
  rc.bottom = GetRowTop(row + 1, pDC, reg);
  // The last head row and the first foot row touch the thick frame of the grid; two pixels are
  // given up so that they stay off it.
  if (reg == "HEAD" && row == m_nHeadRows - 1) rc.bottom -= 2;
  if (reg == "FOOT" && row == 0) rc.top += 2;
  return rc;
}

void CQzFormView::RecalcLayout(bool redraw) {
  // Call this after any change of fonts, widths, margins or row count, since the scroll range
  // follows from them. At least one row is assumed, so that the scroll page is never 0.
  const int u = std::max(GetVisibleRowCount(false), 1);
  const QSize extent = GetPageExtent(false);
  const int cw = std::max(1, viewport()->width());
  // Vertically the scroll units are body rows: positions 0 .. rows - u.
  // Horizontally pixels, a line being a quarter of the window.
  setScrollSizes(QSize(extent.width(), m_nBodyRows), QSize(cw, u), QSize(std::max(1, cw / 4), 1));
  if (redraw) viewport()->update();
}

void CQzFormView::resizeEvent(QResizeEvent* event) {
  platform::ScrollView::resizeEvent(event);
  // The scroll range is renewed first, because the caret's place on screen depends on the first
  // visible row.
  RecalcLayout(true);
  ShowCaretIfAllowed(true);
}

// ---------------------------------------------------------------------------
// Drawing

void CQzFormView::onPrepareContext(platform::DrawContext& dc, platform::PrintInfo* info) {
  platform::ScrollView::onPrepareContext(dc, info);
  if (dc.isPrinting()) {
    const int page = info ? info->currentPage : 1;
    const int u = GetVisibleRowCount(true);
    // Each page is the same drawing with a different first row: for page 3 with 16 rows per page
    // the origin is -32, and GetScrollOrigin turns that back into row 32.
    dc.setViewportOrigin(QPoint(0, (1 - page) * u));
    // A maxPage of 0xFFFF is not treated as a limit; otherwise a page past the last one ends the
    // job.
    if (info && info->maxPage != 0xFFFF && page > info->maxPage) info->continuePrinting = false;
  }
}

// Paints the screen and the printed page alike. The order is back to front: background, extras,
// cells, and on screen the edited cell and drag line over them.
void CQzFormView::onDraw(platform::DrawContext& dc) {
  const bool printing = dc.isPrinting();
  if (GetVisibleRowCount(printing) <= 0) return;
  DrawPageBackground(&dc);
  DrawExtras(&dc);
  for (int row = 0; row < m_nHeadRows; ++row)
    for (int c = 0; c < GetCellCount(row, "HEAD"); ++c) DrawCell(&dc, row, c, "HEAD");
  DrawBody(&dc);
  for (int row = 0; row < m_nFootRows; ++row)
    for (int c = 0; c < GetCellCount(row, "FOOT"); ++c) DrawCell(&dc, row, c, "FOOT");
  if (!printing) {
    // A caret in the body is left out here, as DrawBody draws that edit cell itself.
    if (m_strCaretRegion != "TEXT") DrawEditCell(&dc);
    // The feedback line of a border drag.
    if (m_nMouseState == 2) {
      dc.save();
      dc.setPen(platform::PenStyle::Dot, 1, platform::rgb(0, 0, 0));
      if (m_strDragZone == "TEXTH" && m_nLastLineX >= 0)
        dc.drawLine(m_nLastLineX, GetRowTop(0, &dc, "FORMHEAD"), m_nLastLineX, GetRowTop(0, &dc, "FOOT"));
      else if (m_strDragZone == "TEXTV" && m_nLastLineY >= 0)
        dc.drawLine(GetTextLeft(0, false, "TEXT", 0), m_nLastLineY,
                    GetTextLeft(m_nColumns, false, "TEXT", 0), m_nLastLineY);
      dc.restore();
    }
  }
}

// Draws one cell's text without any editing state. Any align other than RIGHT or MID means left.
void CQzFormView::DrawCellPlain(platform::DrawContext* pDC, int row, int col,
                                const std::string& region, const std::string& align) {
  std::string text, type;
  int l1 = 0, l2 = 0;
  GetCellData(row, col, region, text, type, l1, l2, 0);
  if (text.empty()) return;
  const bool printing = IsPrinting(pDC);
  const platform::Rect rc = GetCellRect(row, col, region, pDC);
  if (rc.isEmpty()) return;
  // The early returns all come before this save, which keeps it paired with the restore at the
  // end.
  pDC->save();
  pDC->setFont(GetRegionFontSpec(region, printing));
  pDC->setTextColor(GetRegionColor(region));
  const int y = GetTextTop(row, pDC, region);
  const int x0 = GetColumnLeft(col, printing, region, row, true);
  const int cw = GetCellWidth(col, printing, region, row);
  int x = x0;
  if (align == "RIGHT" || align == "MID") {
    const int tw = GetTextWidth(text, region, printing);
    // Text wider than its cell starts to the left of it and is cut by the clip: 60 pixels
    // right-aligned in 40 start 20 early, so the end of the text stays visible.
    x = align == "RIGHT" ? x0 + cw - tw : x0 + (cw - tw) / 2;
  }
  pDC->textOutClipped(x, y, rc, text, false);
  pDC->restore();
}

void CQzFormView::DrawBody(platform::DrawContext* pDC) {
  const bool printing = IsPrinting(pDC);
  const int r = GetScrollOrigin(pDC);
  const int u = GetVisibleRowCount(printing);
  if (u <= 0) return;
  platform::Rect sel;
  // Shading applies only to a selection over several body cells; one inside a single cell does not
  // count here.
  const bool multi = m_strCaretRegion == "TEXT" && m_strAnchorRegion == "TEXT" &&
                     (m_nCaretRow != m_nAnchorRow || m_nCaretCol != m_nAnchorCol);
  if (multi) {
    const QzCellRange cr = GetSelectedCells();
    sel.left = GetTextLeft(cr.left, printing, "TEXT", 0);
    sel.right = GetTextLeft(cr.right + 1, printing, "TEXT", 0);
    sel.top = GetRowTop(cr.top, pDC, "TEXT");
    sel.bottom = GetRowTop(cr.bottom + 1, pDC, "TEXT");
    platform::Rect body{GetTextLeft(0, printing, "TEXT", 0), GetRowTop(r, pDC, "TEXT"),
                        GetTextLeft(m_nColumns, printing, "TEXT", 0), GetRowTop(r + u, pDC, "TEXT")};
    // A selection may reach beyond the visible rows. Cutting it to the body keeps the shade off
    // the head and foot.
    sel = sel.intersected(body);
  }
  const platform::ColorRef hl = platform::systemColor(platform::SystemColor::Highlight);
  // An alpha of 80 out of 255 lets the text already drawn show through.
  const QColor shade(platform::redOf(hl), platform::greenOf(hl), platform::blueOf(hl), 80);
  // Stops at the last body row even if the page has room for more; DrawGrid still rules the empty
  // rows.
  for (int row = r; row < r + u && row < m_nBodyRows; ++row) {
    for (int c = 0; c < m_nColumns; ++c) {
      DrawCell(pDC, row, c, "TEXT");
      if (printing || sel.isEmpty()) continue;
      // The caret's cell stays unshaded, as it is painted again by DrawEditCell after the loop.
      if (row == m_nCaretRow && c == m_nCaretCol) continue;
      const platform::Rect part = GetCellRect(row, c, "TEXT", pDC).intersected(sel);
      if (!part.isEmpty()) pDC->painter().fillRect(part.toQRect(), shade);
    }
  }
  if (!printing && m_strCaretRegion == "TEXT" && m_nCaretRow >= r && m_nCaretRow < r + u &&
      m_nCaretRow < m_nBodyRows)
    DrawEditCell(pDC);
}

void CQzFormView::DrawGrid(platform::DrawContext* pDC) {
  const bool printing = IsPrinting(pDC);
  const int n = m_nColumns;
  if (n <= 0) return;
  // A printer line has a physical thickness, since a single dot would be too thin to see at high
  // resolution; on screen one pixel is enough.
  const int lw = printing ? pDC->pixelsPerQuarterMm() : 1;
  const int r = GetScrollOrigin(pDC);
  const int u = GetVisibleRowCount(printing);
  std::vector<int> x(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) x[static_cast<size_t>(i)] = GetTextLeft(i, printing, "TEXT", 0);
  const int yH = GetRowTop(0, pDC, "FORMHEAD");
  const int yF = GetRowTop(0, pDC, "FOOT");
  const auto line = static_cast<platform::ColorRef>(m_pageSetup.FormLine);
  const auto frame = static_cast<platform::ColorRef>(m_pageSetup.OutBox);
  pDC->save();
  pDC->setPen(platform::PenStyle::Solid, lw, line);
  // One line more than there are rows closes the last one. The count follows the page, not the
  // data, so a short page is ruled in full.
  for (int b = r; b <= r + u; ++b) {
    const int y = GetRowTop(b, pDC, "TEXT");
    pDC->drawLine(x[0], y, x[static_cast<size_t>(n)], y);
  }
  // With m_bFullGrid the column lines also cross the form head and form foot; otherwise they are
  // limited to the body rows.
  const int vTop = m_bFullGrid ? yH : GetRowTop(r, pDC, "TEXT");
  const int vBottom = m_bFullGrid ? yF : GetRowTop(0, pDC, "FORMFOOT");
  for (int i = 0; i <= n; ++i) pDC->drawLine(x[static_cast<size_t>(i)], vTop, x[static_cast<size_t>(i)], vBottom);
  // The outer sides run the whole height in both cases, so the form head and foot are closed even
  // without a full grid.
  pDC->drawLine(x[0], yH, x[0], yF);
  pDC->drawLine(x[static_cast<size_t>(n)], yH, x[static_cast<size_t>(n)], yF);
  pDC->drawLine(x[0], yF, x[static_cast<size_t>(n)], yF);

  // The frame is drawn last, three times as thick and moved slightly outward, so that it covers
  // the ends of the thinner lines.
  pDC->setPen(platform::PenStyle::Solid, 3 * lw, frame);
  const int xl = x[0], xr = x[static_cast<size_t>(n)];
  pDC->drawLine(xl - lw, yH - lw, xl - lw, yF + 1);
  pDC->drawLine(xr + 1, yH - lw, xr + 1, yF + 1);
  pDC->drawLine(xl - lw, yH - lw, xr + 1, yH - lw);
  pDC->drawLine(xl - lw, yF + 1, xr + 1, yF + 1);
  pDC->restore();
}

// Aligns a line of text across the whole width of the columns rather than in a cell, and does not
// clip it. Any align other than MID or LEFT puts it at the right edge.
void CQzFormView::DrawLineText(int row, platform::DrawContext* pDC, const std::string& text,
                               const std::string& align, const std::string& region) {
  const bool printing = IsPrinting(pDC);
  pDC->save();
  pDC->setFont(GetRegionFontSpec(region, printing));
  pDC->setTextColor(GetRegionColor(region));
  pDC->setTextAlign(platform::align::Top | platform::align::Left);
  const int y = GetTextTop(row, pDC, region);
  const int tw = GetTextWidth(text, region, printing);
  const int C = GetColumnsWidth(printing);
  int L, T, R, B;
  GetMargins(printing, L, T, R, B);
  int x;
  if (align == "MID") x = L + (C - tw) / 2;
  else if (align == "LEFT") x = L;
  else x = L + C - tw;
  pDC->textOut(x, y, text);
  pDC->restore();
}

void CQzFormView::DrawCellFocus(int row, int col, const std::string& region,
                                platform::DrawContext* pDC, bool show) {
  // The focus frame belongs to the screen and never reaches paper.
  if (!pDC || pDC->isPrinting()) return;
  if (QzNormRegion(region) == "TEXT") {
    const int r = GetScrollOrigin(pDC);
    const int u = GetVisibleRowCount(false);
    // A body row scrolled out of view would get a rectangle lying over the head or foot, so it is
    // skipped.
    if (row < r || row >= r + u) return;
  }
  const platform::Rect rc = GetCellRect(row, col, region, pDC);
  // Hiding the frame means drawing it again in the window colour, so the same cell has to be
  // passed as when it was shown.
  pDC->frameRect(rc, show ? static_cast<platform::ColorRef>(m_pageSetup.OutBox)
                          : platform::systemColor(platform::SystemColor::Window));
}

// ---------------------------------------------------------------------------
// Printing

bool CQzFormView::onPreparePrinting(platform::PrintInfo& info) {
  // Runs before the first page: hands the paper to the printer, takes the scales from its
  // resolution, then counts the pages. Returning false stops the print.
  platform::WaitWindow wait("正在准备打印，请稍候...", window());
  if (info.commandId == platform::cmd::FilePrintDirect) info.direct = true;

  const CQzPageSetup& ps = m_pageSetup;
  std::array<int, 10> record{};
  // Despite its name PageCopies serves as the orientation flag here: non-zero is upright.
  // Otherwise width and length change places in the record and slot 8 is set to 1.
  const bool upright = ps.PageCopies != 0;
  record[0] = upright ? ps.PageWidth : ps.PageLength;
  record[1] = upright ? ps.PageLength : ps.PageWidth;
  record[2] = record[3] = 0;
  record[4] = ps.PageLeft;
  record[5] = ps.PageTop;
  record[6] = ps.PageRight;
  record[7] = ps.PageBottom;
  record[8] = upright ? 0 : 1;
  record[9] = 0;
  if (!QzGetApp().GetPrinterDC(record)) return false;

  // Slots 8 and 9 work both ways: they go in as the orientation and 0 and are read back as the
  // horizontal and vertical resolution.
  int dpiX = record[8], dpiY = record[9];
  if ((dpiX <= 0 || dpiY <= 0) && info.printer) dpiX = dpiY = info.printer->resolution();
  if (dpiX > 0 && dpiY > 0) {
    // At 300 dpi a setup unit becomes about 1.1813 dots and the font scale 3.0, so a font height
    // of 12 prints 36 dots high. Without a resolution the former scales stay.
    m_dPrintUnitsX = dpiX * 0.003937824;
    m_dPrintUnitsY = dpiY * 0.003937824;
    m_dPrintFontScale = dpiY * 0.01;
  }
  // The hook has to run before the pages are counted, and the count needs the new scales, because
  // rows per page depend on both font height and spacing.
  OnBeforePagination();
  const int pages = GetPageCount(true);
  if (pages <= 0) return false;
  info.maxPage = pages;
  return platform::doPreparePrinting(info, this);
}

// ---------------------------------------------------------------------------
// Page setup

int CQzFormView::RunPageSetupDialog(CQzPageSetup& copy) {
  // The dialog works on the caller's copy, so a cancelled dialog leaves m_pageSetup alone.
  CQzPageSetupDlg dlg(&copy, m_nDocKind, this);
  return dlg.DoModal();
}

// Returns the dialog's result if it was not confirmed, IDCANCEL if the setup could not be stored
// under its template, and 1 once it is in force.
int CQzFormView::OnPageSetup() {
  // Column widths held by the view go into the setup first, so that the dialog starts from what is
  // on screen and the saved copy in before has them too.
  m_pageSetup.SetWidths(m_arColumnWidth);
  const CQzPageSetup before = m_pageSetup;
  const std::vector<int> beforeWidths = m_arColumnWidth;
  CQzPageSetup copy = m_pageSetup;
  const int result = RunPageSetupDialog(copy);
  if (result == IDOK && copy != m_pageSetup) {
    m_pageSetup = copy;
    RecalcLayout(true);
  }
  // Done after a cancelled dialog as well, so that the caret comes back in either case.
  if (m_bEditable) {
    MakeCaret();
    ShowCaretIfAllowed(true);
  }
  if (result != IDOK) return result;
  m_pageSetup = copy;
  // Takes the widths entered in the dialog over into the view; a width of 0 is shown as 14.
  SyncColumnWidths();
  // Without a database the new setup simply stays in memory and the steps after this block still
  // run.
  if (m_pDatabase) {
    // A setup that could not be stored is not kept in the window either.
    auto restore = [&] {
      m_pageSetup = before;
      m_arColumnWidth = beforeWidths;
      RecalcLayout(true);
      if (m_bEditable) {
        MakeCaret();
        ShowCaretIfAllowed(true);
      }
    };
    bool stored = false;
    try {
      platform::db::Transaction tx(*m_pDatabase);
      // The page setup of a form is kept under its template's number: a
      // window left open on a template deleted or renumbered meanwhile
      // would hand its setup to the next template given that number.
      // Checked under the write lock, as another program may have done it.
      if (PageSetupOwnerStored()) {
        m_pageSetup.Save(m_pDatabase, m_nDocKind, m_pageSetup.sFieldMode);
        // Reached only after Save went through without an error. If the owner is gone, the block
        // ends without a commit and stored stays false.
        tx.commit();
        stored = true;
      }
    } catch (const platform::db::Error&) {
      // The year file busy in another program, a full disk: the error is
      // shown where the command is run.
      restore();
      // Passed on after the restore, so the caller sees the error with the window already back on
      // its former setup.
      throw;
    }
    if (!stored) {
      platform::messageBox("文档模板已被删除或改号，所作修改不能存盘！", "",
                           platform::MsgButtons::Ok, platform::MsgIcon::Error);
      restore();
      // Reported as a cancel: the other windows are not told, nothing is logged, and the former
      // setup is in force again.
      return IDCANCEL;
    }
  }
  if (platform::Document* doc = document()) {
    // The other windows of the document show and print with the new setup;
    // their own page setup would otherwise store the former one over it.
    doc->updateAllViews(this, kQzHintPageSetup);
    std::string title = doc->title();
    // A CQzDoc is logged under the title of its entry; any other document under its own title.
    if (auto* qzDoc = qobject_cast<CQzDoc*>(doc)) title = qzDoc->m_entry.sTitle;
    QzLogStored(16, "设置了“" + title + "”的页面属性");
  }
  RecalcLayout(true);
  return 1;
}

// Tells whether the page setup may still be saved. Only a setup kept under the document's own
// template number can lose its owner; all other cases answer true without a lookup.
bool CQzFormView::PageSetupOwnerStored() {
  auto* doc = qobject_cast<CQzDoc*>(document());
  if (!doc || m_nDocKind != doc->m_nFlag) return true;
  // Compared as text after trimming spaces, so \"12 \" could match form 12 while \"012\" would
  // not.
  if (StrTrimSet(m_pageSetup.sFieldMode, " ") != std::to_string(doc->m_entry.nForm)) return true;
  return doc->TemplateStillNumbered();
}
