// Undo and redo of the report editor: the records, both stacks, the edit
// counters, the payload forms and the replay on the working sheet.

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "report/qz_rn_doc.h"

namespace {

// The lines of a payload text, each up to its LF; reading stops at a line
// whose LF stands before position `minLength` or when no LF is left.
std::vector<std::string> PayloadLines(const std::string& text, std::size_t minLength) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    // The length is measured from the start of the line, so "1" before its LF stops a reading with
    // `minLength` 2, and the lines after it are not read.
    if (lf == std::string::npos || lf - pos < minLength) break;
    out.push_back(text.substr(pos, lf - pos));
    pos = lf + 1;
  }
  return out;
}

// Only ever lengthens the vector, filling with default values. A negative index does nothing, so
// callers must reject it before they index.
template <typename T>
void GrowTo(std::vector<T>& v, long long index) {
  if (index >= 0 && static_cast<std::size_t>(index) >= v.size()) v.resize(static_cast<std::size_t>(index) + 1, T{});
}

// Four values are passed whatever the format uses; printf ignores the surplus ones, so shorter
// lines can share this helper.
std::string Line(const char* format, long long a, long long b, long long c, long long d = 0) {
  char buf[96];
  std::snprintf(buf, sizeof buf, format, a, b, c, d);
  return buf;
}

}  // namespace

// Puts a record on the undo stack, or on the redo stack when `toUndo` is false. New edits pass
// `clearRedo`; ReplayUndo does not, since the remaining redo steps must survive a replay. With
// `takeCaret` the record's position is overwritten by the current caret, so block records, whose
// position is the corner of the block, go without it.
void CQzrnDoc::PushUndo(ReportUndoRecord rec, bool takeCaret, bool toUndo, bool clearRedo) {
  if (toUndo && clearRedo) {
    // A counter below zero: undo went back past the stored sheet, and this
    // edit drops the redo steps that led back to it.
    if (!m_bReadOnly &&
        std::any_of(m_nChanges.begin(), m_nChanges.end(), [](int n) { return n < 0; }))
      m_bPastStoredSheet = true;
    // The redo sheets belong to the structure records on the redo stack, so both are emptied
    // together.
    m_redo.clear();
    m_redoSheets.clear();
  }
  if (takeCaret) {
    rec.nCol = m_data.m_nCurCol;
    rec.nRow = m_data.m_nCurRow;
    rec.nCaretPos = m_data.m_nCaretPos;
  }
  rec.nLayer = m_nEditState;
  // Both values are needed for the count below, after `rec` has been moved away.
  const int kind = rec.nKind;
  const int layer = rec.nLayer;
  if (toUndo) {
    // A new step ends the typing record under it: later typing in that cell
    // must not merge into a record that is no longer the newest step.
    CloseTypingUndo();
    if (m_undo.size() >= kMaxUndo) {
      // Sheets are stored in the order of their structure records (kind 10). When the oldest
      // record is such a one, the oldest sheet must go with it, or later undo steps would restore
      // the wrong sheet.
      if (m_undo.front().nKind == 10 && !m_undoSheets.empty()) m_undoSheets.erase(m_undoSheets.begin());
      m_undo.erase(m_undo.begin());
    }
    m_undo.push_back(std::move(rec));
  } else {
    m_redo.push_back(std::move(rec));
  }
  if (kind != 10) CountChange(toUndo, layer, kind);
}

// Moves out the newest record, and returns false on an empty stack. The sheet of a structure
// record stays where it is until ReplayUndo takes it.
bool CQzrnDoc::PopUndo(ReportUndoRecord& rec, bool fromUndo) {
  std::vector<ReportUndoRecord>& stack = fromUndo ? m_undo : m_redo;
  if (stack.empty()) return false;
  rec = std::move(stack.back());
  stack.pop_back();
  return true;
}

// Kind 1 is a typing record still open for more text, kind 0 a closed one. ReplayUndo handles both
// alike, so only the merging of later typing ends here.
void CQzrnDoc::CloseTypingUndo() {
  if (!m_undo.empty() && m_undo.back().nKind == 1) m_undo.back().nKind = 0;
}

// Adds 1 for a step put on the undo stack and takes 1 away for one put on the redo stack, so an
// edit and its undo cancel out. Read-only reports are not counted.
void CQzrnDoc::CountChange(bool add, int layer, int kind) {
  if (m_bReadOnly) return;
  const int d = add ? 1 : -1;
  auto bump = [&](int i) {
    if (i >= 0 && i < static_cast<int>(m_nChanges.size())) m_nChanges[static_cast<std::size_t>(i)] += d;
  };
  // Kinds 0 to 2 count in their layer alone, so that a typing record closed
  // into an ordinary one still balances when it is undone.
  if (kind >= 0 && kind <= 2) {
    bump(layer);
    // A text edit in layer 0 counts twice, in counters 0 and 3.
    if (layer == 0) bump(3);
  } else if (kind == 102) {
    bump(1);
    bump(m_bSubTable ? 3 : 0);
  } else if (kind == 103) {
    bump(2);
  } else {
    // Kinds 3 to 6 count in counters 4 to 7.
    bump(kind + 1);
  }
}

// Compares the sheet with its earlier state and keeps the old texts of the changed cells, in a
// block over their bounds. Cells in between that did not change are null. If only columns 1 and 3
// of row 2 changed, `rect` is 1, 2, 3, 2 and the block is three cells wide with a null in the
// middle.
QzrnTextBlock CQzrnDoc::CaptureBlock(const CQzrnData& before, QzRect& rect) const {
  const CQzrnData& d = m_data;
  QzrnTextBlock block;
  // Only the part both sheets have is compared.
  const int rows = std::min(d.m_nRows, before.m_nRows);
  const int cols = std::min(d.m_nCols, before.m_nCols);
  // The bounds start inside out, so the first difference sets all four, and `right` still below 0
  // means that none was found.
  int left = cols, top = rows, right = -1, bottom = -1;
  auto textOf = [](const CQzrnData& s, int c, int r) -> const std::string& {
    // The lambda returns a reference, so the empty text must outlive the call.
    static const std::string empty;
    const std::size_t i = static_cast<std::size_t>(s.CellIndex(c, r));
    return i < s.m_cellTexts.size() ? s.m_cellTexts[i] : empty;
  };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      if (textOf(d, c, r) != textOf(before, c, r)) {
        left = std::min(left, c);
        right = std::max(right, c);
        top = std::min(top, r);
        bottom = std::max(bottom, r);
      }
  if (right < 0) {
    rect = {cols - 1, rows - 1, 0, 0};
    return block;
  }
  rect = {left, top, right, bottom};
  block.cols = right - left + 1;
  block.rows = bottom - top + 1;
  block.cells.reserve(static_cast<std::size_t>(block.cols) * static_cast<std::size_t>(block.rows));
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      const std::string& old = textOf(before, c, r);
      if (old != textOf(d, c, r)) block.cells.emplace_back(old);
      else block.cells.emplace_back(std::nullopt);
    }
  return block;
}

// Writes the block with its upper left cell at `col`, `row` and returns a block of the same shape
// with the texts it replaced. Null cells, cells outside the sheet and cells that already hold the
// text are left alone and stay null in the result, so applying that at the same place brings back
// the old state.
QzrnTextBlock CQzrnDoc::ApplyBlock(const QzrnTextBlock& block, int col, int row) {
  CQzrnData& d = m_data;
  QzrnTextBlock reverse;
  reverse.cols = block.cols;
  reverse.rows = block.rows;
  reverse.cells.assign(block.cells.size(), std::nullopt);
  for (int r = 0; r < block.rows; ++r)
    for (int c = 0; c < block.cols; ++c) {
      // Cells lie row by row: in a block three wide, row 1 and column 2 is entry 5.
      const std::size_t bi = static_cast<std::size_t>(r) * static_cast<std::size_t>(block.cols) + static_cast<std::size_t>(c);
      if (bi >= block.cells.size() || !block.cells[bi]) continue;
      if (!d.IsCellInside(col + c, row + r)) continue;
      const std::size_t i = static_cast<std::size_t>(d.CellIndex(col + c, row + r));
      if (i >= d.m_cellTexts.size()) continue;
      if (d.m_cellTexts[i] == *block.cells[bi]) continue;
      reverse.cells[bi] = d.m_cellTexts[i];
      d.m_cellTexts[i] = *block.cells[bi];
    }
  return reverse;
}

// To be called after the edit, with a copy of the sheet from before it. Returns false and records
// nothing when no text differs.
bool CQzrnDoc::PushBlockUndo(const CQzrnData& before, int kind) {
  QzRect rect;
  ReportUndoRecord rec;
  rec.block = CaptureBlock(before, rect);
  if (rec.block.empty()) return false;
  rec.nKind = kind;
  rec.nCol = rect.left;
  rec.nRow = rect.top;
  rec.nCaretPos = 0;
  PushUndo(std::move(rec), false, true, true);
  return true;
}

// Fills the record with the old sizes that differ from the current ones, so the sheet must already
// be changed. Lines start with 0 for a column and 1 for a row: column 2 widened from 80 to 120
// gives "0 2 80". The record is not pushed here, and false means that nothing differs.
bool CQzrnDoc::BuildSizeUndo(const std::vector<std::int32_t>& colWidths,
                             const std::vector<std::int32_t>& rowHeights, ReportUndoRecord& rec) const {
  const CQzrnData& d = m_data;
  rec.sText.clear();
  auto at = [](const std::vector<std::int32_t>& v, int i) {
    return i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : 0;
  };
  for (int c = 0; c < d.m_nCols; ++c)
    if (at(colWidths, c) != at(d.m_colWidths, c)) rec.sText += Line("0 %lld %lld\n", c, at(colWidths, c), 0);
  for (int r = 0; r < d.m_nRows; ++r)
    if (at(rowHeights, r) != at(d.m_rowHeights, r)) rec.sText += Line("1 %lld %lld\n", r, at(rowHeights, r), 0);
  rec.nKind = 3;
  return !rec.sText.empty();
}

void CQzrnDoc::ApplySizeUndo(const ReportUndoRecord& rec) {
  CQzrnData& d = m_data;
  for (const std::string& line : PayloadLines(rec.sText, 2)) {
    long long which = 0, index = 0, size = 0;
    std::sscanf(line.c_str(), "%lld%lld%lld", &which, &index, &size);
    // The payload may name a row or column beyond the current lists, which then grow; the upper
    // limit keeps a broken index from growing them without bound.
    if (index < 0 || index > 100000) continue;
    std::vector<std::int32_t>& v = which != 0 ? d.m_rowHeights : d.m_colWidths;
    GrowTo(v, index);
    v[static_cast<std::size_t>(index)] = static_cast<std::int32_t>(size);
  }
  d.m_nCurCol = rec.nCol;
  d.m_nCurRow = rec.nRow;
  d.m_nCaretPos = rec.nCaretPos;
}

// Works as BuildSizeUndo does, with the earlier lists passed in. The first number picks the list
// (0 alignment, 1 span start, 2 span end), then come the cell index and the old pair.
bool CQzrnDoc::BuildAlignUndo(const std::vector<QzCellPair>& aligns, const std::vector<QzCellPair>& spanStarts,
                              const std::vector<QzCellPair>& spanEnds, ReportUndoRecord& rec) const {
  const CQzrnData& d = m_data;
  rec.sText.clear();
  auto at = [](const std::vector<QzCellPair>& v, int i) {
    return i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : QzCellPair{};
  };
  const int cells = d.m_nRows * d.m_nCols;
  for (int i = 0; i < cells; ++i) {
    if (!(at(aligns, i) == at(d.m_cellAligns, i)))
      rec.sText += Line("0 %lld %lld %lld\n", i, at(aligns, i).first, at(aligns, i).second);
    if (!(at(spanStarts, i) == at(d.m_spanStarts, i)))
      rec.sText += Line("1 %lld %lld %lld\n", i, at(spanStarts, i).first, at(spanStarts, i).second);
    if (!(at(spanEnds, i) == at(d.m_spanEnds, i)))
      rec.sText += Line("2 %lld %lld %lld\n", i, at(spanEnds, i).first, at(spanEnds, i).second);
  }
  rec.nKind = 4;
  return !rec.sText.empty();
}

void CQzrnDoc::ApplyAlignUndo(const ReportUndoRecord& rec) {
  CQzrnData& d = m_data;
  const long long cells = static_cast<long long>(d.m_nRows) * d.m_nCols;
  for (const std::string& line : PayloadLines(rec.sText, 3)) {
    // `which` starts at -1, so a line that cannot be read is skipped below and does not pass for
    // an alignment.
    long long which = -1, index = 0, a = 0, b = 0;
    std::sscanf(line.c_str(), "%lld%lld%lld%lld", &which, &index, &a, &b);
    if (index < 0 || index >= cells || which < 0 || which > 2) continue;
    std::vector<QzCellPair>& v = which == 0 ? d.m_cellAligns : which == 1 ? d.m_spanStarts : d.m_spanEnds;
    GrowTo(v, index);
    v[static_cast<std::size_t>(index)] = {static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)};
  }
  d.m_nCurCol = rec.nCol;
  d.m_nCurRow = rec.nRow;
  d.m_nCaretPos = rec.nCaretPos;
}

// Lines and their colours belong to grid points, background colours to cells. A sheet of 2 rows
// and 3 columns has 3 by 4 points but 2 by 3 cells, so the loops run one past the last row and
// column.
bool CQzrnDoc::BuildLineUndo(const std::vector<QzCellPair>& lines, const std::vector<QzColorPair>& colors,
                             const std::vector<QzCellAttr>& bkColors, ReportUndoRecord& rec) const {
  const CQzrnData& d = m_data;
  rec.sText.clear();
  auto at = [](const auto& v, int i, auto fallback) {
    return i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : fallback;
  };
  for (int r = 0; r <= d.m_nRows; ++r)
    for (int c = 0; c <= d.m_nCols; ++c) {
      const int p = d.PointIndex(c, r);
      const QzCellPair l = at(lines, p, QzCellPair{});
      if (!(l == at(d.m_gridLines, p, QzCellPair{}))) rec.sText += Line("0 %lld %lld %lld\n", p, l.first, l.second);
      const QzColorPair k = at(colors, p, QzColorPair{});
      if (!(k == at(d.m_gridColors, p, QzColorPair{}))) rec.sText += Line("1 %lld %lld %lld\n", p, k.first, k.second);
      // The last row and column of points have no cell of their own.
      if (r < d.m_nRows && c < d.m_nCols) {
        const int i = d.CellIndex(c, r);
        const QzCellAttr b = at(bkColors, i, QzCellAttr{});
        // A background colour is a single value; the closing 0 fills the fourth place, so that
        // these lines have as many numbers as the others.
        if (b != at(d.m_cellBkColors, i, QzCellAttr{})) rec.sText += Line("2 %lld %lld 0\n", i, b, 0);
      }
    }
  rec.nKind = 5;
  return !rec.sText.empty();
}

void CQzrnDoc::ApplyLineUndo(const ReportUndoRecord& rec) {
  CQzrnData& d = m_data;
  const long long points = static_cast<long long>(d.m_nRows + 1) * (d.m_nCols + 1);
  for (const std::string& line : PayloadLines(rec.sText, 3)) {
    long long which = -1, index = 0, a = 0, b = 0;
    std::sscanf(line.c_str(), "%lld%lld%lld%lld", &which, &index, &a, &b);
    // Points outnumber cells, so this check alone is too wide for background colours, which get a
    // narrower one below.
    if (index < 0 || index >= points) continue;
    if (which == 0 || which == 1) {
      std::vector<QzCellPair>& v = which == 0 ? d.m_gridLines : d.m_gridColors;
      GrowTo(v, index);
      v[static_cast<std::size_t>(index)] = {static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)};
    } else if (which == 2 && index < static_cast<long long>(d.m_nRows) * d.m_nCols) {
      GrowTo(d.m_cellBkColors, index);
      d.m_cellBkColors[static_cast<std::size_t>(index)] = static_cast<QzCellAttr>(a);
    }
  }
  d.m_nCurCol = rec.nCol;
  d.m_nCurRow = rec.nRow;
  d.m_nCaretPos = rec.nCaretPos;
}

// To be called before rows or columns change, because the whole sheet as it stands is the state
// that undo returns to. The record itself holds only the place and the numbers of columns and
// rows, which ReplayUndo matches against the pending changes.
void CQzrnDoc::PushStructureUndo(const StructureChange& change) {
  m_undoSheets.push_back(m_data);
  ReportUndoRecord rec;
  rec.nKind = 10;
  rec.sText = Line("%lld %lld %lld %lld ", change.nCol, change.nRow, change.nCols, change.nRows);
  PushUndo(std::move(rec), true, true, true);
  // Areas of the old structure could reach past the new one.
  m_data.m_selAreas.clear();
}

// Copies the listed members one by one and not the whole sheet, so everything else in the working
// sheet keeps its current value. A new member that follows rows, columns or cells has to be added
// here, or undoing a structure step will leave it behind.
void CQzrnDoc::RestoreGridAndCells(const CQzrnData& s) {
  CQzrnData& d = m_data;
  d.m_nRows = s.m_nRows;
  d.m_nCols = s.m_nCols;
  d.m_rowHeights = s.m_rowHeights;
  d.m_colWidths = s.m_colWidths;
  d.m_gridLines = s.m_gridLines;
  d.m_gridColors = s.m_gridColors;
  d.m_cellBkColors = s.m_cellBkColors;
  d.m_cellAligns = s.m_cellAligns;
  d.m_spanStarts = s.m_spanStarts;
  d.m_spanEnds = s.m_spanEnds;
  d.m_cellFormats = s.m_cellFormats;
  d.m_cellTexts = s.m_cellTexts;
  d.m_nCurCol = s.m_nCurCol;
  d.m_nCurRow = s.m_nCurRow;
  d.m_nTextFirst = s.m_nTextFirst;
  d.m_nCaretPos = s.m_nCaretPos;
  d.m_nSelMode = s.m_nSelMode;
  d.m_rectSel = s.m_rectSel;
  d.m_nSelStart = s.m_nSelStart;
  d.m_nSelEnd = s.m_nSelEnd;
  d.m_selAreas.clear();
  // A deletion drops the page breaks and narrows the fixed rows and columns
  // past the new end of the sheet: they belong to the grid and come back
  // with it.
  d.m_rowBreaks = s.m_rowBreaks;
  d.m_colBreaks = s.m_colBreaks;
  d.m_rectStatic = s.m_rectStatic;
}

// Must run before the texts change, since it stores them as they are now: a block for a range
// selection, otherwise the whole text of the current cell.
void CQzrnDoc::RecordTextUndo() {
  CQzrnData& d = m_data;
  if (d.m_nSelMode == 2) {
    // The whole texts of the selected cells, as a block over their bounds.
    std::vector<QzRect> areas = SelectedAreas();
    if (areas.empty()) return;
    QzRect b = areas.front();
    for (const QzRect& a : areas) {
      b.left = std::min(b.left, a.left);
      b.top = std::min(b.top, a.top);
      b.right = std::max(b.right, a.right);
      b.bottom = std::max(b.bottom, a.bottom);
    }
    ReportUndoRecord rec;
    rec.nKind = 2;
    rec.nCol = b.left;
    rec.nRow = b.top;
    rec.block.cols = b.right - b.left + 1;
    rec.block.rows = b.bottom - b.top + 1;
    // Unselected cells between the areas are stored as well. That does no harm on undo, as
    // ApplyBlock skips cells whose text is already the same.
    for (int r = b.top; r <= b.bottom; ++r)
      for (int c = b.left; c <= b.right; ++c)
        rec.block.cells.emplace_back(d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(c, r))]);
    PushUndo(std::move(rec), false, true, true);
    return;
  }
  if (!d.IsCellInside(d.m_nCurCol, d.m_nCurRow)) return;
  ReportUndoRecord rec;
  rec.nKind = 0;
  rec.sText = d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(d.m_nCurCol, d.m_nCurRow))];
  PushUndo(std::move(rec), true, true, true);
}

// Returns whether a range was selected, not whether anything changed. The new texts are worked out
// first, then the old ones are recorded, and only then are the cells written; recording later
// would store the new texts.
bool CQzrnDoc::ApplyFont(const LOGFONT& font, std::uint32_t color, const std::string& codeTemplate) {
  const bool range = m_data.m_nSelMode == 2;
  const std::vector<std::pair<int, std::string>> changes = FontChangeTexts(font, color, codeTemplate);
  if (changes.empty()) return range;  // nothing changes: no step
  RecordTextUndo();
  for (const auto& [index, text] : changes) m_data.m_cellTexts[static_cast<std::size_t>(index)] = text;
  return range;
}

// Takes the newest step from one stack, applies it and pushes its reverse on the other. Returns
// the kind of the step, or -1 when there is none or it could not be applied. The record leaves its
// stack before it is tried, so a failed step is not offered again.
int CQzrnDoc::ReplayUndo(bool undo) {
  // A replayed step ends the open typing record, however the replay ends:
  // typing afterwards starts a record of its own and so empties the redo
  // stack as any new edit does.
  struct CloseTyping {
    CQzrnDoc* doc;
    ~CloseTyping() { doc->CloseTypingUndo(); }
  } closeTyping{this};
  ReportUndoRecord rec;
  if (!PopUndo(rec, undo)) return -1;
  CQzrnData& d = m_data;
  // Set first, because PushUndo stamps the reverse record with the current layer; both directions
  // then count in the same counters.
  m_nEditState = rec.nLayer;
  const int kind = rec.nKind;
  switch (kind) {
    case 0:
    case 1: {
      if (!d.IsCellInside(rec.nCol, rec.nRow)) return -1;
      std::string& cell = d.m_cellTexts[static_cast<std::size_t>(d.CellIndex(rec.nCol, rec.nRow))];
      // The swap makes the record its own reverse. With "12" in the cell and "1" in the record,
      // undo shows "1" and the redo record holds "12".
      std::swap(cell, rec.sText);
      d.m_nCurCol = rec.nCol;
      d.m_nCurRow = rec.nRow;
      d.m_nCaretPos = rec.nCaretPos;
      PushUndo(std::move(rec), true, !undo, false);
      return kind;
    }
    case 2:
    case 102:
    case 103: {
      QzrnTextBlock reverse = ApplyBlock(rec.block, rec.nCol, rec.nRow);
      if (reverse.empty()) return -1;
      rec.block = std::move(reverse);
      // The inner max keeps the upper limit from falling below 0 in an empty sheet, which
      // std::clamp does not allow.
      d.m_nCurCol = std::clamp(rec.nCol, 0, std::max(0, d.m_nCols - 1));
      d.m_nCurRow = std::clamp(rec.nRow, 0, std::max(0, d.m_nRows - 1));
      d.m_nCaretPos = 0;
      d.m_rectSel = {d.m_nCurCol, d.m_nCurRow, d.m_nCurCol, d.m_nCurRow};
      d.m_nSelStart = d.m_nSelEnd = 0;
      d.m_nSelMode = 0;
      d.m_selAreas.clear();
      // The caret is not taken, so the record keeps the block's own corner even where the position
      // above was clamped.
      PushUndo(std::move(rec), false, !undo, false);
      return kind;
    }
    case 3: {
      // The current sizes are copied before the step is applied. Comparing the copy with the
      // result then gives the reverse lines in the same record. Kinds 4 and 5 work the same way.
      const auto widths = d.m_colWidths;
      const auto heights = d.m_rowHeights;
      ApplySizeUndo(rec);
      BuildSizeUndo(widths, heights, rec);
      PushUndo(std::move(rec), true, !undo, false);
      return kind;
    }
    case 4: {
      const auto aligns = d.m_cellAligns;
      const auto starts = d.m_spanStarts;
      const auto ends = d.m_spanEnds;
      ApplyAlignUndo(rec);
      BuildAlignUndo(aligns, starts, ends, rec);
      PushUndo(std::move(rec), true, !undo, false);
      return kind;
    }
    case 5: {
      const auto lines = d.m_gridLines;
      const auto colors = d.m_gridColors;
      const auto bk = d.m_cellBkColors;
      ApplyLineUndo(rec);
      BuildLineUndo(lines, colors, bk, rec);
      PushUndo(std::move(rec), true, !undo, false);
      return kind;
    }
    case 6: {
      // The lines are applied and replaced by their reverse in one go. An empty result means that
      // no format changed, and then nothing is pushed.
      rec.sText = ApplyNumberFormatText(rec.sText);
      if (rec.sText.empty()) return -1;
      PushUndo(std::move(rec), true, !undo, false);
      return kind;
    }
    case 10: {
      int a = 0, b = 0, c = 0, n = 0;
      std::istringstream in(rec.sText);
      in >> a >> b >> c >> n;
      // Undo takes the sheet from one list and leaves the current one in the other, redo the
      // opposite, so each list keeps step with the structure records on its stack.
      std::vector<CQzrnData>& from = undo ? m_undoSheets : m_redoSheets;
      std::vector<CQzrnData>& to = undo ? m_redoSheets : m_undoSheets;
      if (from.empty()) return -1;
      CQzrnData snapshot = std::move(from.back());
      from.pop_back();
      // The pending changes lead from the saved shape of the child tables to
      // the current one. When the newest of them is the step replayed here
      // (not saved yet) it is dropped, so that the child tables never see it;
      // otherwise the replayed step joins them for the next save.
      const StructureChange done = undo ? StructureChange{a, b, c, n} : StructureChange{a, b, -c, -n};
      const StructureChange wanted = undo ? StructureChange{a, b, -c, -n} : StructureChange{a, b, c, n};
      if (!m_structChanges.empty() && m_structChanges.back().nCol == done.nCol &&
          m_structChanges.back().nRow == done.nRow && m_structChanges.back().nCols == done.nCols &&
          m_structChanges.back().nRows == done.nRows)
        m_structChanges.pop_back();
      else
        m_structChanges.push_back(wanted);
      // The current sheet has to be stored before RestoreGridAndCells overwrites it.
      to.push_back(m_data);
      RestoreGridAndCells(snapshot);
      // The numbers in the record stay as they are in both directions; the signs are chosen from
      // `undo` at each replay.
      PushUndo(std::move(rec), true, !undo, false);
      return kind;
    }
    default:
      return -1;
  }
}

// Turns a width in device units into the stored one. `m_nScrFact` is a percentage, hence the 0.01:
// at 150 with a scale of 2 the divisor is 3, and 200 becomes 66, the fraction cut off. The checks
// keep the divisor above zero, and a column past the list makes the list grow.
void CQzrnDoc::SetColumnWidthFromDevice(int col, int w) {
  if (col < 0 || m_data.m_nScrFact <= 0 || m_dScaleX <= 0) return;
  GrowTo(m_data.m_colWidths, col);
  m_data.m_colWidths[static_cast<std::size_t>(col)] =
      static_cast<std::int32_t>(w / (m_data.m_nScrFact * m_dScaleX * 0.01));
}

// The same conversion as for columns, with the vertical scale.
void CQzrnDoc::SetRowHeightFromDevice(int row, int h) {
  if (row < 0 || m_data.m_nScrFact <= 0 || m_dScaleY <= 0) return;
  GrowTo(m_data.m_rowHeights, row);
  m_data.m_rowHeights[static_cast<std::size_t>(row)] =
      static_cast<std::int32_t>(h / (m_data.m_nScrFact * m_dScaleY * 0.01));
}

// Spreads a dragged size over the selection. A column of -1 means that a row height was dragged,
// and all selected rows get it; otherwise all selected columns get the width. It does nothing
// unless a single range is selected and the dragged place belongs to it.
void CQzrnDoc::ApplyDraggedSize(int col, int row, int size) {
  const CQzrnData& d = m_data;
  if (d.m_nSelMode != 2 || !d.m_selAreas.empty() || !IsCellSelected(col, row)) return;
  const QzRect r = NormalizedSel();
  if (col == -1) {
    // The selection may reach past the sheet, so the loop is held to existing rows; without that
    // the setter would lengthen the list.
    for (int y = std::max(0, r.top); y <= std::min(r.bottom, d.m_nRows - 1); ++y) SetRowHeightFromDevice(y, size);
  } else {
    for (int x = std::max(0, r.left); x <= std::min(r.right, d.m_nCols - 1); ++x) SetColumnWidthFromDevice(x, size);
  }
}
