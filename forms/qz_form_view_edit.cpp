// CQzFormView: caret and selection, hit testing, mouse, wheel and keys,
// typing in place, deletion, clipboard, undo and the calculator.
//
// Caret positions count display columns as the double-byte code page does
// (1 for ASCII, 2 for other characters) and never fall inside a character.

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "forms/qz_form_view.h"
#include "foundation/qz_clipboard.h"
#include "foundation/qz_format.h"
#include "foundation/qz_number.h"
#include "foundation/qz_string.h"
#include "foundation/value_check.h"
#include "platform/framework/command.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "ui/qz_calc_dlg.h"
#include "ui/qz_dlg.h"
#include "ui/qz_edit.h"

namespace {

namespace txt = platform::text;

// Names the regions whose cells can hold the caret. "TAIL" fails the test, so a region name goes
// through QzNormRegion first. Hit-test results such as "TEXTH", "FORMFOOT" or "OUTCLIENT" fail
// too, which is how SetCaretCell comes to ignore clicks there.
bool IsCaretRegion(const std::string& r) { return r == "TEXT" || r == "HEAD" || r == "FOOT"; }

bool Contains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

// Turns a display column into a byte offset of the UTF-8 text; a negative column counts as 0. The
// two differ as soon as a wide character occurs: behind "中" the column is 2 and the byte offset 3.
// Limit a position with ClampPos first, so that the cut falls between two characters.
std::size_t ByteAt(const std::string& text, int pos) {
  return txt::byteOffsetAtWidth(text, std::max(0, pos));
}

// The words for a value its cell does not take, for no character of its own.
std::string NotFittingMessage(const std::string& value) { return "“" + value + "”不合适！"; }

// The number fields' words for typed characters that make no number.
class NumberRefusal : public CQzEditRule {
 public:
  // Full-width digits or other characters from outside the keyboard's ASCII
  // typed into a number cell are no mistyping the user can see: they are
  // named, as a number field names them. False (nothing shown) otherwise.
  static bool Tell(const std::string& typed, const std::string& type) {
    if (!Contains(type, "NUMBER") && !Contains(type, "DOUBLE")) return false;
    // Plain ASCII input gets no explanation here: the false result lets OnTypedText beep instead.
    if (std::all_of(typed.begin(), typed.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      return false;
    NumberRefusal rule;
    rule.SetInputType(type);
    rule.ExplainNumberRefusal(typed, typed);
    return true;
  }
};

// The modifiers of the input event being handled, for the Shift test of the
// caret moves it makes. They last only while the event is handled: a move
// made later by a command (undo from the tool bar, find) must not take a
// Shift released long ago for a held one and keep the old anchor.
class EventModifiers {
 public:
  EventModifiers(Qt::KeyboardModifiers& slot, Qt::KeyboardModifiers held) : m_slot(slot) {
    m_slot = held;
  }
  // The slot goes back to none, not to its former value. After a nested handler, such as the left
  // press that a right click makes, the rest of the outer handler therefore runs without event
  // modifiers.
  ~EventModifiers() { m_slot = Qt::NoModifier; }
  // Not copyable: the destructor of a copy would clear the slot while the event is still being
  // handled.
  EventModifiers(const EventModifiers&) = delete;
  EventModifiers& operator=(const EventModifiers&) = delete;

 private:
  Qt::KeyboardModifiers& m_slot;
};

}  // namespace

// Checks the text as a complete value put into an empty cell, not as an insertion into what the
// cell holds. A refusal raises the count in each case, but a character or value is recorded for
// the message just once, so a paste with the same bad letter in ten cells names it once and counts
// ten.
bool QzRefusedCells::Accepts(const std::string& text, const std::string& type, int first, int second) {
  if (CheckValueByType(text, "", 0, type, first, second, ValueCheckMode::Final)) return true;
  ++cells;
  const std::vector<std::string> refused = RefusedCharacters(text, type);
  // No character is the reason: the value does not fit the cell (a number
  // with separators or too many digits, a text too long, a date or code of
  // the wrong form). The first such value is named.
  if (refused.empty() && value.empty()) value = text;
  // The plain search keeps the characters in the order they were first met, which is the order the
  // message receives them in.
  for (const std::string& ch : refused)
    if (std::find(chars.begin(), chars.end(), ch) == chars.end()) chars.push_back(ch);
  return false;
}

// Call it once, after the whole operation. Nothing is shown when no cell was refused. The words in
// `what` complete the count sentence: with 3 cells and "没有粘贴" it ends as "有3个单元格的内容因此没有粘贴。"
void QzRefusedCells::Tell(const std::string& what) const {
  if (cells == 0) return;
  std::string message = RefusedCharactersMessage(chars);
  if (!value.empty()) message += (message.empty() ? "" : "\n") + NotFittingMessage(value);
  platform::messageBox(message + "\n" + StrFormat("有%d个单元格的内容因此%s。", cells, what.c_str()),
                       "", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
}

// The result tells the caller whether the reason has already been named. On false the caller still
// has to answer the user itself, by another message or a beep.
bool QzTellRefusedCharacters(const std::string& text, const std::string& type) {
  const std::vector<std::string> refused = RefusedCharacters(text, type);
  if (refused.empty()) return false;
  platform::messageBox(RefusedCharactersMessage(refused), "", platform::MsgButtons::Ok,
                       platform::MsgIcon::Warning);
  return true;
}

// ---------------------------------------------------------------------------
// Selection facts

bool CQzFormView::HasSelection() const {
  // A difference in position alone is enough, so a text range inside one cell counts as a
  // selection. Ends in two different regions count as well, although no block lies between them;
  // code that works on the selection also asks SelectionInOneRegion.
  return m_nAnchorRow != m_nCaretRow || m_nAnchorCol != m_nCaretCol ||
         m_nAnchorPos != m_nCaretPos || m_strAnchorRegion != m_strCaretRegion;
}

bool CQzFormView::SelectionInOneRegion() const { return m_strAnchorRegion == m_strCaretRegion; }

bool CQzFormView::IsMultiCellSelection() const {
  return SelectionInOneRegion() && (m_nAnchorRow != m_nCaretRow || m_nAnchorCol != m_nCaretCol);
}

// Ask for it only when both ends lie in one region, since rows of different regions cannot be
// compared. An anchor at row 5, column 2 and a caret at row 3, column 4 give columns 2 to 4 and
// rows 3 to 5, both ends included.
QzCellRange CQzFormView::GetSelectedCells() const {
  return {std::min(m_nAnchorCol, m_nCaretCol), std::min(m_nAnchorRow, m_nCaretRow),
          std::max(m_nAnchorCol, m_nCaretCol), std::max(m_nAnchorRow, m_nCaretRow)};
}

bool CQzFormView::IsContextCommandEnabled(int id) {
  const bool oneRegion = HasSelection() && SelectionInOneRegion();
  switch (id) {
    case platform::cmd::EditCut: return m_bEditable && oneRegion;
    case platform::cmd::EditCopy: return oneRegion;
    case platform::cmd::EditPaste: return m_bEditable && IsClipboardTextAvailable(CF_TEXT);
    case platform::cmd::FileSave: return m_bEditable && m_bModified;
    // Other ids are decided by the command's update handler. Where there is none, the item is
    // enabled as soon as the view handles the command at all.
    default: {
      platform::CommandUi ui;
      ui.id = id;
      if (onUpdateCommand(ui)) return ui.enabled;
      return handlesCommand(id);
    }
  }
}

// The guard to use before a cell is read for editing or written. Body cells are checked against
// the row and column counts, placed cells against the cell count of their own row, as each head or
// foot row may hold a different number. Column-head and column-foot cells never pass.
bool CQzFormView::CellExists(int row, int col, const std::string& region) const {
  const std::string r = QzNormRegion(region);
  if (r == "TEXT") return row >= 0 && row < m_nBodyRows && col >= 0 && col < m_nColumns;
  if (r == "HEAD" || r == "FOOT") return row >= 0 && col >= 0 && col < GetCellCount(row, r);
  return false;
}

std::string CQzFormView::CellText(int row, int col, const std::string& region) {
  std::string text, type;
  int l1 = 0, l2 = 0;
  GetCellData(row, col, region, text, type, l1, l2, 0);
  return text;
}

// Keeps a position between 0 and the width of the text and out of the middle of a wide character.
// For "中a", which is 3 columns wide, 1 becomes 2 and 9 becomes 3. The step forward cannot pass the
// end, because the character it completes is part of the text.
int CQzFormView::ClampPos(const std::string& text, int pos) {
  const int width = txt::gbkWidth(text);
  pos = std::clamp(pos, 0, width);
  if (GetDbcsBytePos(text, pos) == 2) ++pos;  // behind the character
  return pos;
}

// Joins the modifiers of the event in hand with the live keyboard state. The override wins over
// both: Tab and Enter set it so that Shift+Tab moves back one cell instead of stretching the
// selection.
bool CQzFormView::IsShiftHeld() const {
  if (m_bShiftOverride) return false;
  return (m_keyModifiers | QGuiApplication::keyboardModifiers()) & Qt::ShiftModifier;
}

// ---------------------------------------------------------------------------
// The caret cell

CQzFormView::EditLayout CQzFormView::ComputeEditLayout(const std::string& text, int pos) {
  // Finds which part of the caret cell's text is shown, and where the caret stands in it. Nothing
  // is stored between calls: drawing, clicks and caret placement each work it out again from the
  // text and position, so they agree as long as they pass the same ones.
  EditLayout e;
  // The cell is taken from the caret fields, not from a parameter. To measure another cell,
  // SetCaretCell points these fields at it for a moment.
  const std::string& region = m_strCaretRegion;
  const int row = m_nCaretRow, col = m_nCaretCol;
  const int cw = std::max(0, GetCellWidth(col, false, region, row));
  e.x0 = GetColumnLeft(col, false, region, row, true);
  e.y = GetTextTop(row, nullptr, region);
  pos = ClampPos(text, pos);
  // Drop leading characters until the part left of the caret fits.
  std::string left = text.substr(0, ByteAt(text, pos));
  // Measures just the text left of the caret. With 8 pixel characters, a cell of 60 pixels and the
  // caret at column 10, the 80 pixels shrink to 72, 64 and 56: three characters go, scrolled is 3
  // and the caret stands 56 pixels from the cell's text start.
  while (!left.empty() && GetTextWidth(left, region, false) > cw) {
    const std::size_t n = txt::charLength(left, 0);
    e.scrolled += txt::charWidth(left, 0);
    left.erase(0, n);
  }
  std::string shown = text.substr(ByteAt(text, e.scrolled));
  // Cuts the right end by whole characters, so no half of a wide character is shown. The caret
  // stays inside the shown part, as the text before it already fits.
  while (!shown.empty() && GetTextWidth(shown, region, false) > cw) {
    const auto chars = txt::splitChars(shown);
    shown.resize(shown.size() - chars.back().size());
  }
  e.shown = shown;
  e.caretX = e.x0 + GetTextWidth(left, region, false);
  return e;
}

int CQzFormView::PositionFromClick(const std::string& text, int clickX, bool sameCell) {
  int scrolled = 0;
  std::string part = text;
  // In the cell that already has the caret, the user clicks on the scrolled text, so the hidden
  // columns are dropped before measuring and added to the result. Another cell is measured from
  // the start of its text.
  if (sameCell) {
    scrolled = ComputeEditLayout(text, m_nCaretPos).scrolled;
    part = text.substr(ByteAt(text, scrolled));
  }
  const int x0 = GetColumnLeft(m_nCaretCol, false, m_strCaretRegion, m_nCaretRow, true);
  const int rel = clickX - x0;
  std::string prefix;
  int pos = 0;
  for (std::string_view ch : txt::splitChars(part)) {
    prefix += ch;
    // The caret goes before the character under the click, wherever in its width the click falls.
    // With 8 pixel characters and a click 20 pixels in, the widths 8 and 16 are passed and 24
    // exceeds it, so the position is 2. A click left of the text gives the first shown position,
    // one behind the text its end.
    if (GetTextWidth(prefix, m_strCaretRegion, false) > rel) return scrolled + pos;
    pos += txt::gbkWidth(ch);
  }
  return scrolled + pos;
}

void CQzFormView::UpdateAnchorAfterMove(bool keepAnchor) {
  // An anchor can be kept only within one region. A Shift move or drag from the body into a head
  // or foot row therefore drops the selection and starts again at the caret.
  if (keepAnchor && m_strAnchorRegion == m_strCaretRegion) return;
  m_nAnchorRow = m_nCaretRow;
  m_nAnchorCol = m_nCaretCol;
  m_nAnchorPos = m_nCaretPos;
  m_strAnchorRegion = m_strCaretRegion;
}

void CQzFormView::FinishPendingEdit() {
  if (!m_bEditable) return;
  const std::string current = CellText(m_nEditRow, m_nEditCol, m_strEditRegion);
  if (current == m_strEditText) return;
  OnCellChanged(m_nEditRow, m_nEditCol, m_strEditRegion, current);
  // The text is read again instead of taking `current`, because the change handler may have
  // written a different one. Taken this way, the same change is not reported a second time when
  // the caret leaves the cell.
  m_strEditText = CellText(m_nEditRow, m_nEditCol, m_strEditRegion);
}

void CQzFormView::SetCaretCell(int row, int col, int pos, const std::string& regionIn, int clickX,
                               int clickY, bool updateSelection) {
  // The common way to move the caret: it reports the cell left, loads the new cell's type and
  // limits, settles the position and the anchor, and redraws. Only the region name is checked, so
  // callers must pass a row and column that exist. The local copy is needed as callers often pass
  // m_strCaretRegion itself, which is changed below.
  const std::string region = QzNormRegion(regionIn);
  if (!IsCaretRegion(region)) return;
  // The edited cell is remembered apart from the caret cell, with the text it had on entry. Typing
  // comes back here with the same cell, so that text stays and a whole series of keystrokes is
  // reported as one change on leaving.
  const bool sameAsEdit = row == m_nEditRow && col == m_nEditCol && region == m_strEditRegion;
  // The old cell is reported before the new one is read: its handler may recalculate other cells,
  // and the new cell's edit text must be the text after that, or leaving it would look like a
  // change by the user.
  if (m_bEditable && !sameAsEdit) {
    const std::string current = CellText(m_nEditRow, m_nEditCol, m_strEditRegion);
    if (current != m_strEditText) OnCellChanged(m_nEditRow, m_nEditCol, m_strEditRegion, current);
  }
  std::string text, type;
  int l1 = 0, l2 = 0;
  GetCellData(row, col, region, text, type, l1, l2, 0);
  if (m_bEditable && !sameAsEdit) {
    m_nEditRow = row;
    m_nEditCol = col;
    m_strEditRegion = region;
    m_strEditText = text;
  }
  m_strCellType = type;
  m_nLimit1 = l1;
  m_nLimit2 = l2;

  // The caret's height comes from the region's font, so crossing into another region needs a new
  // caret. It starts hidden, and the flag must say so for ShowCaretIfAllowed to show it.
  if (m_bEditable && m_bHasFocus && region != m_strCaretRegion) {
    destroyCaret();
    m_bCaretVisible = false;
    createCaret(2, GetRegionFontHeight(region, false));
  }
  const bool cellChanged = row != m_nCaretRow || col != m_nCaretCol || region != m_strCaretRegion;
  if (cellChanged) OnLeaveCell(m_nCaretRow, m_nCaretCol, m_strCaretRegion);

  // The position: from the click point, limited to the text.
  if (clickX != 0 || clickY != 0) {
    const bool sameCell = !cellChanged;
    // Measure against the target cell.
    const int oldRow = m_nCaretRow, oldCol = m_nCaretCol;
    const std::string oldRegion = m_strCaretRegion;
    // PositionFromClick measures the cell in the caret fields, so they name the target for the
    // length of the call. They are put back because the real move, with its anchor rule, comes
    // further down.
    m_nCaretRow = row;
    m_nCaretCol = col;
    m_strCaretRegion = region;
    pos = PositionFromClick(text, clickX, sameCell);
    m_nCaretRow = oldRow;
    m_nCaretCol = oldCol;
    m_strCaretRegion = oldRegion;
  }
  pos = ClampPos(text, pos);

  // A held Shift, a mouse drag or SelectBlock's second step keeps the anchor; any other move
  // collapses the selection onto the caret.
  const bool selecting = IsShiftHeld() || m_nMouseState == 1 || m_bBlockSelecting;
  m_nCaretRow = row;
  m_nCaretCol = col;
  m_strCaretRegion = region;
  m_nCaretPos = pos;
  if (updateSelection) UpdateAnchorAfterMove(selecting);
  // With both ends in one cell the anchor is limited as well, since the text may have become
  // shorter than the old anchor position.
  if (m_nAnchorRow == row && m_nAnchorCol == col && m_strAnchorRegion == region)
    m_nAnchorPos = ClampPos(text, m_nAnchorPos);
  // Sent after the caret fields are set, so the handler finds the view already in the new cell;
  // OnLeaveCell above still sees the old one.
  if (cellChanged) OnEnterCell(row, col, region);
  if (m_bEditable && m_bHasFocus) ShowCaretIfAllowed(true);
  viewport()->update();
}

void CQzFormView::DrawEditCell(platform::DrawContext* pDC) {
  if (!CellExists(m_nCaretRow, m_nCaretCol, m_strCaretRegion)) return;
  const std::string text = CellText(m_nCaretRow, m_nCaretCol, m_strCaretRegion);
  const EditLayout e = ComputeEditLayout(text, m_nCaretPos);
  const platform::Rect rc = GetCellRect(m_nCaretRow, m_nCaretCol, m_strCaretRegion, pDC);
  pDC->save();
  // The cell is cleared first: the edit text may begin at a later character than the full text,
  // and the two would overlap if anything was drawn here before.
  pDC->fillRect(rc, platform::systemColor(platform::SystemColor::Window));
  pDC->setFont(GetRegionFontSpec(m_strCaretRegion, false));
  pDC->setTextColor(GetRegionColor(m_strCaretRegion));
  pDC->setTextAlign(platform::align::Top | platform::align::Left);
  pDC->textOutClipped(e.x0, e.y, rc, e.shown, false);
  // A text range of this cell.
  if (m_nAnchorRow == m_nCaretRow && m_nAnchorCol == m_nCaretCol &&
      m_strAnchorRegion == m_strCaretRegion && m_nAnchorPos != m_nCaretPos) {
    // Only the left end needs limiting to the hidden columns. The right end is never left of the
    // caret, and the caret is never left of the shown text. With 3 columns hidden, an anchor at 1
    // and the caret at 10, the mark covers columns 3 to 10.
    const int a = std::max(std::min(m_nAnchorPos, m_nCaretPos), e.scrolled);
    const int b = std::max(m_nAnchorPos, m_nCaretPos);
    const std::string shownFrom = text.substr(ByteAt(text, e.scrolled));
    const int xa = e.x0 + GetTextWidth(shownFrom.substr(0, ByteAt(shownFrom, a - e.scrolled)), m_strCaretRegion, false);
    const int xb = e.x0 + GetTextWidth(shownFrom.substr(0, ByteAt(shownFrom, b - e.scrolled)), m_strCaretRegion, false);
    // Painted over the text with an alpha of 100 out of 255, so the characters stay readable
    // through it.
    const platform::ColorRef hl = platform::systemColor(platform::SystemColor::Highlight);
    platform::Rect range{xa, rc.top, std::min(xb, rc.right), rc.bottom};
    range = range.intersected(rc);
    if (!range.isEmpty())
      pDC->painter().fillRect(range.toQRect(), QColor(platform::redOf(hl), platform::greenOf(hl),
                                                     platform::blueOf(hl), 100));
  }
  pDC->restore();
  DrawCellFocus(m_nCaretRow, m_nCaretCol, m_strCaretRegion, pDC, true);
}

void CQzFormView::MakeCaret() {
  destroyCaret();
  m_bCaretVisible = false;
  createCaret(2, GetRegionFontHeight(m_strCaretRegion, false));
}

void CQzFormView::ShowCaretIfAllowed(bool show) {
  // Does nothing without the focus flag, for hiding too. A caller that is about to lose the focus
  // must therefore hide the caret before it clears the flag.
  if (!m_bEditable || !m_bHasFocus) return;
  if (!hasCaret()) createCaret(2, GetRegionFontHeight(m_strCaretRegion, false));
  if (show && CellExists(m_nCaretRow, m_nCaretCol, m_strCaretRegion)) {
    const std::string text = CellText(m_nCaretRow, m_nCaretCol, m_strCaretRegion);
    const EditLayout e = ComputeEditLayout(text, m_nCaretPos);
    const int r = GetFirstRow();
    // From page to viewport, x loses the horizontal scroll value in pixels, but y loses the number
    // of the first row shown, as the vertical scroll bar counts rows. The mouse handlers add the
    // same two amounts on the way back.
    const QPoint pt(e.caretX - horizontalScrollBar()->value(), e.y - r);
    const int u = GetVisibleRowCount(false);
    // The viewport test alone is not enough for body rows: a row scrolled out of the body can
    // still work out to a point inside the viewport, where other regions are drawn.
    const bool rowShown = m_strCaretRegion != "TEXT" || (m_nCaretRow >= r && m_nCaretRow < r + u);
    if (viewport()->rect().contains(pt) && rowShown) {
      setCaretPos(pt);
      if (!m_bCaretVisible) {
        showCaret();
        m_bCaretVisible = true;
      }
      return;
    }
  }
  // Reached for a hide request, a missing cell or a caret out of sight. The flag keeps showCaret
  // and hideCaret strictly in pairs.
  if (m_bCaretVisible) {
    hideCaret();
    m_bCaretVisible = false;
  }
}

void CQzFormView::onUpdate(platform::ScrollView* sender, long hint) {
  auto* other = dynamic_cast<CQzFormView*>(sender);
  // A page setup is taken over only from another grid view with the same document kind, field mode
  // and column count; with other columns the widths in the setup would not match this table.
  if (hint == kQzHintPageSetup && other && other != this && other->m_nDocKind == m_nDocKind &&
      other->m_pageSetup.sFieldMode == m_pageSetup.sFieldMode && other->m_nColumns == m_nColumns) {
    m_pageSetup = other->m_pageSetup;
    // The widths are brought in line with the new setup before the layout is calculated from them.
    // The caret is made again afterwards, as the setup may have changed the font and with it the
    // caret's height.
    SyncColumnWidths();
    RecalcLayout(true);
    if (m_bEditable) {
      MakeCaret();
      ShowCaretIfAllowed(true);
    }
  }
  // The document changed: the caret stays inside its cell's text.
  if (CellExists(m_nCaretRow, m_nCaretCol, m_strCaretRegion)) {
    const std::string text = CellText(m_nCaretRow, m_nCaretCol, m_strCaretRegion);
    m_nCaretPos = ClampPos(text, m_nCaretPos);
    if (m_nAnchorRow == m_nCaretRow && m_nAnchorCol == m_nCaretCol && m_strAnchorRegion == m_strCaretRegion)
      m_nAnchorPos = ClampPos(text, m_nAnchorPos);
  }
  platform::ScrollView::onUpdate(sender, hint);
}

// ---------------------------------------------------------------------------
// Scrolling

int CQzFormView::LastShownBodyRow() {
  const int u = std::max(1, GetVisibleRowCount(false));
  // The last row is limited by the table's end: from first row 10 with room for 20 rows and a
  // table of 25, it is 24.
  return std::min(GetFirstRow() + u, m_nBodyRows) - 1;
}

void CQzFormView::ScrollToRow(int row) {
  const int u = std::max(1, GetVisibleRowCount(false));
  int p = std::max(0, row);
  // The last page stays full. With 50 rows and room for 20, row 45 gives 30 as the first row; when
  // the whole table fits, the answer is 0.
  p = u >= m_nBodyRows ? 0 : std::min(p, m_nBodyRows - u);
  if (p != GetFirstRow()) {
    verticalScrollBar()->setValue(p);
    viewport()->update();
  }
}

int CQzFormView::onScrollAction(Qt::Orientation orientation, int action, int proposed) {
  if (orientation != Qt::Vertical) return proposed;
  // With no room for a single body row the position is left alone, since a page step would have no
  // meaning.
  if (GetVisibleRowCount(false) <= 0) return GetFirstRow();
  const int u = std::max(1, GetVisibleRowCount(false));
  const int cur = GetFirstRow();
  int p = proposed;
  // Steps and pages are counted from the present first row and ignore the proposed value, so one
  // step is one row and one page is the number of rows shown. Other actions, such as dragging the
  // slider, use the proposed value. The result is limited as in ScrollToRow.
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: p = cur - 1; break;
    case QAbstractSlider::SliderSingleStepAdd: p = cur + 1; break;
    case QAbstractSlider::SliderPageStepSub: p = cur - u; break;
    case QAbstractSlider::SliderPageStepAdd: p = cur + u; break;
    case QAbstractSlider::SliderToMinimum: p = 0; break;
    case QAbstractSlider::SliderToMaximum: p = m_nBodyRows - u; break;
    default: break;
  }
  p = std::max(0, p);
  return u >= m_nBodyRows ? 0 : std::min(p, m_nBodyRows - u);
}

void CQzFormView::ScrollHorizontallyTo(int x) {
  horizontalScrollBar()->setValue(std::max(0, x));
  viewport()->update();
}

void CQzFormView::EnsureCaretVisible() {
  const int u = std::max(1, GetVisibleRowCount(false));
  if (m_strCaretRegion == "TEXT") {
    const int f = GetFirstRow();
    if (m_nCaretRow < f || m_nCaretRow >= f + u) {
      // Leaves two rows in view under the caret. With room for 20 rows and the caret at row 40,
      // the first row becomes 23 and rows 23 to 42 are shown. Below four rows of room the caret
      // takes the last place instead: with 3 rows, row 40 gives 38. The limits after it keep the
      // table's ends in range.
      int first = u < 4 ? m_nCaretRow - u + 1 : m_nCaretRow - u + 3;
      first = std::min(first, m_nBodyRows - u);
      ScrollToRow(std::max(0, first));
    }
  }
  if (!IsCaretRegion(m_strCaretRegion)) return;
  const int h = GetCellRect(m_nCaretRow, m_nCaretCol, m_strCaretRegion, nullptr).left;
  const int s = horizontalScrollBar()->value();
  const int W = viewport()->width();
  int L, T, R, B;
  GetMargins(false, L, T, R, B);
  // The outer columns go to the very ends of the scroll range, so that the margin beside them
  // comes into view and not just the cell.
  if (m_strCaretRegion == "TEXT" && m_nCaretCol == m_nColumns - 1 && totalSize().width() > W + s) {
    ScrollHorizontallyTo(horizontalScrollBar()->maximum());
  } else if (m_strCaretRegion == "TEXT" && m_nCaretCol == 0 && s > 0) {
    ScrollHorizontallyTo(0);
  } else if (h > W + s) {
    ScrollHorizontallyTo(L + 2 * h);
  } else if (h < s) {
    // Stops one character and the left margin before the cell. A negative result changes nothing
    // here.
    const int x = h - GetCharWidth("TEXT", false) - L;
    if (x >= 0) ScrollHorizontallyTo(x);
  }
  if (m_bEditable && m_bHasFocus) ShowCaretIfAllowed(true);
}

// ---------------------------------------------------------------------------
// Hit testing

std::string CQzFormView::HitTest(QPoint point, int& row, int& col) {
  return HitTestPage(point.x() + horizontalScrollBar()->value(), point.y() + GetFirstRow(), row,
                     col, nullptr);
}

std::string CQzFormView::HitTestPage(int x, int y, int& row, int& col, bool* underLastRow) {
  // Sorts a page point into a zone by going down the page: outside, head rows, column heads, the
  // body rows on show, column feet, foot rows. A caller may use row and col only as far as the
  // zone allows: for "OUTCLIENT" they need not name a cell, and right of the last column col
  // equals the column count.
  row = col = 0;
  if (underLastRow) *underLastRow = false;
  if (GetVisibleRowCount(false) <= 0) return "OUTCLIENT";
  if (y < GetRowTop(0, nullptr, "HEAD") || y >= GetRowTop(m_nFootRows, nullptr, "FOOT"))
    return "OUTCLIENT";
  // Head and foot cells stand at free positions, so only the row at this height is searched, cell
  // by cell. A point between two cells belongs to none of them.
  auto placedRows = [&](const std::string& region, int count) -> std::string {
    for (int i = 0; i < count; ++i) {
      if (GetRowTop(i + 1, nullptr, region) <= y) continue;
      for (int c = 0; c < GetCellCount(i, region); ++c) {
        if (GetCellRect(i, c, region, nullptr).contains(x, y)) {
          row = i;
          col = c;
          return region;
        }
      }
      break;
    }
    return "OUTCLIENT";
  };
  if (y < GetRowTop(0, nullptr, "FORMHEAD")) return placedRows("HEAD", m_nHeadRows);
  if (y >= GetRowTop(0, nullptr, "FOOT")) return placedRows("FOOT", m_nFootRows);

  const int r = GetFirstRow();
  const int u = GetVisibleRowCount(false);
  // One past the last row on show; rows scrolled out above or below are not tested.
  const int lastShown = std::min(m_nBodyRows, r + u);
  // The row just under the last body row, while it is among the rows shown.
  if (underLastRow && m_nBodyRows < r + u && y >= GetRowTop(m_nBodyRows, nullptr, "TEXT") &&
      y < GetRowTop(m_nBodyRows + 1, nullptr, "TEXT"))
    *underLastRow = true;

  // Adds a letter when the point lies beside a cell: "L" left of the first column, "H" on a column
  // border, "V" on the border above a cell. On a column border col is the column to its right, so
  // the border between columns 2 and 3 gives 3; right of the last column it is the column count.
  // EndBorderDrag relies on this and subtracts one.
  auto classify = [&](const std::string& zone, int i) -> std::string {
    row = i;
    for (int c = 0; c < m_nColumns; ++c) {
      const platform::Rect rc = GetCellRect(i, c, zone, nullptr);
      if (x < rc.left) {
        col = c;
        return zone + (c == 0 ? "L" : "H");
      }
      if (x < rc.right) {
        col = c;
        if (y < rc.top) {
          if (zone == "FORMFOOT" && i == 0 && y < GetRowTop(0, nullptr, "FORMFOOT")) return "OUTCLIENT";
          return zone + "V";
        }
        return zone;
      }
    }
    col = m_nColumns;
    return zone + "H";
  };
  // The rows are tried from the top, and the first one whose successor starts below the point
  // contains it. Starting at the first row shown matters for the body, which is why the loops must
  // keep this order.
  for (int i = 0; i < m_nHeadFormRows; ++i)
    if (GetRowTop(i + 1, nullptr, "FORMHEAD") > y) return classify("FORMHEAD", i);
  for (int i = r; i < lastShown; ++i)
    if (GetRowTop(i + 1, nullptr, "TEXT") > y) return classify("TEXT", i);
  for (int i = 0; i < m_nFootFormRows; ++i) {
    if (GetRowTop(i + 1, nullptr, "FORMFOOT") > y) {
      if (i == 0 && y < GetRowTop(0, nullptr, "FORMFOOT")) return "OUTCLIENT";
      return classify("FORMFOOT", i);
    }
  }
  return "OUTCLIENT";
}

bool CQzFormView::PointInSelection(int x, int y) {
  if (!HasSelection() || !SelectionInOneRegion()) return false;
  if (!IsMultiCellSelection()) {
    const platform::Rect rc = GetCellRect(m_nCaretRow, m_nCaretCol, m_strCaretRegion, nullptr);
    if (!rc.contains(x, y)) return false;
    const std::string text = CellText(m_nCaretRow, m_nCaretCol, m_strCaretRegion);
    const EditLayout e = ComputeEditLayout(text, m_nCaretPos);
    const std::string shown = text.substr(ByteAt(text, e.scrolled));
    // Positions are taken relative to the shown text, and hidden ones become 0, so the tested
    // stretch is the one DrawEditCell marks.
    const int a = std::max(std::min(m_nAnchorPos, m_nCaretPos) - e.scrolled, 0);
    const int b = std::max(std::max(m_nAnchorPos, m_nCaretPos) - e.scrolled, 0);
    const int xa = e.x0 + GetTextWidth(shown.substr(0, ByteAt(shown, a)), m_strCaretRegion, false);
    const int xb = e.x0 + GetTextWidth(shown.substr(0, ByteAt(shown, b)), m_strCaretRegion, false);
    return x >= xa && x < xb;
  }
  // Placed cells do not form a grid, so one rectangle around the block could take in gaps and
  // other cells. Each cell is tested by itself.
  if (m_strCaretRegion != "TEXT") {
    const QzCellRange cr = GetSelectedCells();
    for (int rw = cr.top; rw <= cr.bottom; ++rw)
      for (int c = cr.left; c <= cr.right; ++c)
        if (GetCellRect(rw, c, m_strCaretRegion, nullptr).contains(x, y)) return true;
    return false;
  }
  const QzCellRange cr = GetSelectedCells();
  // In the body one rectangle is enough. Its right and bottom edges are the starts of the next
  // column and row, so the borders between the selected cells belong to the selection too.
  const platform::Rect sel{GetTextLeft(cr.left, false, "TEXT", 0), GetRowTop(cr.top, nullptr, "TEXT"),
                           GetTextLeft(cr.right + 1, false, "TEXT", 0),
                           GetRowTop(cr.bottom + 1, nullptr, "TEXT")};
  return sel.contains(x, y);
}

bool CQzFormView::SelectBlock(int row, int col, const std::string& zone) {
  // A block is selected by putting the anchor at its far end and the caret at the near one, so the
  // caret ends in the first row or column. The false result means that the zone selects no block
  // and the caller has to place the caret itself.
  int farRow, farCol, nearRow, nearCol;
  const int lastRow = m_nBodyRows - 1;
  const int lastCol = std::max(0, m_nColumns - 1);
  if (zone == "TEXTL") {
    farRow = row;
    farCol = lastCol;
    nearRow = row;
    nearCol = 0;
  } else if (zone == "FORMHEAD") {
    farRow = lastRow;
    farCol = std::min(col, lastCol);
    nearRow = 0;
    nearCol = farCol;
  } else if (zone == "FORMHEADL") {
    farRow = lastRow;
    farCol = lastCol;
    nearRow = 0;
    nearCol = 0;
  } else {
    return false;
  }
  const bool scrolled = GetFirstRow() > 0;
  // Skipped during a drag or with Shift held, so that the first anchor survives and the block
  // grows. Pressing beside row 3 and dragging to row 6 leaves the anchor in the last column of row
  // 3 and puts the caret in column 0 of row 6: rows 3 to 6 are selected.
  if (m_nMouseState != 1 && !IsShiftHeld()) SetCaretCell(farRow, farCol, 0, "TEXT", 0, 0, true);
  // Makes SetCaretCell keep the anchor although neither Shift nor the mouse state asks for it. It
  // must be reset before returning, or every later move would go on selecting.
  m_bBlockSelecting = true;
  SetCaretCell(nearRow, nearCol, 0, "TEXT", 0, 0, true);
  EnsureCaretVisible();
  m_bBlockSelecting = false;
  if (zone == "FORMHEAD" && scrolled) RecalcLayout(true);
  return true;
}

// ---------------------------------------------------------------------------
// Mouse

void CQzFormView::mousePressEvent(QMouseEvent* event) {
  const EventModifiers held(m_keyModifiers, event->modifiers());
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    // A selection within one region survives the right click, wherever the click falls, so a
    // command can work on it. Otherwise a left press and release are played at the same point,
    // which moves the caret there first.
    const bool keep = HasSelection() && SelectionInOneRegion();
    if (!keep) {
      QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->globalPosition(),
                        Qt::LeftButton, Qt::LeftButton, event->modifiers());
      mousePressEvent(&press);
      QMouseEvent release(QEvent::MouseButtonRelease, event->position(), event->globalPosition(),
                          Qt::LeftButton, Qt::NoButton, event->modifiers());
      mouseReleaseEvent(&release);
    }
    event->accept();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // Takes the focus before the caret is moved: SetCaretCell shows the caret only while the focus
  // flag is set.
  setFocus(Qt::MouseFocusReason);
  if (GetVisibleRowCount(false) <= 0) return;
  const int x = p.x() + horizontalScrollBar()->value();
  const int y = p.y() + GetFirstRow();
  int row = 0, col = 0;
  bool under = false;
  std::string zone = HitTestPage(x, y, row, col, &under);
  if (under && m_bEditable) {
    // A click under a filled last row opens a new row there.
    const int saveRow = m_nCaretRow;
    const std::string saveRegion = m_strCaretRegion;
    // AppendRowIfFilled judges the row in m_nCaretRow, so the last body row is put there for the
    // call and the real caret restored. The hit test is then repeated, as the point may now lie in
    // the new row.
    m_nCaretRow = m_nBodyRows - 1;
    m_strCaretRegion = "TEXT";
    AppendRowIfFilled();
    m_nCaretRow = saveRow;
    m_strCaretRegion = saveRegion;
    zone = HitTestPage(x, y, row, col, nullptr);
  }
  if (!SelectBlock(row, col, zone)) SetCaretCell(row, col, 0, zone, x, std::max(1, y), true);
  // Set only after the caret was placed. Were the state already 1, SetCaretCell would keep the old
  // anchor and a simple click would extend the last selection.
  m_nMouseState = 1;
  if (zone == "TEXTH" || zone == "TEXTV") {
    m_nMouseState = 2;
    m_nDragRow = row;
    m_nDragCol = col;
    m_nDragStartX = x;
    m_nDragStartY = y;
    m_nLastLineX = x;
    m_nLastLineY = y;
    m_strDragZone = zone;
  }
  event->accept();
}

// Qt sends this event in place of the second press, so without it the second of two quick clicks
// would be lost.
void CQzFormView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CQzFormView::mouseMoveEvent(QMouseEvent* event) {
  const EventModifiers held(m_keyModifiers, event->modifiers());
  if (m_nMouseState != 0 && !(event->buttons() & Qt::LeftButton)) {
    // The button came up where this view never saw it (over a dialog the
    // press opened): the selecting or border drag ended there, and a mouse
    // merely passing over the grid must not move the caret or select.
    m_nMouseState = 0;
    m_strDragZone.clear();
    m_nLastLineX = m_nLastLineY = -1;
    viewport()->update();
  }
  if (GetVisibleRowCount(false) <= 0) return;
  const QPoint p = event->position().toPoint();
  const int x = p.x() + horizontalScrollBar()->value();
  const int y = p.y() + GetFirstRow();
  int row = 0, col = 0;
  const std::string zone = HitTestPage(x, y, row, col, nullptr);
  if (m_nMouseState == 0) {
    int cursor = 0;
    // The selection is tested before the zones and shows the arrow even over text. The value -1
    // stands for the text cursor, which is no cursor resource of the grid.
    if (PointInSelection(x, y)) cursor = 0;
    else if (zone == "TEXTH") cursor = kQzCursorColumnBorder;
    else if (zone == "TEXTV" || (zone == "FORMFOOTV" && row == 0)) cursor = kQzCursorRowBorder;
    else if (zone == "TEXTL") cursor = kQzCursorSelectRow;
    else if (zone == "FORMHEAD") cursor = kQzCursorSelectColumn;
    else if (zone == "FORMHEADL") cursor = kQzCursorSelectAll;
    else if (zone == "TEXT" || zone == "HEAD" || zone == "FOOT") cursor = -1;
    viewport()->setCursor(cursor == -1 ? QCursor(Qt::IBeamCursor) : QzGridCursor(cursor));
  } else if (m_nMouseState == 2) {
    if (m_strDragZone == "TEXTH") {
      // The dragged line cannot go left of the first column; the row line below is held between
      // the column heads and the foot rows.
      m_nLastLineX = std::max(x, GetTextLeft(0, false, "TEXT", 0));
    } else {
      m_nLastLineY = std::clamp(y, GetRowTop(0, nullptr, "FORMHEAD"), GetRowTop(0, nullptr, "FOOT"));
    }
    viewport()->update();
  } else if (m_nMouseState == 1) {
    if (!SelectBlock(row, col, zone)) SetCaretCell(row, col, 0, zone, x, std::max(1, y), true);
  }
  event->accept();
}

void CQzFormView::mouseReleaseEvent(QMouseEvent* event) {
  const EventModifiers held(m_keyModifiers, event->modifiers());
  if (event->button() != Qt::LeftButton) return;
  if (GetVisibleRowCount(false) <= 0) {
    m_nMouseState = 0;
    return;
  }
  const QPoint p = event->position().toPoint();
  if (m_nMouseState == 2)
    EndBorderDrag(QPoint(p.x() + horizontalScrollBar()->value(), p.y() + GetFirstRow()));
  m_nMouseState = 0;
  viewport()->update();
  event->accept();
}

void CQzFormView::EndBorderDrag(QPoint point) {
  const int x = point.x(), y = point.y();
  m_nMouseState = 0;
  if (m_strDragZone == "TEXTH") {
    const int w = GetCharWidth("TEXT", false);
    if (x != m_nDragStartX && w > 0 && m_nColumns > 0) {
      // The hit test named the column to the right of the border, and the drag resizes the one to
      // its left. Right of the last column this gives the last column.
      const int c = std::clamp(m_nDragCol - 1, 0, m_nColumns - 1);
      const int old = m_arColumnWidth[static_cast<size_t>(c)];
      // Widths are whole characters. With 8 pixel characters, an old width of 10 and a drag from
      // 200 to 230, (230 + 80 - 200) / 8 gives 13. The division cuts off, so a drag to the right
      // needs a full character to count, while a few pixels to the left already take one away. The
      // least width is 0.
      m_arColumnWidth[static_cast<size_t>(c)] = std::max(0, (x + w * old - m_nDragStartX) / w);
      RecalcLayout(true);
    }
  } else if (m_strDragZone == "TEXTV") {
    const int dy = y - m_nDragStartY;
    const int s0 = GetRowSpacing(false);
    if (dy != 0 && m_dScreenUnits > 0) {
      const int spacing = std::max(3, s0 + dy);
      // Pixels go back into the setup's 0.1 mm units: 15 pixels at 0.2 pixels a unit make 75.
      // Cutting off the fraction may land under the least spacing of 3 pixels, so that case is
      // rounded up instead; the tiny amount subtracted there keeps a quotient just above a whole
      // number from gaining an extra unit.
      m_pageSetup.PageRow = static_cast<int>(spacing / m_dScreenUnits);
      if (GetRowSpacing(false) < 3) m_pageSetup.PageRow = static_cast<int>(std::ceil(3 / m_dScreenUnits - 1e-9));
      // A spacing so large that no body row fits would leave nothing to edit or scroll. It is
      // lowered a unit at a time until a row fits on the screen, and then the same for the printed
      // page.
      while (GetRowSpacing(false) > 2 && GetVisibleRowCount(false) == 0 && m_pageSetup.PageRow > 0)
        --m_pageSetup.PageRow;
      while (GetRowSpacing(true) > 2 && GetVisibleRowCount(true) == 0 && m_pageSetup.PageRow > 0)
        --m_pageSetup.PageRow;
      if (GetRowSpacing(false) != s0) {
        // Laid out first so that scrolling works with the new number of visible rows, then again
        // with the table back at its first row.
        RecalcLayout(true);
        ScrollToRow(0);
        RecalcLayout(true);
      }
    }
  }
  m_strDragZone.clear();
  m_nLastLineX = m_nLastLineY = -1;
}

void CQzFormView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // A purely horizontal turn is left alone. Otherwise each event moves one row, however large its
  // delta is.
  if (delta == 0) return;
  ApplyVerticalScroll(onScrollAction(Qt::Vertical,
                                     delta > 0 ? QAbstractSlider::SliderSingleStepSub
                                               : QAbstractSlider::SliderSingleStepAdd,
                                     GetFirstRow()));
  event->accept();
}

void CQzFormView::ApplyVerticalScroll(int proposed) {
  if (proposed != GetFirstRow()) {
    verticalScrollBar()->setValue(proposed);
    viewport()->update();
  }
  // Done even when the position did not change. After a scroll the caret's row may have left or
  // entered the view, and the caret has to be hidden, moved or shown to match.
  if (m_bEditable && m_bHasFocus) ShowCaretIfAllowed(true);
}

void CQzFormView::contextMenuEvent(QContextMenuEvent* event) {
  // Showing the menu is the derived views' part; its items are enabled by
  // command id (IsContextCommandEnabled).
  event->ignore();
}

// ---------------------------------------------------------------------------
// Focus

void CQzFormView::focusInEvent(QFocusEvent* event) {
  platform::ScrollView::focusInEvent(event);
  // The caret is made before the flag is set and shown after it, because ShowCaretIfAllowed
  // returns at once without the flag. The last call loads the cell's type and limits again and
  // leaves the selection as it is.
  if (m_bEditable) MakeCaret();
  m_bHasFocus = true;
  ShowCaretIfAllowed(true);
  if (m_bEditable) SetCaretCell(m_nCaretRow, m_nCaretCol, m_nCaretPos, m_strCaretRegion, 0, 0, false);
}

void CQzFormView::focusOutEvent(QFocusEvent* event) {
  platform::ScrollView::focusOutEvent(event);
  // Must come before the flag is cleared, as hiding is refused without the focus.
  ShowCaretIfAllowed(false);
  if (m_bEditable) destroyCaret();
  m_bCaretVisible = false;
  m_bHasFocus = false;
}

// Refusing Qt's focus change lets Tab and Backtab arrive as ordinary key presses, which OnKeyDown
// turns into moves between cells.
bool CQzFormView::focusNextPrevChild(bool) { return false; }

// ---------------------------------------------------------------------------
// Keys

void CQzFormView::keyPressEvent(QKeyEvent* event) {
  const EventModifiers held(m_keyModifiers, event->modifiers());
  if (OnKeyDown(event->key(), event->modifiers())) {
    event->accept();
    return;
  }
  platform::ScrollView::keyPressEvent(event);
}

void CQzFormView::MoveNextCell(bool backward) {
  // Stays within the row: at either end nothing happens. Going on to the next row is left to the
  // Enter key's branch.
  const int count = GetCellCount(m_nCaretRow, m_strCaretRegion);
  if (backward) {
    if (m_nCaretCol > 0) SetCaretCell(m_nCaretRow, m_nCaretCol - 1, 0, m_strCaretRegion);
  } else if (m_nCaretCol + 1 < count) {
    SetCaretCell(m_nCaretRow, m_nCaretCol + 1, 0, m_strCaretRegion);
  }
}

void CQzFormView::MoveLeftRight(bool right) {
  const std::string text = CellText(m_nCaretRow, m_nCaretCol, m_strCaretRegion);
  const int width = txt::gbkWidth(text);
  const int s = horizontalScrollBar()->value();
  const int W = viewport()->width();
  if (!right) {
    // In an editable view the caret first walks through the text, by one or two columns depending
    // on the character. Only from the start of the text does it change to the previous cell, and
    // it enters that at its start, not its end. A read-only view moves by whole cells at once.
    if (m_bEditable && m_nCaretPos > 0) {
      const std::string before = text.substr(0, ByteAt(text, m_nCaretPos));
      const auto chars = txt::splitChars(before);
      const int step = chars.empty() ? 1 : txt::gbkWidth(chars.back());
      SetCaretCell(m_nCaretRow, m_nCaretCol, m_nCaretPos - step, m_strCaretRegion);
      return;
    }
    if (m_nCaretCol == 0) return;
    SetCaretCell(m_nCaretRow, m_nCaretCol - 1, 0, m_strCaretRegion);
    const int h = GetCellRect(m_nCaretRow, m_nCaretCol, m_strCaretRegion, nullptr).left;
    if (m_nCaretCol == 0) ScrollHorizontallyTo(0);
    else if (h < s) ScrollHorizontallyTo(h);
    return;
  }
  // The same towards the right: character by character until the end of the text, then to the
  // start of the next cell.
  if (m_bEditable && m_nCaretPos < width) {
    const std::size_t b = ByteAt(text, m_nCaretPos);
    SetCaretCell(m_nCaretRow, m_nCaretCol, m_nCaretPos + txt::charWidth(text, b), m_strCaretRegion);
    return;
  }
  if (m_nCaretCol + 1 >= GetCellCount(m_nCaretRow, m_strCaretRegion)) return;
  SetCaretCell(m_nCaretRow, m_nCaretCol + 1, 0, m_strCaretRegion);
  const int right_ = GetCellRect(m_nCaretRow, m_nCaretCol, m_strCaretRegion, nullptr).right;
  if (m_strCaretRegion == "TEXT" && m_nCaretCol == m_nColumns - 1)
    ScrollHorizontallyTo(horizontalScrollBar()->maximum());
  else if (right_ > s + W)
    ScrollHorizontallyTo(right_ - W);
}

void CQzFormView::MoveUp() {
  const std::string& reg = m_strCaretRegion;
  const int r = m_nCaretRow;
  // Looks upwards for a head row that has cells, as rows without any cannot take the caret; -1
  // when there is none.
  auto headAbove = [&](int from) {
    for (int i = from; i >= 0; --i)
      if (GetCellCount(i, "HEAD") > 0) return i;
    return -1;
  };
  if (reg == "TEXT") {
    if (r > 0) {
      if (r - 1 < GetFirstRow()) ScrollToRow(GetFirstRow() - 1);
      // The display column is kept from row to row and limited to the new text by SetCaretCell, so
      // passing a short text moves the caret left for good.
      SetCaretCell(r - 1, m_nCaretCol, m_nCaretPos, "TEXT");
      return;
    }
    const int h = headAbove(m_nHeadRows - 1);
    // The column number is limited to the cells of the head row: from body column 6 into a row of
    // three cells the caret goes to cell 2.
    if (h >= 0) SetCaretCell(h, std::min(m_nCaretCol, GetCellCount(h, "HEAD") - 1), m_nCaretPos, "HEAD");
  } else if (reg == "HEAD") {
    const int h = headAbove(r - 1);
    if (h >= 0) SetCaretCell(h, std::min(m_nCaretCol, GetCellCount(h, "HEAD") - 1), m_nCaretPos, "HEAD");
  } else if (reg == "FOOT") {
    for (int i = r - 1; i >= 0; --i) {
      if (GetCellCount(i, "FOOT") > 0) {
        SetCaretCell(i, std::min(m_nCaretCol, GetCellCount(i, "FOOT") - 1), m_nCaretPos, "FOOT");
        return;
      }
    }
    // From the foot the caret enters the last body row on show, not the last of the table, so the
    // body need not scroll. MoveDown does the same from the head, with the first row shown.
    if (m_nColumns > 0)
      SetCaretCell(LastShownBodyRow(), std::min(m_nCaretCol, m_nColumns - 1), m_nCaretPos, "TEXT");
  }
}

void CQzFormView::MoveDown() {
  const std::string reg = m_strCaretRegion;
  const int r = m_nCaretRow;
  auto footBelow = [&](int from) {
    for (int i = from; i < m_nFootRows; ++i)
      if (GetCellCount(i, "FOOT") > 0) return i;
    return -1;
  };
  if (reg == "HEAD") {
    for (int i = r + 1; i < m_nHeadRows; ++i) {
      if (GetCellCount(i, "HEAD") > 0) {
        SetCaretCell(i, std::min(m_nCaretCol, GetCellCount(i, "HEAD") - 1), m_nCaretPos, "HEAD");
        return;
      }
    }
    if (m_nColumns > 0)
      SetCaretCell(GetFirstRow(), std::min(m_nCaretCol, m_nColumns - 1), m_nCaretPos, "TEXT");
  } else if (reg == "TEXT") {
    // Going down from the last body row may open a new one. Whether it did shows in the row count,
    // which is why it is tested again next; if no row was added, the caret goes on to the foot
    // rows.
    if (r + 1 == m_nBodyRows) AppendRowIfFilled();
    if (r + 1 < m_nBodyRows) {
      const int u = std::max(1, GetVisibleRowCount(false));
      if (r + 1 >= GetFirstRow() + u) ScrollToRow(GetFirstRow() + 1);
      SetCaretCell(r + 1, m_nCaretCol, m_nCaretPos, "TEXT");
      return;
    }
    const int f = footBelow(0);
    if (f >= 0) SetCaretCell(f, std::min(m_nCaretCol, GetCellCount(f, "FOOT") - 1), m_nCaretPos, "FOOT");
  } else if (reg == "FOOT") {
    const int f = footBelow(r + 1);
    if (f >= 0) SetCaretCell(f, std::min(m_nCaretCol, GetCellCount(f, "FOOT") - 1), m_nCaretPos, "FOOT");
  }
}

bool CQzFormView::OnKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (GetVisibleRowCount(false) <= 0) return false;
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool shift = modifiers & Qt::ShiftModifier;
  const int u = std::max(1, GetVisibleRowCount(false));
  switch (key) {
    // Taken as handled but without the scrolling at the end, so that just pressing Shift or Ctrl
    // does not pull a scrolled view back to the caret.
    case Qt::Key_Shift:
    case Qt::Key_Control:
      return true;
    case Qt::Key_Backspace:
      DeleteChar(true);
      break;
    case Qt::Key_Delete:
      DeleteChar(false);
      break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
      m_bShiftOverride = true;
      MoveNextCell(key == Qt::Key_Backtab || shift);
      m_bShiftOverride = false;
      break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      m_bShiftOverride = true;
      if (m_nCaretCol + 1 < GetCellCount(m_nCaretRow, m_strCaretRegion)) {
        MoveNextCell(false);
      } else {
        // The column goes to 0 before the move, since MoveDown keeps the column it finds. In the
        // last body row this may also append a row.
        SetCaretCell(m_nCaretRow, 0, 0, m_strCaretRegion);
        MoveDown();
      }
      m_bShiftOverride = false;
      break;
    }
    case Qt::Key_PageUp:
      if (m_strCaretRegion != "TEXT") break;
      // View and caret move by the same number of rows, so the caret keeps its place on the screen
      // except near the table's ends.
      ScrollToRow(GetFirstRow() - u);
      SetCaretCell(std::max(m_nCaretRow - u, 0), m_nCaretCol, m_nCaretPos, "TEXT");
      break;
    case Qt::Key_PageDown:
      if (m_strCaretRegion != "TEXT") break;
      ScrollToRow(GetFirstRow() + u);
      SetCaretCell(std::min(m_nCaretRow + u, m_nBodyRows - 1), m_nCaretCol, m_nCaretPos, "TEXT");
      break;
    case Qt::Key_Home:
      if (ctrl) {
        ScrollHorizontallyTo(0);
        ScrollToRow(0);
        SetCaretCell(0, 0, 0, "TEXT");
      } else if (!m_bEditable) {
        SetCaretCell(m_nCaretRow, 0, 0, m_strCaretRegion);
      } else {
        SetCaretCell(m_nCaretRow, m_nCaretCol, 0, m_strCaretRegion);
      }
      break;
    case Qt::Key_End:
      if (ctrl) {
        ScrollHorizontallyTo(horizontalScrollBar()->maximum());
        // One past the last row on purpose; ScrollToRow limits it to the last full page.
        ScrollToRow(m_nBodyRows);
        SetCaretCell(m_nBodyRows - 1, std::max(0, m_nColumns - 1), 0, "TEXT");
      } else if (!m_bEditable) {
        SetCaretCell(m_nCaretRow, std::max(0, GetCellCount(m_nCaretRow, m_strCaretRegion) - 1), 0,
                     m_strCaretRegion);
      } else {
        SetCaretCell(m_nCaretRow, m_nCaretCol,
                     txt::gbkWidth(CellText(m_nCaretRow, m_nCaretCol, m_strCaretRegion)),
                     m_strCaretRegion);
      }
      break;
    case Qt::Key_Left:
      MoveLeftRight(false);
      break;
    case Qt::Key_Right:
      MoveLeftRight(true);
      break;
    case Qt::Key_Up:
      MoveUp();
      break;
    case Qt::Key_Down:
      MoveDown();
      break;
    default:
      return false;
  }
  EnsureCaretVisible();
  return true;
}

// ---------------------------------------------------------------------------
// Typing and deleting

void CQzFormView::onTextInput(const std::string& text) { OnTypedText(text); }

void CQzFormView::OnTypedText(const std::string& typedIn) {
  if (!m_bEditable || GetVisibleRowCount(false) <= 0) return;
  if (!CellExists(m_nCaretRow, m_nCaretCol, m_strCaretRegion)) return;
  if (!IsCellEditable(m_nCaretRow, m_nCaretCol, m_strCaretRegion)) return;
  // Control characters add nothing.
  std::string typed;
  // Drops codes below 0x20 and 0x7F. If nothing else was typed, the cell and a selected text stay
  // untouched.
  for (std::string_view ch : txt::splitChars(typedIn))
    if (!(ch.size() == 1 && (static_cast<unsigned char>(ch[0]) < 0x20 || ch[0] == 0x7F))) typed += ch;
  if (typed.empty()) return;
  // Typing over a block of cells writes nothing; it only brings the caret back into view.
  if (IsMultiCellSelection()) {
    EnsureCaretVisible();
    return;
  }
  std::string type;
  if (m_nAnchorPos != m_nCaretPos && SelectionInOneRegion()) {
    // The selected text gives way only to a character the cell takes in
    // its place: a refused one leaves the cell as it is.
    std::string t;
    int l1 = 0, l2 = 0;
    GetCellData(m_nCaretRow, m_nCaretCol, m_strCaretRegion, t, type, l1, l2, 0);
    const int a = ClampPos(t, std::min(m_nAnchorPos, m_nCaretPos));
    const int b = ClampPos(t, std::max(m_nAnchorPos, m_nCaretPos));
    // The text as it would be without the selection. With "12345" and "234" selected it is "15",
    // and each typed character is tried at position 1 of that.
    const std::string rest = t.substr(0, ByteAt(t, a)) + t.substr(ByteAt(t, b));
    bool takes = false;
    for (std::string_view ch : txt::splitChars(typed)) {
      // In number cells the ideographic full stop counts as a decimal point, as a Chinese input
      // method may give it for the same key. The insertion below makes the same change.
      const std::string c =
          Contains(type, "NUMBER") && ch == "。" ? std::string(".") : std::string(ch);
      if ((takes = CheckValueByType(c, rest, a, type, l1, l2, ValueCheckMode::Typing) != 0)) break;
    }
    if (!takes) {
      if (!QzTellRefusedCharacters(typed, type) && !NumberRefusal::Tell(typed, type))
        QApplication::beep();
      return;
    }
    // Stores an undo step of its own, so typing over selected text takes two undos to reverse: the
    // first removes the new text, the second brings back the old.
    DeleteSelection();
  }

  // Inserts a text at the caret when the cell's check accepts it there.
  auto insert = [&](std::string text) {
    std::string t;
    int l1 = 0, l2 = 0;
    GetCellData(m_nCaretRow, m_nCaretCol, m_strCaretRegion, t, type, l1, l2, 0);
    const int p = ClampPos(t, m_nCaretPos);
    const CQzUndoItem item(p, m_nCaretRow, m_nCaretCol, m_strCaretRegion, t);
    if (Contains(type, "NUMBER") && text == "。") text = ".";
    if (!CheckValueByType(text, t, p, type, l1, l2, ValueCheckMode::Typing)) return false;
    const std::size_t b = ByteAt(t, p);
    SetCellData(m_nCaretRow, m_nCaretCol, m_strCaretRegion, t.substr(0, b) + text + t.substr(b));
    const int np = p + txt::gbkWidth(text);
    // The anchor is moved first because Shift may be held for a capital letter: SetCaretCell would
    // then keep the old anchor and leave the typed character selected.
    m_nAnchorPos = np;
    SetCaretCell(m_nCaretRow, m_nCaretCol, np, m_strCaretRegion, 0, 0, true);
    EnsureCaretVisible();
    m_bModified = true;
    // Stored last, since PushUndo compares the earlier state with what the cell holds now.
    PushUndo(item);
    return true;
  };
  if (insert(typed)) return;
  // An input method hands over a whole word at once. What the cell refuses
  // of it (the characters past its width, a letter in a number) is dropped
  // character by character, as when they are typed one by one; the rest is
  // kept.
  std::string refused = typed;
  const auto chars = txt::splitChars(typed);
  // A single character has just been refused and is not tried again. In a number cell that takes
  // digits only, "1中2" would be refused as a whole; then "1" and "2" go in, each with its own undo
  // step, and "中" is named to the user.
  if (chars.size() > 1) {
    refused.clear();
    for (std::string_view ch : chars)
      if (!insert(std::string(ch))) refused += ch;
  }
  if (!refused.empty() && !QzTellRefusedCharacters(refused, type) &&
      !NumberRefusal::Tell(refused, type))
    QApplication::beep();
}

void CQzFormView::DeleteChar(bool backspace) {
  if (!m_bEditable || !CellExists(m_nCaretRow, m_nCaretCol, m_strCaretRegion)) return;
  if (!IsCellEditable(m_nCaretRow, m_nCaretCol, m_strCaretRegion)) return;
  // Text selected within the cell goes as a whole, as in any edit box.
  if (SelectionInOneRegion() && !IsMultiCellSelection() && m_nAnchorPos != m_nCaretPos) {
    DeleteSelection();
    return;
  }
  const std::string t = CellText(m_nCaretRow, m_nCaretCol, m_strCaretRegion);
  const int p = ClampPos(t, m_nCaretPos);
  const CQzUndoItem item(p, m_nCaretRow, m_nCaretCol, m_strCaretRegion, t);
  const std::size_t b = ByteAt(t, p);
  std::string next;
  int np = p;
  if (backspace) {
    // At the start of the text Backspace does nothing; it never reaches into the cell before.
    if (p == 0 || b == 0) return;
    const std::string before = t.substr(0, b);
    const auto chars = txt::splitChars(before);
    const std::string_view last = chars.back();
    next = t.substr(0, b - last.size()) + t.substr(b);
    // The caret moves back by the display width of the character, not its bytes: behind "a中" the
    // position 3 becomes 1. For Delete it stays where it is.
    np = p - txt::gbkWidth(last);
  } else {
    if (b >= t.size()) return;
    next = t.substr(0, b) + t.substr(b + txt::charLength(t, b));
  }
  SetCellData(m_nCaretRow, m_nCaretCol, m_strCaretRegion, next);
  SetCaretCell(m_nCaretRow, m_nCaretCol, np, m_strCaretRegion, 0, 0, true);
  m_bModified = true;
  PushUndo(item);
}

void CQzFormView::DeleteSelection() {
  // Works in three ways: a text range in one cell is cut out as an undo step, a block of cells is
  // blanked, and a block over all columns of the body removes its rows. The last two are no undo
  // steps.
  if (!m_bEditable || !SelectionInOneRegion()) return;
  const std::string region = m_strCaretRegion;
  if (!IsMultiCellSelection()) {
    if (!IsCellEditable(m_nCaretRow, m_nCaretCol, region)) return;
    if (m_nAnchorPos == m_nCaretPos) {
      DeleteChar(false);
      return;
    }
    const std::string t = CellText(m_nCaretRow, m_nCaretCol, region);
    const CQzUndoItem item(m_nCaretPos, m_nCaretRow, m_nCaretCol, region, t);
    const int a = ClampPos(t, std::min(m_nAnchorPos, m_nCaretPos));
    const int b = ClampPos(t, std::max(m_nAnchorPos, m_nCaretPos));
    SetCellData(m_nCaretRow, m_nCaretCol, region, t.substr(0, ByteAt(t, a)) + t.substr(ByteAt(t, b)));
    m_nAnchorPos = a;
    SetCaretCell(m_nCaretRow, m_nCaretCol, a, region, 0, 0, true);
    m_bModified = true;
    PushUndo(item);
    return;
  }
  const QzCellRange cr = GetSelectedCells();
  const bool wholeRows = region == "TEXT" && cr.left == 0 && cr.right == m_nColumns - 1;
  if (!wholeRows) {
    std::vector<std::pair<int, int>> written;
    for (int r = cr.top; r <= cr.bottom; ++r)
      for (int c = cr.left; c <= cr.right; ++c)
        if (CellExists(r, c, region) && IsCellEditable(r, c, region)) {
          // Only cells that held something are noted. Blanking an empty cell changes nothing, so
          // its undo steps can stay.
          if (!CellText(r, c, region).empty()) written.emplace_back(r, c);
          SetCellData(r, c, region, "");
          OnCellChanged(r, c, region, "");
        }
    DropUndoOfCells(std::move(written), region);
    m_nAnchorRow = cr.top;
    m_nAnchorCol = cr.left;
    m_nAnchorPos = 0;
    SetCaretCell(cr.top, cr.left, 0, region, 0, 0, false);
    // Collapses the selection explicitly, because SetCaretCell was told to leave the anchor alone
    // and would otherwise keep it whenever Shift is held.
    UpdateAnchorAfterMove(false);
    m_bModified = true;
    viewport()->update();
    return;
  }
  // Whole body rows: the rows under the selection move up.
  const int bottom = std::min(cr.bottom, m_nBodyRows - 1);
  int dest = cr.top;
  int caretRow = -1;
  // Closes the gap in place: s reads, dest writes and never runs ahead of s, so no row is
  // overwritten before it was read. With six rows and rows 1 and 2 selected, rows 3 to 5 move to 1
  // to 3, dest ends at 4 and two rows go. The caret row is 1, where the first row under the
  // selection lands.
  for (int s = cr.top; s < m_nBodyRows; ++s) {
    const bool selected = s <= bottom;
    if (s == bottom + 1) caretRow = dest;
    std::vector<std::string> values(static_cast<size_t>(m_nColumns));
    bool keeps = !selected;
    for (int c = 0; c < m_nColumns; ++c) {
      const bool editable = IsCellEditable(s, c, "TEXT");
      // A cell that may not be edited keeps its text and with it its row: such a selected row
      // stays in the table with its editable cells blank.
      if (selected && editable) continue;
      values[static_cast<size_t>(c)] = CellText(s, c, "TEXT");
      keeps = true;
    }
    if (!keeps) continue;
    // What the row holds besides its shown cells moves with it (a row left
    // with another row's hidden cells or marks would be saved as that row);
    // then the shown cells, whose change handlers see the moved row.
    if (s != dest) MoveRowExtras(s, dest);
    for (int c = 0; c < m_nColumns; ++c) {
      SetCellData(dest, c, "TEXT", values[static_cast<size_t>(c)]);
      OnCellChanged(dest, c, "TEXT", values[static_cast<size_t>(c)]);
    }
    ++dest;
  }
  if (caretRow < 0) caretRow = dest;
  int removed = m_nBodyRows - dest;
  // Happens only when dest stayed 0. Of three rows, two are removed and row 0 is blanked, since
  // the table must keep at least one row for the caret.
  if (removed > m_nBodyRows - 1) {
    // Every row went: one blank row stays.
    removed = m_nBodyRows - 1;
    for (int c = 0; c < m_nColumns; ++c) {
      SetCellData(0, c, "TEXT", "");
      OnCellChanged(0, c, "TEXT", "");
    }
  }
  if (removed > 0) {
    // The view's data gets its new size before the count changes, so an override still sees the
    // old number of rows in m_nBodyRows.
    ChangeRowCount(-removed);
    m_nBodyRows -= removed;
  }
  ClearUndo();
  // The fields are set directly. SetCaretCell would first compare the old edit position with its
  // remembered text, find another row's text there and report that as a change.
  m_nCaretRow = std::min(caretRow, m_nBodyRows - 1);
  m_nCaretCol = 0;
  m_nCaretPos = 0;
  m_strCaretRegion = "TEXT";
  LoadCaretCellData();
  // The new row count has to reach the layout before the caret can be scrolled into view; the
  // second pass then redraws at the final scroll position.
  RecalcLayout(false);
  EnsureCaretVisible();
  RecalcLayout(true);
  m_bModified = true;
}

void CQzFormView::AppendRowIfFilled() {
  if (!CanAddRows() || !m_bEditable) return;
  bool filled = false;
  // Looks at the row in m_nCaretRow for one filled cell. A number counts when it is not zero once
  // its commas are gone, so "1,200" fills the row and "0.00" does not; a string counts when it is
  // not empty. Cells of other types are not considered.
  for (int c = 0; c < m_nColumns && !filled; ++c) {
    std::string text, type;
    int l1 = 0, l2 = 0;
    GetCellData(m_nCaretRow, c, "TEXT", text, type, l1, l2, 0);
    if (Contains(type, "NUMBER")) filled = NumSign(StrToDouble(StrRemoveSet(text, ","))) != 0;
    else if (Contains(type, "CLASSNOSTRING") || Contains(type, "STRING")) filled = !text.empty();
  }
  if (!filled) return;
  ChangeRowCount(1);
  ++m_nBodyRows;
  RecalcLayout(false);
}

// ---------------------------------------------------------------------------
// Clipboard

bool CQzFormView::Copy() {
  if (!SelectionInOneRegion()) return false;
  const std::string& region = m_strCaretRegion;
  std::string text;
  if (!IsMultiCellSelection()) {
    const std::string t = CellText(m_nCaretRow, m_nCaretCol, region);
    // Without a selection both ends meet and the copied text is empty.
    const int a = ClampPos(t, std::min(m_nAnchorPos, m_nCaretPos));
    const int b = ClampPos(t, std::max(m_nAnchorPos, m_nCaretPos));
    text = t.substr(ByteAt(t, a), ByteAt(t, b) - ByteAt(t, a));
  } else {
    const QzCellRange cr = GetSelectedCells();
    for (int r = cr.top; r <= cr.bottom; ++r)
      for (int c = cr.left; c <= cr.right; ++c) {
        // A tab or line break inside a cell (another program may have
        // written one) would start a further column or row wherever the
        // block is pasted: it is copied as a blank, as the text export
        // writes it.
        for (char ch : CellText(r, c, region))
          text += ch == '\t' || ch == '\r' || ch == '\n' ? ' ' : ch;
        // Each row ends with a line feed, the last one included, and tabs stand between the cells.
        text += c == cr.right ? "\n" : "\t";
      }
  }
  return SetClipboardText(text, CF_TEXT, this) == 1;
}

void CQzFormView::Cut() {
  if (!m_bEditable) return;
  // The deletion waits for the copy to succeed, so a failed copy does not cost the user the text.
  if (Copy()) onCommand(kQzCmdDelete);
}

void CQzFormView::Paste() {
  if (!m_bEditable) return;
  std::string clip;
  if (!GetClipboardText(clip, CF_TEXT, this)) return;
  if (IsMultiCellSelection()) {
    EnsureCaretVisible();
    return;
  }
  const bool ranged = m_nAnchorPos != m_nCaretPos && SelectionInOneRegion();
  int rows = 1, cols = 1;
  TextLineStats(clip, rows, cols);
  const std::string region = m_strCaretRegion;
  // A single value is inserted into the caret cell's text, or replaces the part selected there.
  // Anything larger goes to whole cells further down.
  if (rows == 1 && cols == 1) {
    if (!CellExists(m_nCaretRow, m_nCaretCol, region) || !IsCellEditable(m_nCaretRow, m_nCaretCol, region))
      return;
    const std::string field = GetTextGridCell(clip, 0, 0);
    std::string t, type;
    int l1 = 0, l2 = 0;
    GetCellData(m_nCaretRow, m_nCaretCol, region, t, type, l1, l2, 0);
    // The value takes the place of the selected text; a value the cell
    // refuses leaves the selected text where it is.
    const int from = ClampPos(t, ranged ? std::min(m_nAnchorPos, m_nCaretPos) : m_nCaretPos);
    const int to = ClampPos(t, ranged ? std::max(m_nAnchorPos, m_nCaretPos) : m_nCaretPos);
    const std::string rest = t.substr(0, ByteAt(t, from)) + t.substr(ByteAt(t, to));
    if (!CheckValueByType(field, rest, from, type, l1, l2, ValueCheckMode::Final)) {
      // Said as for a block: the refused characters, or else the value
      // (the whole cell's when the value fits only by itself).
      if (!QzTellRefusedCharacters(field, type)) {
        // Decides what the message names. If "56" would do by itself but not behind "1234", the
        // result "123456" is shown; a value that is wrong in its own right is shown alone.
        const bool alone = CheckValueByType(field, "", 0, type, l1, l2, ValueCheckMode::Final) != 0;
        const std::size_t b = ByteAt(rest, from);
        platform::messageBox(
            NotFittingMessage(alone ? rest.substr(0, b) + field + rest.substr(b) : field), "",
            platform::MsgButtons::Ok, platform::MsgIcon::Warning);
      }
      return;
    }
    if (ranged) {
      DeleteSelection();
      // The deletion changed the cell and stored its own undo step, so the text is read again and
      // the step for the insertion starts from it.
      t = CellText(m_nCaretRow, m_nCaretCol, region);
    }
    const int p = ClampPos(t, from);
    const CQzUndoItem item(p, m_nCaretRow, m_nCaretCol, region, t);
    const std::size_t b = ByteAt(t, p);
    SetCellData(m_nCaretRow, m_nCaretCol, region, t.substr(0, b) + field + t.substr(b));
    const int np = p + txt::gbkWidth(field);
    m_nAnchorPos = np;
    SetCaretCell(m_nCaretRow, m_nCaretCol, np, region, 0, 0, true);
    m_bModified = true;
    PushUndo(item);
    return;
  }
  // A block replaces whole cells or goes in as rows above the caret row:
  // text selected in the caret cell is left to it, not cut first (rows
  // inserted above would carry the cut cell down, past undo).
  if (region != "TEXT") return;
  QzRefusedCells refused;
  const QzTextGrid grid(clip);
  std::vector<std::pair<int, int>> written;
  // Writes one value of a block over a whole cell. Cells closed to editing are skipped without
  // counting as refused, and a cell is noted for DropUndoOfCells only when its text really
  // changed.
  auto writeField = [&](int r, int c, std::string_view cell) {
    const std::string field(cell);
    if (!IsCellEditable(r, c, "TEXT")) return;
    std::string t, type;
    int l1 = 0, l2 = 0;
    GetCellData(r, c, "TEXT", t, type, l1, l2, 0);
    if (!refused.Accepts(field, type, l1, l2)) return;
    SetCellData(r, c, "TEXT", field);
    OnCellChanged(r, c, "TEXT", field);
    if (t != field) written.emplace_back(r, c);
  };
  // Values that fall below the last row or right of the last column are not
  // pasted; the user is told how many.
  int outside = 0;
  auto tellOutside = [&outside] {
    if (outside > 0)
      platform::messageBox(StrFormat("有%d个单元格的内容落在表格之外，没有粘贴。", outside), "",
                           platform::MsgButtons::Ok, platform::MsgIcon::Warning);
  };
  // Each line is read only as far as the cells it holds: a very wide first
  // line over many short lines would otherwise be read as wide for every
  // line.
  m_nPasteCellsRead = 0;
  auto cell = [&](int i, int j) {
    ++m_nPasteCellsRead;
    return grid.Cell(i, j);
  };
  // A block narrower than the table, or a caret outside column 0, overwrites cells. A block at
  // least as wide as the table, pasted in column 0, becomes new rows: in a table of four columns a
  // three-column block overwrites and a four-column one is inserted.
  if (m_nCaretCol != 0 || cols < m_nColumns) {
    for (int i = 0; i < rows; ++i) {
      const int r = m_nCaretRow + i;
      // Every cell of the block that falls on the table is written, a line's
      // missing cells as blanks.
      const int onTable = r < m_nBodyRows ? std::clamp(m_nColumns - m_nCaretCol, 0, cols) : 0;
      for (int j = 0; j < onTable; ++j) writeField(r, m_nCaretCol + j, cell(i, j));
      // Counts what lies off the table. With five columns, the caret in column 3 and lines of four
      // cells, two cells are written and the other two counted, unless they are empty. In a line
      // below the last row every filled cell counts.
      const int held = std::min(cols, grid.CellsInRow(i));
      for (int j = onTable; j < held; ++j)
        if (!cell(i, j).empty()) ++outside;
    }
    DropUndoOfCells(std::move(written), "TEXT");
    // The caret cell's text may have been replaced, so an old position in it means nothing any
    // more.
    m_nCaretPos = m_nAnchorPos = 0;
    m_bModified = true;
    viewport()->update();
    tellOutside();
    refused.Tell("没有粘贴");
    return;
  }
  if (!CanAddRows()) return;
  // The caret cell's typed text is reported before its row moves down.
  FinishPendingEdit();
  const int old = m_nBodyRows;
  // The order matters: room is made at the end, the count follows, then the rows from the caret
  // down are moved into it. With ten rows, the caret at row 4 and three lines pasted, rows 4 to 9
  // are to move down by 3, and the values go into rows 4 to 6.
  ChangeRowCount(rows);
  m_nBodyRows += rows;
  MoveRows(m_nCaretRow, old - 1, rows);
  // All undo steps go, because the rows they name have moved. The list of written cells is
  // therefore not needed on this path.
  ClearUndo();
  for (int i = 0; i < rows; ++i) {
    for (int c = 0; c < m_nColumns; ++c) writeField(m_nCaretRow + i, c, cell(i, c));
    const int held = std::min(cols, grid.CellsInRow(i));
    for (int c = m_nColumns; c < held; ++c)
      if (!cell(i, c).empty()) ++outside;
  }
  // The caret stays with the row it was in, now under the inserted ones: row 4 becomes 7 after
  // three lines.
  m_nCaretRow = std::min(m_nCaretRow + rows, m_nBodyRows - 1);
  m_nCaretCol = 0;
  m_nCaretPos = 0;
  LoadCaretCellData();
  RecalcLayout(false);
  EnsureCaretVisible();
  RecalcLayout(true);
  m_bModified = true;
  tellOutside();
  refused.Tell("没有粘贴");
}

// ---------------------------------------------------------------------------
// Undo

void CQzFormView::PushUndo(const CQzUndoItem& item) {
  // Call it after the edit, with the state from before. An edit that changed neither text nor
  // position leaves no step, and a state equal to the newest step is not stored twice.
  const bool isCaretCell = item.m_nRow == m_nCaretRow && item.m_nCol == m_nCaretCol &&
                           item.m_strRegion == m_strCaretRegion;
  const CQzUndoItem now(isCaretCell ? m_nCaretPos : item.m_nPos, item.m_nRow, item.m_nCol,
                        item.m_strRegion, CellText(item.m_nRow, item.m_nCol, item.m_strRegion));
  if (now == item) return;
  if (!m_arUndo.empty() && m_arUndo.back() == item) return;
  m_arUndo.push_back(item);
  // A new edit ends the redo chain. UndoRedo adds to the stacks itself instead of coming here, or
  // the first undo would empty the redo stack.
  m_arRedo.clear();
}

void CQzFormView::UndoRedo(bool undo) {
  // Undo and redo are one operation with the stacks exchanged: the cell's present state goes onto
  // the other stack before the stored one is written.
  auto& from = undo ? m_arUndo : m_arRedo;
  auto& to = undo ? m_arRedo : m_arUndo;
  if (from.empty()) return;
  const CQzUndoItem item = from.back();
  from.pop_back();
  // The step has already been taken off, so one for a cell that no longer exists is used up
  // without effect.
  if (!CellExists(item.m_nRow, item.m_nCol, item.m_strRegion)) return;
  const std::string current = CellText(item.m_nRow, item.m_nCol, item.m_strRegion);
  const bool isCaretCell = item.m_nRow == m_nCaretRow && item.m_nCol == m_nCaretCol &&
                           item.m_strRegion == m_strCaretRegion;
  const CQzUndoItem record(isCaretCell ? m_nCaretPos : 0, item.m_nRow, item.m_nCol,
                           item.m_strRegion, current);
  if (record == item) return;
  to.push_back(record);
  // The caret goes to the cell first: the cell being edited elsewhere is
  // finished (its change reported), and this cell starts being edited with
  // its present text. The text written then counts as typed into it, so
  // leaving the cell reports it like any typed change.
  SetCaretCell(item.m_nRow, item.m_nCol, 0, item.m_strRegion, 0, 0, true);
  SetCellData(item.m_nRow, item.m_nCol, item.m_strRegion, item.m_strText);
  // Moved a second time because the first call could only limit a position to the old text; the
  // stored position belongs to the restored one.
  SetCaretCell(item.m_nRow, item.m_nCol, item.m_nPos, item.m_strRegion, 0, 0, true);
  EnsureCaretVisible();
  m_bModified = true;
}

void CQzFormView::ClearUndo() {
  m_arUndo.clear();
  m_arRedo.clear();
}

void CQzFormView::DropUndoOfCells(std::vector<std::pair<int, int>> cells,
                                  const std::string& region) {
  // Takes the list by value so that it can be sorted for the binary search in any order it comes.
  // Both region names are normalised, so steps stored under "TAIL" match cells given as "FOOT".
  if (cells.empty() || (m_arUndo.empty() && m_arRedo.empty())) return;
  std::sort(cells.begin(), cells.end());
  const std::string norm = QzNormRegion(region);
  auto written = [&](const CQzUndoItem& item) {
    return QzNormRegion(item.m_strRegion) == norm &&
           std::binary_search(cells.begin(), cells.end(), std::make_pair(item.m_nRow, item.m_nCol));
  };
  std::erase_if(m_arUndo, written);
  std::erase_if(m_arRedo, written);
}

// ---------------------------------------------------------------------------
// Calculator

bool CQzFormView::RunCalculator(bool send, const std::string& expression, std::string& result) {
  CQzCalcDlg dlg(send, expression, this);
  if (dlg.DoModal() != IDOK) return false;
  result = dlg.m_strResult;
  return true;
}

void CQzFormView::OnCalculator() {
  std::string t, type;
  int l1 = 0, l2 = 0;
  const bool exists = CellExists(m_nCaretRow, m_nCaretCol, m_strCaretRegion);
  if (exists) GetCellData(m_nCaretRow, m_nCaretCol, m_strCaretRegion, t, type, l1, l2, 0);
  // The calculator opens in any case; this decides whether its result may go into the cell, which
  // takes an editable number cell in an editable view.
  const bool writeBack = m_bEditable && exists &&
                         IsCellEditable(m_nCaretRow, m_nCaretCol, m_strCaretRegion) &&
                         GetVisibleRowCount(false) > 0 && Contains(type, "NUMBER");
  // Taken before the dialog runs, so that it holds the text from before the result.
  const CQzUndoItem item(m_nCaretPos, m_nCaretRow, m_nCaretCol, m_strCaretRegion, t);
  std::string expression;
  if (HasSelection() && SelectionInOneRegion()) {
    if (!IsMultiCellSelection()) {
      // The whole number is passed on, even when only part of its digits is selected.
      if (Contains(type, "NUMBER")) expression = t;
    } else {
      const QzCellRange cr = GetSelectedCells();
      for (int r = cr.top; r <= cr.bottom; ++r)
        for (int c = cr.left; c <= cr.right; ++c) {
          // A block becomes a sum of its numbers. Cells holding "1,200", a blank, "abc" and "35"
          // give "1200+35": commas are removed, blanks and other texts skipped, and the last plus
          // sign is taken off after the loop.
          const std::string v = StrRemoveSet(CellText(r, c, m_strCaretRegion), ",");
          std::string probe = v;
          if (StrTrimMode(probe, 3)) continue;  // blank
          if (IsNumberText(v, -1, -1)) expression += v + "+";
        }
      if (!expression.empty() && expression.back() == '+') expression.pop_back();
    }
  }
  std::string result;
  if (!RunCalculator(writeBack, expression, result) || !writeBack) return;
  // The calculator gives up to six decimals: the result is rounded to the
  // cell's, then checked as a typed value would be (digits, bounds). A
  // refused result leaves the cell as it was.
  if (l2 >= 0 && !IsNumberText(result, -1, l2))
    result = FormatPlainNumber(RoundTo(StrToDouble(result), l2), 0, l2);
  // Checked against an empty text, since the result replaces the whole cell instead of being
  // inserted at the caret.
  if (!CheckValueByType(result, "", 0, type, l1, l2, ValueCheckMode::Final)) {
    if (!QzTellRefusedCharacters(result, type))
      platform::messageBox(NotFittingMessage(result), "", platform::MsgButtons::Ok,
                           platform::MsgIcon::Warning);
    return;
  }
  m_nAnchorPos = 0;
  SetCellData(m_nCaretRow, m_nCaretCol, m_strCaretRegion, result);
  SetCaretCell(m_nCaretRow, m_nCaretCol, 0, m_strCaretRegion, 0, 0, true);
  EnsureCaretVisible();
  m_bModified = true;
  PushUndo(item);
}
