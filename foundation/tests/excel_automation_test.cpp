/*
 * Drives the Excel automation wrappers from application down to cell ranges and checks what lands
 * on disk. One test runs a full export, then unzips the saved workbook and searches its XML parts
 * for the expected markup. The other makes calls that must throw platform::xlsx::Error and follows
 * one target path through refused, permitted and closing saves. Create has to succeed before
 * GetWorkbooks, and a closed workbook refuses further edits and saves.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "foundation/excel_automation.h"
#include "testsupport/temp_dir.h"

namespace fs = std::filesystem;
using namespace excel_const;

namespace {

using qztest::unzipMember;

// GoogleTest builds a new fixture object for each test, so the directory member is constructed and
// destroyed around every test body.
class ExcelTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir.file(name); }

  qztest::TempDir dir{"excel_test"};
};

TEST_F(ExcelTest, ExportSequenceWritesTheAskedWorkbook) {
  ExcelApplication app;
  ASSERT_TRUE(app.Create());
  app.SetUserControl(true);
  app.SetDisplayAlerts(false);
  ExcelWorkbooks books = app.GetWorkbooks();
  ExcelWorkbook book = books.Add();
  ExcelWorksheet sheet = book.GetSheets().GetItem(1);

  // Title over three columns.
  ExcelRange title = sheet.GetRange("A1", "A1");
  title.SetNumberFormatLocal("@");
  title.SetValue("现金日记账");
  // One row by three columns from A1 gives A1:C1, the reference the mergeCell check looks for.
  ExcelRange merged = title.GetResize(1, 3);
  merged.Merge(false);
  merged.SetVerticalAlignment(kAlignCenter);
  merged.SetHorizontalAlignment(kAlignCenter);
  title.SetRowHeight(16 + 4);
  title.GetFont().SetName("黑体");
  title.GetFont().SetSize(16);

  // Body: a text column and an amount column.
  const char* codes[] = {"1001", "1002"};
  const char* amounts[] = {"1234.50", "65.5"};
  for (int i = 0; i < 2; ++i) {
    const std::string row = std::to_string(i + 3);
    ExcelRange code = sheet.GetRange("A" + row, "A" + row);
    // The text format goes on before the value, so "1001" must end up in the shared strings. The
    // amounts are passed as strings too, but under a number format they must become numeric cells:
    // "1234.50" is stored as 1234.5.
    code.SetNumberFormatLocal("@");
    code.SetValue(codes[i]);
    ExcelRange amount = sheet.GetRange("B" + row, "B" + row);
    amount.SetHorizontalAlignment(kAlignRight);
    amount.SetNumberFormat("#,##0.00");
    amount.SetValue(amounts[i]);
  }
  sheet.GetRange("B3").SetColumnWidth(12);
  // Total row, its format set after the formula.
  ExcelRange total = sheet.GetRange("B5", "B5");
  total.SetFormula("=SUM(B3:B4)");
  total.SetNumberFormat("#,##0.00");
  ExcelRange label = sheet.GetRange("A5");
  label.SetValue("合计");
  label.GetFont().SetBold(true);
  label.GetFont().SetUnderline(kUnderlineSingle);

  // Frame: double outer edges, thin inner lines.
  ExcelBorders borders = sheet.GetRange("A2").GetResize(4, 3).GetBorders();
  // Counts through the outer edges, so it relies on their constants being consecutive integers.
  // The framed block is A2:C5, four rows by three columns.
  for (int index = kEdgeLeft; index <= kEdgeRight; ++index) {
    ExcelBorder b = borders.GetItem(index);
    b.SetLineStyle(kLineDouble);
    b.SetWeight(kWeightThick);
  }
  for (int index : {kInsideVertical, kInsideHorizontal}) {
    ExcelBorder b = borders.GetItem(index);
    b.SetLineStyle(kLineDouble);
    // The thin weight, set last, decides the result: the stylesheet must hold a thin right edge
    // although the style asked for was double. The outer edges, given a thick weight, stay double.
    b.SetWeight(kWeightThin);
  }

  const std::string path = file("日记账.xlsx");
  book.SaveAs(path);
  book.Close();
  books.Close();
  app.Quit();

  const std::string xml = unzipMember(path, "xl/worksheets/sheet1.xml");
  const std::string styles = unzipMember(path, "xl/styles.xml");
  const std::string strings = unzipMember(path, "xl/sharedStrings.xml");
  EXPECT_NE(xml.find("<mergeCell ref=\"A1:C1\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<f>SUM(B3:B4)</f>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<c r=\"B3\" s=\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<v>1234.5</v>"), std::string::npos) << xml;  // a number, not text
  EXPECT_NE(xml.find("<v>65.5</v>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("ht=\"20\""), std::string::npos) << xml;
  for (const char* s : {"现金日记账", ">1001<", ">1002<", "合计"})
    EXPECT_NE(strings.find(s), std::string::npos) << s;
  EXPECT_NE(styles.find("formatCode=\"#,##0.00\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("numFmtId=\"49\""), std::string::npos) << styles;  // the text format
  EXPECT_NE(styles.find("<left style=\"double\">"), std::string::npos) << styles;
  EXPECT_NE(styles.find("<bottom style=\"double\">"), std::string::npos) << styles;
  EXPECT_NE(styles.find("<right style=\"thin\">"), std::string::npos) << styles;
  EXPECT_NE(styles.find("<name val=\"黑体\"/>"), std::string::npos) << styles;
  // The two tags side by side show that bold and underline ended up in the same font record.
  EXPECT_NE(styles.find("<b/><u/>"), std::string::npos) << styles;
  EXPECT_NE(styles.find("horizontal=\"right\""), std::string::npos) << styles;
}

TEST_F(ExcelTest, MistakesRaiseErrors) {
  ExcelApplication app;
  EXPECT_THROW(app.GetWorkbooks(), platform::xlsx::Error);  // not started
  ASSERT_TRUE(app.Create());
  ExcelWorkbook book = app.GetWorkbooks().Add();
  ExcelWorksheet sheet = book.GetSheets().GetItem(1);
  EXPECT_THROW(book.GetSheets().GetItem(2), platform::xlsx::Error);
  EXPECT_THROW(sheet.GetRange("1A"), platform::xlsx::Error);
  // The corners come in reverse order and still mean the block B2:C3. Merging it makes the later
  // merge of C3:D4 fail, because both contain C3.
  ExcelRange r = sheet.GetRange("C3", "B2");
  EXPECT_THROW(r.SetHorizontalAlignment(3), platform::xlsx::Error);
  EXPECT_THROW(r.GetBorders().GetItem(5), platform::xlsx::Error);
  EXPECT_THROW(r.GetResize(0, 1), platform::xlsx::Error);
  r.Merge();
  EXPECT_THROW(sheet.GetRange("C3:D4").Merge(), platform::xlsx::Error);

  // An existing file is replaced only when the caller says so.
  const std::string path = file("a.xlsx");
  // The temporary stream closes at the end of this statement, so the three bytes are on disk
  // before SaveAs looks at the path.
  std::ofstream(path) << "old";
  EXPECT_THROW(book.SaveAs(path), platform::xlsx::Error);
  EXPECT_EQ(fs::file_size(path), 3u);
  // The replaced file was kept private: the new workbook stays so.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  book.SaveAs(path, true);
  EXPECT_GT(fs::file_size(path), 3u);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Written beside the target and moved into place: no temporary file stays.
  for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();

  // Closing with changes saves again over its own file, never over another.
  r.SetValue("y");
  std::ofstream(file("other.xlsx")) << "other";
  // The refused close leaves the workbook open, which is why the next Close can still save the
  // pending "y" to the workbook's own path.
  EXPECT_THROW(book.Close(true, file("other.xlsx")), platform::xlsx::Error);
  EXPECT_EQ(fs::file_size(file("other.xlsx")), 5u);
  book.Close(true, path);
  EXPECT_NE(unzipMember(path, "xl/sharedStrings.xml").find(">y<"), std::string::npos);
  EXPECT_THROW(r.SetValue("x"), platform::xlsx::Error);
  EXPECT_THROW(book.SaveAs(file("b.xlsx")), platform::xlsx::Error);
  EXPECT_FALSE(fs::exists(file("b.xlsx")));
}

}  // namespace
