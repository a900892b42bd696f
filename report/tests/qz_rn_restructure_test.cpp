// Reworking a report that already holds page breaks and formulas: rows and
// columns inserted and deleted, then calculation.

#include <QPushButton>
#include <QTest>

#include "report/bb_calc.h"
#include "report/bb_format_dlg.h"
#include "report_doc_fixture.h"

namespace rntest {
namespace {

// Page breaks mark the rows and columns they stand on: rows and columns
// inserted or deleted before them move them along, so every page still
// ends where the user set it.
TEST(ReportRestructurePages, BreaksMoveWithTheirRowsAndColumns) {
  struct Case {
    bool insert;
    int col, row, cols, rows;
    std::vector<std::int32_t> rowBreaks, colBreaks;  // afterwards
  };
  // Before: 20 rows, 10 columns, breaks on rows 5 and 12, columns 3 and 7.
  const Case cases[] = {
      {true, 0, 0, 0, 2, {7, 14}, {3, 7}},    // two rows at the top
      {true, 0, 5, 0, 1, {6, 13}, {3, 7}},    // a row at the break's own row
      {true, 0, 6, 0, 3, {5, 15}, {3, 7}},    // rows between the breaks
      {true, 0, 20, 0, 2, {5, 12}, {3, 7}},   // rows appended
      {true, 4, 0, 2, 0, {5, 12}, {3, 9}},    // columns between the breaks
      {true, 0, 0, 1, 1, {6, 13}, {4, 8}},    // a row and a column at the top
      {false, 0, 0, 0, 2, {3, 10}, {3, 7}},   // two rows from the top
      {false, 0, 4, 0, 3, {9}, {3, 7}},       // a band over a break drops it
      {false, 0, 13, 0, 7, {5, 12}, {3, 7}},  // rows after the breaks
      {false, 4, 0, 2, 0, {5, 12}, {3, 5}},   // columns between the breaks
      {false, 0, 6, 0, 6, {5}, {3, 7}},       // breaks made adjacent keep the first
  };
  for (const Case& c : cases) {
    CQzrnDoc doc;
    QzrnSizeSheet(doc.m_data, 20, 10);
    doc.m_data.m_rowBreaks = {5, 12};
    doc.m_data.m_colBreaks = {3, 7};
    doc.m_data.m_rectStatic = {0, 0, 0, 0};
    if (c.insert) {
      doc.InsertColumns(c.col, c.cols);
      doc.InsertRows(c.row, c.rows);
    } else {
      doc.DeleteRowsCols(c.col, c.row, c.cols, c.rows);
    }
    const std::string what = (c.insert ? "insert " : "delete ") + std::to_string(c.cols) +
                             " columns at " + std::to_string(c.col) + ", " +
                             std::to_string(c.rows) + " rows at " + std::to_string(c.row);
    EXPECT_EQ(doc.m_data.m_rowBreaks, c.rowBreaks) << what;
    EXPECT_EQ(doc.m_data.m_colBreaks, c.colBreaks) << what;
  }
  // Undo and redo of an insertion bring the marks back and forth with it.
  CQzrnDoc doc;
  QzrnSizeSheet(doc.m_data, 20, 10);
  doc.m_data.m_rowBreaks = {5, 12};
  doc.PushStructureUndo({0, 0, 0, 2});
  doc.InsertRows(0, 2);
  ASSERT_EQ(doc.ReplayUndo(true), 10);
  EXPECT_EQ(doc.m_data.m_rowBreaks, (std::vector<std::int32_t>{5, 12}));
  ASSERT_EQ(doc.ReplayUndo(false), 10);
  EXPECT_EQ(doc.m_data.m_rowBreaks, (std::vector<std::int32_t>{7, 14}));
}

// The fixed reference rows and columns repeated on every printed page are
// counts at the sheet's edges: rows inserted inside the top or bottom band
// (or above the top one) belong to it, deleted ones leave it, so the same
// rows stay fixed; appended rows leave the counts as they were.
TEST(ReportRestructurePages, FixedRowsAndColumnsKeepTheirRows) {
  struct Case {
    bool insert;
    int col, row, cols, rows;
    QzRect fixed;  // afterwards: left, top, right, bottom counts
  };
  // Before: 20 rows, 10 columns; column A and the two top rows, column J
  // and the three bottom rows (18 to 20, index 17 to 19) are fixed.
  const Case cases[] = {
      {true, 0, 0, 0, 2, {1, 4, 1, 3}},    // above the top rows
      {true, 0, 1, 0, 1, {1, 3, 1, 3}},    // between them
      {true, 0, 2, 0, 1, {1, 2, 1, 3}},    // right under them: body
      {true, 0, 17, 0, 2, {1, 2, 1, 3}},   // right above the bottom rows: body
      {true, 0, 18, 0, 1, {1, 2, 1, 4}},   // between them
      {true, 0, 20, 0, 2, {1, 2, 1, 3}},   // appended: the last rows stay fixed
      {true, 0, 0, 1, 0, {2, 2, 1, 3}},    // a column in front of A
      {true, 9, 0, 1, 0, {1, 2, 1, 3}},    // a column in front of J: body
      {true, 10, 0, 2, 0, {1, 2, 1, 3}},   // columns appended after J
      {false, 0, 0, 0, 3, {1, 0, 1, 3}},   // the top rows and one more
      {false, 0, 1, 0, 1, {1, 1, 1, 3}},   // one of the top rows
      {false, 0, 15, 0, 3, {1, 2, 1, 2}},  // two body rows and a bottom one
      {false, 0, 17, 0, 3, {1, 2, 1, 0}},  // the bottom rows
      {false, 0, 5, 0, 4, {1, 2, 1, 3}},   // body rows only
      {false, 9, 0, 1, 0, {1, 2, 0, 3}},   // column J
      {false, 0, 0, 2, 0, {0, 2, 1, 3}},   // columns A and B
  };
  for (const Case& c : cases) {
    CQzrnDoc doc;
    QzrnSizeSheet(doc.m_data, 20, 10);
    doc.m_data.m_rectStatic = {1, 2, 1, 3};
    if (c.insert) {
      doc.InsertColumns(c.col, c.cols);
      doc.InsertRows(c.row, c.rows);
    } else {
      doc.DeleteRowsCols(c.col, c.row, c.cols, c.rows);
    }
    EXPECT_EQ(doc.m_data.m_rectStatic, c.fixed)
        << (c.insert ? "insert " : "delete ") << c.cols << " columns at " << c.col << ", " << c.rows
        << " rows at " << c.row;
  }
}

// A new report keeps the fixed counts it starts with while it gets its
// first rows and columns.
TEST(ReportRestructurePages, AnEmptySheetKeepsItsFixedCountsWhenItGetsRows) {
  CQzrnDoc doc;
  doc.m_data.m_rectStatic = {1, 2, 1, 1};
  doc.InsertColumns(0, 2);
  doc.InsertRows(0, 3);
  EXPECT_EQ(doc.m_data.m_rectStatic, (QzRect{1, 2, 1, 1}));
  // Nor while the sheet is no larger than they are.
  doc.InsertRows(1, 5);
  doc.InsertColumns(1, 1);
  EXPECT_EQ(doc.m_data.m_rectStatic, (QzRect{1, 2, 1, 1}));
  // From then on rows inserted in the top rows belong to them.
  doc.InsertRows(1, 1);
  EXPECT_EQ(doc.m_data.m_rectStatic, (QzRect{1, 3, 1, 1}));
}

// The page setup is no step of its own: breaks and fixed rows set after a
// row change stay when that change is undone or redone, moved with the rows
// the step takes away or brings back. Set before, they come back as they
// were.
TEST(ReportRestructurePages, PageSetupMadeAfterARowChangeOutlivesItsUndo) {
  CQzrnDoc doc;
  CQzrnData& d = doc.m_data;
  QzrnSizeSheet(d, 20, 10);
  d.m_rowBreaks = {5, 12};
  d.m_rectStatic = {0, 2, 0, 1};
  doc.PushStructureUndo({0, 0, 0, 2});
  doc.InsertRows(0, 2);
  ASSERT_EQ(d.m_rowBreaks, (std::vector<std::int32_t>{7, 14}));
  // The page setup after the insertion: one break on row 10, three rows
  // fixed at the top, two at the bottom.
  d.m_rowBreaks = {9};
  d.m_rectStatic = {0, 3, 0, 2};
  ASSERT_EQ(doc.ReplayUndo(true), 10);
  EXPECT_EQ(d.m_nRows, 20);
  EXPECT_EQ(d.m_rowBreaks, (std::vector<std::int32_t>{7}));
  EXPECT_EQ(d.m_rectStatic, (QzRect{0, 1, 0, 2}));
  ASSERT_EQ(doc.ReplayUndo(false), 10);
  EXPECT_EQ(d.m_rowBreaks, (std::vector<std::int32_t>{9}));
  EXPECT_EQ(d.m_rectStatic, (QzRect{0, 3, 0, 2}));

  // A deletion undone with the page setup untouched brings back the break
  // that stood on a deleted row.
  doc.PushStructureUndo({0, 8, 0, -3});
  doc.DeleteRowsCols(0, 8, 0, 3);
  ASSERT_TRUE(d.m_rowBreaks.empty());
  ASSERT_EQ(doc.ReplayUndo(true), 10);
  EXPECT_EQ(d.m_rowBreaks, (std::vector<std::int32_t>{9}));
  // Changed after the deletion, its own breaks stay, moved down again.
  ASSERT_EQ(doc.ReplayUndo(false), 10);
  d.m_rowBreaks = {4, 12};
  ASSERT_EQ(doc.ReplayUndo(true), 10);
  EXPECT_EQ(d.m_nRows, 22);
  EXPECT_EQ(d.m_rowBreaks, (std::vector<std::int32_t>{4, 15}));
}

// The same through the window: the row command and its dialog, then undo.
class ReportRestructureWindow : public ReportWindowFixture {
 protected:
  void RowCommand(bool insert, const char* startRow, const char* rows) {
    bool shown = false;
    WhenShown<CBbRowColDlg>([&](CBbRowColDlg* dlg) {
      shown = true;
      qzprog::TypeInto(dlg->GetDlgItem(CBbRowColDlg::IDC_START_ROW), startRow);
      qzprog::TypeInto(dlg->GetDlgItem(CBbRowColDlg::IDC_ROWS), rows);
      QTest::mouseClick(dlg->Item<QPushButton>(IDOK), Qt::LeftButton);
    });
    MenuAction(insert ? 43302 : 43317)->trigger();
    ASSERT_TRUE(shown);
  }
};

TEST_F(ReportRestructureWindow, RowsInsertedAndDeletedThroughTheMenuCarryTheBreaks) {
  d().m_rowBreaks = {30};
  d().m_rectStatic = {1, 2, 1, 1};
  RowCommand(true, "1", "3");  // three rows above the heading
  EXPECT_EQ(d().m_nRows, 63);
  EXPECT_EQ(d().m_rowBreaks, (std::vector<std::int32_t>{33}));
  EXPECT_EQ(d().m_rectStatic, (QzRect{1, 5, 1, 1}));
  RowCommand(false, "11", "5");  // rows 11 to 15
  EXPECT_EQ(d().m_rowBreaks, (std::vector<std::int32_t>{28}));
  Undo();
  EXPECT_EQ(d().m_rowBreaks, (std::vector<std::int32_t>{33}));
  Undo();
  EXPECT_EQ(d().m_nRows, 60);
  EXPECT_EQ(d().m_rowBreaks, (std::vector<std::int32_t>{30}));
  EXPECT_EQ(d().m_rectStatic, (QzRect{1, 2, 1, 1}));
}

// A block merged across columns and rows (C2:E4) moves right whole when a
// column is inserted at its first column; the new column in front of it
// holds plain cells, each on its own, not a block of its rows.
TEST(ReportRestructureSpans, AColumnInFrontOfAMergedBlockHoldsPlainCells) {
  CQzrnDoc doc;
  CQzrnData& d = doc.m_data;
  QzrnSizeSheet(d, 6, 6);
  auto at = [&](int c, int r) { return static_cast<std::size_t>(d.CellIndex(c, r)); };
  for (int r = 1; r <= 3; ++r)
    for (int c = 2; c <= 4; ++c) {
      d.m_cellAligns[at(c, r)] = {6, 4};
      d.m_spanStarts[at(c, r)] = {2, 1};
      d.m_spanEnds[at(c, r)] = {4, 3};
    }
  doc.InsertColumns(2, 1);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(d.m_cellAligns[at(2, r)], (QzCellPair{2, 0})) << "row " << r;
    EXPECT_EQ(d.m_spanStarts[at(2, r)], (QzCellPair{0, 0})) << "row " << r;
    EXPECT_EQ(d.m_spanEnds[at(2, r)], (QzCellPair{0, 0})) << "row " << r;
    for (int c = 3; c <= 5; ++c) {
      EXPECT_EQ(d.m_cellAligns[at(c, r)], (QzCellPair{6, 4}));
      EXPECT_EQ(d.m_spanStarts[at(c, r)], (QzCellPair{3, 1}));
      EXPECT_EQ(d.m_spanEnds[at(c, r)], (QzCellPair{5, 3}));
    }
  }
}

std::string CalcCell(const std::string& display, const std::string& fetch) {
  return display + '\x01' + fetch + '\x01' + '\x01';
}

class RestructureCalcTest : public CalcFixture {
 protected:
  std::vector<std::string> Run() {
    CBbCalcEngine e(doc, CBbCalcEngine::kCalculate);
    e.LoadRanges();
    e.InitEvaluator();
    while (!e.Finished()) {
      e.Step();
      e.NextCell();
    }
    return e.Values();
  }
  CQzrnDoc doc;
};

// Calculation keeps the formulas it read per cell for the next run: after
// rows moved, each cell is calculated from the formula it now holds. The
// references written in the formulas name cells and are not rewritten.
TEST_F(RestructureCalcTest, KeptFormulasFollowTheirCellsAfterRowsMove) {
  QzrnSizeSheet(doc.m_data, 3, 1);
  doc.m_bSaveToDb = true;
  doc.m_nNo = 5;
  doc.m_data.m_cellTexts = {CalcCell("", "2+3"), CalcCell("", "get(\"A1\")*2"), CalcCell("", "7")};
  EXPECT_EQ(Run(), (std::vector<std::string>{"5.00", "10.00", "7.00"}));
  doc.InsertRows(0, 1);
  doc.m_data.m_cellTexts[0] = CalcCell("", "100");
  // A1 = 100, A2 = 2+3, A3 = A1 * 2, A4 = 7.
  EXPECT_EQ(Run(), (std::vector<std::string>{"100.00", "5.00", "200.00", "7.00"}));
  doc.DeleteRowsCols(0, 0, 0, 2);
  // A1 = its own (empty) value * 2, shown empty as zero; A2 = 7.
  EXPECT_EQ(Run(), (std::vector<std::string>{"", "7.00"}));
}

}  // namespace
}  // namespace rntest
