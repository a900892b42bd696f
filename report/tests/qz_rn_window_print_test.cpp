// A report window printed on paper: cells laid together across columns
// (a title over the whole table, a foot line) on a report wider than the
// paper, read back from the PDF.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenuBar>

#include <algorithm>
#include <string>

#include "foundation/tests/temp_home.h"
#include "platform/framework/command.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "platform/services/fakes.h"
#include "report/bb_data_type.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_tree.h"
#include "report/tests/report_program.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_main_frm.h"
#include "testsupport/temp_dir.h"
#include "ui/tests/print_test_support.h"

namespace window_print {

// A page of a PDF rendered in grey at 150 dots an inch.
QImage PageImage(const std::string& pdf, int page) {
  const std::string p = std::to_string(page);
  const std::string pgm =
      qztest::commandOutput("pdftoppm -gray -r 150 -f " + p + " -l " + p + " '" + pdf + "'");
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(pgm.data()), static_cast<int>(pgm.size()),
                     "PGM");
  return image;
}

// Whether a vertical rule runs at `x` mm from the paper's left edge between
// `top` and `bottom` mm from its top: every pixel row there has a dark pixel
// within a quarter millimetre of x.
bool RuleAt(const QImage& image, double x, double top, double bottom) {
  const double px = 150 / 25.4;
  for (int y = static_cast<int>(top * px); y <= static_cast<int>(bottom * px); ++y) {
    bool dark = false;
    for (int i = static_cast<int>((x - 0.5) * px); i <= static_cast<int>((x + 0.5) * px) && !dark;
         ++i)
      dark = i >= 0 && i < image.width() && y < image.height() && qGray(image.pixel(i, y)) < 128;
    if (!dark) return false;
  }
  return true;
}

// The text of a PDF page without its spaces.
std::string PageText(const std::string& pdf, int page) {
  std::string text = qzprog::PdfText(pdf, page);
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' '; }), text.end());
  return text;
}

class ReportWindowPrint : public ::testing::Test {
 protected:
  CQzMainFrm* Start() {
    rnprog::InstallReportProgram(app, reports);
    CQzMainFrm* frame = rnprog::StartInNewUnit(app, messages, home.home());
    if (frame) app.m_strPrinter = platform::kPdfPrinterName;
    return frame;
  }
  CQzrnDoc* StoreAndOpen(CQzrnData sheet, CQzMainFrm* frame) {
    if (!sheet.SaveToDatabase(1, "", false, app.GetYearDatabase())) return nullptr;
    reports.RefreshPane();
    auto* tree = qobject_cast<CQzrnTree*>(reports.GetPane());
    CQzrnChildFrm* child = tree ? rnprog::OpenFromTree(tree, frame) : nullptr;
    return child ? dynamic_cast<CQzrnDoc*>(child->activeDocument()) : nullptr;
  }
  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scopePrinters{&printers};
  CBbDataType reports;
  CQzlvApp app;
};

// Lays cells first..last of a row together with horizontal code `horz`.
void Join(CQzrnData& sheet, int row, int first, int last, int horz) {
  for (int c = first; c <= last; ++c) {
    const auto i = static_cast<std::size_t>(sheet.CellIndex(c, row));
    sheet.m_cellAligns[i] = {horz, 1};
    sheet.m_spanStarts[i] = {first, row};
    sheet.m_spanEnds[i] = {last, row};
  }
}

// Eight columns of 35 mm (a fixed one at each side) on A4 with 20 mm
// margins: the body prints in three page columns of two columns each. The
// title, laid over the whole width in the fixed top row, and the foot line,
// laid over it in the fixed bottom row, stand whole on every page, the
// title centred over the page's table; cells laid together from a column
// of another page begin with their left rule where the page has them.
TEST_F(ReportWindowPrint, CellsLaidAcrossTheTableStandWholeOnEveryPage) {
  auto* frame = Start();
  ASSERT_NE(frame, nullptr);
  const int rows = 6, cols = 8;
  CQzrnData sheet;
  QzrnSizeSheet(sheet, rows, cols);
  sheet.m_strName = "宽表";
  sheet.m_colWidths.assign(cols, 350);
  sheet.m_rowHeights.assign(rows, 90);
  sheet.m_rectStatic = {1, 2, 1, 1};
  sheet.m_rectBound = {200, 200, 200, 200};
  sheet.m_sizePaper = {2100, 2970};
  sheet.m_nLpFact = 100;
  for (int r = 1; r < rows - 1; ++r)
    for (int c = 0; c < cols; ++c)
      sheet.m_cellTexts[sheet.CellIndex(c, r)] = "r" + std::to_string(r) + "c" + std::to_string(c);
  Join(sheet, 0, 0, cols - 1, 6);  // centred
  sheet.m_cellTexts[sheet.CellIndex(0, 0)] = "资产负债表";
  Join(sheet, rows - 1, 0, cols - 1, 4);  // from the left
  sheet.m_cellTexts[sheet.CellIndex(0, rows - 1)] = "单位负责人：王五制表人：李四";
  Join(sheet, 1, 2, 5, 4);  // from column C, on two pages
  sheet.m_cellTexts[sheet.CellIndex(2, 1)] = "栏目";
  CQzrnDoc* doc = StoreAndOpen(sheet, frame);
  ASSERT_NE(doc, nullptr);
  // Black rules round every cell.
  doc->m_data.m_nSelMode = 2;
  doc->m_data.m_rectSel = {0, 0, cols - 1, rows - 1};
  CQzrnDoc::RangeLines lines;
  CQzrnDoc::RangeLineFlags set;
  for (int i = 0; i < 4; ++i) lines.styles[i] = 1, set.styles[i] = set.colors[i] = true;
  lines.inner = 1;
  set.inner = set.innerColor = true;
  doc->SetRangeLines(lines, set);
  doc->m_data.m_nSelMode = 0;

  qztest::TempDir dir("qzrnwide");
  qzprog::PdfDialogs dialogs(dir.file("wide.pdf"));
  platform::setPrintDialogs(&dialogs);
  QAction* print = rnprog::FindAction(frame->menuBar(), platform::cmd::FilePrint);
  ASSERT_NE(print, nullptr);
  platform::updateActions({print});
  print->trigger();
  ASSERT_EQ(dialogs.shown, 1);
  ASSERT_EQ(doc->m_nPagesAcross, 3);
  ASSERT_EQ(doc->m_nPagesDown, 1);
  const double mm = 72 / 25.4;
  for (int page = 1; page <= 3; ++page) {
    const std::string text = PageText(dialogs.pdf, page);
    EXPECT_NE(text.find("资产负债表"), std::string::npos) << page << "\n" << text;
    EXPECT_NE(text.find("单位负责人：王五制表人：李四"), std::string::npos) << page << "\n" << text;
    // Four columns of 35 mm from 20 mm: the title's middle near 90 mm.
    const auto words = qztest::pdfWords(dialogs.pdf, page);
    const auto title = words.find("资产负债表");
    if (title == words.end()) continue;  // said above
    EXPECT_NEAR((title->second.xMin + title->second.xMax) / 2, 90 * mm, 3 * mm) << page;
  }
  // Page 2 holds columns D and E between the fixed ones: row 2, laid
  // together from column C, has its left rule at 55 mm (rows of 9 mm
  // from 20 mm).
  EXPECT_TRUE(RuleAt(PageImage(dialogs.pdf, 2), 55, 30, 37));
  EXPECT_TRUE(RuleAt(PageImage(dialogs.pdf, 2), 55, 39, 46));  // a plain row below
  platform::setPrintDialogs(nullptr);
  doc->m_nChanges = {};  // closed at the end without the question to save
}

}  // namespace window_print
