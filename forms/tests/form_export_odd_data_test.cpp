// The workbook export of a form view with odd data stored by another
// program: amounts closer to zero than the last decimal a column shows, and
// texts a workbook cannot hold.

#include <QApplication>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "form_demo.h"
#include "forms/qz_forth_view.h"
#include "grid_fixture.h"
#include "testsupport/sheet_row.h"

namespace formtest {
namespace {

class FormExportOddData : public FormFixture {
 protected:
  void SetUp() override {
    demoViewFactory() = QzFormViewFactory<FootRowsView>();
    FootRowsView::footRows() = 1;
    FormFixture::SetUp();
  }
  void TearDown() override {
    FormFixture::TearDown();
    demoViewFactory() = {};
  }
  qztest::TempDir out{"formexportodd"};
};

// The view shows such an amount blank, in the body and in the total row; the
// workbook shows it blank too (the number 0, which the column's format
// leaves blank), never as 0.00 or -0.00. Amounts it shows keep their value.
TEST_F(FormExportOddData, AmountsTheViewShowsBlankAreBlankInTheWorkbook) {
  DemoDoc* doc = open(kKindA, 0);
  ASSERT_NE(doc, nullptr);
  auto* v = dynamic_cast<FootRowsView*>(doc->firstView());
  ASSERT_NE(v, nullptr);
  doc->m_arRows.clear();
  for (const char* amount : {"0.001", "-0.004", "-0.0049", "0.004"}) {
    std::vector<std::string> row;
    std::string marks;
    doc->MakeBlankRow(&row, &marks);
    row[0] = "101";
    row[2] = amount;
    doc->m_arRows.push_back(row);
  }
  doc->m_arScaled.assign(doc->m_arRows.size(), 1);
  v->SetupLayout();
  for (double x : {0.001, -0.004, -0.0049, 0.0001})
    ASSERT_EQ(v->FitNumber(x, 2, 1000, "TEXT", nullptr), "") << x;
  const std::string path = out.file("尾差.xlsx");
  ASSERT_TRUE(v->ExportExcel(path)) << v->GetExportError();
  const auto numbers = qztest::sheetNumbers(path);
  ASSERT_FALSE(numbers.empty());
  for (const auto& [cell, value] : numbers)
    EXPECT_TRUE(value == 0 || std::fabs(value) >= 0.005) << cell << " holds " << value;

  // Amounts the view shows, the smallest among them, are written as they are.
  doc->m_arRows[0][2] = "0.005";
  doc->m_arRows[1][2] = "-0.01";
  doc->m_arRows[2][2] = "1200.5";
  doc->m_arRows[3][2] = "";
  v->SetupLayout();
  ASSERT_TRUE(v->ExportExcel(path)) << v->GetExportError();
  std::vector<double> written;
  for (const auto& [cell, value] : qztest::sheetNumbers(path))
    if (cell[0] == 'C') written.push_back(value);
  EXPECT_EQ(written, (std::vector<double>{0.005, -0.01, 1200.5, 1200.495})) << written.size();
}

// A text a workbook cannot hold (longer than a cell takes, bytes that are
// no UTF-8) makes the export fail, and the message says which row and
// column hold it, so that the user can find it among many rows. No file is
// left behind.
TEST_F(FormExportOddData, ATextTheWorkbookCannotHoldIsNamedByItsRowAndColumn) {
  DemoDoc* doc = open(kKindA, 0);
  ASSERT_NE(doc, nullptr);
  auto* v = dynamic_cast<FootRowsView*>(doc->firstView());
  ASSERT_NE(v, nullptr);
  const struct {
    std::string text;
    const char* why;
  } cases[] = {{std::string(40000, 'x'), "32767"}, {"\xBC\xD7", "无效的字符编码"}};
  for (const auto& c : cases) {
    doc->m_arRows.clear();
    for (int i = 0; i < 3; ++i) {
      std::vector<std::string> row;
      std::string marks;
      doc->MakeBlankRow(&row, &marks);
      row[0] = "10" + std::to_string(i);
      row[1] = i == 1 ? c.text : "现金";
      doc->m_arRows.push_back(row);
    }
    doc->m_arScaled.assign(doc->m_arRows.size(), 1);
    v->SetupLayout();
    const std::string path = out.file("长文字.xlsx");
    EXPECT_FALSE(v->ExportExcel(path));
    const std::string error = v->GetExportError();
    EXPECT_NE(error.find("第 2 行第 2 栏"), std::string::npos) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

}  // namespace
}  // namespace formtest
