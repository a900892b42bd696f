/*
 * Checks how the report functions of CCaculateChild select, load and cache reports, and how
 * CQzReportRef reads cell texts and adds one report to another. Tests on ReportRefTest put a file
 * on disk and its cells into the fake loader, then evaluate formulas through eval or fail, with
 * loader.loads showing whether a report was loaded again. The evaluator remembers its default,
 * current and cached reports between formulas, so the order of calls in such a test matters. The
 * value tests use CQzReportRef directly, filled by SetReport.
 */
#include "formula/qz_report_ref.h"

#include <algorithm>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "formula/caculate_child.h"
#include "year_fixture.h"

namespace {

// Fills the cells row by row with the prefix and a running number: in sheet(20, 3, "a") column 2
// of row 19 holds a59, from 19 * 3 + 2.
QzReportCells sheet(int rows, int cols, const std::string& prefix) {
  QzReportCells cells;
  cells.rows = rows;
  cells.cols = cols;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) cells.cells.push_back(prefix + std::to_string(r * cols + c));
  return cells;
}

class ReportRefTest : public YearFileTest {
 protected:
  // A report file that exists, known to the fake loader.
  std::string addFile(const std::string& relative, const QzReportCells& cells) {
    const std::string path = file(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The file has to exist on disk, but its content is a dummy; the cells come from loader.files
    // under the same path.
    std::ofstream(path) << "report";
    loader.files[path] = cells;
    return path;
  }
  std::string eval(const std::string& formula, int* typeOut = nullptr) {
    std::string value;
    int type = -1;
    EXPECT_TRUE(calc.Calculate(value, type, formula))
        << formula << " failed with " << calc.GetErrorCode();
    if (typeOut) *typeOut = type;
    return value;
  }
  int fail(const std::string& formula) {
    std::string value;
    int type = -1;
    EXPECT_FALSE(calc.Calculate(value, type, formula)) << formula << " gave " << value;
    return calc.GetErrorCode();
  }

  CCaculateChild calc;
};

TEST(ReportRef, CellReferences) {
  CCaculateChild calc;
  // x is the column and y the row, both from 0. Letters count in base 26 without a zero: AB is 1 *
  // 26 + 2 - 1 = 27 and ZZ is 26 * 26 + 26 - 1 = 701. One or two capitals and one to three digits
  // are accepted, and row 0 is refused.
  struct Case {
    const char* text;
    bool ok;
    int x = 0, y = 0;
  } cells[] = {
      {"B12", true, 1, 11}, {"AB100", true, 27, 99},
      {"A1", true, 0, 0},   {"Z999", true, 25, 998},
      {"b2", false},        {"ABC1", false},
      {"A0", false},        {"A1234", false},
      {"1", false},         {"A", false},
      {"", false},          {"A 1", false},
      {"A-1", false},       {"ZZ5", true, 701, 4},
  };
  for (const Case& c : cells) {
    // Starts away from the origin so that the reset of p on failure can be seen.
    QzCellPoint p{9, 9};
    EXPECT_EQ(calc.ParseCell(c.text, p), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(p, (QzCellPoint{c.x, c.y})) << c.text;
    } else {
      EXPECT_EQ(calc.GetErrorCode(), kCalcErrArea) << c.text;
      EXPECT_EQ(p, QzCellPoint{}) << c.text;
    }
  }
  QzCellPoint from, to;
  EXPECT_TRUE(calc.ParseCellRange("A1:C3", from, to));
  EXPECT_EQ(from, (QzCellPoint{0, 0}));
  EXPECT_EQ(to, (QzCellPoint{2, 2}));
  EXPECT_TRUE(calc.ParseCellRange("D4", from, to));
  EXPECT_EQ(from, (QzCellPoint{3, 3}));
  EXPECT_EQ(to, from);
  EXPECT_FALSE(calc.ParseCellRange("A1:", from, to));
  EXPECT_FALSE(calc.ParseCellRange("A1:b2", from, to));
  EXPECT_EQ(calc.GetErrorCode(), kCalcErrArea);
}

TEST_F(ReportRefTest, SelectionUsesTheDefaultAndTheCache) {
  const std::string r1 = addFile("R1.RVN", sheet(20, 3, "a"));
  const std::string r2 = addFile("R2.RVN", sheet(2, 2, "b"));
  const std::string r3 = addFile("R3.RVN", sheet(4, 5, "c"));
  int type = 0;
  EXPECT_EQ(eval("rownum(\"" + r1 + "\")", &type), "20");
  EXPECT_EQ(type, 4);
  EXPECT_EQ(loader.loads, 1);
  EXPECT_EQ(calc.m_rptDefault.m_strName, r1);  // the first report selected
  EXPECT_EQ(eval("colnum(\"" + r1 + "\")"), "3");
  EXPECT_EQ(eval("bb(\"" + r2 + "\")"), r2);
  EXPECT_EQ(eval("colnum(\"" + r2 + "\")"), "2");
  EXPECT_EQ(loader.loads, 2);
  EXPECT_EQ(eval("bb(\"" + r3 + "\")"), r3);
  EXPECT_EQ(loader.loads, 3);
  // With r3 current, slot 0 holds r2, the report selected before it, so the next formula needs no
  // load.
  EXPECT_EQ(calc.m_rptCache[0].m_strName, r2);
  EXPECT_EQ(eval("rownum(\"" + r2 + "\")"), "2");  // from the cache
  EXPECT_EQ(eval("rownum()"), "20");              // the default
  EXPECT_EQ(eval("bb( )"), r1);
  EXPECT_EQ(loader.loads, 3);
  // The column comes first, then the row. The bb( ) above made the default r1 current again.
  EXPECT_EQ(calc.m_rptCurrent.GetCellText(2, 19), "a59");

  // A report selected inside an argument is selected there only.
  CCaculateChild other;
  EXPECT_TRUE(other.SelectReport(r2));
  std::string value;
  // left(..., 0) gives an empty text, so the value is that of bb() alone: r2, not the r3 selected
  // in the argument.
  EXPECT_TRUE(other.Calculate(value, type, "left(bb(\"" + r3 + "\"), 0)+bb()"));
  EXPECT_EQ(value, r2);
}

TEST_F(ReportRefTest, ReportFunctionFailures) {
  EXPECT_EQ(fail("bb(\"" + file("none.RVN") + "\")"), kCalcErrNoReport);
  EXPECT_EQ(fail("bb(\"x.txt\")"), kCalcErrNoReport);
  EXPECT_EQ(fail("bb(\"a.RVN\";\"b.RVN\")"), kCalcErrTwoFiles);
  EXPECT_EQ(fail("bb(1, 2)"), kCalcErrTooManyArgs);
  EXPECT_EQ(fail("zw(1)"), kCalcErrTooManyArgs);
  // Sets a default report without a file or a load. rvn() refuses its name, while bb() returns it
  // as it is.
  calc.m_rptDefault.SetReport("sheet.xls", 1, 1, {"1"});
  EXPECT_EQ(fail("rvn()"), kCalcErrAccountFile);
  EXPECT_EQ(eval("bb()"), "sheet.xls");
}

TEST_F(ReportRefTest, EmptyNameWithoutDefault) {
  int type = 0;
  EXPECT_EQ(eval("bb()", &type), "");
  EXPECT_EQ(type, 5);
  EXPECT_EQ(loader.loads, 0);
  // Nothing was opened, so the next report selected still becomes the
  // default.
  const std::string r1 = addFile("R1.RVN", sheet(1, 1, "a"));
  EXPECT_EQ(eval("bb(\"" + r1 + "\")"), r1);
  EXPECT_EQ(eval("bb()"), r1);
}

TEST_F(ReportRefTest, RvnAndQdxNames) {
  const std::string rvn = addFile("R1.RVN", sheet(1, 1, "a"));
  // The folder R1 next to R1.RVN ties this file to that report: rvn() on the QDX path gives
  // R1.RVN.
  const std::string qdx = addFile("R1/部门/S1.QDX", sheet(1, 1, "q"));
  EXPECT_EQ(eval("rvn(\"" + rvn + "\")"), rvn);
  EXPECT_EQ(eval("qdx(\"" + rvn + "\")"), "");
  EXPECT_EQ(eval("qdx(\"" + qdx + "\")"), qdx);
  EXPECT_EQ(eval("rvn(\"" + qdx + "\")"), rvn);
  const std::string spec = yearPath + "\\12\\一月";
  // References into data files reach the loader with "\\" separators.
  std::string key = spec;
  std::replace(key.begin(), key.end(), '/', '\\');
  loader.specs[key] = sheet(3, 2, "s");
  EXPECT_EQ(eval("qdx(\"" + spec + "\")"), "一月");
  EXPECT_EQ(eval("rvn(\"" + spec + "\")"), "12");
  EXPECT_EQ(eval("rownum(\"" + spec + "\")"), "3");
  // zw() takes no argument and answers for the current report, so it has to follow a call that
  // selected spec.
  EXPECT_EQ(eval("zw()"), yearPath);
}

TEST_F(ReportRefTest, PrepareOpensTheDefaultReport) {
  const std::string r1 = addFile("R1.RVN", sheet(2, 2, "a"));
  EXPECT_TRUE(calc.Prepare());  // no #d: no default report
  EXPECT_FALSE(calc.m_rptDefault.m_bInUse);

  // The value of #d is a formula, so the path needs quotes of its own to evaluate to a text.
  calc.m_vars.Add(CQzVarItem("#d", "\"" + r1 + "\"", 5, ""));
  EXPECT_TRUE(calc.Prepare());
  EXPECT_EQ(calc.m_rptDefault.m_strName, r1);
  EXPECT_EQ(eval("colnum()"), "2");

  CCaculateChild broken;
  broken.m_vars.Add(CQzVarItem("#d", "1/0", 100, ""));
  EXPECT_FALSE(broken.Prepare());
  // The caller gets the same code for a #d that fails to evaluate as for a missing file, not the
  // division error inside.
  EXPECT_EQ(broken.GetErrorCode(), kCalcErrDefaultReport);
  CCaculateChild missing;
  missing.m_vars.Add(CQzVarItem("#d", "\"" + file("no.RVN") + "\"", 5, ""));
  EXPECT_FALSE(missing.Prepare());
  EXPECT_EQ(missing.GetErrorCode(), kCalcErrDefaultReport);
  // An own report set by the caller is kept.
  CCaculateChild own;
  // Takes over the #d that just failed; Prepare still succeeds because a default already in use
  // keeps it from being opened.
  own.m_vars = missing.m_vars;
  own.m_rptDefault.SetReport("own", 1, 1, {"x"});
  EXPECT_TRUE(own.Prepare());
}

TEST_F(ReportRefTest, ReferencesTakeTheClockDate) {
  CQzReportRef ref;
  EXPECT_EQ(ref.m_nYear, 2024);
  EXPECT_EQ(ref.m_nMonth, 3);
  EXPECT_EQ(ref.m_nDay, 15);
  EXPECT_FALSE(ref.m_bInUse);
}

TEST(ReportRefValues, PlainCellText) {
  CQzReportRef rvn;
  rvn.SetReport("C:\\报表\\R1.rvn", 1, 1, {""});
  // The literal is split because A and the digits after \x1b would be read as part of the hex
  // escape. PlainCellText keeps what lies between the leading ESC A and \x01 and drops the formula
  // behind it.
  std::string text = "\x1b" "A12.50\x01" "sum(A1:A2)";
  rvn.PlainCellText(text);
  EXPECT_EQ(text, "12.50");
  CQzReportRef qdx;
  qdx.SetReport("R1.QDX", 1, 1, {""});
  text = "\x1b" "A12.50\x01" "x";
  qdx.PlainCellText(text);
  EXPECT_EQ(text, "\x1b" "A12.50\x01" "x");
}

// Report files are known by their extension alone, in any case and after
// any folder; reports in data files and other names are not.
TEST(ReportRefValues, LayeredCellsByTheNameOfTheReport) {
  // The extension has to end the whole name, dot included: .rvn counts, rvn and R.rvn\1\1 do not.
  const struct {
    const char* name;
    bool layered;
  } cases[] = {{"R1.rvn", true},
               {"C:\\报表\\R1.RVN", true},
               {".rvn", true},
               {"R1.QDX", false},
               {"R1.rvnx", false},
               {"R1.rv", false},
               {"R.rvn\\1\\1", false},
               {"a.rvn\\b", false},
               {"rvn", false},
               {"", false},
               {"/tmp/2026.lvd\\1\\1", false}};
  for (const auto& c : cases) {
    CQzReportRef ref;
    ref.SetReport(c.name, 1, 1, {""});
    EXPECT_EQ(ref.HasLayeredCells(), c.layered) << c.name;
  }
}

TEST(ReportRefValues, AddValues) {
  CQzReportRef target;
  target.SetReport("T", 2, 3, {"1", "", "abc", "2.5", "7", "8"});
  CQzReportRef source;
  source.SetReport("S", 3, 2, {"1500", "250", "1000", "-2500", "x", "9"});
  std::vector<QzCellFlag> flags = {{0, 2}, {1, 2}, {0, 2}, {0, 2}, {-1, 0}, {0, 2}};
  CQzReportRef shared = target;  // copies share cells until one is changed
  // Cells are matched by row and column, not by index: source has two columns, so row 1, column 0
  // gets 1000, its third text. The 3 divides by 10^3, so 1 + 1.5 = 2.5 and 2.5 + 1 = 3.5. The
  // flags follow the target's layout; the -1 at index 4 leaves the 7 alone. Column 2 has no
  // partner in source.
  target.AddValues(&source, flags, 3, 2);
  EXPECT_EQ(target.GetCells(),
            (std::vector<std::string>{"2.5", "0.25", "abc", "3.5", "7", "8"}));
  EXPECT_EQ(shared.GetCellText(0, 0), "1");
  target.AddValues(&source, flags, 3, 0);
  EXPECT_EQ(target.GetCellText(0, 0), "4");
  EXPECT_EQ(target.GetCellText(0, 1), "5");  // 3.5 + 1 with no decimals
  // A sum that rounds to zero is the empty text.
  CQzReportRef one;
  one.SetReport("one", 1, 1, {"2.5"});
  CQzReportRef minus;
  minus.SetReport("minus", 1, 1, {"-2500"});
  one.AddValues(&minus, {{0, 0}}, 3, 2);
  EXPECT_EQ(one.GetCellText(0, 0), "");

  // Missing flags and short cell arrays are skipped, not read past.
  CQzReportRef small;
  small.SetReport("small", 2, 2, {"1"});
  // Just the first cell has both a text and a flag: 1 + 1500 = 1501, undivided because the third
  // argument is 0. The array is not filled up to 2 x 2.
  small.AddValues(&source, {{0, 0}}, 0, 0);
  EXPECT_EQ(small.GetCells(), (std::vector<std::string>{"1501"}));

  // A source that is not in use changes nothing; an accumulator not yet in
  // use becomes a copy of the source.
  CQzReportRef unused;
  target.AddValues(&unused, flags, 0, 0);
  EXPECT_TRUE(target.m_bInUse);
  EXPECT_EQ(target.m_nCols, 3);
  CQzReportRef empty;
  empty.AddValues(&source, flags, 0, 0);
  EXPECT_EQ(empty.m_strName, "S");
  EXPECT_EQ(empty.GetCells(), source.GetCells());
}

TEST(ReportRefValues, AddValuesReadsThousandsSeparators) {
  // Numbers written with "," are added on either side; other texts that
  // are no number texts stay as they were.
  const std::vector<std::string> texts = {"1,234.50", "-1,000", "12abc", "1.", "abc", "", ","};
  const std::vector<std::string> ones(texts.size(), "1");
  const std::vector<QzCellFlag> flags(texts.size(), {0, 2});
  const int cols = static_cast<int>(texts.size());
  CQzReportRef target;
  target.SetReport("T", 1, cols, texts);
  CQzReportRef source;
  source.SetReport("S", 1, cols, ones);
  target.AddValues(&source, flags, 0, 2);
  EXPECT_EQ(target.GetCells(),
            (std::vector<std::string>{"1235.5", "-999", "12abc", "2", "abc", "1", ","}));
  CQzReportRef into;
  into.SetReport("I", 1, cols, ones);
  CQzReportRef from;
  from.SetReport("F", 1, cols, texts);
  // In this direction a source text that is no number adds nothing, so those cells keep their 1.
  into.AddValues(&from, flags, 0, 2);
  EXPECT_EQ(into.GetCells(), (std::vector<std::string>{"1235.5", "-999", "1", "2", "1", "1", "1"}));

  double v = -1;
  EXPECT_TRUE(CQzReportRef::CellNumber("12,345,678.25", v));
  EXPECT_DOUBLE_EQ(v, 12345678.25);
  // A failure sets v to 0, so the number read before does not stay in it.
  EXPECT_FALSE(CQzReportRef::CellNumber("1,2a", v));
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(CQzReportRef::CellNumber("-,", v));
}

}  // namespace
