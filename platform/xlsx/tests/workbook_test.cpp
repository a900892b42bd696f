/*
 * Exercises cell and area names, the reading of typed text, merges, limits, borders and number
 * formats on sheets held in memory, and saving with real files in a temporary folder. Sheets are
 * filled through the area setters, with area() turning names into zero-based coordinates, and read
 * back through cell(), merges() and columnWidths(). Saved workbooks are judged by unpacking single
 * members and searching their XML for expected pieces, so those checks depend on the exact
 * spelling of the XML. Refused input has to throw Error. The tests share no state: each builds its
 * own sheets and files.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/xlsx/workbook.h"
#include "testsupport/temp_dir.h"

using namespace platform::xlsx;
namespace fs = std::filesystem;

namespace {

// A name that does not parse is reported as a failure but does not stop the test; the caller then
// goes on with the Area as it was default-made.
Area area(const char* name) {
  Area a;
  EXPECT_TRUE(parseAreaName(name, a)) << name;
  return a;
}

using qztest::TempDir;
using qztest::unzipMember;

// XFD1048576 is the last cell of a sheet: X, F, D count as 24*676 + 6*26 + 4 = 16384, which is
// column 16383 from zero. XFE and row 1048577 are the first ones outside.
TEST(CellNames, ParseAndFormat) {
  struct Case {
    const char* name;
    bool ok;
    int row, col;
  } cases[] = {
      {"A1", true, 0, 0},          {"b12", true, 11, 1},     {"$AA$3", true, 2, 26},
      {"XFD1048576", true, 1048575, 16383},                  {"XFE1", false, 0, 0},
      {"A1048577", false, 0, 0},   {"A0", false, 0, 0},      {"A01", false, 0, 0},
      {"A", false, 0, 0},          {"12", false, 0, 0},      {"A1B", false, 0, 0},
      {"", false, 0, 0},           {"甲1", false, 0, 0},
  };
  for (const Case& c : cases) {
    CellPos p;
    EXPECT_EQ(parseCellName(c.name, p), c.ok) << c.name;
    // The position is compared only for accepted names; the zeros in the refused cases are mere
    // fillers.
    if (c.ok) {
      EXPECT_EQ(p.row, c.row) << c.name;
      EXPECT_EQ(p.col, c.col) << c.name;
    }
  }
  // The corners come in the wrong order on purpose: the area is sorted to top 0, left 1, bottom 2,
  // right 3, and so is named B1:D3 afterwards.
  EXPECT_EQ(area("D3:B1"), (Area{0, 1, 2, 3}));
  EXPECT_EQ(areaName(area("D3:B1")), "B1:D3");
  EXPECT_EQ(areaName(area("C7")), "C7");
  // There are 26 + 676 = 702 names of one or two letters, so index 701 is the last of them and 702
  // the first with three letters.
  EXPECT_EQ(columnName(701), "ZZ");
  EXPECT_EQ(columnName(702), "AAA");
  Area a;
  EXPECT_FALSE(parseAreaName("A1:", a));
}

// The grouped cases sit on both sides of the rules: "12,34" and "1,2345" end in a group that is
// not three digits long, "-1,234,567,890.12345" has exactly 15 significant digits,
// "12,345,678,901,234.56" has 16. Zeros at the outer ends do not count, so a one with twenty zeros
// is still a number.
TEST(Worksheet, TextIsTakenAsTyped) {
  struct Case {
    const char* text;
    CellValue::Kind kind;
    double number;
  } cases[] = {
      {"1234.50", CellValue::Kind::Number, 1234.5},
      {"1,234.50", CellValue::Kind::Number, 1234.5},
      {" -7 ", CellValue::Kind::Number, -7},
      {"1e3", CellValue::Kind::Number, 1000},
      {".5", CellValue::Kind::Number, 0.5},
      {"12,34", CellValue::Kind::Text, 0},
      {"1,2345", CellValue::Kind::Text, 0},
      {"1001-01", CellValue::Kind::Text, 0},
      {"=SUM(A1:A2)", CellValue::Kind::Text, 0},  // values never become formulas
      {"inf", CellValue::Kind::Text, 0},
      {"合计", CellValue::Kind::Text, 0},
      // More digits than a spreadsheet number keeps: the digits stay whole.
      {"6222021234567890123", CellValue::Kind::Text, 0},
      {"1234567890123456", CellValue::Kind::Text, 0},
      {"12,345,678,901,234.56", CellValue::Kind::Text, 0},
      {"123456789012345", CellValue::Kind::Number, 123456789012345},
      {"-1,234,567,890.12345", CellValue::Kind::Number, -1234567890.12345},
      {"100000000000000000000", CellValue::Kind::Number, 1e20},
      {"0.000000000000000012", CellValue::Kind::Number, 1.2e-17},
      {"", CellValue::Kind::Empty, 0},
  };
  Worksheet ws("Sheet1");
  for (const Case& c : cases) {
    // All cases go into the same cell, so each must fully replace the value before it. The last,
    // empty text clears the value, yet the cell itself stays and can still be fetched.
    ws.setText(area("A1"), c.text);
    const Cell* cell = ws.cell(0, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->value.kind, c.kind) << c.text;
    if (c.kind == CellValue::Kind::Number) {
      EXPECT_DOUBLE_EQ(cell->value.number, c.number) << c.text;
    }
  }
  // The text format keeps digits as text, as typing into such a cell does.
  ws.setNumberFormat(area("B1:B2"), "@");
  // The format has to be set before the text: setText looks at the format the cell has at that
  // moment, and a format set later does not turn a number back into its digits.
  ws.setText(area("B1:B2"), "0012");
  EXPECT_EQ(ws.cell(1, 1)->value.kind, CellValue::Kind::Text);
  EXPECT_EQ(ws.cell(1, 1)->value.text, "0012");
}

// One sheet is carried through the whole test, so the counts build on each other: one merge after
// the first three calls, three after the merge by rows.
TEST(Worksheet, MergesMayNotOverlap) {
  Worksheet ws("Sheet1");
  ws.merge(area("B1:D1"));
  ws.merge(area("B1:D1"));  // the same area again changes nothing
  ws.merge(area("F1"));     // a single cell is no merge
  EXPECT_EQ(ws.merges().size(), 1u);
  // Caught by hand because the message matters too: it has to name both the refused area and the
  // merge it runs into.
  try {
    ws.merge(area("D1:E2"));
    FAIL() << "overlap accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("D1:E2"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("B1:D1"), std::string::npos);
  }
  // Across merges each row separately.
  ws.merge(area("A3:C4"), true);
  // Merging A3:C4 across adds A3:C3 and A4:C4 to the one merge already there, in row order, so the
  // last entry is A4:C4.
  ASSERT_EQ(ws.merges().size(), 3u);
  EXPECT_EQ(ws.merges()[2], area("A4:C4"));
  // B4:B5 touches A4:C4 in one cell, which is enough to be refused, and the list must come out of
  // the failed call unchanged.
  EXPECT_THROW(ws.merge(area("B4:B5")), Error);
  EXPECT_EQ(ws.merges().size(), 3u);
}

TEST(Worksheet, LimitsAreChecked) {
  Worksheet ws("Sheet1");
  EXPECT_THROW(ws.setFontSize(area("A1"), 0), Error);
  EXPECT_THROW(ws.setRowHeight(area("A1"), 410), Error);
  EXPECT_THROW(ws.setColumnWidth(area("A1"), 256), Error);
  // One character more than a cell may hold.
  EXPECT_THROW(ws.setText(area("A1"), std::string(32768, 'x')), Error);
  EXPECT_THROW(ws.setText(area("A1"), "\xff\xfe"), Error);
  EXPECT_THROW(ws.setFormula(area("A1"), "SUM(A2)"), Error);
  EXPECT_THROW(ws.setNumber(area("A1"), 1.0 / 0.0), Error);
  // Columns count from zero and the right end is included, so kMaxColumns itself is already one
  // column too far.
  EXPECT_THROW(ws.setBold(Area{0, 0, 0, kMaxColumns}, true), Error);
  EXPECT_THROW(ws.setBold(area("A1:XFD1048576"), true), Error);  // too many cells to keep
  // The same area that is too large for a cell format is fine for widths: they are kept once per
  // column, whatever the number of rows, and make no cells.
  ws.setColumnWidth(area("A1:XFD1048576"), 10);
  EXPECT_EQ(ws.columnWidths().size(), static_cast<std::size_t>(kMaxColumns));
}

// Texts that would make the file unreadable are refused when they are set,
// before anything is written: a non-character anywhere, a control character
// where the file holds the text as it is (cell texts are written escaped), a
// font name or number format longer than the file writer keeps.
TEST(Worksheet, TextsTheFileCannotHoldAreRefused) {
  Worksheet ws("Sheet1");
  EXPECT_THROW(ws.setText(area("A1"), "a\xEF\xBF\xBE"), Error);  // U+FFFE
  EXPECT_THROW(ws.setText(area("A1"), "\xEF\xBF\xBF-b"), Error);  // U+FFFF
  EXPECT_THROW(ws.setFormula(area("A1"), "=\"a\x01\""), Error);
  EXPECT_THROW(ws.setFontName(area("A1"), "宋体\x1f"), Error);
  EXPECT_THROW(ws.setNumberFormat(area("A1"), "0\x02"), Error);
  std::string longName;
  for (int i = 0; i < 43; ++i) longName += "宋";  // 129 bytes
  EXPECT_THROW(ws.setFontName(area("A1"), longName), Error);
  // The name alone is already over the byte limit, so the format around it is refused by the same
  // check.
  EXPECT_THROW(ws.setNumberFormat(area("A1"), "0.00\"" + longName + "\""), Error);

  // What the file can hold is kept: escaped control characters in a cell,
  // line breaks in a formula, a font name of the longest length.
  TempDir dir;
  const std::string path = dir.file("held.xlsx");
  Workbook wb;
  Worksheet& sheet = wb.sheet(0);
  // The dash ends the hex escape in the source: without it the letter b would be read as another
  // hex digit of the same character.
  sheet.setText(area("A1"), "a\x01-b");
  sheet.setFormula(area("A2"), "=1+\n2");
  // Takes off exactly one character of three bytes, so the name stays valid UTF-8 and falls from
  // 129 to 126 bytes, under the limit of 127.
  longName.resize(longName.size() - 3);  // 126 bytes
  sheet.setFontName(area("A3"), longName);
  sheet.setText(area("A3"), "x");
  wb.saveAs(path, false);
  EXPECT_NE(unzipMember(path, "xl/sharedStrings.xml").find("a_x0001_-b"), std::string::npos);
  EXPECT_NE(unzipMember(path, "xl/styles.xml").find("<name val=\"" + longName + "\"/>"),
            std::string::npos);
}

// Style and weight may each be unset. A weight alone draws a continuous line, a style of None wins
// over every weight, and a double line stays double only without a weight or with Thick; with Thin
// it becomes a plain thin line.
TEST(BorderSide, StyleAndWeightCombine) {
  using S = LineStyle;
  using W = LineWeight;
  struct Case {
    std::optional<S> s;
    std::optional<W> w;
    BorderLine line;
  } cases[] = {
      {{}, {}, BorderLine::None},
      {S::Continuous, {}, BorderLine::Thin},
      {S::Continuous, W::Thick, BorderLine::Thick},
      {{}, W::Medium, BorderLine::Medium},
      {S::Double, {}, BorderLine::Double},
      {S::Double, W::Thick, BorderLine::Double},
      {S::Double, W::Thin, BorderLine::Thin},
      {S::Dot, W::Thin, BorderLine::Dotted},
      {S::Dash, W::Medium, BorderLine::MediumDashed},
      {S::None, W::Thick, BorderLine::None},
  };
  for (const Case& c : cases) {
    BorderSide side{c.s, c.w};
    EXPECT_EQ(side.line(), c.line);
  }
}

TEST(Worksheet, EdgesReachTheRightCellSides) {
  Worksheet ws("Sheet1");
  const Area a = area("B2:C3");
  ws.setBorderStyle(a, Edge::Left, LineStyle::Continuous);
  ws.setBorderStyle(a, Edge::InsideHorizontal, LineStyle::Dot);
  // cell() counts from zero, so B2 is (1, 1) and C3 is (2, 2). The left edge reaches column B
  // only, which is why C2 keeps no left line.
  EXPECT_EQ(ws.cell(1, 1)->format.left.line(), BorderLine::Thin);
  EXPECT_EQ(ws.cell(2, 1)->format.left.line(), BorderLine::Thin);
  EXPECT_EQ(ws.cell(1, 2)->format.left.line(), BorderLine::None);
  // The line between rows 2 and 3 is one line with two owners: it is set as the bottom of the
  // upper cell and the top of the lower one, while the outer bottom of C3 stays empty.
  EXPECT_EQ(ws.cell(1, 2)->format.bottom.line(), BorderLine::Dotted);
  EXPECT_EQ(ws.cell(2, 2)->format.top.line(), BorderLine::Dotted);
  EXPECT_EQ(ws.cell(2, 2)->format.bottom.line(), BorderLine::None);
}

// The section for positive numbers; the negative one is the same with a
// minus sign, the zero one empty (a zero shows blank, as in the program).
TEST(NumberFormats, DecimalsAsTheProgramShowsThem) {
  // The odd pairs show the clamping: {3, 1} raises the most to 3, {0, 2} writes both decimals as
  // fixed, negative counts become 0, and {40, 50} ends with both at the upper limit, leaving no
  // optional digits.
  const struct {
    int least, most;
    const char* format;
  } cases[] = {
      {2, 2, "#,##0.00"}, {0, 0, "#,##0"},     {2, 4, "#,##0.00##"},
      {0, 2, "#,##0.00"}, {3, 1, "#,##0.000"}, {-2, 2, "#,##0.00"},
      {-1, -1, "#,##0"},  {-2, -2, "#,##0"},   {40, 50, "#,##0.000000000000000000000000000000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decimalsFormat(c.least, c.most), std::string(c.format) + ";-" + c.format + ";")
        << c.least << " " << c.most;
}

// A sheet with a few cells made beforehand, inside and around the area.
Worksheet sparseSheet() {
  // The cells are made out of order and lie apart, so area calls must both reuse cells and fit new
  // ones in between. E5 and H9 hold a format without a value.
  Worksheet ws("Sheet1");
  ws.setText(area("C3"), "a");
  ws.setBold(area("E5"), true);
  ws.setText(area("A4"), "1");
  ws.setItalic(area("H9"), true);
  return ws;
}

// Equal counts plus finding every wanted position prove that both sheets hold the same cells, with
// none made extra. A failed ASSERT leaves only this helper; the calling test goes on.
void expectSameCells(const Worksheet& got, const Worksheet& want, const std::string& what) {
  ASSERT_EQ(got.cells().size(), want.cells().size()) << what;
  for (const auto& [pos, cell] : want.cells()) {
    const Cell* c = got.cell(pos.first, pos.second);
    ASSERT_NE(c, nullptr) << what << " " << cellName({pos.first, pos.second});
    EXPECT_TRUE(c->format == cell.format) << what << " " << cellName({pos.first, pos.second});
    EXPECT_EQ(c->value.kind, cell.value.kind) << what;
    EXPECT_EQ(c->value.text, cell.value.text) << what;
  }
}

// Setters walk an area in their own order for speed; the same result is built here one cell at a
// time and compared. The areas cover a block, a single cell, one row, one column and a block
// holding all the cells made beforehand.
TEST(Worksheet, AreasReachTheCellsAndSidesSingleCellsWould) {
  const std::vector<std::string> areas = {"B2:F7", "C3", "B4:F4", "D2:D8", "A1:H9"};
  for (const std::string& name : areas) {
    const Area a = area(name.c_str());
    Worksheet whole = sparseSheet(), single = sparseSheet();
    whole.setNumberFormat(a, "0.00");
    whole.setHAlign(a, HAlign::Right);
    for (int r = a.top; r <= a.bottom; ++r)
      for (int c = a.left; c <= a.right; ++c) {
        single.setNumberFormat({r, c, r, c}, "0.00");
        single.setHAlign({r, c, r, c}, HAlign::Right);
      }
    expectSameCells(whole, single, name + " cells");

    // Each edge against the sides of the single cells it stands for.
    const std::vector<std::pair<Edge, const char*>> edges = {
        {Edge::Left, "left"},
        {Edge::Top, "top"},
        {Edge::Bottom, "bottom"},
        {Edge::Right, "right"},
        {Edge::InsideVertical, "inside vertical"},
        {Edge::InsideHorizontal, "inside horizontal"}};
    for (const auto& [edge, edgeName] : edges) {
      // Fresh sheets for each edge, so that sides set for one edge cannot hide a missing or extra
      // side of the next.
      Worksheet byArea = sparseSheet(), byCell = sparseSheet();
      byArea.setBorderStyle(a, edge, LineStyle::Double);
      byArea.setBorderWeight(a, edge, LineWeight::Thin);
      // On an area of one cell an outer edge is that cell's own side, so this sets exactly one
      // side and makes no other cell.
      auto side = [&](int r, int c, Edge e) {
        byCell.setBorderStyle({r, c, r, c}, e, LineStyle::Double);
        byCell.setBorderWeight({r, c, r, c}, e, LineWeight::Thin);
      };
      for (int r = a.top; r <= a.bottom; ++r)
        for (int c = a.left; c <= a.right; ++c) {
          if (edge == Edge::Left && c == a.left) side(r, c, Edge::Left);
          if (edge == Edge::Right && c == a.right) side(r, c, Edge::Right);
          if (edge == Edge::Top && r == a.top) side(r, c, Edge::Top);
          if (edge == Edge::Bottom && r == a.bottom) side(r, c, Edge::Bottom);
          // A line inside belongs to the cells on both sides of it: in B2:F7 column B gets only
          // its right side, F only its left, and C to E get both. A single column gets nothing,
          // not even new cells.
          if (edge == Edge::InsideVertical) {
            if (c < a.right) side(r, c, Edge::Right);
            if (c > a.left) side(r, c, Edge::Left);
          }
          if (edge == Edge::InsideHorizontal) {
            if (r < a.bottom) side(r, c, Edge::Bottom);
            if (r > a.top) side(r, c, Edge::Top);
          }
        }
      expectSameCells(byArea, byCell, name + " " + edgeName);
    }
  }
}

TEST(Workbook, SaveNeverReplacesUnasked) {
  TempDir dir;
  const std::string path = dir.file("报表.xlsx");
  {
    // The unnamed stream is destroyed at the end of the statement, so the text is on disk before
    // the workbook tries to save there.
    std::ofstream(path) << "keep me";
  }
  Workbook wb;
  wb.sheet(0).setText(area("A1"), "x");
  EXPECT_THROW(wb.saveAs(path, false), Error);
  std::ifstream in(path);
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "keep me");

  wb.saveAs(path, true);
  EXPECT_NE(unzipMember(path, "xl/sharedStrings.xml").find(">x<"), std::string::npos);
  EXPECT_THROW(wb.saveAs(dir.file("没有/a.xlsx"), false), Error);
  // Nothing is left behind but the file itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
  // A new workbook has a single sheet, index 0.
  EXPECT_THROW(wb.sheet(1), Error);
}

TEST(Workbook, WrittenFileHoldsWhatWasAsked) {
  TempDir dir;
  const std::string path = dir.file("out.xlsx");
  Workbook wb;
  Worksheet& ws = wb.sheet(0);
  // Formats come before and after the values, in no fixed order.
  ws.setText(area("A1"), "收支明细");
  ws.merge(area("A1:C1"));
  ws.setHAlign(area("A1:C1"), HAlign::Center);
  ws.setFontName(area("A1"), "宋体");
  ws.setFontSize(area("A1"), 16);
  ws.setBold(area("A1"), true);
  ws.setNumberFormat(area("B2:B3"), "#,##0.00");
  ws.setText(area("B2"), "1,234.50");
  ws.setText(area("B3"), "65.5");
  ws.setText(area("C3"), "_x0041_ / _x12_ / _x00e9_");
  std::string full;  // 32767 characters, too many once spelt out
  // 4681 times 7 characters is exactly 32767, so the text passes the limit when set. Escaping each
  // first underscore as _x005F_ adds 6 characters apiece, 60853 in all, and the save must still
  // succeed.
  for (int i = 0; i < 4681; ++i) full += "_x0041_";
  ws.setText(area("C4"), full);
  ws.setFormula(area("B4"), "=SUM(B2:B3)");
  ws.setNumberFormat(area("B4"), "#,##0.00");
  // Set before the text, so that 1001 is stored as a string and turns up among the shared strings
  // instead of as a number.
  ws.setNumberFormat(area("A2"), "@");
  ws.setText(area("A2"), "1001");
  ws.setBorderStyle(area("A2:C4"), Edge::Top, LineStyle::Double);
  // Double with Thick gives a double top line, while the inside lines below, Double with Thin,
  // come out thin; the styles member must show both.
  ws.setBorderWeight(area("A2:C4"), Edge::Top, LineWeight::Thick);
  ws.setBorderStyle(area("A2:C4"), Edge::InsideVertical, LineStyle::Double);
  ws.setBorderWeight(area("A2:C4"), Edge::InsideVertical, LineWeight::Thin);
  ws.setRowHeight(area("A1"), 20);
  ws.setColumnWidth(area("B1"), 12);
  wb.saveAs(path, false);

  const std::string sheet = unzipMember(path, "xl/worksheets/sheet1.xml");
  const std::string styles = unzipMember(path, "xl/styles.xml");
  const std::string strings = unzipMember(path, "xl/sharedStrings.xml");
  EXPECT_NE(sheet.find("<mergeCell ref=\"A1:C1\"/>"), std::string::npos) << sheet;
  // The leading equals sign belongs to the typed formula only; the file holds the formula without
  // it.
  EXPECT_NE(sheet.find("<f>SUM(B2:B3)</f>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<v>1234.5</v>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<v>65.5</v>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("ht=\"20\""), std::string::npos) << sheet;
  // Column B has index 1 in memory but number 2 in the file, which counts from one.
  EXPECT_NE(sheet.find("<col min=\"2\" max=\"2\""), std::string::npos) << sheet;
  EXPECT_NE(strings.find("收支明细"), std::string::npos);
  // A text spelt like the file's character escape is read back as it is.
  EXPECT_NE(strings.find("<t>_x005F_x0041_ / _x12_ / _x005F_x00e9_</t>"), std::string::npos)
      << strings;
  EXPECT_NE(strings.find(">1001<"), std::string::npos);  // kept as text
  EXPECT_NE(styles.find("formatCode=\"#,##0.00\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("<top style=\"double\">"), std::string::npos) << styles;
  EXPECT_NE(styles.find("<right style=\"thin\">"), std::string::npos) << styles;
  EXPECT_NE(styles.find("<name val=\"宋体\"/>"), std::string::npos) << styles;
  EXPECT_NE(styles.find("<sz val=\"16\"/>"), std::string::npos) << styles;
  EXPECT_NE(styles.find("horizontal=\"center\""), std::string::npos) << styles;
}

}  // namespace
