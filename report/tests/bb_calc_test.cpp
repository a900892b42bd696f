// The calculation and audit engine on a real year file: ranges, selector
// passes, corrections and skips, number formats, audit rows, and the
// formula test evaluating as calculation does.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "report/bb_calc.h"
#include "report/qz_rn_loader.h"
#include "report/tests/report_doc_fixture.h"
#include "testsupport/busy_wait_counter.h"

namespace {

using rntest::CalcFixture;

// A cell text with its layers: display, fetch formula, audit formula, child value.
std::string Cell(const std::string& display, const std::string& fetch, const std::string& audit = "",
                 const std::string& child = "") {
  return display + '\x01' + fetch + '\x01' + audit + '\x01' + child;
}

class BbCalc : public CalcFixture {
 protected:
  // A child table of report 5 open in the document, one row of cells.
  void Sheet(const std::vector<std::string>& cells, int rows = 1) {
    QzrnSizeSheet(doc.m_data, rows, static_cast<int>(cells.size()) / rows);
    doc.m_data.m_cellTexts = cells;
    doc.m_bSubTable = true;
    doc.m_bSaveToDb = true;
    doc.m_nNo = 5;
    doc.m_sSubNo = "1";
  }
  // Runs every cell (pause on error when asked); the cells evaluated in order.
  std::vector<std::string> RunAll(CBbCalcEngine& e, bool pause = false) {
    std::vector<std::string> seen;
    while (!e.Finished()) {
      const int ok = e.Step();
      seen.push_back(e.CellName() + ":" + e.m_strHint);
      if (ok == 0 && pause) break;
      e.NextCell();
    }
    return seen;
  }
  CQzrnDoc doc;
};

TEST_F(BbCalc, SelectorPassesEvaluateEveryFormulaOnceInOrder) {
  // C1 ("1:") reads the results of A1 and B1 computed in pass 0.
  Sheet({Cell("", "2+3"), Cell("", "get(\"A1\")*2"), Cell("", "1:get(\"A1\")+get(\"B1\")"), Cell("", "")});
  CBbCalcEngine e(doc, CBbCalcEngine::kCalculate);
  e.LoadRanges();
  e.InitEvaluator();
  EXPECT_EQ(e.Area(), "全部：A1 至 D1");
  EXPECT_EQ(e.ReportName(), year.name() + "\\5\\1");
  EXPECT_TRUE(e.AtStart());
  const auto seen = RunAll(e);
  EXPECT_EQ(seen, (std::vector<std::string>{"A1:正确!", "B1:正确!", "C1:", "D1:无公式!", "A1:", "B1:",
                                            "C1:正确!", "D1:无公式!"}));
  // The sheet's default number format shows two decimals.
  EXPECT_EQ(e.Values(), (std::vector<std::string>{"5.00", "10.00", "15.00", ""}));
}

TEST_F(BbCalc, ContinueAfterACorrectionCountsTheCellOnce) {
  // The review's scenario: A1 fails, is corrected and evaluated again; B1
  // ("1:") must still be reached in the second pass.
  Sheet({Cell("", "nofunc(1)"), Cell("", "1:get(\"A1\")+1")});
  CBbCalcEngine e(doc, CBbCalcEngine::kCalculate);
  e.LoadRanges();
  e.InitEvaluator();
  auto seen = RunAll(e, true);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0], "A1:正确!");
  EXPECT_FALSE(e.Finished());
  e.CorrectFormula("7");  // the user's correction, as CheckData stores it
  seen = RunAll(e, true);
  EXPECT_EQ(seen, (std::vector<std::string>{"A1:正确!", "B1:", "A1:", "B1:正确!"}));
  EXPECT_EQ(e.Values(), (std::vector<std::string>{"7.00", "8.00"}));
  EXPECT_EQ(e.Formulas()[0], "7");
}

TEST_F(BbCalc, NextSkipsTheCellOnShowAndTheRunStillEnds) {
  Sheet({Cell("", "1"), Cell("", "2"), Cell("", "1:3")});
  CBbCalcEngine e(doc, CBbCalcEngine::kCalculate);
  e.LoadRanges();
  e.InitEvaluator();
  e.LoadCell();
  // Next at the start: A1 stays unevaluated, B1 is evaluated.
  e.SkipCell();
  ASSERT_TRUE(e.NextCell());
  e.Step();
  EXPECT_EQ(e.CellName(), "B1");
  EXPECT_EQ(e.m_strHint, "正确!");
  e.NextCell();
  const auto seen = RunAll(e);  // continue: finishes without looping
  EXPECT_TRUE(e.Finished());
  EXPECT_EQ(seen.back(), "C1:正确!");
  EXPECT_EQ(e.Values(), (std::vector<std::string>{"", "2.00", "3.00"}));
}

TEST_F(BbCalc, FormulasThatAreOnlyNotesOrCommentsKeepTheTypedValue) {
  // A child table's typed values under a note, a switched-off formula and a
  // selector with a note only; C1 computes from the first two.
  Sheet({Cell("", "{手工填列}", "", "123.45"), Cell("", "//xmfj(1001)", "", "88.00"),
         Cell("", "get(\"A1\")+get(\"B1\")"), Cell("", "1: {手工填列} ", "", "5")});
  CBbCalcEngine e(doc, CBbCalcEngine::kCalculate);
  e.LoadRanges();
  e.InitEvaluator();
  const auto seen = RunAll(e);
  EXPECT_EQ(seen, (std::vector<std::string>{"A1:无公式!", "B1:无公式!", "C1:正确!", "D1:", "A1:", "B1:",
                                            "C1:", "D1:无公式!"}));
  EXPECT_TRUE(e.Finished());
  EXPECT_EQ(e.Values(), (std::vector<std::string>{"123.45", "88.00", "211.45", "5"}));
  EXPECT_EQ(e.CalculatedCount(), 1);
  EXPECT_EQ(e.Summary(), "计算完毕：已计算 1 个公式。");
}

TEST_F(BbCalc, NumbersTakeTheCellFormatWithoutSeparatorsAndZeroIsEmpty) {
  Sheet({Cell("", "1234.5"), Cell("", "1234.5"), Cell("", "0.001"), Cell("", "\"文字\""), Cell("", "1000000")});
  doc.m_data.m_cellFormats = {{2, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 0}};
  CBbCalcEngine e(doc, CBbCalcEngine::kCalculate);
  e.LoadRanges();
  e.InitEvaluator();
  RunAll(e);
  EXPECT_EQ(e.Values(), (std::vector<std::string>{"1234.50", "1234.5", "", "文字", "1000000"}));
}

TEST_F(BbCalc, WholeNumbersTakeTheFormatsDecimalsAsOtherNumbersDo) {
  // Whole results are written from their digits; leading zeros, more than
  // fifteen digits and zero go the long way: all must come out alike.
  Sheet({Cell("", "3*4"), Cell("", "2-9"), Cell("", "007"), Cell("", "1234567890123456"),
         Cell("", "123456789012345"), Cell("", "-0"), Cell("", "-12.5+0.5")});
  doc.m_data.m_cellFormats = {{2, 2}, {0, 0}, {1, 2}, {0, 0}, {3, 3}, {2, 2}, {-1, 2}};
  CBbCalcEngine e(doc, CBbCalcEngine::kCalculate);
  e.LoadRanges();
  e.InitEvaluator();
  RunAll(e);
  EXPECT_EQ(e.Values(), (std::vector<std::string>{"12.00", "-7", "7.0", "1234567890123456",
                                                  "123456789012345.000", "", "-12"}));
}

TEST_F(BbCalc, SqlReadsTheYearFileAndRefusesChangingStatements) {
  AddReport(3, "利润表", 2, 2);
  const std::string file = ",0,\"" + year.name() + "\")";
  Sheet({Cell("", "sql(\"select count(*) from bbInfo\"" + file), Cell("", "sql(\"delete from bbInfo\"" + file)});
  CBbCalcEngine e(doc, CBbCalcEngine::kCalculate);
  e.LoadRanges();
  e.InitEvaluator();
  const auto seen = RunAll(e);
  EXPECT_EQ(seen[0], "A1:正确!");
  EXPECT_EQ(e.Values()[0], "1.00");
  EXPECT_NE(seen[1], "B1:正确!");
  EXPECT_GT(seen[1].size(), std::string("B1:").size());  // the database's message
  EXPECT_EQ(Count("select count(*) from bbInfo"), 1);
}

TEST_F(BbCalc, RangesFollowTheSelection) {
  Sheet(std::vector<std::string>(12, Cell("", "1")), 3);  // 3 rows x 4 columns
  struct Case {
    int mode;
    std::vector<QzRect> areas;
    QzRect sel;
    const char* area;
    std::size_t ranges;
  };
  const Case cases[] = {
      {0, {}, {}, "全部：A1 至 D3", 1},
      {1, {}, {}, "单元格：B2", 1},
      {2, {}, {2, 2, 1, 0}, "单区域：B1 至 C3", 1},
      {2, {{0, 0, 0, 0}}, {3, 2, 3, 2}, "多区域：共 2 个区域", 2},
  };
  for (const Case& c : cases) {
    doc.m_data.m_nSelMode = c.mode;
    doc.m_data.m_selAreas = c.areas;
    doc.m_data.m_rectSel = c.sel;
    doc.m_data.m_nCurCol = 1;
    doc.m_data.m_nCurRow = 1;
    CBbCalcEngine e(doc, CBbCalcEngine::kCalculate);
    e.LoadRanges();
    EXPECT_EQ(e.Area(), c.area);
    EXPECT_EQ(e.m_ranges.size(), c.ranges);
  }
}

TEST_F(BbCalc, AuditListsEachCheckOnceWithNoteAndOutcome) {
  Sheet({Cell("", "", "{合计相等}1=1", "3"), Cell("", "", "0.5"), Cell("", "", "nofunc()"), Cell("", "", "1:0"),
         Cell("", "", "  ")});
  CBbCalcEngine e(doc, CBbCalcEngine::kAudit);
  e.LoadRanges();
  e.InitEvaluator();
  EXPECT_EQ(e.ReportName(), year.name() + "\\5\\1");
  RunAll(e);
  const auto& rows = e.AuditRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].cell, "A1");
  EXPECT_EQ(rows[0].note, "合计相等");
  EXPECT_EQ(rows[0].outcome, "正确!");
  EXPECT_EQ(rows[1].outcome, "错误!");
  EXPECT_EQ(rows[2].outcome.rfind("公式错误：", 0), 0u);
  // Auditing a cell again replaces its row.
  e.m_nRange = 0;
  e.m_nCol = 1;
  e.m_nRow = 0;
  e.Step();
  EXPECT_EQ(e.AuditRows().size(), 3u);
  EXPECT_EQ(e.LastRow(), 1);
}

TEST_F(BbCalc, AReportInABusyMissingOrForeignDataFileIsNamedAndTheOtherCellsAreRight) {
  // Child table 1 of report 5 in another year file: 100 and 200.
  const std::string other = dir.file("2023.lvd");
  rntest::MakeYearFileWithChild(other, 5, "上年表", "1",
                                {Cell("", "", "", "100"), Cell("", "", "", "200")});
  const std::string ref = ",\"" + other + "\\5\\1\")";
  enum Kind { kReadable, kBusy, kMissing, kForeign };
  struct Case {
    Kind kind;
    const char* hint;  // of the cells reading the other file ("" the busy message)
  };
  const Case cases[] = {
      {kBusy, ""}, {kMissing, "无此报表！"}, {kForeign, "无此报表！"}, {kReadable, "正确!"}};
  for (const Case& c : cases) {
    // The old child values stay where a formula fails.
    Sheet({Cell("", "get(\"A1\"" + ref, "", "1"), Cell("", "get(\"B1\"" + ref + "+1", "", "2"),
           Cell("", "3+4", "", "3")});
    testsupport::HeldFile writer;
    if (c.kind == kBusy) {
      // Another program in the middle of its commit.
      ASSERT_TRUE(writer.Hold(other));
    } else if (c.kind == kMissing) {
      std::filesystem::rename(other, other + ".old");
    } else if (c.kind == kForeign) {
      std::filesystem::rename(other, other + ".old");
      std::ofstream(other, std::ios::binary) << std::string(4096, 'x');
    }
    std::vector<std::string> seen, values;
    {
      CBbCalcEngine e(doc, CBbCalcEngine::kCalculate);
      e.LoadRanges();
      e.InitEvaluator();
      seen = RunAll(e);
      values = e.Values();
      EXPECT_EQ(e.Failures().size(), c.kind == kReadable ? 0u : 2u) << c.kind;
    }
    writer.Release();
    if (c.kind == kMissing || c.kind == kForeign) {
      std::filesystem::remove(other);
      std::filesystem::rename(other + ".old", other);
    }
    const std::string hint = *c.hint ? std::string(c.hint) : BbBusyFileMessage(other);
    EXPECT_EQ(seen, (std::vector<std::string>{"A1:" + hint, "B1:" + hint, "C1:正确!"})) << c.kind;
    EXPECT_EQ(values, c.kind == kReadable ? (std::vector<std::string>{"100.00", "201.00", "7.00"})
                                          : (std::vector<std::string>{"1", "2", "7.00"}))
        << c.kind;
  }
}
}  // namespace
