// The input side of the report view: keys, typing, the mouse (cells,
// headers, text, drag selection with automatic scrolling, border drags),
// the context menu, the clipboard and undo.

#include <algorithm>
#include <cstdio>
#include <functional>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>

#include "foundation/qz_app_services.h"
#include "foundation/qz_column.h"
#include "foundation/qz_format.h"
#include "foundation/qz_rich_text.h"
#include "foundation/qz_string.h"
#include "foundation/value_check.h"
#include "platform/framework/main_frame.h"
#include "platform/framework/resources.h"
#include "platform/services/clipboard.h"
#include "platform/services/services.h"
#include "platform/text/gbk.h"
#include "report/bb_data_type.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_view.h"

namespace {

using platform::Rect;

bool Shift(Qt::KeyboardModifiers m) { return m & Qt::ShiftModifier; }
bool Ctrl(Qt::KeyboardModifiers m) { return m & Qt::ControlModifier; }

// The keys after which Shift (or a held button) leaves the selection alone.
bool IsSelectionKey(int key) {
  switch (key) {
    case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Return: case Qt::Key_Enter:
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_End: case Qt::Key_Home: case Qt::Key_Left: case Qt::Key_Up:
    case Qt::Key_Right: case Qt::Key_Down:
      return true;
    default:
      return false;
  }
}

// The rich copy of the last range copy, kept by the report module.
std::string& RichClip() {
  // Callers get a reference, so OnEditCopy can assign to it and OnEditPaste can clear it in place.
  // Without the report module the function's own static string serves instead.
  if (auto* module = dynamic_cast<CBbDataType*>(QzGetApp().FindDataType(CBbDataType::kModule)))
    return module->m_strClipText;
  static std::string local;
  return local;
}

// Merges the edited layer text into the stored text of the current cell; a
// change is kept as one undo step. False when the cell is left as it was.
bool StoreCurrentCellLayer(CQzrnDoc* doc, const std::string& layer) {
  // The current cell must lie inside the sheet, since its index is used unchecked; the callers
  // test IsCellInside first. The merge is done on a copy, so a change that turns out to be none
  // leaves the stored text as it was.
  CQzrnData& d = doc->m_data;
  std::string& stored =
      d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(d.m_nCurCol, d.m_nCurRow))];
  std::string full = stored;
  CQzrnDocModel::MergeCellLayer(full, layer, doc->m_nEditState);
  // Only empty layers and their marks added is no edit, as for the cells of
  // a block: Delete in the formula layer of a cell without one changes
  // nothing.
  if (CQzrnDocModel::LayerText(full, doc->m_nEditState) ==
      CQzrnDocModel::LayerText(stored, doc->m_nEditState))
    return false;
  ReportUndoRecord rec;
  // Kind 0 keeps this step apart from typing: OnChar adds characters only to a record of kind 1.
  rec.nKind = 0;
  rec.sText = stored;
  doc->PushUndo(rec, true, true, true);
  stored = std::move(full);
  return true;
}

// Line breaks of a clipboard text as LF alone.
std::string NormalizeBreaks(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '\r' || c == '\n') {
      const char next = i + 1 < in.size() ? in[i + 1] : 0;
      // Two different break characters in a row are one break, two equal ones are two. So
      // "a\r\n\r\nb" becomes "a\n\nb", and the blank line survives.
      if ((next == '\r' || next == '\n') && next != c) ++i;
      out += '\n';
    } else {
      out += c;
    }
  }
  return out;
}

// Rows and fields of a clipboard text: rows = LF-separated pieces - 1, at
// least 1; columns = fields of the first line.
std::vector<std::vector<std::string>> SplitClipText(const std::string& text, int& rows, int& cols) {
  // The text is cut at LF and each piece at tabs. "a\tb\nc\td\n" gives three pieces, the last
  // holding one empty field, and so rows 2 and cols 2; "x" alone gives one piece, and rows is
  // raised from 0 to 1.
  std::vector<std::vector<std::string>> lines;
  std::size_t pos = 0;
  while (true) {
    const std::size_t lf = text.find('\n', pos);
    const std::string line = text.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
    std::vector<std::string> fields;
    std::size_t f = 0;
    while (true) {
      const std::size_t tab = line.find('\t', f);
      fields.push_back(line.substr(f, tab == std::string::npos ? std::string::npos : tab - f));
      if (tab == std::string::npos) break;
      f = tab + 1;
    }
    lines.push_back(std::move(fields));
    if (lf == std::string::npos) break;
    pos = lf + 1;
  }
  // The returned list can hold one piece more than rows, the empty one after the closing LF, so
  // callers loop by rows and not by the size of the list.
  rows = std::max(1, static_cast<int>(lines.size()) - 1);
  cols = lines.empty() ? 0 : static_cast<int>(lines.front().size());
  return lines;
}

// Rows and fields of a text another program put on the clipboard, counted
// as SplitClipText counts them. A cell that a spreadsheet wrote quoted (one
// holding a line break, a tab or quotes) is one field, its line breaks and
// tabs made blanks, instead of running on into the cells below or beside.
std::vector<std::vector<std::string>> SplitForeignClipText(const std::string& text, int& rows,
                                                           int& cols) {
  const QzTextGrid grid(text);
  // A last line without a closing line break counts only when it is the
  // only one.
  rows = grid.Rows();
  if (text.empty() || text.back() != '\n') rows = std::max(1, rows - 1);
  cols = grid.Columns();
  // The outer list has exactly rows entries, but an entry may hold fewer than cols fields, or
  // none. OnEditPaste tests the length of each line before it takes a field.
  std::vector<std::vector<std::string>> lines(static_cast<std::size_t>(rows));
  // Only the fields under the first line's columns are pasted; a shorter
  // line keeps only the fields it has.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < std::min(cols, grid.CellsInRow(r)); ++c)
      lines[static_cast<std::size_t>(r)].emplace_back(grid.Cell(r, c));
  return lines;
}

// Text from other programs loses the characters that mean something inside
// a cell text: layer separators, the unchanged mark, page placeholders and
// the rich-text code bytes.
std::string CleanForeignText(const std::string& text) {
  // The dropped bytes are all below 0x20 and so cannot be part of a multi-byte character in UTF-8
  // or GBK. Filtering byte by byte splits nothing.
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\x01' && c != '\x03' && c != '\x14' && c != '\x15' && c != '\x1b' && c != '\x1c') out += c;
  return out;
}

// Width in visible bytes of the character at / before a visible position.
int CharWidthAt(const std::string& visible, int pos) {
  int v = pos;
  const std::size_t raw = QzEscRawPos(visible, v);
  // At the end of the text the width is 0; CaretRight raises it to 1 and then limits the caret to
  // the text length.
  return raw < visible.size() ? platform::text::charWidth(visible, raw) : 0;
}

// Character widths differ, so the one before pos is found by walking from the start. With widths 1
// and 2 and pos 3 the walk reaches 1, then 3, and returns 2. For an empty text or pos 0 the result
// is 1, and CaretLeft keeps the caret from falling below 0.
int CharWidthBefore(const std::string& visible, int pos) {
  int vis = 0;
  int last = 1;
  for (std::size_t i = 0; i < visible.size() && vis < pos;) {
    last = platform::text::charWidth(visible, i);
    vis += last;
    i += platform::text::charLength(visible, i);
  }
  return last;
}

}  // namespace

bool CQzrnView::HasSheet() const {
  const CQzrnDoc* doc = GetDocument();
  // A true result also means that the document exists, which is why many methods use GetDocument()
  // without a further test once this has passed.
  return doc && doc->m_data.m_nRows > 0 && doc->m_data.m_nCols > 0;
}

void CQzrnView::MapEditCommands() {
  namespace cmd = platform::cmd;
  mapCommand(cmd::EditCopy, [this] { OnEditCopy(); });
  mapUpdate(cmd::EditCopy, [this](platform::CommandUi& ui) {
    const CQzrnDoc* d = GetDocument();
    // This is the condition OnEditCopy applies itself: something is selected and no extra areas
    // were added with Ctrl.
    ui.enable(HasSheet() && d->m_data.m_nSelMode > 0 && d->m_data.m_selAreas.empty());
  });
  mapCommand(cmd::EditCut, [this] { OnEditCut(); });
  mapUpdate(cmd::EditCut, [this](platform::CommandUi& ui) {
    const CQzrnDoc* d = GetDocument();
    ui.enable(HasSheet() && !IsReadOnly() && d->m_data.m_nSelMode > 0 && d->m_data.m_selAreas.empty());
  });
  mapCommand(cmd::EditPaste, [this] { OnEditPaste(); });
  mapUpdate(cmd::EditPaste, [this](platform::CommandUi& ui) {
    ui.enable(HasSheet() && !IsReadOnly() && platform::clipboard().hasFormat(platform::kClipText));
  });
  mapCommand(cmd::EditUndo, [this] { ReplayUndo(true); });
  mapUpdate(cmd::EditUndo, [this](platform::CommandUi& ui) {
    // A sheet left without rows or columns by a deletion gets them back
    // from that deletion's step.
    const CQzrnDoc* doc = GetDocument();
    ui.enable(doc && !IsReadOnly() && !doc->m_undo.empty() &&
              (HasSheet() || doc->m_undo.back().nKind == 10));
  });
  mapCommand(cmd::EditRedo, [this] { ReplayUndo(false); });
  mapUpdate(cmd::EditRedo, [this](platform::CommandUi& ui) {
    ui.enable(!IsReadOnly() && GetDocument() && !GetDocument()->m_redo.empty());
  });
  // Paste follows what the system clipboard holds.
  if (QClipboard* cb = QGuiApplication::clipboard())
    connect(cb, &QClipboard::dataChanged, this, [this] {
      // The view is the context object of this connection, so Qt drops it when the view is
      // destroyed and the lambda never runs on a dead view.
      if (platform::ChildFrame* f = parentFrame()) f->updateCommandUi();
    });
}

// Called once the data and the undo stack are final, since the refreshed command states include
// Undo and Redo, which look at those stacks.
void CQzrnView::AfterEdit() {
  if (CQzrnDoc* doc = GetDocument()) doc->updateAllViews(nullptr);
  if (platform::ChildFrame* f = parentFrame()) f->updateCommandUi();
}

// --- Keys. ---

bool CQzrnView::event(QEvent* e) {
  // Tab and Shift+Tab move between cells, not between widgets.
  if (e->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(e);
    if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
      // The key is handled before the base class sees it, because Qt would otherwise use Tab for
      // moving the focus.
      keyPressEvent(ke);
      return true;
    }
  }
  return platform::ScrollView::event(e);
}

// Returning false tells Qt that no other widget took the focus, so it stays in the sheet.
bool CQzrnView::focusNextPrevChild(bool) { return false; }

void CQzrnView::keyPressEvent(QKeyEvent* e) {
  // The modifiers are remembered because OnChar receives only text, yet needs them for
  // BeginKeyAction.
  m_mods = e->modifiers();
  if (OnKeyDown(e->key(), e->modifiers())) {
    // A key may extend the range without moving the current cell.
    if (e->modifiers() & Qt::ShiftModifier) UpdateFormatBar();
    e->accept();
    return;
  }
  const QString text = e->text();
  // Keys with Ctrl or Alt are not typed. They are ignored below, which lets Qt offer them to the
  // parent widget.
  const bool command = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
  // Enter, Tab, Backspace and Delete were handled above and never typed.
  if (!command && !text.isEmpty() && text.at(0).isPrint()) {
    OnChar(text.toStdString());
    e->accept();
    return;
  }
  e->ignore();
}

void CQzrnView::keyReleaseEvent(QKeyEvent* e) {
  m_mods = e->modifiers();
  e->accept();
}

void CQzrnView::onTextInput(const std::string& text) { OnChar(text); }

// Returns true for every key that belongs to the sheet, even when no sheet is there to act on, so
// that keyPressEvent does not treat it as text. False sends the key on to the typing path.
bool CQzrnView::OnKeyDown(int key, Qt::KeyboardModifiers mods) {
  CQzrnDoc* doc = GetDocument();
  if (!doc) return false;
  // A navigation key: the key action first, then the move it asks for.
  auto navigate = [&](void (CQzrnView::*move)(int, Qt::KeyboardModifiers)) {
    if (HasSheet()) {
      // The key action comes first because it sets the start of the selection from the present
      // cell and caret; a move with Shift then extends from there.
      BeginKeyAction(key, mods);
      (this->*move)(key, mods);
    }
    return true;
  };
  const bool handled = [&] {
    switch (key) {
      case Qt::Key_Backspace:
      case Qt::Key_Delete:
        if (HasSheet()) OnDeleteKey(key);
        return true;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        if (!HasSheet()) return true;
        // Tab is the reverse of navigate: the move comes first, and the key action then collapses
        // the selection onto the cell that was reached.
        MoveHorizontal(Qt::Key_Tab, key == Qt::Key_Backtab ? mods | Qt::ShiftModifier : mods);
        BeginKeyAction(Qt::Key_Tab, mods);
        return true;
      case Qt::Key_Escape:
        if (HasSheet()) BeginKeyAction(key, mods);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Up:
      case Qt::Key_Down:
        return navigate(&CQzrnView::MoveVertical);
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        return navigate(&CQzrnView::OnPageKey);
      case Qt::Key_Home:
      case Qt::Key_End:
        return navigate(&CQzrnView::OnHomeEnd);
      case Qt::Key_Left:
      case Qt::Key_Right:
        return navigate(&CQzrnView::MoveHorizontal);
      default:
        return false;
    }
  }();
  if (handled) {
    // The typing step is closed after handled keys only. Others go on to OnChar, which may still
    // join its text to the step that is open.
    doc->CloseTypingUndo();
    if (platform::ChildFrame* f = parentFrame()) f->updateCommandUi();
  }
  return handled;
}

// Prepares the selection for a key: it is collapsed to the current cell and caret unless Shift is
// extending one. During a mouse drag nothing is done, because DragSelect then controls the
// selection. Backspace and Delete are left out because OnDeleteKey must still find the selection
// it is to remove.
void CQzrnView::BeginKeyAction(int key, Qt::KeyboardModifiers mods) {
  CQzrnDoc* doc = GetDocument();
  if (!doc || m_bCaptured) return;
  if (key == Qt::Key_Backspace || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Delete) return;
  CQzrnData& d = doc->m_data;
  // A key never adds an extra area (only a Ctrl click does); without Shift
  // the extra areas go.
  doc->AddCtrlArea(m_hitCell.x(), m_hitCell.y(), Shift(mods), false);
  bool repaint = false;
  // Shift with no selection yet also enters this block, which puts both ends on the present caret
  // and cell. Shift with an existing selection skips it and so keeps the starting point.
  if (!(Shift(mods) && d.m_nSelMode != 0)) {
    repaint = d.m_nSelMode != 0 && !Shift(mods);
    d.m_nSelStart = d.m_nSelEnd = d.m_nCaretPos;
    d.m_rectSel = {d.m_nCurCol, d.m_nCurRow, d.m_nCurCol, d.m_nCurRow};
    d.m_nSelMode = 0;
  }
  // While Shift extends a range, the cell to bring into view is its moving corner and not the
  // current cell. StepToCell takes care of that, so the scrolling below is skipped.
  if ((Shift(mods) || m_bCaptured) && IsSelectionKey(key)) {
    if (repaint) RedrawAllPanes(false);
    return;
  }
  EnsureCellVisible(repaint);
}

void CQzrnView::EnsureCellVisible(bool repaint, int col, int row) {
  CQzrnDoc* doc = GetDocument();
  if (!HasSheet()) return;
  // A negative column or row stands for the current cell.
  if (col < 0 || row < 0) {
    col = doc->m_data.m_nCurCol;
    row = doc->m_data.m_nCurRow;
  }
  const Rect c = GetCellRect(col, row);
  const Rect s = GetSheetRect(false);
  // Only the top left corner of the cell is tested, and then each axis on its own, so that a cell
  // hidden below does not cause sideways scrolling too.
  if (!s.contains(c.left, c.top)) {
    // The position passed is the sheet's top moved by the distance between the two bottoms. With
    // the sheet from 500 to 800 and a cell bottom at 1000 it is 700.
    if (!s.contains(s.left, c.top)) OnVScroll(QzrnScroll::Thumb, s.top + c.bottom - s.bottom);
    if (!s.contains(c.left, s.top)) OnHScroll(QzrnScroll::Thumb, c.right + s.left - s.right);
    RedrawAllPanes(false);
  } else if (repaint) {
    RedrawAllPanes(false);
  }
}

// With reset the scroll ranges are computed again, which is needed once sizes or the number of
// rows or columns have changed. update() only schedules the painting, so a handler may call this
// before it has finished with the data.
void CQzrnView::RedrawAllPanes(bool reset) {
  for (CQzrnView* v : DocumentViews()) {
    if (reset) v->UpdateScrollSizes();
    v->viewport()->update();
  }
}

namespace {

// The next row (column) with a size of at least one pixel, or the last
// (first) such with Ctrl; -1 when there is none.
int NextVisible(int from, int count, bool forward, bool ctrl, const std::function<int(int)>& size) {
  // With Ctrl the starting index plays no part. For sizes 20, 0, 0, 20, 20 a step forward from 0
  // gives 3, and with Ctrl it gives 4. The result can equal the start, which the callers treat as
  // no move.
  if (ctrl) {
    if (forward) {
      for (int i = count - 1; i >= 0; --i)
        if (size(i) > 0) return i;
    } else {
      for (int i = 0; i < count; ++i)
        if (size(i) > 0) return i;
    }
    return -1;
  }
  for (int i = forward ? from + 1 : from - 1; i >= 0 && i < count; i += forward ? 1 : -1)
    if (size(i) >= 1) return i;
  return -1;
}

}  // namespace

void CQzrnView::MoveVertical(int key, Qt::KeyboardModifiers mods) {
  CQzrnDoc* doc = GetDocument();
  if (!HasSheet()) return;
  CQzrnData& d = doc->m_data;
  // While extending, the range's right and bottom are the moving corner; left, top and the current
  // cell stay. The moving corner may therefore lie before the fixed one, and readers of the range
  // use NormalizedSel.
  const bool extending = Shift(mods) || m_bCaptured;
  const int col = extending ? d.m_rectSel.right : d.m_nCurCol;
  const int row = extending ? d.m_rectSel.bottom : d.m_nCurRow;
  const bool down = key != Qt::Key_Up;
  const int next = NextVisible(row, d.m_nRows, down, Ctrl(mods), [this](int r) { return RowHeight(r); });
  if (next < 0 || next == row) return;
  // Enter starts the next cell at its beginning, while the arrow keys keep the caret position.
  if (!extending && (key == Qt::Key_Return || key == Qt::Key_Enter)) d.m_nCaretPos = 0;
  StepToCell(col, next, extending, mods, true, down);
}

void CQzrnView::MoveHorizontal(int key, Qt::KeyboardModifiers mods) {
  CQzrnDoc* doc = GetDocument();
  if (!HasSheet()) return;
  // An arrow first moves the caret within the text and changes the cell only when CaretLeft or
  // CaretRight declines. Tab passes neither test and goes straight to the next cell.
  if (key == Qt::Key_Left && CaretLeft(mods)) return;
  if (key == Qt::Key_Right && CaretRight(mods)) return;
  CQzrnData& d = doc->m_data;
  const bool extending = Shift(mods) || m_bCaptured;
  const int col = extending ? d.m_rectSel.right : d.m_nCurCol;
  const int row = extending ? d.m_rectSel.bottom : d.m_nCurRow;
  const bool right = key != Qt::Key_Left;
  const int next = NextVisible(col, d.m_nCols, right, Ctrl(mods), [this](int c) { return ColumnWidth(c); });
  if (next < 0 || next == col) return;
  StepToCell(next, row, extending, mods, false, right);
}

// Carries out a step whose target the caller has already found: the range or the current cell is
// changed, the view scrolled if necessary, and the caret placed last.
void CQzrnView::StepToCell(int col, int row, bool extending, Qt::KeyboardModifiers mods, bool vertical,
                           bool forward) {
  CQzrnData& d = GetDocument()->m_data;
  if (extending) {
    d.m_nSelMode = 2;
    d.m_rectSel.right = col;
    d.m_rectSel.bottom = row;
  }
  const Rect c = GetCellRect(col, row);
  const Rect s = GetSheetRect(false);
  // Only the axis of the movement is tested, because a vertical step cannot change the column, nor
  // a horizontal one the row.
  const bool outside = vertical ? c.top < s.top || c.bottom >= s.bottom : c.left < s.left || c.right >= s.right;
  if (outside) {
    if (!extending) {
      // The current cell is set before scrolling, so that whatever is drawn during the scroll
      // already belongs to the new cell.
      d.m_nCurCol = col;
      d.m_nCurRow = row;
      d.m_nTextFirst = 0;
    }
    const QzrnScroll step = forward ? QzrnScroll::LineOn : QzrnScroll::LineBack;
    // A step to the neighbour needs one line of scrolling, but a Ctrl jump may cover the whole
    // sheet and scrolls straight to its target.
    if (Ctrl(mods)) EnsureCellVisible(true, col, row);
    else if (vertical) OnVScroll(step);
    else OnHScroll(step);
    RedrawAllPanes(false);
    if (!extending) MoveCaretCell(col, row, false, 1);
  } else if (extending) {
    RedrawAllPanes(false);
  } else {
    d.m_nTextFirst = 0;
    MoveCaretCell(col, row, false, 0);
  }
}

bool CQzrnView::CaretRight(Qt::KeyboardModifiers mods) {
  CQzrnDoc* doc = GetDocument();
  // False means that the key should move between cells instead: in a read-only view, with Ctrl,
  // while a range is selected, or with the caret already at the end of the text.
  if (!doc || IsReadOnly() || Ctrl(mods) || doc->m_data.m_nSelMode == 2) return false;
  CQzrnData& d = doc->m_data;
  const std::string visible =
      CQzrnDocModel::StripTextCodes(doc->GetCellText(d.m_nCurCol, d.m_nCurRow, doc->m_nEditState));
  // Caret positions count visible width, without the text codes, and not bytes of the stored text.
  const int length = platform::text::gbkWidth(visible);
  if (d.m_nCaretPos >= length) return false;
  // The caret moves by whole characters: from position 1 before a character of width 2 it goes to
  // 3. The lower limit of 1 keeps it from standing still, the upper one from passing the end.
  d.m_nCaretPos = std::min(length, d.m_nCaretPos + std::max(1, CharWidthAt(visible, d.m_nCaretPos)));
  FinishCaretStep(mods);
  return true;
}

bool CQzrnView::CaretLeft(Qt::KeyboardModifiers mods) {
  CQzrnDoc* doc = GetDocument();
  if (!doc || IsReadOnly() || Ctrl(mods) || doc->m_data.m_nSelMode == 2) return false;
  CQzrnData& d = doc->m_data;
  if (d.m_nCaretPos <= 0) return false;
  const std::string visible =
      CQzrnDocModel::StripTextCodes(doc->GetCellText(d.m_nCurCol, d.m_nCurRow, doc->m_nEditState));
  d.m_nCaretPos = std::max(0, d.m_nCaretPos - CharWidthBefore(visible, d.m_nCaretPos));
  FinishCaretStep(mods);
  return true;
}

void CQzrnView::FinishCaretStep(Qt::KeyboardModifiers mods) {
  CQzrnData& d = GetDocument()->m_data;
  if (Shift(mods)) {
    d.m_nSelMode = 1;
    // Only the moving end follows the caret. The fixed end, m_nSelStart, was set by BeginKeyAction
    // before the caret moved.
    d.m_nSelEnd = d.m_nCaretPos;
  }
  MoveCaretCell(d.m_nCurCol, d.m_nCurRow, false, 1);
}

void CQzrnView::OnPageKey(int key, Qt::KeyboardModifiers mods) {
  CQzrnDoc* doc = GetDocument();
  if (!HasSheet()) return;
  CQzrnData& d = doc->m_data;
  const int col = Shift(mods) ? d.m_rectSel.right : d.m_nCurCol;
  const int row = Shift(mods) ? d.m_rectSel.bottom : d.m_nCurRow;
  // H is the visible height and T the top of the starting row; both searches measure a page from
  // that row and not from the top of the window.
  const int H = GetSheetRect(false).height();
  const int T = GetCellPos(-1, row).y();
  int next = row;
  if (key == Qt::Key_PageDown) {
    if (row >= d.m_nRows - 1) return;
    // The last row is the target unless an earlier one ends a full page below T. With H 100, T 0
    // and row bottoms at 20, 40 and so on, it is row 4, whose bottom is 100.
    next = d.m_nRows - 1;
    for (int r = row + 1; r < d.m_nRows; ++r)
      if (GetCellRect(col, r).bottom >= T + H) {
        next = r;
        break;
      }
  } else {
    if (row <= 0) return;
    // Starting at row - 1 guarantees a move even when a single row is taller than a page. With
    // rows 20 high, row 10 at 200 and H 100, the search stops at row 5, whose top is 100.
    next = row - 1;
    while (next - 1 >= 0 && GetCellPos(-1, next - 1).y() >= T - H) --next;
  }
  if (Shift(mods)) {
    d.m_nSelMode = 2;
    d.m_rectSel.right = col;
    d.m_rectSel.bottom = next;
  } else {
    d.m_nCurCol = col;
    d.m_nCurRow = next;
    d.m_nTextFirst = 0;
  }
  OnVScroll(key == Qt::Key_PageDown ? QzrnScroll::PageOn : QzrnScroll::PageBack);
  RedrawAllPanes(false);
  if (!Shift(mods)) MoveCaretCell(d.m_nCurCol, d.m_nCurRow, false, 1);
}

void CQzrnView::OnHomeEnd(int key, Qt::KeyboardModifiers mods) {
  CQzrnDoc* doc = GetDocument();
  if (!HasSheet()) return;
  CQzrnData& d = doc->m_data;
  // In these cases the keys move by cells. With Ctrl they go to the first or last visible row and
  // column; otherwise Home goes one visible column left and End one right, since the caret steps
  // decline here.
  if (IsReadOnly() || Ctrl(mods) || d.m_nSelMode == 2) {
    if (Ctrl(mods)) {
      MoveVertical(key == Qt::Key_Home ? Qt::Key_Up : Qt::Key_Down, mods);
      MoveHorizontal(key == Qt::Key_Home ? Qt::Key_Left : Qt::Key_Right, mods);
    } else {
      MoveHorizontal(key == Qt::Key_Home ? Qt::Key_Left : Qt::Key_Right, mods);
    }
    return;
  }
  if (Shift(mods)) d.m_nSelMode = 1;
  if (key == Qt::Key_Home) {
    d.m_nCaretPos = d.m_nTextFirst = 0;
  } else {
    d.m_nCaretPos = platform::text::gbkWidth(
        CQzrnDocModel::StripTextCodes(doc->GetCellText(d.m_nCurCol, d.m_nCurRow, doc->m_nEditState)));
  }
  // The selection end is taken after the caret has reached its new place; the start still comes
  // from BeginKeyAction.
  if (Shift(mods)) d.m_nSelEnd = d.m_nCaretPos;
  MoveCaretCell(d.m_nCurCol, d.m_nCurRow, false, 1);
}

// --- Typing and deleting. ---

void CQzrnView::OnChar(const std::string& text) {
  CQzrnDoc* doc = GetDocument();
  if (!HasSheet() || IsReadOnly()) return;
  CQzrnData& d = doc->m_data;
  // Control characters are not typed.
  std::string typed;
  // The text is walked by whole characters and only the first byte of each is judged, so a
  // multi-byte character is kept or dropped as a unit.
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = platform::text::charLength(text, i);
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b != 0x7F) typed.append(text, i, len);
    i += len;
  }
  if (typed.empty()) return;
  // The test comes before ClearSelection, so a refused character does not cost the user the
  // selected text.
  if (TellCharactersOutsideGbk(typed)) return;
  if (d.m_nSelMode == 1) ClearSelection();
  // Typing in range mode only collapses the range.
  const bool wasRange = d.m_nSelMode == 2;
  // Shift is masked out because here it only belongs to the character, such as a capital letter,
  // and must not extend a selection. Key 0 matches none of the keys treated specially.
  BeginKeyAction(0, m_mods & ~Qt::ShiftModifier);
  if (wasRange) {
    RedrawAllPanes(false);
    m_strImeChar.clear();
    return;
  }
  if (!d.IsCellInside(d.m_nCurCol, d.m_nCurRow)) return;
  std::string& stored = d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(d.m_nCurCol, d.m_nCurRow))];
  // Typing goes on in the open step if the top record is of kind 1 for the same cell and layer. No
  // record is then pushed, and the text saved before the first character stands for the whole run.
  const bool merging = !doc->m_undo.empty() && doc->m_undo.back().nKind == 1 &&
                       doc->m_undo.back().nCol == d.m_nCurCol && doc->m_undo.back().nRow == d.m_nCurRow &&
                       doc->m_undo.back().nLayer == doc->m_nEditState;
  if (!merging) {
    ReportUndoRecord rec;
    rec.nKind = 1;
    rec.sText = stored;
    doc->PushUndo(rec, true, true, true);
  }
  std::string layer = doc->GetCellText(d.m_nCurCol, d.m_nCurRow, doc->m_nEditState);
  // The text is inserted into the active layer alone, at the visible caret position.
  CQzrnDocModel::InsertTextAt(layer, typed, d.m_nCaretPos);
  doc->SetCellText(d.m_nCurCol, d.m_nCurRow, layer);
  MoveCaretCell(d.m_nCurCol, d.m_nCurRow, false, 1);
  m_strImeChar.clear();
  AfterEdit();
}

void CQzrnView::OnDeleteKey(int key) {
  CQzrnDoc* doc = GetDocument();
  if (!HasSheet() || IsReadOnly()) return;
  CQzrnData& d = doc->m_data;
  // With a selection both keys do the same: they remove it, and no further character is deleted.
  if (d.m_nSelMode == 1 || d.m_nSelMode == 2) {
    ClearSelection();
    return;
  }
  if (!d.IsCellInside(d.m_nCurCol, d.m_nCurRow)) return;
  std::string layer = doc->GetCellText(d.m_nCurCol, d.m_nCurRow, doc->m_nEditState);
  // The caret is worked on as a copy and stored only if the text changed. When nothing could be
  // deleted, the method ends without an undo step or a caret move.
  int pos = d.m_nCaretPos;
  CQzrnDocModel::DeleteTextChars(layer, pos, key == Qt::Key_Backspace ? -1 : 1);
  if (!StoreCurrentCellLayer(doc, layer)) return;
  d.m_nCaretPos = pos;
  MoveCaretCell(d.m_nCurCol, d.m_nCurRow, false, 1);
  AfterEdit();
}

// --- Mouse. ---

int CQzrnView::HitTest(QPoint pt, QPoint& cell, Rect& rect) const {
  // Returns 11 for the current cell, 10 for another one and 0 for none. During a drag, cell is
  // filled in even for 0: -1 means before the sheet area and the count means past it, and
  // DragSelect relies on this for header drags.
  const CQzrnDoc* doc = GetDocument();
  cell = QPoint(-1, -1);
  if (!HasSheet()) return 0;
  const CQzrnData& d = doc->m_data;
  const Rect s = GetSheetRect(false);
  const bool inside = s.contains(pt.x(), pt.y());
  if (!m_bCaptured && !inside) return 0;
  int col = -1, row = -1;
  rect = s;
  // The column (row) under p from the first visible one on, with its
  // extent; the count when p lies past the last.
  auto find = [](int p, int first, int count, int start, int limit, const std::function<int(int)>& size,
                 int& lo, int& hi) {
    // A hidden column has width 0 and can never match. With widths 50, 0, 30 from 100 on, point
    // 160 gives index 2 with the extent 150 to 180. A point at or past limit also ends with the
    // count.
    for (int i = first, x = start; i < count; ++i) {
      const int w = size(i);
      if (p >= x && p < x + w && p < limit) {
        lo = x;
        hi = x + w;
        return i;
      }
      x += w;
    }
    return count;
  };
  if (pt.x() >= s.left)
    col = find(pt.x(), m_nFirstCol, d.m_nCols, GetCellPos(m_nFirstCol, -1).x(), s.right,
               [this](int c) { return ColumnWidth(c); }, rect.left, rect.right);
  if (pt.y() >= s.top)
    row = find(pt.y(), m_nFirstRow, d.m_nRows, GetCellPos(-1, m_nFirstRow).y(), s.bottom,
               [this](int r) { return RowHeight(r); }, rect.top, rect.bottom);
  cell = QPoint(col, row);
  if (col < 0 || row < 0 || col >= d.m_nCols || row >= d.m_nRows || !inside) return 0;
  return col == d.m_nCurCol && row == d.m_nCurRow ? 11 : 10;
}

// Returns 1 for a header or the corner, 2 for a border, 3 for the border of a hidden column or
// row, and 0 otherwise. A column is reported with row -1, a row with column -1, and the corner
// with both -1.
int CQzrnView::HitTestHeaders(QPoint pt, QPoint& cell, QPoint& dragLine) {
  const CQzrnDoc* doc = GetDocument();
  m_nDragOffset = 0;
  cell = QPoint(-1, -1);
  if (!HasSheet()) return 0;
  const CQzrnData& d = doc->m_data;
  const QSize header = GetHeaderSize();
  const QPoint off = ScrollOffset();
  // The point is in sheet coordinates while the headers stay at the window's edge, so the strips
  // start at the scroll offset.
  const bool inColStrip = pt.y() >= off.y() && pt.y() < off.y() + header.height();
  const bool inRowStrip = pt.x() >= off.x() && pt.x() < off.x() + header.width();
  if (inColStrip && inRowStrip) return 1;
  if (inColStrip) {
    for (int c = m_nFirstCol, x = GetCellPos(m_nFirstCol, -1).x(); c < d.m_nCols; ++c) {
      const int right = x + ColumnWidth(c);
      if (pt.x() >= x && pt.x() < right - 3) {
        cell = QPoint(c, -1);
        return 1;
      }
      // The border zone reaches 3 pixels to each side: for a right edge at 200 it runs from 197 to
      // 203. Its outer part lies over the next column, but the loop comes to this edge first.
      if (std::abs(pt.x() - right) <= 3) {
        dragLine = QPoint(right, pt.y());
        // The distance between pointer and line is kept for the drag. A press at 202 on a line at
        // 200 stores 2, and moving to 230 then puts the line at 228 instead of making it jump.
        m_nDragOffset = pt.x() - right;
        // At or right of the line, with a hidden column next, the hidden one is taken, so dragging
        // opens it. Left of the line the visible column is resized.
        if (c + 1 < d.m_nCols && ColumnWidth(c + 1) == 0 && pt.x() >= right) {
          cell = QPoint(c + 1, -1);
          return 3;
        }
        cell = QPoint(c, -1);
        return 2;
      }
      x = right;
    }
    return 0;
  }
  if (inRowStrip) {
    for (int r = m_nFirstRow, y = GetCellPos(-1, m_nFirstRow).y(); r < d.m_nRows; ++r) {
      const int bottom = y + RowHeight(r);
      if (pt.y() >= y && pt.y() < bottom - 3) {
        cell = QPoint(-1, r);
        return 1;
      }
      if (std::abs(pt.y() - bottom) <= 3) {
        dragLine = QPoint(pt.x(), bottom);
        m_nDragOffset = pt.y() - bottom;
        // The same rule for rows: at or below the line a hidden next row is chosen, above it the
        // visible one.
        if (r + 1 < d.m_nRows && RowHeight(r + 1) == 0 && pt.y() >= bottom) {
          cell = QPoint(-1, r + 1);
          return 3;
        }
        cell = QPoint(-1, r);
        return 2;
      }
      y = bottom;
    }
  }
  return 0;
}

void CQzrnView::SetHitCursor(int kind, bool column) {
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (kind) {
    case 1: case 10: shape = Qt::CrossCursor; break;
    case 2: shape = column ? Qt::SizeHorCursor : Qt::SizeVerCursor; break;
    case 3: shape = column ? Qt::SplitHCursor : Qt::SplitVCursor; break;
    case 11: shape = Qt::IBeamCursor; break;
    default: break;
  }
  viewport()->setCursor(shape);
}

void CQzrnView::mousePressEvent(QMouseEvent* e) {
  m_mods = e->modifiers();
  if (e->button() == Qt::RightButton) {
    // Without a selection a right click first acts as a left click.
    const CQzrnDoc* doc = GetDocument();
    if (doc && doc->m_data.m_nSelMode == 0) {
      QMouseEvent press(QEvent::MouseButtonPress, e->position(), e->globalPosition(), Qt::LeftButton,
                        Qt::LeftButton, e->modifiers());
      mousePressEvent(&press);
      // The release has to follow the press, because the press captured the mouse and started the
      // drag timer.
      QMouseEvent release(QEvent::MouseButtonRelease, e->position(), e->globalPosition(), Qt::LeftButton,
                          Qt::NoButton, e->modifiers());
      mouseReleaseEvent(&release);
    }
    e->accept();
    return;
  }
  if (e->button() != Qt::LeftButton || !HasSheet()) return;
  setFocus();
  CQzrnDoc* doc = GetDocument();
  doc->CloseTypingUndo();
  // Mouse positions are turned into sheet coordinates here once; the hit tests, m_ptLastMouse and
  // the drag line all use them.
  const QPoint pt = e->position().toPoint() + ScrollOffset();
  QPoint cell;
  Rect rect;
  int kind = HitTest(pt, cell, rect);
  // Headers are tried only when no cell was hit, and the call also fills m_ptDragLine for a border
  // drag.
  if (kind == 0) kind = HitTestHeaders(pt, cell, m_ptDragLine);
  m_nHitKind = kind;
  // m_nHitKind goes back to 0 on release, while m_nPressKind stays and tells DragSelect whether
  // the drag began on a header.
  m_nPressKind = kind;
  if (kind == 0) return;
  m_hitCell = cell;
  m_bCaptured = true;
  // The drag timer goes on from here until the mouse moves: without this a
  // press held still would extend from where an earlier drag ended.
  m_ptLastMouse = pt;
  if (kind == 2 || kind == 3) DragBorder(pt, 0);
  else ClickCell(pt, e->modifiers());
  // An older timer is stopped first, since only one identifier is kept and a lost one could no
  // longer be stopped. The new one fires every 100 ms.
  if (m_nTimer) killTimer(m_nTimer);
  m_nTimer = startTimer(100);
  e->accept();
}

void CQzrnView::ClickCell(QPoint pt, Qt::KeyboardModifiers mods) {
  CQzrnDoc* doc = GetDocument();
  CQzrnData& d = doc->m_data;
  const int col = m_hitCell.x();
  const int row = m_hitCell.y();
  const int lastCol = d.m_nCols - 1;
  const int lastRow = d.m_nRows - 1;
  const bool wasRange = d.m_nSelMode == 2;
  // The extra areas are settled first, while the old range is still in place.
  doc->AddCtrlArea(col, row, Shift(mods), Ctrl(mods));
  const bool header = m_nHitKind == 1;
  // A header click selects its column or row (the corner: every cell);
  // extending, the range's moving corner goes to it.
  auto selectHeader = [&](bool extend) {
    // A negative index selects the whole axis. Clicking the header of column 2 in a sheet of 10
    // rows gives columns 2 to 2, rows 0 to 9 and current cell (2, 0); extending to column 4 then
    // changes only the right side.
    auto axis = [extend](int index, int last, std::int32_t& lo, std::int32_t& hi, int& current) {
      if (index < 0) {
        lo = 0;
        hi = last;
        current = 0;
      } else if (extend) {
        hi = index;
      } else {
        lo = hi = index;
        current = index;
      }
    };
    d.m_nSelMode = 2;
    axis(col, lastCol, d.m_rectSel.left, d.m_rectSel.right, d.m_nCurCol);
    axis(row, lastRow, d.m_rectSel.top, d.m_rectSel.bottom, d.m_nCurRow);
    d.m_nCaretPos = 0;
    doc->ClampSelection();
    RedrawAllPanes(false);
  };
  if (!Shift(mods) && !Ctrl(mods)) {
    if (header) {
      selectHeader(false);
      return;
    }
    d.m_rectSel = {col, row, col, row};
    doc->ClampSelection();
    // After a range the clicked cell becomes current even if it was so before, and all panes are
    // redrawn to remove the old highlighting.
    if (wasRange) {
      d.m_nCurCol = col;
      d.m_nCurRow = row;
      d.m_nSelMode = 0;
      d.m_nTextFirst = 0;
      MoveCaretCell(pt.x(), pt.y(), true, 0);
      RedrawAllPanes(false);
      return;
    }
    d.m_nSelMode = 0;
    if (m_nHitKind == 10) {
      d.m_nTextFirst = 0;
      MoveCaretCell(pt.x(), pt.y(), true, 0);
    } else {
      MoveCaretCell(pt.x(), pt.y(), true, 1);
      // A click into the cell that is already current sets both ends of the text selection at the
      // caret, so a following drag selects text from this point.
      d.m_nSelStart = d.m_nSelEnd = d.m_nCaretPos;
    }
    return;
  }
  if (header) {
    selectHeader(true);
    return;
  }
  // Shift or Ctrl with a click in the current cell extends the text selection from its earlier
  // start. If a range already exists, the click changes that range instead.
  if (m_nHitKind == 11 && d.m_nSelMode != 2) {
    d.m_nSelMode = 1;
    doc->ClampSelection();
    MoveCaretCell(pt.x(), pt.y(), true, 1);
    return;
  }
  d.m_nSelMode = 2;
  d.m_rectSel.right = col;
  d.m_rectSel.bottom = row;
  doc->ClampSelection();
  RedrawAllPanes(false);
}

void CQzrnView::mouseMoveEvent(QMouseEvent* e) {
  if (!HasSheet()) {
    viewport()->setCursor(Qt::ArrowCursor);
    return;
  }
  const QPoint pt = e->position().toPoint() + ScrollOffset();
  m_ptLastMouse = pt;
  if (m_bCaptured) {
    if (m_nHitKind == 2 || m_nHitKind == 3) DragBorder(pt, 1);
    else if (m_nHitKind != 0) DragSelect(pt);
    return;
  }
  QPoint cell;
  Rect rect;
  QPoint line;
  int kind = HitTest(pt, cell, rect);
  if (kind == 0) {
    // HitTestHeaders resets m_nDragOffset, so plain pointer movement saves the value and puts it
    // back.
    const int keep = m_nDragOffset;
    kind = HitTestHeaders(pt, cell, line);
    m_nDragOffset = keep;
  }
  SetHitCursor(kind, cell.y() == -1);
}

// Called both on mouse moves and by the timer, so it has to give a sensible result when repeated
// with an unchanged point.
void CQzrnView::DragSelect(QPoint pt) {
  CQzrnDoc* doc = GetDocument();
  if (!m_bCaptured || m_nHitKind == 2 || m_nHitKind == 3 || !HasSheet()) return;
  CQzrnData& d = doc->m_data;
  QPoint cell;
  Rect rect;
  const int hit = HitTest(pt, cell, rect);
  if (hit == 11) {
    const int before = d.m_nSelMode;
    d.m_nSelMode = 1;
    // Coming back from other cells into the current one drops the range, and text selection
    // resumes with the next call.
    if (before == 2) {
      d.m_rectSel.right = d.m_nCurCol;
      d.m_rectSel.bottom = d.m_nCurRow;
      doc->ClampSelection();
      m_bCaptured = false;
      RedrawAllPanes(false);
      m_bCaptured = true;
      return;
    }
    MoveCaretCell(pt.x(), pt.y(), true, 1);
    // If both ends still coincide, the mode goes back to 0, so that a plain click with an unmoved
    // mouse does not count as a text selection.
    if (before == 0 && d.m_nSelStart == d.m_nSelEnd) d.m_nSelMode = 0;
    return;
  }
  if (hit == 10 && m_nPressKind != 1) {
    // The comparison avoids a repaint every 100 ms while the pointer rests on one cell.
    if (cell.x() != d.m_rectSel.right || cell.y() != d.m_rectSel.bottom || d.m_nSelMode != 2) {
      d.m_nSelMode = 2;
      d.m_rectSel.right = cell.x();
      d.m_rectSel.bottom = cell.y();
      doc->ClampSelection();
      RedrawAllPanes(false);
    }
    return;
  }
  // Range mode has to be set before the moves below: in any other mode CaretLeft and CaretRight
  // could use up the horizontal step inside the cell's text.
  d.m_nSelMode = 2;
  const Rect s = GetSheetRect(false);
  if (m_nPressKind == 1) {
    if (m_hitCell.x() == -1 && m_hitCell.y() >= 0) {
      // HitTest may report -1 or the row count here, and both are brought into the sheet: with 20
      // rows a value of 20 becomes 19.
      const int r = std::clamp(cell.y() < 0 ? 0 : cell.y(), 0, d.m_nRows - 1);
      if (r != d.m_rectSel.bottom) {
        d.m_rectSel.bottom = r;
        doc->ClampSelection();
        RedrawAllPanes(false);
      }
    } else if (m_hitCell.y() == -1 && m_hitCell.x() >= 0) {
      const int c = std::clamp(cell.x() < 0 ? 0 : cell.x(), 0, d.m_nCols - 1);
      if (c != d.m_rectSel.right) {
        d.m_rectSel.right = c;
        doc->ClampSelection();
        RedrawAllPanes(false);
      }
    }
  }
  // No Shift is passed, yet the moves extend the range, because they treat m_bCaptured in the same
  // way. Without Ctrl each pass goes one row or column further.
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  const bool above = pt.y() < s.top, below = pt.y() >= s.bottom;
  const bool left = pt.x() < s.left, right = pt.x() >= s.right;
  if (above) MoveVertical(Qt::Key_Up, none);
  else if (below) MoveVertical(Qt::Key_Down, none);
  if (left) MoveHorizontal(Qt::Key_Left, none);
  else if (right) MoveHorizontal(Qt::Key_Right, none);
  // Outside the sheet the timer goes on scrolling from just outside it.
  const QPoint off = ScrollOffset();
  // This is the visible area in sheet coordinates, widened by 100 on each side. A window 600 high
  // scrolled to 300 covers 300 to 900, so a pointer below it is kept at 1000.
  const Rect client = Rect{0, 0, viewport()->width(), viewport()->height()}.offset(off.x(), off.y()).inflated(100, 100);
  // (the point is kept that far out, so that it stays outside after the
  // picture scrolled under it)
  if (above) m_ptLastMouse.setY(client.top);
  if (below) m_ptLastMouse.setY(client.bottom);
  if (left) m_ptLastMouse.setX(client.left);
  if (right) m_ptLastMouse.setX(client.right);
}

void CQzrnView::timerEvent(QTimerEvent* e) {
  if (e->timerId() == m_nTimer && m_nTimer) {
    // The picture may have scrolled under a still mouse: the point in sheet
    // coordinates follows the scroll position.
    DragSelect(m_ptLastMouse);
    return;
  }
  platform::ScrollView::timerEvent(e);
}

void CQzrnView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // The border drag is finished before the capture and the hit kind are reset, as the condition
  // needs both.
  if (m_bCaptured && (m_nHitKind == 2 || m_nHitKind == 3))
    DragBorder(e->position().toPoint() + ScrollOffset(), 2);
  if (m_nTimer) killTimer(m_nTimer);
  m_nTimer = 0;
  m_bCaptured = false;
  m_nHitKind = 0;
  UpdateFormatBar();
  e->accept();
}

void CQzrnView::mouseDoubleClickEvent(QMouseEvent* e) {
  // The second press of a double click does nothing of its own.
  e->accept();
}

void CQzrnView::ShowDragSize(int kind) {
  CQzrnChildFrm* f = GetFrame();
  const CQzrnDoc* doc = GetDocument();
  if (!f || !doc) return;
  if (kind == 2) {
    f->SetPaneText(0, QString());
    return;
  }
  const QPoint corner = GetCellPos(m_hitCell.x(), m_hitCell.y());
  char text[128];
  if (m_hitCell.x() == -1) {
    // m_nScrFact enters as a percentage, and the result is the number of pixels per millimetre.
    // With 100 and a scale of 0.4 it is 4, so 40 pixels are shown as 10.0; a scale of 0 gives 0.0
    // instead of a division by zero.
    const double scale = doc->m_data.m_nScrFact * doc->m_dScaleY * 0.01 * 10;
    std::snprintf(text, sizeof text, "%d 行高：%.1f毫米", m_hitCell.y() + 1,
                  scale > 0 ? (m_ptDragLine.y() - corner.y()) / scale : 0.0);
  } else {
    const double scale = doc->m_data.m_nScrFact * doc->m_dScaleX * 0.01 * 10;
    std::snprintf(text, sizeof text, "%s 栏宽：%.1f毫米", ColumnLetters(m_hitCell.x()).c_str(),
                  scale > 0 ? (m_ptDragLine.x() - corner.x()) / scale : 0.0);
  }
  f->SetPaneText(0, QString::fromUtf8(text));
}

// Phase 0 is the press, 1 a move and 2 the release. A row border runs across the panes of the same
// pane row and a column border through those of the same pane column, so these partners show the
// line too.
void CQzrnView::DragBorder(QPoint pt, int phase) {
  const bool rowDrag = m_hitCell.x() == -1;
  for (CQzrnView* v : Panes()) {
    const bool partner = rowDrag ? v->m_nPaneRow == m_nPaneRow : v->m_nPaneCol == m_nPaneCol;
    if (!partner) continue;
    if (phase == 0 && v != this) {
      // The partners need the hit cell as well, because their paintEvent decides from it whether
      // the line is horizontal or vertical.
      v->m_hitCell = m_hitCell;
      v->m_ptDragLine = m_ptDragLine;
      v->m_nDragOffset = m_nDragOffset;
    }
    // The line in this pane's terms: the same sheet position.
    const Rect area = v->GetSheetRect(false);
    const int at = rowDrag ? pt.y() - m_nDragOffset : pt.x() - m_nDragOffset;
    const bool inside = rowDrag ? at >= area.top && at < area.bottom : at >= area.left && at < area.right;
    // A partner that does not show this position keeps its previous line.
    if (!inside) continue;
    if (rowDrag) v->m_ptDragLine.setY(at);
    else v->m_ptDragLine.setX(at);
    v->m_bDragLine = phase != 2;
    v->viewport()->update();
  }
  // In the pane being dragged the line is held within the sheet area, whose bottom and right edges
  // are exclusive. Releasing outside therefore uses the last position inside.
  m_ptDragLine = rowDrag ? QPoint(m_ptDragLine.x(), std::clamp(pt.y() - m_nDragOffset, GetSheetRect(false).top, GetSheetRect(false).bottom - 1))
                         : QPoint(std::clamp(pt.x() - m_nDragOffset, GetSheetRect(false).left, GetSheetRect(false).right - 1), m_ptDragLine.y());
  ShowDragSize(phase == 2 ? 2 : 1);
  if (phase == 2) {
    // The loop above skips panes that do not contain the point, so the flag is cleared here in all
    // panes before the new size is applied.
    for (CQzrnView* v : Panes()) {
      v->m_bDragLine = false;
      v->viewport()->update();
    }
    FinishBorderDrag();
  }
}

void CQzrnView::FinishBorderDrag() {
  CQzrnDoc* doc = GetDocument();
  if (!HasSheet()) return;
  CQzrnData& d = doc->m_data;
  // The old sizes are copied before anything is stored; BuildSizeUndo compares the result with
  // them.
  const auto widths = d.m_colWidths;
  const auto heights = d.m_rowHeights;
  const bool rowDrag = m_hitCell.x() == -1;
  int index = rowDrag ? m_hitCell.y() : m_hitCell.x();
  if (index < 0) return;
  const int line = rowDrag ? m_ptDragLine.y() : m_ptDragLine.x();
  auto start = [&](int i) { return rowDrag ? GetCellPos(-1, i).y() : GetCellPos(i, -1).x(); };
  auto size = [&](int i) { return rowDrag ? RowHeight(i) : ColumnWidth(i); };
  auto store = [&](int i, int v) {
    if (rowDrag) doc->SetRowHeightFromDevice(i, v);
    else doc->SetColumnWidthFromDevice(i, v);
  };
  int value = line - start(index);
  // A border released where it was changes nothing and leaves no undo step.
  if (value == size(index)) return;
  int dragged = value;
  bool first = true;
  // A line dragged back past the start of its column hides that column and goes on to the one
  // before. With columns starting at 0, 50 and 100, dragging the end of the third to 70 gives it
  // width 0 and the second 20.
  while (index >= 0) {
    value = line - start(index);
    if (value >= 0) {
      store(index, value);
      break;
    }
    store(index, 0);
    first = false;
    --index;
  }
  // After such a pass the dragged column or row itself has size 0, and that is the size handed on,
  // not the one left over for its neighbour.
  if (!first) dragged = 0;
  doc->ApplyDraggedSize(m_hitCell.x(), m_hitCell.y(), std::max(0, dragged));
  // Changed sizes alter the extent of the sheet, so the scroll ranges have to be computed again in
  // every view.
  RedrawAllPanes(true);
  EnsureCellVisible(true);
  ReportUndoRecord rec;
  if (doc->BuildSizeUndo(widths, heights, rec)) doc->PushUndo(rec, true, true, true);
  AfterEdit();
}

void CQzrnView::paintEvent(QPaintEvent* e) {
  platform::ScrollView::paintEvent(e);
  if (!m_bDragLine) return;
  // The dragged border: a one-pixel line across the pane.
  QPainter p(viewport());
  // The line is kept in sheet coordinates while the painter works in those of the viewport, hence
  // the subtraction. It is drawn after the base class, which would otherwise paint over it.
  const QPoint off = ScrollOffset();
  p.setPen(QColor(0, 0, 0));
  if (m_hitCell.x() == -1) {
    const int y = m_ptDragLine.y() - off.y();
    p.drawLine(0, y, viewport()->width(), y);
  } else {
    const int x = m_ptDragLine.x() - off.x();
    p.drawLine(x, 0, x, viewport()->height());
  }
}

void CQzrnView::contextMenuEvent(QContextMenuEvent* e) {
  if (!HasSheet()) return;
  const platform::Menu* menu = platform::resources().menu(kQzrnContextMenu);
  if (!menu || menu->empty() || !menu->front().popup) return;
  platform::trackPopupMenu(menu->front().items, e->globalPos(), this, true);
  e->accept();
}

// --- Clipboard. ---

bool CQzrnView::OnEditCopy() {
  // Returns true only when the clipboard took the text, and OnEditCut depends on that: nothing is
  // cleared after a failed copy.
  CQzrnDoc* doc = GetDocument();
  if (!HasSheet()) return false;
  setFocus();
  doc->ClampSelection();
  CQzrnData& d = doc->m_data;
  if (d.m_nSelMode == 0 || !d.m_selAreas.empty()) return false;
  std::string plain;
  if (d.m_nSelMode == 2) {
    std::string rich;
    const QzRect r = doc->NormalizedSel();
    for (int row = r.top; row <= r.bottom; ++row)
      for (int col = r.left; col <= r.right; ++col) {
        std::string t = doc->GetCellText(col, row, doc->m_nEditState);
        // A tab or line break inside a cell (a formula of several lines)
        // would start a further column or row wherever the block is pasted,
        // in this program or another: it is copied as a blank, as the text
        // export writes it.
        std::replace_if(
            t.begin(), t.end(), [](char ch) { return ch == '\t' || ch == '\r' || ch == '\n'; },
            ' ');
        rich += t;
        plain += CQzrnDocModel::StripTextCodes(t);
        // Each row ends with LF, the last one included. A block of two by two becomes
        // "a\tb\nc\td\n", which SplitClipText counts as two rows and two columns.
        const char sep = col < r.right ? '\t' : '\n';
        rich += sep;
        plain += sep;
      }
    RichClip() = rich;
  } else {
    if (d.m_nSelStart == d.m_nSelEnd) return false;
    // CutTextSpan removes the span from the text it is given, so it works on this copy and the
    // cell keeps its content.
    std::string copy = doc->GetCellText(d.m_nCurCol, d.m_nCurRow, doc->m_nEditState);
    plain = CQzrnDocModel::CutTextSpan(copy, d.m_nSelStart, d.m_nSelEnd);
  }
  if (plain.empty()) return false;
  const bool ok = platform::clipboard().setData(platform::kClipText, plain);
  if (platform::ChildFrame* f = parentFrame()) f->updateCommandUi();
  return ok;
}

void CQzrnView::OnEditCut() {
  setFocus();
  if (OnEditCopy() && !IsReadOnly()) ClearSelection();
}

void CQzrnView::ClearSelection() {
  CQzrnDoc* doc = GetDocument();
  if (!HasSheet() || IsReadOnly()) return;
  CQzrnData& d = doc->m_data;
  if (d.m_nSelMode == 1) {
    if (!d.IsCellInside(d.m_nCurCol, d.m_nCurRow)) return;
    std::string layer = doc->GetCellText(d.m_nCurCol, d.m_nCurRow, doc->m_nEditState);
    CQzrnDocModel::CutTextSpan(layer, d.m_nSelStart, d.m_nSelEnd);
    // An empty selection (Shift+Home at the start, a selection shrunk back
    // to the caret) cuts nothing and leaves no step behind.
    StoreCurrentCellLayer(doc, layer);
    // A selection can also be made from right to left; with start 7 and end 3 the caret goes to 3.
    d.m_nCaretPos = std::min(d.m_nSelStart, d.m_nSelEnd);
    d.m_nSelStart = d.m_nSelEnd = d.m_nCaretPos;
    MoveCaretCell(d.m_nCurCol, d.m_nCurRow, false, 1);
    AfterEdit();
    return;
  }
  doc->ClampSelection();
  // The copy is made after clamping and before the first cell is emptied. PushBlockUndo receives
  // it once the selection has been reset as well.
  const CQzrnData before = d;
  const QzRect r = doc->NormalizedSel();
  // Every area added with Ctrl is emptied too, all in one undo step.
  for (const QzRect& a : doc->SelectedAreas())
    for (int row = a.top; row <= a.bottom; ++row)
      for (int col = a.left; col <= a.right; ++col) doc->SetCellText(col, row, "");
  d.m_nCurCol = r.left;
  d.m_nCurRow = r.top;
  d.m_rectSel = {r.left, r.top, r.left, r.top};
  d.m_nSelStart = d.m_nSelEnd = d.m_nCaretPos = 0;
  d.m_nSelMode = 0;
  d.m_selAreas.clear();
  doc->PushBlockUndo(before);
  RedrawAllPanes(false);
  MoveCaretCell(d.m_nCurCol, d.m_nCurRow, false, 1);
  AfterEdit();
}

// A true result means that the user has been told and that the caller must drop the whole text; no
// part of it is used.
bool CQzrnView::TellCharactersOutsideGbk(const std::string& text) {
  const std::vector<std::string> outside = RefusedCharacters(text, "");
  if (outside.empty()) return false;
  platform::messageBox(RefusedCharactersMessage(outside), "", platform::MsgButtons::Ok,
                       platform::MsgIcon::Warning);
  return true;
}

void CQzrnView::OnEditPaste() {
  CQzrnDoc* doc = GetDocument();
  if (!HasSheet()) return;
  setFocus();
  if (IsReadOnly()) return;
  std::string text;
  if (!platform::clipboard().data(platform::kClipText, text)) return;
  CQzrnData& d = doc->m_data;
  // As with typing, pasting while a range is selected only collapses the range.
  if (d.m_nSelMode == 2) {
    BeginKeyAction(Qt::Key_Escape, Qt::NoModifier);
    RedrawAllPanes(false);
    return;
  }
  // OnEditCopy writes LF alone, so the breaks are unified before the text is compared with the
  // rich copy below.
  text = NormalizeBreaks(text);
  // A refused text leaves the selection it would have replaced.
  if (TellCharactersOutsideGbk(text)) return;
  if (d.m_nSelMode == 1) ClearSelection();
  int rows = 0, cols = 0;
  std::vector<std::vector<std::string>> lines = SplitForeignClipText(text, rows, cols);
  if (rows == 1 && cols == 1) {
    if (!d.IsCellInside(d.m_nCurCol, d.m_nCurRow)) return;
    const std::string field = CleanForeignText(lines.front().front());
    std::string layer = doc->GetCellText(d.m_nCurCol, d.m_nCurRow, doc->m_nEditState);
    int caret = d.m_nCaretPos;
    // A single field is inserted at the caret and leaves the rest of the cell in place, whereas a
    // block replaces the cells it covers.
    CQzrnDocModel::InsertTextAt(layer, field, caret);
    // An empty field (a copied empty cell) inserts nothing and leaves no step.
    StoreCurrentCellLayer(doc, layer);
    d.m_nCaretPos = caret;
    d.m_nSelMode = 0;
    d.m_selAreas.clear();
    BeginKeyAction(0, Qt::NoModifier);
    MoveCaretCell(d.m_nCurCol, d.m_nCurRow, false, 1);
    AfterEdit();
    return;
  }
  const CQzrnData before = d;
  std::string& rich = RichClip();
  bool foreign = true;
  // The rich copy is used only if, without its codes, it equals the clipboard text. Otherwise
  // something else has been copied since, and the outdated rich copy is discarded.
  if (!rich.empty() && CQzrnDocModel::StripTextCodes(rich) == text) {
    // Our own copy: paste it with its codes.
    lines = SplitClipText(rich, rows, cols);
    foreign = false;
  } else {
    rich.clear();
  }
  for (int i = d.m_nCurRow; i < d.m_nCurRow + rows && i < d.m_nRows; ++i)
    for (int j = d.m_nCurCol; j < d.m_nCurCol + cols && j < d.m_nCols; ++j) {
      const std::size_t li = static_cast<std::size_t>(i - d.m_nCurRow);
      const std::size_t fi = static_cast<std::size_t>(j - d.m_nCurCol);
      // A line with too few fields supplies empty ones, so a paste of several columns also empties
      // the cells beside a short line.
      std::string field = li < lines.size() && fi < lines[li].size() ? lines[li][fi] : std::string();
      if (foreign) field = CleanForeignText(field);
      doc->SetCellText(j, i, field);
    }
  // Values that fall below the last row or right of the last column are not
  // pasted; the user is told how many.
  int outside = 0;
  // Only fields with content count. Three filled rows pasted at row 8 of a sheet with 10 rows fill
  // rows 8 and 9 and report one field outside.
  for (int li = 0; li < rows && li < static_cast<int>(lines.size()); ++li)
    for (int fi = 0; fi < cols && fi < static_cast<int>(lines[static_cast<std::size_t>(li)].size());
         ++fi)
      if ((d.m_nCurRow + li >= d.m_nRows || d.m_nCurCol + fi >= d.m_nCols) &&
          !lines[static_cast<std::size_t>(li)][static_cast<std::size_t>(fi)].empty())
        ++outside;
  d.m_rectSel = {d.m_nCurCol, d.m_nCurRow, d.m_nCurCol, d.m_nCurRow};
  d.m_nSelStart = d.m_nSelEnd = d.m_nCaretPos = 0;
  d.m_nSelMode = 0;
  d.m_selAreas.clear();
  doc->PushBlockUndo(before);
  RedrawAllPanes(false);
  MoveCaretCell(d.m_nCurCol, d.m_nCurRow, false, 1);
  AfterEdit();
  if (outside > 0)
    platform::messageBox(StrFormat("有%d个单元格的内容落在表格之外，没有粘贴。", outside), "",
                         platform::MsgButtons::Ok, platform::MsgIcon::Warning);
}

// --- Undo and font changes. ---

void CQzrnView::ReplayUndo(bool undo) {
  CQzrnDoc* doc = GetDocument();
  if (!doc || IsReadOnly()) return;
  setFocus();
  // Replaying may switch the document to another layer, so the old one is kept to tell whether all
  // panes have to be redrawn.
  const int layer = doc->m_nEditState;
  const int kind = doc->ReplayUndo(undo);
  if (kind < 0) {
    AfterEdit();
    return;
  }
  // These two kinds have the scroll ranges computed again; 10 is the kind that MapEditCommands
  // lets the user undo even without a sheet.
  const bool reset = kind == 3 || kind == 10;
  if (reset || layer != doc->m_nEditState || kind != 0) RedrawAllPanes(reset);
  CQzrnData& d = doc->m_data;
  if (kind == 0 || kind == 1) d.m_nTextFirst = 0;
  MoveCaretCell(d.m_nCurCol, d.m_nCurRow, false, 0);
  // The selection is collapsed only after the caret has been placed in the restored cell.
  BeginKeyAction(0, Qt::NoModifier);
  AfterEdit();
}

void CQzrnView::ApplyFontChange(const LOGFONT& font, std::uint32_t color, const std::string& codeTemplate) {
  CQzrnDoc* doc = GetDocument();
  if (!HasSheet() || IsReadOnly()) return;
  // ApplyFont reports whether the panes need a redraw; the caret and the command states are
  // refreshed in either case.
  if (doc->ApplyFont(font, color, codeTemplate)) RedrawAllPanes(false);
  MoveCaretCell(doc->m_data.m_nCurCol, doc->m_data.m_nCurRow, false, 1);
  AfterEdit();
}
