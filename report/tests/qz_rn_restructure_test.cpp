// Reworking a report that already holds merged blocks and formulas: columns
// inserted, rows moved, then calculation.

#include "report/bb_calc.h"
#include "report_doc_fixture.h"

namespace rntest {
namespace {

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
