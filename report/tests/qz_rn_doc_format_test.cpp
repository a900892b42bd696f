// Layout operations of the report document on a real sheet: inserting and
// deleting rows and columns through spans, alignment codes and spans, sizes,
// and the undo of each.

#include <gtest/gtest.h>

#include "report/qz_rn_doc.h"
#include "report/qz_rn_sample.h"

namespace {

class DocFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QzrnSizeSheet(d(), 10, 6);
    for (int r = 0; r < 10; ++r) {
      d().m_rowHeights[static_cast<std::size_t>(r)] = 60 + r;
      for (int c = 0; c < 6; ++c) Text(c, r) = std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
    }
    for (int c = 0; c < 6; ++c) d().m_colWidths[static_cast<std::size_t>(c)] = 200 + c;
  }
  CQzrnData& d() { return doc.m_data; }
  std::string& Text(int c, int r) { return d().m_cellTexts[static_cast<std::size_t>(d().CellIndex(c, r))]; }
  QzCellPair& Align(int c, int r) { return d().m_cellAligns[static_cast<std::size_t>(d().CellIndex(c, r))]; }
  QzCellPair& Start(int c, int r) { return d().m_spanStarts[static_cast<std::size_t>(d().CellIndex(c, r))]; }
  QzCellPair& End(int c, int r) { return d().m_spanEnds[static_cast<std::size_t>(d().CellIndex(c, r))]; }
  // A vertical span (centred across rows) over column c, rows top..bottom.
  void VerticalSpan(int c, int top, int bottom) {
    for (int r = top; r <= bottom; ++r) {
      Align(c, r) = {0, 4};
      Start(c, r) = {0, top};
      End(c, r) = {0, bottom};
    }
  }
  void SelectRange(int l, int t, int r, int b) {
    d().m_nSelMode = 2;
    d().m_rectSel = {l, t, r, b};
    d().m_nCurCol = l;
    d().m_nCurRow = t;
  }
  void CheckArraySizes() {
    const std::size_t cells = static_cast<std::size_t>(d().m_nRows * d().m_nCols);
    const std::size_t points = static_cast<std::size_t>((d().m_nRows + 1) * (d().m_nCols + 1));
    EXPECT_EQ(d().m_cellTexts.size(), cells);
    EXPECT_EQ(d().m_cellAligns.size(), cells);
    EXPECT_EQ(d().m_cellFormats.size(), cells);
    EXPECT_EQ(d().m_cellBkColors.size(), cells);
    EXPECT_EQ(d().m_gridLines.size(), points);
    EXPECT_EQ(d().m_gridColors.size(), points);
    EXPECT_EQ(d().m_rowHeights.size(), static_cast<std::size_t>(d().m_nRows));
    EXPECT_EQ(d().m_colWidths.size(), static_cast<std::size_t>(d().m_nCols));
  }
  CQzrnDoc doc;
};

TEST_F(DocFormatTest, AppendedRowsCopyTheLastRowButNotItsTextOrFormat) {
  d().m_cellBkColors[static_cast<std::size_t>(d().CellIndex(2, 9))] = 0x00FFFF;
  d().m_cellFormats[static_cast<std::size_t>(d().CellIndex(2, 9))] = {0, 0};
  Align(2, 9) = {1, 2};
  d().m_gridLines[static_cast<std::size_t>(d().PointIndex(2, 9))] = {2, 0};
  doc.InsertRows(10, 2);
  ASSERT_EQ(d().m_nRows, 12);
  CheckArraySizes();
  for (int r : {10, 11}) {
    EXPECT_EQ(d().m_rowHeights[static_cast<std::size_t>(r)], 69);
    EXPECT_EQ(d().m_cellBkColors[static_cast<std::size_t>(d().CellIndex(2, r))], 0x00FFFF);
    EXPECT_EQ(Align(2, r), (QzCellPair{1, 2}));
    EXPECT_EQ(d().m_cellFormats[static_cast<std::size_t>(d().CellIndex(2, r))], (QzCellPair{2, 2}));
    EXPECT_EQ(Text(2, r), "");
    EXPECT_EQ(d().m_gridLines[static_cast<std::size_t>(d().PointIndex(2, r))], (QzCellPair{2, 0}));
  }
  EXPECT_EQ(Text(2, 9), "C10");
}

TEST_F(DocFormatTest, InsertIntoAnEmptySheetUsesWhiteCellsAndThinGreyLines) {
  CQzrnDoc empty;
  empty.InsertColumns(0, 2);
  empty.InsertRows(0, 3);
  const CQzrnData& e = empty.m_data;
  ASSERT_EQ(e.m_nRows, 3);
  ASSERT_EQ(e.m_nCols, 2);
  EXPECT_EQ(e.m_rowHeights, (std::vector<std::int32_t>{70, 70, 70}));
  EXPECT_EQ(e.m_colWidths, (std::vector<std::int32_t>{300, 300}));
  EXPECT_EQ(e.m_gridLines.size(), 12u);
  for (const QzCellPair& p : e.m_gridLines) EXPECT_EQ(p, (QzCellPair{1, 1}));
  for (const QzColorPair& p : e.m_gridColors) EXPECT_EQ(p, (QzColorPair{kQzrnGridColor, kQzrnGridColor}));
  for (QzCellAttr bk : e.m_cellBkColors) EXPECT_EQ(bk, 0xFFFFFF);
}

TEST_F(DocFormatTest, InsertingRowsInsideOrAboveASpan) {
  struct Case {
    int at;
    int top, bottom;  // the span after inserting 2 rows
  };
  for (const Case& c : {Case{3, 2, 6}, Case{2, 2, 6}, Case{4, 2, 6}, Case{1, 4, 6}, Case{5, 2, 4}}) {
    SetUp();
    doc.m_data.m_nRows = 10;
    VerticalSpan(1, 2, 4);
    doc.InsertRows(c.at, 2);
    // Every cell of the span (old and new rows) carries the same extents.
    for (int r = c.top; r <= c.bottom; ++r) {
      EXPECT_EQ(Align(1, r).second, 4) << "at " << c.at << " row " << r;
      EXPECT_EQ(Start(1, r).second, c.top) << "at " << c.at;
      EXPECT_EQ(End(1, r).second, c.bottom) << "at " << c.at;
    }
  }
}

TEST_F(DocFormatTest, InsertedColumnsShiftTextsButNotFormulas) {
  Text(3, 0) = std::string("x") + kQzrnLayerSep + "get(A1)";
  doc.InsertColumns(1, 1);
  EXPECT_EQ(d().m_nCols, 7);
  CheckArraySizes();
  EXPECT_EQ(Text(0, 0), "A1");
  EXPECT_EQ(Text(1, 0), "");
  EXPECT_EQ(Text(2, 0), "B1");
  EXPECT_EQ(Text(4, 0), std::string("x") + kQzrnLayerSep + "get(A1)");
  EXPECT_EQ(d().m_colWidths[1], 201);
}

TEST_F(DocFormatTest, DeletingRowsAndColumnsMovesSizesSpansAndTheCurrentCell) {
  VerticalSpan(2, 3, 5);
  for (int c = 1; c <= 4; ++c) {
    Align(c, 8) = {6, 0};
    Start(c, 8) = {1, 0};
    End(c, 8) = {4, 0};
  }
  d().m_gridLines[static_cast<std::size_t>(d().PointIndex(5, 10))] = {0, 2};  // bottom border of F10
  d().m_nCurCol = 5;
  d().m_nCurRow = 4;
  // Rows 4 and 5 (1-based 5, 6) and column E (4).
  doc.DeleteRowsCols(4, 4, 1, 2);
  ASSERT_EQ(d().m_nRows, 8);
  ASSERT_EQ(d().m_nCols, 5);
  CheckArraySizes();
  EXPECT_EQ(d().m_rowHeights[4], 66);
  EXPECT_EQ(d().m_colWidths[4], 205);
  EXPECT_EQ(Text(4, 4), "F7");
  EXPECT_EQ(d().m_gridLines[static_cast<std::size_t>(d().PointIndex(4, 8))], (QzCellPair{0, 2}));
  // The vertical span is down to one row: plain centred, no extents.
  EXPECT_EQ(Align(2, 3), (QzCellPair{0, 0}));
  EXPECT_EQ(Start(2, 3), (QzCellPair{0, 0}));
  // The horizontal span lost its last column: it ends one column earlier.
  EXPECT_EQ(Align(1, 6).first, 6);
  EXPECT_EQ(End(1, 6).first, 3);
  // The current cell in the band moves to its start; range mode ends.
  EXPECT_EQ(d().m_nCurCol, 4);
  EXPECT_EQ(d().m_nCurRow, 4);
  EXPECT_EQ(d().m_nSelMode, 0);
  // A band outside the sheet changes nothing.
  doc.DeleteRowsCols(0, 7, 0, 2);
  EXPECT_EQ(d().m_nRows, 8);
}

TEST_F(DocFormatTest, DeletingABandOverTheTopOfASpanKeepsEveryLeftCellInIt) {
  // A vertical span over rows 3..8 of column B and a horizontal one over
  // columns C..F of row 1; each band starts before the span and ends inside.
  struct Case {
    int col, row, cols, rows;
    int first, last;  // the span after the deletion
  };
  for (const Case& c : {Case{0, 2, 0, 2, 2, 6}, Case{0, 3, 0, 3, 3, 5}, Case{1, 0, 2, 0, 1, 3}}) {
    SetUp();
    const bool rows = c.rows > 0;
    if (rows) {
      VerticalSpan(1, 3, 8);
    } else {
      for (int col = 2; col <= 5; ++col) {
        Align(col, 1) = {6, 0};
        Start(col, 1) = {2, 0};
        End(col, 1) = {5, 0};
      }
    }
    doc.DeleteRowsCols(c.col, c.row, c.cols, c.rows);
    CheckArraySizes();
    for (int i = c.first; i <= c.last; ++i) {
      const int col = rows ? 1 : i, row = rows ? i : 1;
      const int code = rows ? Align(col, row).second : Align(col, row).first;
      const int first = rows ? Start(col, row).second : Start(col, row).first;
      const int last = rows ? End(col, row).second : End(col, row).first;
      EXPECT_EQ(code, rows ? 4 : 6) << "case " << c.first << " cell " << i;
      EXPECT_EQ(first, c.first) << "case " << c.first << " cell " << i;
      EXPECT_EQ(last, c.last) << "case " << c.first << " cell " << i;
    }
  }
  // The span's first surviving column holds the text drawn for the span.
  EXPECT_EQ(Text(1, 1), "D2");
}

TEST_F(DocFormatTest, InsertingColumnsAtOrInsideAHorizontalSpan) {
  // A title centred across C..F of row 2, its text in C.
  struct Case {
    int at;
    int first, last;  // the span after inserting 2 columns
  };
  for (const Case& c : {Case{2, 4, 7}, Case{3, 2, 7}, Case{5, 2, 7}, Case{1, 4, 7}}) {
    SetUp();
    for (int col = 2; col <= 5; ++col) {
      Align(col, 1) = {5, 2};
      Start(col, 1) = {2, 0};
      End(col, 1) = {5, 0};
    }
    doc.InsertColumns(c.at, 2);
    CheckArraySizes();
    // The title stays in the span's first column, the one drawn.
    EXPECT_EQ(Text(c.first, 1), "C2") << "at " << c.at;
    // Every cell of the span carries it; new columns left in front of a
    // span moved right get its plain code and no extents.
    for (int col = 0; col < d().m_nCols; ++col) {
      const bool inside = col >= c.first && col <= c.last;
      const bool inFront = c.at == 2 && col >= 2 && col < 4;
      const QzCellPair want = inside ? QzCellPair{5, 2} : inFront ? QzCellPair{1, 2} : QzCellPair{0, 0};
      EXPECT_EQ(Align(col, 1), want) << "at " << c.at << " column " << col;
      EXPECT_EQ(Start(col, 1).first, inside ? c.first : 0) << "at " << c.at << " column " << col;
      EXPECT_EQ(End(col, 1).first, inside ? c.last : 0) << "at " << c.at << " column " << col;
    }
  }
}

TEST_F(DocFormatTest, DeletingEveryColumnAndClampingBreaksAndFixedCounts) {
  d().m_rowBreaks = {2, 8};
  d().m_colBreaks = {1, 4};
  d().m_rectStatic = {2, 3, 1, 3};
  doc.DeleteRowsCols(0, 5, 3, 5);
  EXPECT_EQ(d().m_nRows, 5);
  EXPECT_EQ(d().m_nCols, 3);
  EXPECT_EQ(d().m_rowBreaks, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(d().m_colBreaks, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(d().m_rectStatic, (QzRect{2, 3, 1, 2}));
  doc.DeleteRowsCols(0, 0, 3, 0);
  EXPECT_EQ(d().m_nCols, 0);
  EXPECT_EQ(d().m_nCurCol, 0);
  EXPECT_TRUE(d().m_colBreaks.empty());
  EXPECT_EQ(d().m_rectStatic.left + d().m_rectStatic.right, 0);
}

TEST_F(DocFormatTest, StructureUndoRestoresTheSheet) {
  const CQzrnData before = d();
  doc.PushStructureUndo({1, 2, -2, -3});
  doc.DeleteRowsCols(1, 2, 2, 3);
  ASSERT_EQ(doc.ReplayUndo(true), 10);
  EXPECT_EQ(d().m_nRows, before.m_nRows);
  EXPECT_EQ(d().m_cellTexts, before.m_cellTexts);
  EXPECT_EQ(d().m_rowHeights, before.m_rowHeights);
  ASSERT_EQ(doc.ReplayUndo(false), 10);
  EXPECT_EQ(d().m_nRows, 7);
}

TEST_F(DocFormatTest, SpanCodesOnCellsRangesAndCtrlAreas) {
  // A single cell: a span code stands for its plain form.
  d().m_nCurCol = 1;
  d().m_nCurRow = 1;
  Align(1, 1) = {2, 0};
  EXPECT_TRUE(doc.SetAlignment(4, 0, true, false));
  EXPECT_EQ(Align(1, 1), (QzCellPair{0, 0}));
  EXPECT_FALSE(doc.SetAlignment(4, 0, true, false));  // unchanged
  // A range: every cell carries the whole range as its span.
  SelectRange(3, 2, 1, 3);  // selected from the right
  EXPECT_TRUE(doc.SetAlignment(6, 0, true, false));
  for (int r = 2; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) {
      EXPECT_EQ(Align(c, r).first, 6);
      EXPECT_EQ(Start(c, r).first, 1);
      EXPECT_EQ(End(c, r).first, 3);
    }
  QzCellPair codes;
  bool sameH = false, sameV = false, several = true;
  doc.GetRangeAlignment(codes, sameH, sameV, several);
  EXPECT_EQ(codes.first, 6);
  EXPECT_TRUE(sameH);
  EXPECT_FALSE(several);
  // A plain code on part of the span dissolves the whole old span.
  SelectRange(3, 2, 3, 2);
  d().m_nSelMode = 0;
  d().m_nCurCol = 3;
  d().m_nCurRow = 2;
  EXPECT_TRUE(doc.SetAlignment(2, 0, true, false));
  for (int c = 1; c <= 2; ++c) {
    EXPECT_EQ(Align(c, 2).first, 0) << c;
    EXPECT_EQ(End(c, 2).first, 0) << c;
  }
  EXPECT_EQ(Align(3, 2).first, 2);
  // Spans over Ctrl areas are refused and change nothing.
  SelectRange(0, 5, 1, 5);
  d().m_selAreas = {{3, 7, 4, 7}};
  const auto aligns = d().m_cellAligns;
  EXPECT_FALSE(doc.SetAlignment(5, 0, true, false));
  EXPECT_EQ(d().m_cellAligns, aligns);
  doc.GetRangeAlignment(codes, sameH, sameV, several);
  EXPECT_TRUE(several);
  // Plain codes over Ctrl areas apply to every area.
  EXPECT_TRUE(doc.SetAlignment(1, 0, true, false));
  EXPECT_EQ(Align(4, 7).first, 1);
  EXPECT_EQ(Align(0, 5).first, 1);
}

TEST_F(DocFormatTest, AlignmentAndSizeUndoRecords) {
  SelectRange(0, 0, 2, 1);
  const auto aligns = d().m_cellAligns, starts = d().m_spanStarts, ends = d().m_spanEnds;
  doc.SetAlignment(0, 4, false, true);
  ReportUndoRecord rec;
  ASSERT_TRUE(doc.BuildAlignUndo(aligns, starts, ends, rec));
  doc.PushUndo(rec, true, true, true);
  ASSERT_EQ(doc.ReplayUndo(true), 4);
  EXPECT_EQ(d().m_cellAligns, aligns);
  EXPECT_EQ(d().m_spanEnds, ends);

  QzRect range;
  int w = 0, h = 0;
  bool sameW = true, sameH = true;
  SelectRange(2, 1, 0, 3);
  ASSERT_TRUE(doc.GetSizeRange(range, w, h, sameW, sameH));
  EXPECT_EQ(range, (QzRect{0, 1, 2, 3}));
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 61);
  EXPECT_FALSE(sameW);
  EXPECT_FALSE(sameH);
  const auto widths = d().m_colWidths, heights = d().m_rowHeights;
  doc.ApplySizes(range, 150, 2000, true, false);
  EXPECT_EQ(d().m_colWidths[2], 150);
  EXPECT_EQ(d().m_rowHeights, heights);
  ASSERT_TRUE(doc.BuildSizeUndo(widths, heights, rec));
  doc.PushUndo(rec, true, true, true);
  ASSERT_EQ(doc.ReplayUndo(true), 3);
  EXPECT_EQ(d().m_colWidths, widths);
}

TEST_F(DocFormatTest, NumberFormatsOverCtrlAreasInOneUndoStep) {
  SelectRange(0, 0, 1, 0);
  d().m_selAreas = {{4, 4, 4, 5}};
  const std::string undo = doc.SetNumberFormat(-1, 0, true);
  EXPECT_EQ(d().m_cellFormats[static_cast<std::size_t>(d().CellIndex(4, 5))], (QzCellPair{-1, 0}));
  EXPECT_EQ(d().m_cellFormats[static_cast<std::size_t>(d().CellIndex(1, 0))], (QzCellPair{-1, 0}));
  EXPECT_EQ(d().m_cellFormats[static_cast<std::size_t>(d().CellIndex(2, 0))], (QzCellPair{2, 2}));
  ReportUndoRecord rec;
  rec.nKind = 6;
  rec.sText = undo;
  doc.PushUndo(rec, true, true, true);
  ASSERT_EQ(doc.ReplayUndo(true), 6);
  for (const QzCellPair& f : d().m_cellFormats) EXPECT_EQ(f, (QzCellPair{2, 2}));
}

TEST_F(DocFormatTest, SelectionFormatReportsMixedSizes) {
  struct Case {
    const char* first;
    const char* second;
    bool mixed;
  };
  const Case cases[] = {
      {"\x1bP20\x1c" "A1", "B1", true},
      {"A1", "\x1bP20\x1c" "B1", true},
      {"A1", "B\x1bP20\x1c" "1", true},
      {"\x1bP20\x1c" "A1", "\x1bP20\x1c" "B1", false},
      {"\x1bP14\x1c" "A1", "B1", false},
      {"A1", "", false},
  };
  for (const Case& c : cases) {
    Text(0, 0) = c.first;
    Text(1, 0) = c.second;
    for (bool backwards : {false, true}) {
      if (backwards) SelectRange(1, 0, 0, 0);
      else SelectRange(0, 0, 1, 0);
      LOGFONT font;
      std::uint32_t color = 0;
      std::string mixed;
      doc.GetSelectionFormat(font, color, mixed);
      EXPECT_EQ(mixed.find("\x1bP") != std::string::npos, c.mixed) << c.first << " | " << c.second << " " << backwards;
    }
  }
}

}  // namespace
