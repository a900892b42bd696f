// Report references to reports kept in year files, through the report
// module's loader: which tables can be read, and a calculation that refers
// to its own table by a table reference.

#include <gtest/gtest.h>

#include "report/bb_calc.h"
#include "report/bb_table_id.h"
#include "report/qz_rn_loader.h"
#include "report/tests/report_doc_fixture.h"

namespace {

using rntest::CalcFixture;

// A cell text with its layers: display, fetch formula, audit formula, child value.
std::string Cell(const std::string& display, const std::string& fetch) {
  return display + '\x01' + fetch + '\x01' + '\x01';
}

class ReportLoader : public CalcFixture {
 protected:
  // Stores a child table of one row holding the values.
  static void StoreChild(platform::db::Database& db, int nNo, const std::string& sub,
                         const std::vector<std::string>& values) {
    CQzrnData sheet;
    sheet.m_nRows = 1;
    sheet.m_nCols = static_cast<int>(values.size());
    sheet.m_cellTexts = values;
    sheet.m_strTitle = "一月";
    sheet.SaveSubtableCells(nNo, sub, true, &db);
  }
  bool Load(const std::string& ref, QzReportCells& out) {
    platform::db::Database db;
    return QzrnGetReportLoader().LoadFromSpec(ref, &db, out);
  }
  // Table nNo\sub (empty: the mother table) open in the document, one row of
  // the formulas, calculated as F5 does; the hints of every step.
  std::vector<std::string> Calculate(int nNo, const std::string& sub,
                                     const std::vector<std::string>& formulas) {
    QzrnSizeSheet(doc.m_data, 1, static_cast<int>(formulas.size()));
    doc.m_data.m_cellTexts.clear();
    for (const auto& f : formulas) doc.m_data.m_cellTexts.push_back(Cell("", f));
    doc.m_bSubTable = !sub.empty();
    doc.m_bSaveToDb = true;
    doc.m_nNo = nNo;
    doc.m_sSubNo = sub;
    engine = std::make_unique<CBbCalcEngine>(doc, CBbCalcEngine::kCalculate);
    engine->LoadRanges();
    engine->InitEvaluator();
    std::vector<std::string> seen;
    while (!engine->Finished()) {
      engine->Step();
      seen.push_back(engine->CellName() + ":" + engine->m_strHint);
      engine->NextCell();
    }
    return seen;
  }
  CQzrnDoc doc;
  std::unique_ptr<CBbCalcEngine> engine;
};

TEST_F(ReportLoader, OnlyTablesThatExistAreLoaded) {
  AddReport(3, "利润表", 1, 2);
  StoreChild(year, 3, "1", {"5", "6"});
  StoreChild(year, 3, "2", {"", ""});  // a child table without values
  StoreChild(year, 3, "2\\1", {"8", ""});
  const std::string other = dir.file("2023.lvd");
  rntest::MakeYearFile(other);
  {
    platform::db::Database db;
    ASSERT_TRUE(OpenDaoDatabase(&db, other));
    CQzrnData sheet;
    QzrnSizeSheet(sheet, 1, 2);
    sheet.m_strName = "去年";
    ASSERT_TRUE(sheet.SaveToDatabase(4, "", false, &db));
    StoreChild(db, 4, "1", {"42", ""});
  }
  struct Case {
    std::string ref;
    bool loads;
    std::string a1;
  } cases[] = {
      {year.name() + "\\3\\1", true, "5"},
      {year.name() + "\\3\\2", true, ""},  // empty, but made
      {year.name() + "\\3\\2\\1", true, "8"},
      {year.name() + "\\3\\", true, ""},  // the mother table
      {year.name() + "\\3", true, ""},
      {year.name() + "\\3\\9", false, ""},
      {year.name() + "\\3\\1\\1", false, ""},
      {year.name() + "\\8\\1", false, ""},
      {other + "\\4\\1", true, "42"},
      {other + "\\4\\", true, ""},
      {other + "\\4\\2", false, ""},
      {other + "\\3\\1", false, ""},
  };
  for (const auto& c : cases) {
    QzReportCells cells;
    ASSERT_EQ(Load(c.ref, cells), c.loads) << c.ref;
    if (!c.loads) continue;
    EXPECT_EQ(cells.rows, 1) << c.ref;
    ASSERT_EQ(cells.cols, 2) << c.ref;
    EXPECT_EQ(cells.cells[0], c.a1) << c.ref;
  }

  // A child table renumbered meanwhile is found under its new number only.
  CBbTableId moved(3, "7", "一月");
  ASSERT_TRUE(moved.Renumber(CBbTableId(3, "1", "一月"), &year));
  QzReportCells cells;
  EXPECT_FALSE(Load(year.name() + "\\3\\1", cells));
  ASSERT_TRUE(Load(year.name() + "\\3\\7", cells));
  EXPECT_EQ(cells.cells[0], "5");
}

TEST_F(ReportLoader, FormulasOnAMissingChildTableFailAsOnAMissingReport) {
  AddReport(3, "利润表", 1, 2);
  StoreChild(year, 3, "1", {"5", "6"});
  StoreChild(year, 3, "2", {"", ""});
  AddReport(5, "汇总表", 1, 5);
  const auto seen =
      Calculate(5, "1",
                {"get(\"A1\",\"3\\9\")", "sum(\"A1:B1\",\"3\\9\")", "sum(\"A1:B1\",\"3\\1\")",
                 "colnum(\"3\\2\")", "get(\"A1\",\"3\\\")"});
  EXPECT_EQ(seen, (std::vector<std::string>{"A1:无此报表！", "B1:无此报表！", "C1:正确!",
                                            "D1:正确!", "E1:正确!"}));
  EXPECT_EQ(engine->Values()[2], "11.00");
  EXPECT_EQ(engine->Values()[3], "2.00");
}

TEST_F(ReportLoader, ATableReferringToItselfReadsTheValuesOfThisRun) {
  AddReport(5, "汇总表", 1, 4);
  StoreChild(year, 5, "1", {"100", "", "", ""});  // the values of an earlier run
  // In child table 1 of report 5: "1", "5\1" and the full name with "/"
  // are the table itself.
  const std::string self = year.name() + "/5/1";
  auto seen = Calculate(
      5, "1",
      {"7", "1:get(\"A1\",\"1\")", "1:get(\"A1\",\"" + self + "\")", "1:get(\"A1\",\"5\\1\")"});
  EXPECT_EQ(seen.back(), "D1:正确!");
  EXPECT_EQ(engine->Values(), (std::vector<std::string>{"7.00", "7.00", "7.00", "7.00"}));
  // In the mother table of report 5, "5" is the table itself.
  engine.reset();
  seen = Calculate(5, "", {"7", "1:get(\"A1\",\"5\")", "1:rownum(\"5\")", ""});
  EXPECT_EQ(engine->Values()[1], "7.00");
  EXPECT_EQ(engine->Values()[2], "1.00");
}

}  // namespace
