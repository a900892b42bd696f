// The workbook export of a report sheet with odd data written by another
// program: amounts closer to zero than the last decimal a cell shows, and
// texts a workbook cannot hold.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/qz_app_fake.h"
#include "report/qz_rn_data.h"
#include "report/qz_rn_doc_model.h"
#include "report/qz_rn_sample.h"
#include "report/tests/report_test_util.h"
#include "testsupport/sheet_row.h"
#include "testsupport/temp_dir.h"

namespace {

}  // namespace

// The sheet shows such an amount blank; the workbook shows it blank too
// (the number 0, which the cell's format leaves blank), never as 0.00 or
// -0.00. Amounts the sheet shows keep their value, whatever the decimals.
TEST(QzrnExportOddData, AmountsTheSheetShowsBlankAreBlankInTheWorkbook) {
  FakeQzApp app;
  QzSetApp(&app);
  ScopedMessages messages;
  qztest::TempDir dir{"qzrntiny"};
  CQzrnDocModel model;
  CQzrnData& d = model.m_data;
  QzrnSizeSheet(d, 2, 4);
  d.m_cellTexts = {"0.001", "-0.004", "-0.0049", "0.0001", "0.005", "-0.01", "-0.0006", "1200.5"};
  d.m_cellFormats = {{2, 2}, {2, 2}, {0, 2}, {0, 3}, {2, 2}, {2, 2}, {0, 3}, {2, 2}};
  const std::vector<std::pair<std::string, double>> expected = {
      {"A1", 0},     {"B1", 0},     {"C1", 0},       {"D1", 0},
      {"A2", 0.005}, {"B2", -0.01}, {"C2", -0.0006}, {"D2", 1200.5}};
  for (int i = 0; i < 8; ++i)
    ASSERT_EQ(model.GetFormattedText(i % 4, i / 4, false, true).empty(),
              expected[static_cast<std::size_t>(i)].second == 0)
        << i;
  const std::string path = dir.file("尾差.xlsx");
  ASSERT_TRUE(d.ExportExcel(path, 0)) << messages.texts();
  EXPECT_EQ(qztest::sheetNumbers(path), expected);
  QzSetApp(nullptr);
}

// A text a workbook cannot hold (longer than a cell takes, bytes that are no
// UTF-8) makes the export fail, and the message names the cell that holds
// it. No file is left behind.
TEST(QzrnExportOddData, ATextTheWorkbookCannotHoldIsNamedByItsCell) {
  FakeQzApp app;
  QzSetApp(&app);
  ScopedMessages messages;
  qztest::TempDir dir{"qzrnodd"};
  const struct {
    std::string text;
    const char* why;
  } cases[] = {{std::string(40000, 'x'), "32767"}, {"\xBC\xD7", "无效的字符编码"}};
  for (const auto& c : cases) {
    CQzrnData d;
    QzrnSizeSheet(d, 3, 2);
    d.m_cellTexts = {"甲", "1", "乙", c.text, "丙", "3"};
    const std::string path = dir.file("长文字.xlsx");
    messages.service.shown.clear();
    EXPECT_FALSE(d.ExportExcel(path, 0));
    const std::string shown = messages.texts();
    EXPECT_NE(shown.find("B2"), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.why), std::string::npos) << shown;
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  QzSetApp(nullptr);
}
