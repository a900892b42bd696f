// Layout operations on the working sheet: inserting and deleting rows and
// columns, alignment codes with their spans, and row heights and column
// widths of a range.

#include <algorithm>

#include "report/qz_rn_doc.h"

namespace {

using Index = std::ptrdiff_t;

// Brings every per-cell and per-point array to the sheet's size, so that
// the insertions and deletions below can work on whole rows.
void FitArrays(CQzrnData& d) {
  // Cells lie row by row, while the line and colour arrays hold one point more in each direction:
  // a sheet of 3 rows and 4 columns has 12 cells and 20 points. The + 1 stride of the grid arrays
  // in the functions below comes from this.
  const std::size_t cells = static_cast<std::size_t>(d.m_nRows) * static_cast<std::size_t>(d.m_nCols);
  const std::size_t points = static_cast<std::size_t>(d.m_nRows + 1) * static_cast<std::size_t>(d.m_nCols + 1);
  // Resizing only cuts or fills the tail and never rearranges rows for another width. The callers
  // below therefore fit the arrays while m_nRows and m_nCols still describe the old layout, before
  // they change either count.
  d.m_cellTexts.resize(cells);
  d.m_cellBkColors.resize(cells, kQzrnBkColor);
  d.m_cellAligns.resize(cells, QzCellPair{0, 0});
  d.m_spanStarts.resize(cells, QzCellPair{0, 0});
  d.m_spanEnds.resize(cells, QzCellPair{0, 0});
  d.m_cellFormats.resize(cells, QzCellPair{2, 2});
  d.m_gridLines.resize(points, QzCellPair{1, 1});
  d.m_gridColors.resize(points, QzColorPair{kQzrnGridColor, kQzrnGridColor});
  d.m_rowHeights.resize(static_cast<std::size_t>(d.m_nRows), 70);
  d.m_colWidths.resize(static_cast<std::size_t>(d.m_nCols), 300);
}

// Inserts `count` copies of the row of `width` elements starting at element
// `from` (or of `fill` when from < 0) at element `at`.
template <class T>
void InsertRowCopies(std::vector<T>& v, Index at, Index from, Index width, int count, const T& fill) {
  // The source row is copied out first, because inserting into the vector moves its elements and
  // may reallocate it, which would leave iterators into it invalid. As the copies are all alike,
  // inserting each one at the same place gives the right order.
  std::vector<T> row;
  row.reserve(static_cast<std::size_t>(width));
  for (Index i = 0; i < width; ++i) row.push_back(from >= 0 ? v[static_cast<std::size_t>(from + i)] : fill);
  for (int k = 0; k < count; ++k) v.insert(v.begin() + at, row.begin(), row.end());
}

// Inserts `count` elements in every row of `rows` rows `width` wide: at
// column `at`, each a copy of column `from` of the row (or `fill`).
template <class T>
std::vector<T> InsertColumnCopies(const std::vector<T>& v, int rows, int width, int at, int from, int count,
                                  const T& fill) {
  // Builds a new array in one pass instead of inserting into every row in place, where each
  // insertion would shift all later rows. With a row a b c, at 2, from 1 and count 2, the result
  // is a b b b c.
  std::vector<T> out;
  out.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(width + count));
  for (int r = 0; r < rows; ++r) {
    const auto row = v.begin() + static_cast<Index>(r) * width;
    out.insert(out.end(), row, row + at);
    // Taken from the row being copied, so every row repeats its own element; a negative `from`
    // gives `fill` instead.
    const T copy = from >= 0 ? row[from] : fill;
    out.insert(out.end(), static_cast<std::size_t>(count), copy);
    out.insert(out.end(), row + at, row + width);
  }
  return out;
}

// Removes `count` elements from column `at` in every row.
template <class T>
std::vector<T> RemoveColumns(const std::vector<T>& v, int rows, int width, int at, int count) {
  // `width` is the row length before the removal, and `rows` must match what the array holds now.
  // DeleteRowsCols erases rows first and so passes the reduced row count.
  std::vector<T> out;
  out.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(width - count));
  for (int r = 0; r < rows; ++r) {
    const auto row = v.begin() + static_cast<Index>(r) * width;
    out.insert(out.end(), row, row + at);
    out.insert(out.end(), row + at + count, row + width);
  }
  return out;
}

// Both numbers count elements, so callers working with whole rows multiply by the row length
// first; nothing is checked here.
template <class T>
void EraseRange(std::vector<T>& v, Index from, Index count) {
  v.erase(v.begin() + from, v.begin() + from + count);
}

// A span extent after a band [start, start + count) was removed. A first
// row or column inside the band moves to the band's start, where the span's
// next surviving row or column now stands.
void ShiftAfterDelete(std::int32_t& first, std::int32_t& last, int start, int count) {
  // Worked example: removing 3 and 4 (start 3, count 2, end 5) turns a span 2..6 into 2..4,
  // because 2 lies before the band and 6 moves down by 2. A count of 0 changes nothing, so the
  // caller can run this for an axis that lost nothing.
  const int end = start + count;
  if (first >= end) first -= count;
  else if (first >= start) first = start;
  // A last row or column inside the band falls back to the one just before it. A span 2..4 losing
  // 4 and 5 becomes 2..3; one lying wholly in the band ends with last below first, which the
  // caller takes as no span.
  if (last >= end) last -= count;
  else if (last >= start) last = start - 1;
}

}  // namespace

// Works from a template row: first the stored span extents are adjusted, then the template's
// attributes are copied, so the copies already carry the new extents. A count of 0 or less changes
// nothing.
void CQzrnDoc::InsertRows(int start, int count) {
  CQzrnData& d = m_data;
  if (count <= 0) return;
  if (start < 0 || start > d.m_nRows) start = d.m_nRows;
  FitArrays(d);
  const int cols = d.m_nCols;
  // With 5 rows, a start of 2 gives template 2, and appending at 5 gives template 4. An empty
  // sheet has no template (-1), and the default values are used below.
  const int tpl = d.m_nRows == 0 ? -1 : (start < d.m_nRows ? start : d.m_nRows - 1);
  if (tpl >= 0) {
    for (std::size_t i = 0; i < d.m_cellAligns.size(); ++i) {
      // A code of 4 or more means the cell is merged along that axis, and the code modulo 4 is its
      // plain alignment. Below 4 the extents have no meaning and are left alone.
      if (d.m_cellAligns[i].second < 4) continue;
      if (d.m_spanStarts[i].second > tpl) d.m_spanStarts[i].second += count;
      // Inserting 2 rows at row 2 turns a span over rows 1..3 into 1..5, and one over 3..4 into
      // 5..6. When appending, a span that reaches the last row grows over the new rows too.
      if (d.m_spanEnds[i].second >= tpl) d.m_spanEnds[i].second += count;
    }
  }
  d.m_nRows += count;
  const std::int32_t height = tpl >= 0 ? d.m_rowHeights[static_cast<std::size_t>(tpl)] : 70;
  d.m_rowHeights.insert(d.m_rowHeights.begin() + start, static_cast<std::size_t>(count), height);
  const Index stride = cols + 1;
  // The copies go in just after the template's grid row. With 4 columns the stride is 5, so
  // template row 2 is read from element 10 and its copies are inserted at 15. On an empty sheet
  // both values select the defaults, placed before the single existing row of points.
  const Index gridAt = (tpl >= 0 ? tpl + 1 : 0) * stride;
  const Index gridFrom = tpl >= 0 ? tpl * stride : -1;
  InsertRowCopies(d.m_gridLines, gridAt, gridFrom, stride, count, QzCellPair{1, 1});
  InsertRowCopies(d.m_gridColors, gridAt, gridFrom, stride, count, QzColorPair{kQzrnGridColor, kQzrnGridColor});
  // Placing the copies after the template gives the same result as placing them at `start`, since
  // the template and its copies are equal. For template -1 this comes to element 0.
  const Index cellAt = static_cast<Index>(tpl + 1) * cols;
  const Index cellFrom = tpl >= 0 ? static_cast<Index>(tpl) * cols : -1;
  InsertRowCopies(d.m_cellBkColors, cellAt, cellFrom, cols, count, kQzrnBkColor);
  InsertRowCopies(d.m_cellAligns, cellAt, cellFrom, cols, count, QzCellPair{0, 0});
  InsertRowCopies(d.m_spanStarts, cellAt, cellFrom, cols, count, QzCellPair{0, 0});
  InsertRowCopies(d.m_spanEnds, cellAt, cellFrom, cols, count, QzCellPair{0, 0});
  // Texts and formats are not copied, so here the position matters: they go in exactly at `start`,
  // and the contents of the old row move down below the new empty rows.
  const Index newAt = static_cast<Index>(start) * cols;
  d.m_cellFormats.insert(d.m_cellFormats.begin() + newAt, static_cast<std::size_t>(count) * cols, QzCellPair{2, 2});
  d.m_cellTexts.insert(d.m_cellTexts.begin() + newAt, static_cast<std::size_t>(count) * cols, std::string());
}

// The same scheme as InsertRows, but every per-cell array is rebuilt because a column is not
// contiguous. Extents are adjusted first, the arrays are widened using the old counts, and only
// then is m_nCols raised and the new columns in front of a moved span cleaned up.
void CQzrnDoc::InsertColumns(int start, int count) {
  CQzrnData& d = m_data;
  if (count <= 0) return;
  if (start < 0 || start > d.m_nCols) start = d.m_nCols;
  FitArrays(d);
  const int cols = d.m_nCols;
  const int rows = d.m_nRows;
  const int tpl = cols == 0 ? -1 : (start < cols ? start : cols - 1);
  if (tpl >= 0) {
    // A span starting at the insertion column moves right whole: its text
    // stays in its first column, which is the only one drawn.
    for (std::size_t i = 0; i < d.m_cellAligns.size(); ++i) {
      if (d.m_cellAligns[i].first < 4) continue;
      // Inside the sheet the template equals `start`: inserting 1 column at 2 moves a span 2..4 to
      // 3..5, while inserting at 3 widens it to 2..5. When appending, no span can start past the
      // template, so one reaching the last column only grows.
      if (d.m_spanStarts[i].first > tpl || d.m_spanStarts[i].first == start) d.m_spanStarts[i].first += count;
      if (d.m_spanEnds[i].first >= tpl) d.m_spanEnds[i].first += count;
    }
  }
  const std::int32_t width = tpl >= 0 ? d.m_colWidths[static_cast<std::size_t>(tpl)] : 300;
  d.m_colWidths.insert(d.m_colWidths.begin() + start, static_cast<std::size_t>(count), width);
  const int at = tpl + 1;
  d.m_gridLines = InsertColumnCopies(d.m_gridLines, rows + 1, cols + 1, at, tpl, count, QzCellPair{1, 1});
  d.m_gridColors = InsertColumnCopies(d.m_gridColors, rows + 1, cols + 1, at, tpl, count,
                                      QzColorPair{kQzrnGridColor, kQzrnGridColor});
  d.m_cellBkColors = InsertColumnCopies(d.m_cellBkColors, rows, cols, at, tpl, count, kQzrnBkColor);
  d.m_cellAligns = InsertColumnCopies(d.m_cellAligns, rows, cols, at, tpl, count, QzCellPair{0, 0});
  d.m_spanStarts = InsertColumnCopies(d.m_spanStarts, rows, cols, at, tpl, count, QzCellPair{0, 0});
  d.m_spanEnds = InsertColumnCopies(d.m_spanEnds, rows, cols, at, tpl, count, QzCellPair{0, 0});
  // A source column of -1 makes the new cells take the default format and an empty text, inserted
  // at `start` itself and not after the template.
  d.m_cellFormats = InsertColumnCopies(d.m_cellFormats, rows, cols, start, -1, count, QzCellPair{2, 2});
  d.m_cellTexts = InsertColumnCopies(d.m_cellTexts, rows, cols, start, -1, count, std::string());
  // Raised only now, because the calls above need the old row width; the loop below addresses
  // cells of the widened sheet.
  d.m_nCols += count;
  // The new columns in front of a span moved right keep its plain alignment;
  // of a block merged across rows as well, each cell stands on its own.
  for (int r = 0; r < rows; ++r)
    for (int c = start; c < start + count; ++c) {
      const std::size_t i = static_cast<std::size_t>(d.CellIndex(c, r));
      QzCellPair& align = d.m_cellAligns[i];
      // A new cell whose column lies within its own extents is a real part of a widened span and
      // stays merged. After 1 column is inserted at the start of a span 2..4, column 2 holds the
      // extents 3..5, does not lie in them and is released.
      if (align.first < 4 || (d.m_spanStarts[i].first <= c && c <= d.m_spanEnds[i].first)) continue;
      align.first %= 4;
      d.m_spanStarts[i].first = d.m_spanEnds[i].first = 0;
      // Without this the released cell would still carry the row extents of the block it no longer
      // belongs to. Cells merged only across rows never get here, so their copies keep that merge
      // in the new column.
      if (align.second >= 4) {
        align.second %= 4;
        d.m_spanStarts[i].second = d.m_spanEnds[i].second = 0;
      }
    }
}

// Reads the sheet size as it is after the deletion, so the counts must already be reduced when
// this is called.
void CQzrnDoc::AdjustPointAfterDelete(std::int32_t& x, std::int32_t& y, int col, int row, int colCount,
                                      int rowCount) const {
  auto adjust = [](std::int32_t& v, int start, int count, int size) {
    const int end = start + count;
    // With columns 3 and 4 of 8 removed, 4 becomes 3 and 6 becomes 4. A point on the band's first
    // column keeps its number and so stands on the column that moved up.
    if (v > start && v < end) v = start;
    else if (v >= end) v -= count;
    // Needed when the band reached the end: removing columns 6 and 7 of 8 first gives 6 for a
    // point at 7, then 5, the last column left. On a sheet left without columns or rows the result
    // is 0.
    v = std::clamp<std::int32_t>(v, 0, std::max(0, size - 1));
  };
  adjust(x, col, colCount, m_data.m_nCols);
  adjust(y, row, rowCount, m_data.m_nRows);
}

// Rows are removed before columns, then the counts are reduced, and only then are spans, the
// current cell, the selection and the print settings brought into line. All checks come before the
// first change, so a refused band leaves the sheet as it was.
void CQzrnDoc::DeleteRowsCols(int col, int row, int colCount, int rowCount) {
  CQzrnData& d = m_data;
  if (colCount < 0 || rowCount < 0 || (colCount == 0 && rowCount == 0) || col < 0 || row < 0) return;
  if (col >= d.m_nCols && row >= d.m_nRows) return;
  if (col + colCount > d.m_nCols || row + rowCount > d.m_nRows) return;
  FitArrays(d);
  const int cols = d.m_nCols;
  if (rowCount > 0) {
    const Index cellFrom = static_cast<Index>(row) * cols, cells = static_cast<Index>(rowCount) * cols;
    EraseRange(d.m_cellTexts, cellFrom, cells);
    EraseRange(d.m_cellAligns, cellFrom, cells);
    EraseRange(d.m_spanStarts, cellFrom, cells);
    EraseRange(d.m_spanEnds, cellFrom, cells);
    EraseRange(d.m_cellBkColors, cellFrom, cells);
    EraseRange(d.m_cellFormats, cellFrom, cells);
    // Grid arrays lose as many point rows as the sheet loses rows, so one more point row than cell
    // rows remains.
    const Index pointFrom = static_cast<Index>(row) * (cols + 1), points = static_cast<Index>(rowCount) * (cols + 1);
    EraseRange(d.m_gridLines, pointFrom, points);
    EraseRange(d.m_gridColors, pointFrom, points);
    EraseRange(d.m_rowHeights, row, rowCount);
  }
  // The column removal below walks arrays already shortened by the row removal, so it needs the
  // remaining row count, but still the old column count as the width.
  const int rows = d.m_nRows - rowCount;
  if (colCount > 0) {
    d.m_cellTexts = RemoveColumns(d.m_cellTexts, rows, cols, col, colCount);
    d.m_cellAligns = RemoveColumns(d.m_cellAligns, rows, cols, col, colCount);
    d.m_spanStarts = RemoveColumns(d.m_spanStarts, rows, cols, col, colCount);
    d.m_spanEnds = RemoveColumns(d.m_spanEnds, rows, cols, col, colCount);
    d.m_cellBkColors = RemoveColumns(d.m_cellBkColors, rows, cols, col, colCount);
    d.m_cellFormats = RemoveColumns(d.m_cellFormats, rows, cols, col, colCount);
    d.m_gridLines = RemoveColumns(d.m_gridLines, rows + 1, cols + 1, col, colCount);
    d.m_gridColors = RemoveColumns(d.m_gridColors, rows + 1, cols + 1, col, colCount);
    EraseRange(d.m_colWidths, col, colCount);
  }
  d.m_nRows -= rowCount;
  d.m_nCols -= colCount;
  for (std::size_t i = 0; i < d.m_cellAligns.size(); ++i) {
    QzCellPair& align = d.m_cellAligns[i];
    QzCellPair& first = d.m_spanStarts[i];
    QzCellPair& last = d.m_spanEnds[i];
    if (align.first >= 4) {
      ShiftAfterDelete(first.first, last.first, col, colCount);
      // One remaining column is no longer a span: removing column 3 from a span 2..3 leaves 2..2,
      // and a code of 5 goes back to the plain alignment 1. The two axes are handled apart, so a
      // block can lose its column merge and keep its row merge.
      if (first.first >= last.first) {
        align.first %= 4;
        first.first = last.first = 0;
      }
    }
    if (align.second >= 4) {
      ShiftAfterDelete(first.second, last.second, row, rowCount);
      if (first.second >= last.second) {
        align.second %= 4;
        first.second = last.second = 0;
      }
    }
  }
  AdjustPointAfterDelete(d.m_nCurCol, d.m_nCurRow, col, row, colCount, rowCount);
  AdjustPointAfterDelete(d.m_rectSel.left, d.m_rectSel.top, col, row, colCount, rowCount);
  AdjustPointAfterDelete(d.m_rectSel.right, d.m_rectSel.bottom, col, row, colCount, rowCount);
  d.m_nSelMode = 0;
  // The caret and text selection are offsets into a cell's text, and the current cell may now be a
  // different one.
  d.m_nCaretPos = d.m_nSelStart = d.m_nSelEnd = d.m_nTextFirst = 0;
  d.m_selAreas.clear();
  // Printing reads the breaks and fixed counts as rows and columns of the
  // sheet: none may point past it.
  std::erase_if(d.m_rowBreaks, [&](std::int32_t b) { return b < 0 || b >= d.m_nRows; });
  std::erase_if(d.m_colBreaks, [&](std::int32_t b) { return b < 0 || b >= d.m_nCols; });
  QzRect& fixed = d.m_rectStatic;
  fixed.left = std::clamp<std::int32_t>(fixed.left, 0, d.m_nCols);
  // The leading count is limited first and the trailing count gets only what is left, so the two
  // never overlap. With 5 columns left, fixed counts of 3 and 4 become 3 and 2.
  fixed.right = std::clamp<std::int32_t>(fixed.right, 0, d.m_nCols - fixed.left);
  fixed.top = std::clamp<std::int32_t>(fixed.top, 0, d.m_nRows);
  fixed.bottom = std::clamp<std::int32_t>(fixed.bottom, 0, d.m_nRows - fixed.top);
}

void CQzrnDoc::GetRangeAlignment(QzCellPair& codes, bool& uniformH, bool& uniformV, bool& several) {
  CQzrnData& d = m_data;
  codes = {0, 0};
  uniformH = uniformV = true;
  several = false;
  if (d.m_nRows <= 0 || d.m_nCols <= 0) return;
  auto at = [&](int c, int r) {
    const std::size_t i = static_cast<std::size_t>(d.CellIndex(c, r));
    // This function does not fit the arrays first, so a cell beyond a short alignment array reads
    // as default.
    return i < d.m_cellAligns.size() ? d.m_cellAligns[i] : QzCellPair{};
  };
  several = d.m_nSelMode == 2 && !d.m_selAreas.empty();
  if (d.m_nSelMode < 2) {
    if (d.IsCellInside(d.m_nCurCol, d.m_nCurRow)) codes = at(d.m_nCurCol, d.m_nCurRow);
    // For a single cell a span code is reported as not uniform, although there is nothing to
    // compare it with.
    if (codes.first >= 4) uniformH = false;
    if (codes.second >= 4) uniformV = false;
    return;
  }
  ClampSelection();
  codes = at(d.m_rectSel.left, d.m_rectSel.top);
  // The rows stop as soon as both codes are known to differ, since further cells could not change
  // the answer.
  for (const QzRect& a : SelectedAreas())
    for (int r = a.top; r <= a.bottom && (uniformH || uniformV); ++r)
      for (int c = a.left; c <= a.right; ++c) {
        const QzCellPair x = at(c, r);
        if (x.first != codes.first) uniformH = false;
        if (x.second != codes.second) uniformV = false;
      }
}

// In range mode the old spans are dissolved before the new codes are written, and the result is
// true without comparing old and new. For the current cell alone, an unchanged code returns false
// and touches nothing.
bool CQzrnDoc::SetAlignment(int h, int v, bool setH, bool setV) {
  CQzrnData& d = m_data;
  if (d.m_nRows <= 0 || d.m_nCols <= 0) return false;
  FitArrays(d);
  if (d.m_nSelMode >= 2) {
    ClampSelection();
    // Refused before any area is changed, so a false here leaves the alignments as they were.
    if (!d.m_selAreas.empty() && ((setH && h >= 4) || (setV && v >= 4))) return false;
    for (const QzRect& a : SelectedAreas()) {
      // A span may reach beyond the area. Writing the area alone would leave its outside cells
      // with extents that point into cells no longer belonging to it.
      ClearSpansInRange(a, setH, setV);
      ApplyAlignmentToRange(h, v, a, setH, setV);
    }
    return true;
  }
  if (!d.IsCellInside(d.m_nCurCol, d.m_nCurRow)) return false;
  const std::size_t i = static_cast<std::size_t>(d.CellIndex(d.m_nCurCol, d.m_nCurRow));
  const QzCellPair old = d.m_cellAligns[i];
  // A single cell cannot form a span, so a span code is reduced to its plain part: 5 is stored as
  // 1. An axis that is not being set keeps its old code, even a span code.
  const QzCellPair now{setH ? h % 4 : old.first, setV ? v % 4 : old.second};
  if (now == old) return false;
  ClearSpan(d.m_nCurCol, d.m_nCurRow, setH, setV);
  // Stored after ClearSpan, which sets this cell's code to 0 along with the rest of the span.
  d.m_cellAligns[i] = now;
  return true;
}

// Each cell of a span stores the full extent, not just the first one: a horizontal span code over
// columns 1..3 gives all its cells start 1 and end 3. Plain codes store 0 for both, so no old
// extents remain.
void CQzrnDoc::ApplyAlignmentToRange(int h, int v, const QzRect& r, bool setH, bool setV) {
  CQzrnData& d = m_data;
  FitArrays(d);
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) {
      if (!d.IsCellInside(x, y)) continue;
      const std::size_t i = static_cast<std::size_t>(d.CellIndex(x, y));
      if (setH) {
        d.m_cellAligns[i].first = h;
        d.m_spanStarts[i].first = h < 4 ? 0 : r.left;
        d.m_spanEnds[i].first = h < 4 ? 0 : r.right;
      }
      if (setV) {
        d.m_cellAligns[i].second = v;
        d.m_spanStarts[i].second = v < 4 ? 0 : r.top;
        d.m_spanEnds[i].second = v < 4 ? 0 : r.bottom;
      }
    }
}

void CQzrnDoc::ClearSpansInRange(const QzRect& r, bool setH, bool setV) {
  CQzrnData& d = m_data;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) {
      if (!d.IsCellInside(x, y)) continue;
      // Read afresh for every cell, because dissolving a span at its first cell also clears the
      // later ones, which are then passed over.
      const QzCellPair a = d.m_cellAligns[static_cast<std::size_t>(d.CellIndex(x, y))];
      if ((setH && a.first >= 4) || (setV && a.second >= 4)) ClearSpan(x, y, setH, setV);
    }
}

void CQzrnDoc::ClearSpan(int col, int row, bool setH, bool setV) {
  CQzrnData& d = m_data;
  if ((!setH && !setV) || !d.IsCellInside(col, row)) return;
  FitArrays(d);
  const std::size_t i = static_cast<std::size_t>(d.CellIndex(col, row));
  const QzCellPair align = d.m_cellAligns[i];
  // Copies, not references: the loop below zeroes the stored extents, including this cell's, and
  // still has to compare the other cells with the old values.
  const QzCellPair first = d.m_spanStarts[i];
  const QzCellPair last = d.m_spanEnds[i];
  const bool spanH = align.first >= 4, spanV = align.second >= 4;
  if (!spanH && !spanV) return;
  // The cells of the old span: its columns and rows where it spans them,
  // else the cell's own column or row.
  const int l = spanH ? std::max(0, first.first) : col;
  const int r = spanH ? std::min(d.m_nCols - 1, last.first) : col;
  const int t = spanV ? std::max(0, first.second) : row;
  const int b = spanV ? std::min(d.m_nRows - 1, last.second) : row;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) {
      const std::size_t k = static_cast<std::size_t>(d.CellIndex(x, y));
      // Only the cells that belong to this very span.
      if (!(x == col && y == row) && !(d.m_spanStarts[k] == first && d.m_spanEnds[k] == last)) continue;
      // Only the axis being set is dissolved: a block merged both ways and cleared horizontally
      // keeps its row merge in each column. The code becomes 0 here, so the plain alignment is not
      // kept as it is in DeleteRowsCols.
      if (setH && d.m_cellAligns[k].first >= 4) {
        d.m_cellAligns[k].first = 0;
        d.m_spanStarts[k].first = d.m_spanEnds[k].first = 0;
      }
      if (setV && d.m_cellAligns[k].second >= 4) {
        d.m_cellAligns[k].second = 0;
        d.m_spanStarts[k].second = d.m_spanEnds[k].second = 0;
      }
    }
}

bool CQzrnDoc::GetSizeRange(QzRect& range, int& width, int& height, bool& sameWidth, bool& sameHeight) const {
  const CQzrnData& d = m_data;
  if (d.m_nRows <= 0 || d.m_nCols <= 0) return false;
  // The corners are inclusive, so the current cell alone has equal left and right, and equal top
  // and bottom.
  range = d.m_nSelMode >= 2 ? NormalizedSel() : QzRect{d.m_nCurCol, d.m_nCurRow, d.m_nCurCol, d.m_nCurRow};
  range.left = std::clamp(range.left, 0, d.m_nCols - 1);
  range.right = std::clamp(range.right, range.left, d.m_nCols - 1);
  range.top = std::clamp(range.top, 0, d.m_nRows - 1);
  range.bottom = std::clamp(range.bottom, range.top, d.m_nRows - 1);
  auto at = [](const std::vector<std::int32_t>& v, int i) {
    // A size missing from a short array counts as 0, because this const function cannot fit the
    // arrays.
    return static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : 0;
  };
  width = at(d.m_colWidths, range.left);
  height = at(d.m_rowHeights, range.top);
  sameWidth = sameHeight = true;
  for (int c = range.left; c <= range.right; ++c)
    if (at(d.m_colWidths, c) != width) sameWidth = false;
  for (int r = range.top; r <= range.bottom; ++r)
    if (at(d.m_rowHeights, r) != height) sameHeight = false;
  return true;
}

// Accepts corners in either order and cuts them to the sheet; on an empty sheet the upper limits
// are -1 and neither loop runs.
void CQzrnDoc::ApplySizes(const QzRect& range, int width, int height, bool setWidths, bool setHeights) {
  CQzrnData& d = m_data;
  const int l = std::max(0, std::min(range.left, range.right));
  const int r = std::min(d.m_nCols - 1, std::max(range.left, range.right));
  const int t = std::max(0, std::min(range.top, range.bottom));
  const int b = std::min(d.m_nRows - 1, std::max(range.top, range.bottom));
  if (setHeights)
    for (int y = t; y <= b; ++y) {
      // Growing fills with 0 up to this index: with 2 stored heights and a range starting at row
      // 5, rows 2 to 4 get 0, and row 5 gets `height` on the next line.
      if (d.m_rowHeights.size() <= static_cast<std::size_t>(y)) d.m_rowHeights.resize(static_cast<std::size_t>(y) + 1, 0);
      d.m_rowHeights[static_cast<std::size_t>(y)] = height;
    }
  if (setWidths)
    for (int x = l; x <= r; ++x) {
      if (d.m_colWidths.size() <= static_cast<std::size_t>(x)) d.m_colWidths.resize(static_cast<std::size_t>(x) + 1, 0);
      d.m_colWidths[static_cast<std::size_t>(x)] = width;
    }
}
