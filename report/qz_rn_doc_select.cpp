/*
 * Decides whether a cell or a header counts as selected. IsCellSelected tries the extra areas,
 * then the main rectangle, which NormalizedSel puts in order first because CellInArea needs left
 * <= right and top <= bottom.
 */
#include <algorithm>

#include "report/qz_rn_doc_model.h"
#include "report/qz_rn_layout.h"

QzRect CQzrnDocModel::NormalizedSel() const {
  const QzRect& r = m_data.m_rectSel;
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
}

bool CQzrnDocModel::CellInArea(const QzRect& area, int col, int row) const {
  // A header needs its full column or row: with 10 rows, the header of column 2 needs rows 0 to 9.
  const bool allRows = area.top == 0 && area.bottom == m_data.m_nRows - 1;
  const bool allCols = area.left == 0 && area.right == m_data.m_nCols - 1;
  const bool inCols = col >= area.left && col <= area.right;
  const bool inRows = row >= area.top && row <= area.bottom;
  if (col < 0 && row < 0) return allRows && allCols;
  if (row < 0) return allRows && inCols;
  if (col < 0) return allCols && inRows;
  return inCols && inRows;
}

bool CQzrnDocModel::IsCellSelected(int col, int row) const {
  if (m_data.m_nSelMode != 2) return false;
  for (const QzRect& area : m_data.m_selAreas)
    if (CellInArea(area, col, row)) return true;
  return CellInArea(NormalizedSel(), col, row);
}

int CQzrnDocModel::MarkTextBreaks(std::string& text) { return QzrnMarkTextBreaks(text); }
