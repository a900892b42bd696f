/*
 * Builds a report sheet in memory whose contents follow from the row and column numbers alone. The
 * arrays are sized first, because the filling loops then assign by index and indexing does not
 * grow a vector. Cells are filled in one pass and grid points in a second, since the two have
 * different counts.
 */
#include "report/qz_rn_sample.h"

#include <string>

#include "foundation/qz_column.h"

void QzrnSizeSheet(CQzrnData& sheet, int rows, int cols) {
  sheet.m_nRows = rows;
  sheet.m_nCols = cols;
  const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  // Grid points are the corners of cells, so 10 x 5 cells need 11 x 6 = 66 points.
  const std::size_t points = static_cast<std::size_t>(rows + 1) * static_cast<std::size_t>(cols + 1);
  sheet.m_cellTexts.assign(cells, std::string());
  sheet.m_cellBkColors.assign(cells, kQzrnBkColor);
  sheet.m_cellAligns.assign(cells, QzCellPair{0, 0});
  sheet.m_spanStarts.assign(cells, QzCellPair{0, 0});
  sheet.m_spanEnds.assign(cells, QzCellPair{0, 0});
  sheet.m_cellFormats.assign(cells, QzCellPair{2, 2});
  sheet.m_gridLines.assign(points, QzCellPair{1, 1});
  // WriteAttributeRows omits only the colour pair (0, 0), so saving a sheet left at these defaults
  // stores a colour row per point.
  sheet.m_gridColors.assign(points, QzColorPair{kQzrnGridColor, kQzrnGridColor});
  sheet.m_rowHeights.assign(static_cast<std::size_t>(rows), 80);
  sheet.m_colWidths.assign(static_cast<std::size_t>(cols), 200);
}

void QzrnMakeSampleReport(CQzrnData& sheet, int rows, int cols) {
  QzrnSizeSheet(sheet, rows, cols);
  sheet.m_strName = "资产负债表";
  sheet.m_strTitle = sheet.m_strName;
  sheet.m_strRptNo = "ZC01";
  sheet.m_nPrintFlags = 2;  // landscape, rows first
  sheet.m_sizePaper = {2970, 2100};
  sheet.m_rectBound = {150, 200, 150, 180};
  sheet.m_rectStatic = {1, 1, 0, 0};
  sheet.m_nScrFact = 120;
  sheet.m_nLpFact = 90;
  sheet.m_colBreaks = {cols / 2};
  sheet.m_rowBreaks = {rows / 3, 2 * rows / 3};
  sheet.m_strNote = "0 1 2\n1:" + std::string(40, 'x') + "汇总程序";
  sheet.m_vars.items = {{"#q", "get(A1)+1", 4, "第一格加一"}, {"#w", "\"报表\"+str(row())", 5, "行名"}};

  for (int r = 0; r < rows; ++r) {
    sheet.m_rowHeights[static_cast<std::size_t>(r)] = 70 + (r % 5) * 10;
    for (int c = 0; c < cols; ++c) {
      const std::size_t i = static_cast<std::size_t>(sheet.CellIndex(c, r));
      const std::string addr = ColumnLetters(c) + std::to_string(r + 1);
      // Row 1, column 1 gives 112648.12; adding 10 keeps two decimals.
      std::string display;
      if (r == 0)
        display = "\x1bP20\x1c\x1bG第" + std::to_string(c + 1) + "栏";
      else if (c == 0)
        display = "\x1bO黑体\x1c\x1bQ255\x1c项目" + std::to_string(r) + "（'期末'）";
      else
        display = std::to_string((r * 7919 + c * 104729) % 1000000) + "." + std::to_string(10 + (r + c) % 90);
      // The modulo wraps the last column to A: with five columns, E1 fetches from A1.
      const std::string fetch = "get(" + ColumnLetters((c + 1) % cols) + std::to_string(r + 1) + ")+sum(" +
                                addr + ":" + addr + ")";
      const std::string audit = addr + ">=0";
      // Two separators make three layers; without a third, ChildValue returns an empty string.
      sheet.m_cellTexts[i] = display + kQzrnLayerSep + fetch + kQzrnLayerSep + audit;
      sheet.m_cellBkColors[i] = (r + c) % 3 == 0 ? 0xCCFFFF : kQzrnBkColor;
      sheet.m_cellAligns[i] = {c == 0 ? 0 : 1, r % 3};
      sheet.m_cellFormats[i] = c == 0 ? QzCellPair{-1, 2} : QzCellPair{c % 3, 2};
    }
    // One text span over the first three columns every ten rows.
    if (r % 10 == 5 && cols >= 3) {
      // Runs after the column loop, which would otherwise overwrite these alignments. All three
      // cells carry the same corners, column first: row 5 stores (0, 5) and (2, 5).
      for (int c = 0; c < 3; ++c) {
        const std::size_t i = static_cast<std::size_t>(sheet.CellIndex(c, r));
        sheet.m_cellAligns[i] = {6, 0};
        sheet.m_spanStarts[i] = {0, r};
        sheet.m_spanEnds[i] = {2, r};
      }
    }
  }
  for (int c = 0; c < cols; ++c) sheet.m_colWidths[static_cast<std::size_t>(c)] = c == 0 ? 400 : 180 + (c % 4) * 20;
  // Both bounds are inclusive to reach the closing edges.
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= cols; ++c) {
      const std::size_t p = static_cast<std::size_t>(sheet.PointIndex(c, r));
      sheet.m_gridLines[p] = {r == 0 || r == rows ? 2 : (c % 4 == 3 ? 3 : 1), r == 1 ? 2 : 1};
      // Odd columns hold storage's default pair, so only even ones produce colour rows.
      sheet.m_gridColors[p] = {0, c % 2 == 0 ? 0x808080 : 0};
    }
  }
}
