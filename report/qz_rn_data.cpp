/*
 * Holds the value operations of a report sheet: construction, copying, swapping, range clamping,
 * and reading and writing blocks of cell texts. CopyFrom is the one copy path, which the copy
 * constructor and the assignment both use. PasteText and GetChangedRange share one block form, TAB
 * between fields and LF after each row with character 3 for an untouched cell, so what one returns
 * the other can apply. Cell access in both goes through CellIndex, so m_nCols has to match the
 * layout of m_cellTexts before either is called.
 */
#include "report/qz_rn_data.h"

#include <algorithm>
#include <utility>

namespace {

// Splits a block of cell texts into lines (at LF, after CR LF, LF CR and CR
// became LF); text after the last line break is no line. At least one line.
std::vector<std::string> BlockLines(const std::string& text) {
  // The first pass brings all line breaks to a single LF, so that the second pass has one
  // character to look for. A pair counts as one break: "a\r\nb\n" becomes "a\nb\n", while "\r\r\n"
  // becomes two LFs.
  std::string norm;
  norm.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      norm += '\n';
    } else if (c == '\n') {
      if (i + 1 < text.size() && text[i + 1] == '\r') ++i;
      norm += '\n';
    } else {
      norm += c;
    }
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each LF closes a line, so "a\nb\n" gives "a" and "b", and "a\nb" gives "a" alone.
  for (;;) {
    const std::size_t lf = norm.find('\n', start);
    if (lf == std::string::npos) break;
    lines.push_back(norm.substr(start, lf - start));
    start = lf + 1;
  }
  // Text without any break is taken whole as one line, and empty text gives one empty line;
  // PasteText relies on this when it calls lines.front().
  if (lines.empty()) lines.push_back(norm);
  return lines;
}

// Cuts a line at its tabs and keeps empty fields: n tabs give n + 1 fields, "a\t" gives "a" and
// "", and an empty line gives one empty field.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

// Makes the target equal to the source in length and content; the target's storage is reused where
// its capacity suffices.
template <typename T>
void CopyArray(std::vector<T>& to, const std::vector<T>& from) {
  to.resize(from.size());
  std::copy(from.begin(), from.end(), to.begin());
}

}  // namespace

// A sheet of 0 x 0 cells still has (0 + 1) x (0 + 1) = 1 grid point, so both point arrays start
// with one entry while the per-cell arrays stay empty.
CQzrnData::CQzrnData() {
  m_gridLines.push_back({1, 1});
  m_gridColors.push_back({kQzrnGridColor, kQzrnGridColor});
}

// The members first take their default initialisers, so the new sheet starts with a default m_vars
// instead of the variables of the source.
CQzrnData::CQzrnData(const CQzrnData& other) { CopyFrom(other); }

CQzrnData& CQzrnData::operator=(const CQzrnData& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

void CQzrnData::ClampGeometry() {
  // Negative counts are treated as 0 for the limits below; m_nCols and m_nRows themselves are not
  // changed, nor are the arrays resized.
  const int cols = std::max(m_nCols, 0), rows = std::max(m_nRows, 0);
  for (auto& w : m_colWidths) w = std::clamp(w, 0, kQzrnMaxCellSize);
  for (auto& h : m_rowHeights) h = std::clamp(h, 0, kQzrnMaxCellSize);
  m_sizePaper.cx = std::clamp(m_sizePaper.cx, 0, kQzrnMaxPaper);
  m_sizePaper.cy = std::clamp(m_sizePaper.cy, 0, kQzrnMaxPaper);
  for (std::int32_t* m : {&m_rectBound.left, &m_rectBound.top, &m_rectBound.right, &m_rectBound.bottom})
    *m = std::clamp(*m, 0, kQzrnMaxPaper);
  // Fixed counts and break marks may stand beyond a sheet that lost rows or
  // columns (printing then refuses, or ignores the mark); they are kept
  // within the largest sheet, and each mark once.
  QzRect& f = m_rectStatic;
  f.left = std::clamp(f.left, 0, kQzrnMaxCols);
  f.right = std::clamp(f.right, 0, kQzrnMaxCols);
  f.top = std::clamp(f.top, 0, kQzrnMaxRows);
  f.bottom = std::clamp(f.bottom, 0, kQzrnMaxRows);
  // Keeps the first occurrence of each mark in its original order. With a limit of 60, {5, 70, 5,
  // -1, 3} becomes {5, 3}.
  auto keepBreaks = [](std::vector<std::int32_t>& breaks, int n) {
    std::vector<std::int32_t> kept;
    for (std::int32_t b : breaks)
      if (b >= 0 && b < n && std::find(kept.begin(), kept.end(), b) == kept.end()) kept.push_back(b);
    breaks.swap(kept);
  };
  keepBreaks(m_colBreaks, kQzrnMaxCols);
  keepBreaks(m_rowBreaks, kQzrnMaxRows);
  m_nLpFact = std::clamp(m_nLpFact, kQzrnMinScale, kQzrnMaxScale);
  m_nScrFact = std::clamp(m_nScrFact, kQzrnMinZoom, kQzrnMaxZoom);
  // An empty sheet gets 0 as its last index, because std::clamp needs an upper bound that is not
  // below the lower one.
  const int lastCol = std::max(cols - 1, 0), lastRow = std::max(rows - 1, 0);
  m_nCurCol = std::clamp(m_nCurCol, 0, lastCol);
  m_nCurRow = std::clamp(m_nCurRow, 0, lastRow);
  // These text positions get a lower bound alone; they are not compared with the length of the
  // current cell's text.
  for (int* p : {&m_nTextFirst, &m_nCaretPos, &m_nSelStart, &m_nSelEnd}) *p = std::max(*p, 0);
  // Each edge is clamped by itself and the edges are not reordered, so a rectangle with left
  // greater than right can stay that way.
  auto inside = [&](QzRect& r) {
    r.left = std::clamp(r.left, 0, lastCol);
    r.right = std::clamp(r.right, 0, lastCol);
    r.top = std::clamp(r.top, 0, lastRow);
    r.bottom = std::clamp(r.bottom, 0, lastRow);
  };
  inside(m_rectSel);
  for (QzRect& r : m_selAreas) inside(r);
  for (auto* spans : {&m_spanStarts, &m_spanEnds})
    for (QzCellPair& p : *spans) {
      p.first = std::clamp(p.first, 0, lastCol);
      p.second = std::clamp(p.second, 0, lastRow);
    }
}

// The members are listed by hand, so a new one must be added here and in SwapAll or it is silently
// left behind. The stored stamps travel along, so a copy counts as the same loaded state as its
// source.
void CQzrnData::CopyFrom(const CQzrnData& o) {
  if (this == &o) return;
  m_strTitle = o.m_strTitle;
  m_strRptNo = o.m_strRptNo;
  m_strNote = o.m_strNote;
  m_strName = o.m_strName;
  m_strSignature = o.m_strSignature;
  m_strWritePsd = o.m_strWritePsd;
  m_strReadPsd = o.m_strReadPsd;
  m_nRows = o.m_nRows;
  m_nCols = o.m_nCols;
  CopyArray(m_rowHeights, o.m_rowHeights);
  CopyArray(m_colWidths, o.m_colWidths);
  CopyArray(m_gridLines, o.m_gridLines);
  CopyArray(m_gridColors, o.m_gridColors);
  CopyArray(m_cellBkColors, o.m_cellBkColors);
  CopyArray(m_cellAligns, o.m_cellAligns);
  CopyArray(m_spanStarts, o.m_spanStarts);
  CopyArray(m_spanEnds, o.m_spanEnds);
  CopyArray(m_cellFormats, o.m_cellFormats);
  CopyArray(m_cellTexts, o.m_cellTexts);
  m_rectBound = o.m_rectBound;
  m_rectStatic = o.m_rectStatic;
  m_sizePaper = o.m_sizePaper;
  CopyArray(m_colBreaks, o.m_colBreaks);
  CopyArray(m_rowBreaks, o.m_rowBreaks);
  m_nPrintFlags = o.m_nPrintFlags;
  m_nScrFact = o.m_nScrFact;
  m_nLpFact = o.m_nLpFact;
  m_nCurCol = o.m_nCurCol;
  m_nCurRow = o.m_nCurRow;
  m_nTextFirst = o.m_nTextFirst;
  m_nCaretPos = o.m_nCaretPos;
  m_nSelMode = o.m_nSelMode;
  CopyArray(m_selAreas, o.m_selAreas);
  m_rectSel = o.m_rectSel;
  m_nSelStart = o.m_nSelStart;
  m_nSelEnd = o.m_nSelEnd;
  m_storedStamps = o.m_storedStamps;
}

// Exchanges contents without copying the cell arrays. Unlike CopyFrom it moves m_vars too, while
// m_fileHelper stays with its object.
void CQzrnData::SwapAll(CQzrnData& o) {
  using std::swap;
  swap(m_strTitle, o.m_strTitle);
  swap(m_strRptNo, o.m_strRptNo);
  swap(m_strNote, o.m_strNote);
  swap(m_strName, o.m_strName);
  swap(m_strSignature, o.m_strSignature);
  swap(m_strWritePsd, o.m_strWritePsd);
  swap(m_strReadPsd, o.m_strReadPsd);
  swap(m_nRows, o.m_nRows);
  swap(m_nCols, o.m_nCols);
  swap(m_rowHeights, o.m_rowHeights);
  swap(m_colWidths, o.m_colWidths);
  swap(m_gridLines, o.m_gridLines);
  swap(m_gridColors, o.m_gridColors);
  swap(m_cellBkColors, o.m_cellBkColors);
  swap(m_cellAligns, o.m_cellAligns);
  swap(m_spanStarts, o.m_spanStarts);
  swap(m_spanEnds, o.m_spanEnds);
  swap(m_cellFormats, o.m_cellFormats);
  swap(m_cellTexts, o.m_cellTexts);
  swap(m_rectBound, o.m_rectBound);
  swap(m_rectStatic, o.m_rectStatic);
  swap(m_sizePaper, o.m_sizePaper);
  swap(m_colBreaks, o.m_colBreaks);
  swap(m_rowBreaks, o.m_rowBreaks);
  swap(m_nPrintFlags, o.m_nPrintFlags);
  swap(m_nScrFact, o.m_nScrFact);
  swap(m_nLpFact, o.m_nLpFact);
  swap(m_nCurCol, o.m_nCurCol);
  swap(m_nCurRow, o.m_nCurRow);
  swap(m_nTextFirst, o.m_nTextFirst);
  swap(m_nCaretPos, o.m_nCaretPos);
  swap(m_nSelMode, o.m_nSelMode);
  swap(m_selAreas, o.m_selAreas);
  swap(m_rectSel, o.m_rectSel);
  swap(m_nSelStart, o.m_nSelStart);
  swap(m_nSelEnd, o.m_nSelEnd);
  swap(m_vars, o.m_vars);
  swap(m_storedStamps, o.m_storedStamps);
}

std::string CQzrnData::PasteText(const std::string& text, int startCol, int startRow) {
  std::string result;
  const std::vector<std::string> lines = BlockLines(text);
  // The first line sets the width of the whole block: longer lines are cut to it, and the missing
  // fields of shorter ones count as empty and blank their cells. "a\tb\nc\n" is 2 x 2 and empties
  // the cell right of "c".
  const int blockCols = static_cast<int>(SplitFields(lines.front()).size());
  const int blockRows = static_cast<int>(lines.size());
  if (startCol < 0 || startRow < 0) return result;
  for (int i = 0; i < blockRows && startRow + i < m_nRows; ++i) {
    const std::vector<std::string> fields = SplitFields(lines[static_cast<std::size_t>(i)]);
    for (int j = 0; j < blockCols && startCol + j < m_nCols; ++j) {
      const std::size_t idx = static_cast<std::size_t>(CellIndex(startCol + j, startRow + i));
      if (idx >= m_cellTexts.size()) continue;
      // The old text is taken before the write, since it forms the undo block. Pasting "x\t\x03\n"
      // over "a", "b" leaves "x", "b" and returns "a\t\x03\n".
      std::string old = m_cellTexts[idx];
      const std::string fresh =
          static_cast<std::size_t>(j) < fields.size() ? fields[static_cast<std::size_t>(j)] : std::string();
      if (fresh != std::string(1, kQzrnUnchanged)) m_cellTexts[idx] = fresh;
      if (m_cellTexts[idx] == old) old = std::string(1, kQzrnUnchanged);
      result += old;
      // A row ends at the last column of the block or of the sheet, whichever comes first, so a
      // clipped paste still returns well-formed rows. Three fields pasted at column 2 of a
      // 4-column sheet return two, the second followed by LF.
      result += (j != blockCols - 1 && startCol + j != m_nCols - 1) ? '\t' : '\n';
    }
  }
  return result;
}

std::string CQzrnData::GetChangedRange(const CQzrnData& other, QzRect& rect) const {
  // Sheets of different size are compared over their common part; differences beyond it are not
  // reported.
  const int cols = std::min(m_nCols, other.m_nCols);
  const int rows = std::min(m_nRows, other.m_nRows);
  if (cols <= 0 || rows <= 0) return {};
  // Starts inside out, so that the first differing cell sets all four edges. Differences at
  // (column 1, row 2) and (column 3, row 0) give left 1, top 0, right 3, bottom 2.
  QzRect r{cols - 1, rows - 1, 0, 0};
  bool any = false;
  // Each sheet computes the index with its own column count, which keeps cells aligned when the
  // widths differ. An index past the stored texts reads as empty; the static string keeps the
  // returned reference valid.
  auto textOf = [](const CQzrnData& d, int c, int row) -> const std::string& {
    static const std::string empty;
    const std::size_t idx = static_cast<std::size_t>(d.CellIndex(c, row));
    return idx < d.m_cellTexts.size() ? d.m_cellTexts[idx] : empty;
  };
  for (int row = 0; row < rows; ++row) {
    for (int c = 0; c < cols; ++c) {
      if (textOf(*this, c, row) != textOf(other, c, row)) {
        any = true;
        r.left = std::min(r.left, c);
        r.top = std::min(r.top, row);
        r.right = std::max(r.right, c);
        r.bottom = std::max(r.bottom, row);
      }
    }
  }
  rect = r;
  if (!any) return {};
  std::string result;
  // The LF after each row, the last included, is needed for BlockLines to count that row when the
  // block is pasted at (left, top).
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int c = r.left; c <= r.right; ++c) {
      const std::string& theirs = textOf(other, c, row);
      if (theirs != textOf(*this, c, row))
        result += theirs;
      else
        result += kQzrnUnchanged;
      result += c < r.right ? '\t' : '\n';
    }
  }
  return result;
}
