// Report printing: the page grid of a sheet, and a report opened from the
// report tree of the running program printed to PDF.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

#include "forms/form_resources.h"
#include "foundation/tests/temp_home.h"
#include "platform/framework/child_frame.h"
#include "platform/framework/command.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "platform/services/fakes.h"
#include "report/bb_data_type.h"
#include "report/bb_format_dlg.h"
#include "report/qz_rn_child_frm.h"
#include "report/qz_rn_doc.h"
#include "report/qz_rn_sample.h"
#include "report/qz_rn_tree.h"
#include "report/qz_rn_view.h"
#include "resources/qz_resources.h"
#include "shell/qz_app_commands.h"
#include "shell/qz_app_windows.h"
#include "shell/qz_lv_app.h"
#include "shell/qz_main_frm.h"
#include "shell/qz_open_data_dlg.h"
#include "testsupport/temp_dir.h"
#include "ui/tests/print_test_support.h"
#include "ui/qz_dlg.h"
#include "report/tests/report_program.h"
#include "ui/qz_edit.h"

namespace {


// A sheet of one body row (no fixed cells) whose page width budget is
// `budget` at 100 % and whose body columns have the widths given.
void WidthSheet(CQzrnDoc& doc, const std::vector<int>& widths, int budget) {
  CQzrnData& d = doc.m_data;
  QzrnSizeSheet(d, 1, static_cast<int>(widths.size()));
  d.m_colWidths.assign(widths.begin(), widths.end());
  d.m_rowHeights.assign(1, 100);
  d.m_rectStatic = {0, 0, 0, 0};
  d.m_rectBound = {100, 100, 100, 100};
  d.m_sizePaper = {budget + 200, 2970};
  d.m_nLpFact = 100;
}

std::vector<std::pair<int, int>> PageColumns(const CQzrnDoc& doc) {
  std::vector<std::pair<int, int>> out;
  const int across = doc.CountPages(doc.PrintScale()).first;
  for (int pc = 0; pc < across; ++pc) {
    const QzRect r = doc.GetPageRect(pc, 0);
    out.push_back({r.left, r.right});
  }
  return out;
}

using Ranges = std::vector<std::pair<int, int>>;

TEST(ReportPages, FixedCountsThatCoverTheTableLeaveItABody) {
  // (rows, columns, fixed left/top/right/bottom) -> the body printed.
  struct Case {
    int rows, cols;
    QzRect fixed;
    QzRect body;
  };
  const Case cases[] = {
      {3, 2, {1, 2, 1, 1}, {1, 2, 2, 3}},   // a new 3 x 2 table keeps the default
      {1, 1, {1, 2, 1, 1}, {0, 0, 1, 1}},   // one cell: all of it body
      {10, 6, {1, 2, 1, 1}, {1, 2, 5, 9}},  // room enough: as set
      {4, 3, {0, 4, 0, 0}, {0, 3, 3, 4}},   // all rows on top: the last one body
      {4, 3, {-1, 0, 9, 0}, {0, 0, 1, 4}},  // nonsense counts read as 0 and the rest
  };
  for (const Case& c : cases) {
    CQzrnDoc doc;
    QzrnSizeSheet(doc.m_data, c.rows, c.cols);
    doc.m_data.m_rectStatic = c.fixed;
    QzRect body;
    EXPECT_TRUE(doc.GetBodyRect(&body)) << c.rows << "x" << c.cols;
    EXPECT_EQ(body, c.body) << c.rows << "x" << c.cols;
    // The default paper leaves room: one page.
    EXPECT_EQ(doc.CountPages(100), std::make_pair(1, 1)) << c.rows << "x" << c.cols;
  }
  CQzrnDoc empty;
  QzRect body;
  EXPECT_FALSE(empty.GetBodyRect(&body));
}

TEST(ReportPages, ColumnWalkLooksAheadAndBreaksAfterTheMarkedColumn) {
  struct Case {
    const char* what;
    std::vector<int> widths;
    int budget;
    std::vector<int> breaks;
    bool byCol;
    Ranges pages;  // body columns of every page column, end exclusive
  };
  const std::vector<Case> cases = {
      {"look-ahead 800 + 400 >= 1000", std::vector<int>(10, 400), 1000, {}, false,
       {{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 10}}},
      {"three a page", std::vector<int>(10, 300), 1000, {}, false, {{0, 3}, {3, 6}, {6, 9}, {9, 10}}},
      {"mark on 3 ends after 4", std::vector<int>(10, 300), 1000, {3}, false,
       {{0, 3}, {3, 5}, {5, 8}, {8, 10}}},
      {"a page end at the last column adds no empty page", {300, 300, 1200}, 1000, {}, false,
       {{0, 2}, {2, 3}}},
      {"nor does a mark before the last column", std::vector<int>(4, 300), 1000, {2}, false,
       {{0, 3}, {3, 4}}},
      {"columns of no size after a page end join the page before", {300, 300, 1200, 0, 0}, 1000,
       {}, false, {{0, 2}, {2, 5}}},
      {"column by column ignores marks", std::vector<int>(4, 300), 1000, {0, 1}, true,
       {{0, 3}, {3, 4}}},
  };
  for (const Case& c : cases) {
    CQzrnDoc doc;
    WidthSheet(doc, c.widths, c.budget);
    doc.m_data.m_colBreaks.assign(c.breaks.begin(), c.breaks.end());
    doc.m_bPrintByCol = c.byCol;
    EXPECT_EQ(PageColumns(doc), c.pages) << c.what;
    EXPECT_EQ(doc.CountPages(100).second, 1) << c.what;
  }
}

TEST(ReportPages, FixedBlocksScaleAndStatesChangeTheBudget) {
  CQzrnDoc doc;
  WidthSheet(doc, {200, 300, 300, 300, 300, 200}, 1400);
  doc.m_data.m_rectStatic = {1, 0, 1, 0};  // Fx = 400, width budget 1000
  int wb = 0, hb = 0;
  ASSERT_TRUE(doc.GetPageBudget(100, &wb, &hb));
  EXPECT_EQ(wb, 1000);
  EXPECT_EQ(PageColumns(doc), (Ranges{{1, 4}, {4, 5}}));
  // 50 % doubles the room before the fixed columns are taken off.
  ASSERT_TRUE(doc.GetPageBudget(50, &wb, &hb));
  EXPECT_EQ(wb, 2400);
  // Column by column: each body column costs 300 + 400.
  doc.m_bPrintByCol = true;
  EXPECT_EQ(PageColumns(doc), (Ranges{{1, 2}, {2, 3}, {3, 4}, {4, 5}}));
  // Row by row: each body row costs its height plus the fixed rows, and
  // row marks have no effect.
  {
    CQzrnDoc rows;
    QzrnSizeSheet(rows.m_data, 6, 1);
    rows.m_data.m_colWidths = {500};
    rows.m_data.m_rowHeights = {100, 300, 300, 300, 300, 100};
    rows.m_data.m_rectStatic = {0, 1, 0, 1};  // Fy = 200
    rows.m_data.m_rectBound = {100, 100, 100, 100};
    rows.m_data.m_sizePaper = {2100, 1400};  // height budget 1000
    rows.m_data.m_rowBreaks = {1};
    EXPECT_EQ(rows.CountPages(100).second, 2);  // {1,2}, {3,4}: the mark ends after 2
    EXPECT_EQ(rows.GetPageRect(0, 1).top, 3);
    rows.m_bPrintByRow = true;
    // 500 a row: 500 + 500 reaches the budget, so one row a page.
    EXPECT_EQ(rows.CountPages(100).second, 4);
    EXPECT_EQ(rows.GetPageRect(0, 0).bottom, 2);
  }
  // A scale read as nonsense is kept in range, never divided by.
  doc.m_data.m_nLpFact = 0;
  EXPECT_EQ(doc.PrintScale(), 10);
  EXPECT_TRUE(doc.GetPageBudget(0, &wb, &hb));
  // Margins wider than the paper: no pages.
  doc.m_data.m_rectStatic = {0, 0, 0, 0};
  doc.m_data.m_rectBound.left = 5000;
  EXPECT_EQ(doc.CountPages(100), std::make_pair(0, 0));
  EXPECT_EQ(doc.GetPageRect(0, 0).right, 0);
}

// --- The running program. ---

using qzprog::Button;
using qzprog::WhenShown;
using rnprog::FindAction;
using rnprog::OpenFromTree;

// The print dialog answered without a display: the pages go to a PDF file,
// the preview to a PDF file of its own.
class PdfDialogs : public qzprog::PdfDialogs {
 public:
  using qzprog::PdfDialogs::PdfDialogs;
  void preview(QPrinter& printer, const std::function<void(QPrinter*)>& render, QWidget*) override {
    ++previews;
    toolBarHidden = toolBar && !toolBar->isVisible();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf + ".preview.pdf"));
    render(&printer);
  }
  int previews = 0;
  QWidget* toolBar = nullptr;
  bool toolBarHidden = false;
};

// The preview window as it shows the first page, grabbed.
class GrabbedPreview : public qzprog::PdfDialogs {
 public:
  using qzprog::PdfDialogs::PdfDialogs;
  void preview(QPrinter& printer, const std::function<void(QPrinter*)>& render, QWidget*) override {
    title = printer.docName().toStdString();
    QPrintPreviewWidget widget(&printer);
    QObject::connect(&widget, &QPrintPreviewWidget::paintRequested, [&render](QPrinter* p) { render(p); });
    widget.resize(620, 860);
    widget.show();
    widget.fitToWidth();
    widget.updatePreview();
    image = widget.grab().toImage();
  }
  QImage image;
  std::string title;
};

// The vertical ruling lines of an image: groups of neighbouring columns
// that hold a run of at least `length` lines' dark pixels (glyph strokes are
// shorter than a row).
int VerticalRules(const QImage& image, int length) {
  int rules = 0;
  bool in = false;
  for (int x = 0; x < image.width(); ++x) {
    int run = 0, longest = 0;
    for (int y = 0; y < image.height(); ++y) {
      run = qGray(image.pixel(x, y)) < 215 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    const bool rule = longest >= length && longest < image.height() / 2;
    if (rule && !in) ++rules;
    in = rule;
  }
  return rules;
}

// The text of one page, without its spaces.
std::string PdfText(const std::string& pdf, int page) {
  std::string text = qzprog::PdfText(pdf, page);
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// The size of the first page of a PDF file, in points.
QSizeF PdfPageSize(const std::string& pdf) {
  const std::string info = qztest::commandOutput("pdfinfo '" + pdf + "'");
  const auto at = info.find("Page size:");
  double w = 0, h = 0;
  if (at != std::string::npos) std::sscanf(info.c_str() + at + 10, " %lf x %lf", &w, &h);
  return {w, h};
}

// The share of dark pixels on a page rendered in grey.
double DarkShare(const std::string& pdf, int page) {
  const std::string p = std::to_string(page);
  const std::string pgm =
      qztest::commandOutput("pdftoppm -gray -r 30 -f " + p + " -l " + p + " '" + pdf + "'");
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(pgm.data()), static_cast<int>(pgm.size()),
                          "PGM"))
    return 1;
  long dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  return static_cast<double>(dark) / (static_cast<double>(image.width()) * image.height());
}

// The box around the dark pixels of a page rendered in grey, in
// millimetres from the paper's top left corner; `within` limits the search.
QRectF InkBox(const std::string& pdf, int page, const QRectF& within = QRectF(0, 0, 1000, 1000)) {
  const std::string p = std::to_string(page);
  const std::string pgm =
      qztest::commandOutput("pdftoppm -gray -r 72 -f " + p + " -l " + p + " '" + pdf + "'");
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(pgm.data()), static_cast<int>(pgm.size()),
                          "PGM"))
    return {};
  const double mm = 25.4 / 72;
  double left = 1e9, top = 1e9, right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) >= 128 || !within.contains(x * mm, y * mm)) continue;
      left = std::min(left, x * mm);
      top = std::min(top, y * mm);
      right = std::max(right, (x + 1) * mm);
      bottom = std::max(bottom, (y + 1) * mm);
    }
  return right < 0 ? QRectF() : QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The real program with the report module, started in a new unit whose
// printer is the PDF printer.
class ReportPrintProgram : public ::testing::Test {
 protected:
  // The main window, sized for the tests' screenshots; shown on request.
  CQzMainFrm* Start(bool show) {
    rnprog::InstallReportProgram(app, reports);
    CQzMainFrm* frame = rnprog::StartInNewUnit(app, messages, home.home());
    if (!frame) return nullptr;
    frame->resize(900, 600);
    if (show) frame->show();
    app.m_strPrinter = platform::kPdfPrinterName;
    return frame;
  }
  // A sheet of `rows` x `cols` cells of `rowHeight` x `colWidth` (0.1 mm)
  // on upright A4 with margins of 20 mm, printed at 100%.
  static CQzrnData A4Sheet(const char* name, int rows, int cols, int colWidth, int rowHeight) {
    CQzrnData sheet;
    QzrnSizeSheet(sheet, rows, cols);
    sheet.m_strName = name;
    sheet.m_colWidths.assign(static_cast<std::size_t>(cols), colWidth);
    sheet.m_rowHeights.assign(static_cast<std::size_t>(rows), rowHeight);
    sheet.m_rectBound = {200, 200, 200, 200};
    sheet.m_sizePaper = {2100, 2970};
    sheet.m_nLpFact = 100;
    return sheet;
  }
  // Stores `sheet` as report 1 and opens it from the report tree; its
  // document, or nullptr.
  CQzrnDoc* StoreAndOpen(CQzrnData sheet, CQzMainFrm* frame) {
    if (!sheet.SaveToDatabase(1, "", false, app.GetYearDatabase())) return nullptr;
    reports.RefreshPane();
    auto* tree = qobject_cast<CQzrnTree*>(reports.GetPane());
    CQzrnChildFrm* child = tree ? OpenFromTree(tree, frame) : nullptr;
    return child ? dynamic_cast<CQzrnDoc*>(child->activeDocument()) : nullptr;
  }
  // A new report made with Ctrl+N on the report tree's root.
  CQzrnDoc* NewReport(CQzMainFrm* frame) {
    auto* tree = qobject_cast<CQzrnTree*>(reports.GetPane());
    if (!tree) return nullptr;
    tree->setCurrentItem(tree->topLevelItem(0));
    QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
    auto* child = dynamic_cast<CQzrnChildFrm*>(frame->activeChildFrame());
    return child ? dynamic_cast<CQzrnDoc*>(child->activeDocument()) : nullptr;
  }
  // Repaints the report window, previews it to PDF and returns the text of
  // the preview's first page; with QZ_SCREENSHOT_DIR set, saves the window
  // and the preview as <shot>.png and <shot>_preview.png. Empty on failure.
  std::string PreviewedText(CQzMainFrm* frame, const char* shot) {
    auto* child = dynamic_cast<CQzrnChildFrm*>(frame->activeChildFrame());
    EXPECT_NE(child, nullptr);
    if (!child) return {};
    child->activeView()->update();
    QApplication::processEvents();
    const char* shots = std::getenv("QZ_SCREENSHOT_DIR");
    if (shots) frame->grab().save(QString::fromUtf8(shots) + "/" + shot + ".png");

    qztest::TempDir dir("qzrnpreview");
    PdfDialogs dialogs(dir.file("preview.pdf"));
    platform::setPrintDialogs(&dialogs);
    messages.shown.clear();
    QAction* preview = FindAction(frame->menuBar(), platform::cmd::FilePrintPreview);
    EXPECT_NE(preview, nullptr);
    if (!preview) return {};
    platform::updateActions({preview});
    preview->trigger();
    EXPECT_EQ(dialogs.previews, 1);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    if (shots) {
      GrabbedPreview grab(dir.file("grab.pdf"));
      platform::setPrintDialogs(&grab);
      preview->trigger();
      grab.image.save(QString::fromUtf8(shots) + "/" + shot + "_preview.png");
    }
    platform::setPrintDialogs(nullptr);
    return dialogs.previews == 1 ? qzprog::PdfText(dialogs.pdf + ".preview.pdf", 1) : std::string();
  }

  TempHome home;
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scoped{&messages};
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scopePrinters{&printers};
  CBbDataType reports;
  CQzlvApp app;
};

TEST_F(ReportPrintProgram, NewSmallTablePrintsWithTheDefaultFixedRowsAndColumns) {
  auto* frame = Start(true);
  ASSERT_NE(frame, nullptr);

  // A new report (Ctrl+N on the tree's root), sized 3 x 2 with "增加行、栏".
  auto* doc = NewReport(frame);
  ASSERT_NE(doc, nullptr);
  WhenShown<CBbRowColDlg>([](CBbRowColDlg* dlg) {
    dlg->SetDlgItemText(CBbRowColDlg::IDC_ROWS, "3");
    dlg->SetDlgItemText(CBbRowColDlg::IDC_COLS, "2");
    qzprog::Click(dlg, IDOK);
    if (dlg->isVisible()) dlg->reject();
  });
  QAction* rowsCols = FindAction(frame->menuBar(), 43302);
  ASSERT_NE(rowsCols, nullptr);
  platform::updateActions({rowsCols});
  rowsCols->trigger();
  ASSERT_EQ(doc->m_data.m_nRows, 3);
  ASSERT_EQ(doc->m_data.m_nCols, 2);
  // The page setup a new report starts with: more fixed rows and columns
  // than the table has room for.
  EXPECT_EQ(doc->m_data.m_rectStatic, (QzRect{1, 2, 1, 1}));
  const char* texts[3][2] = {{"项目", "金额"}, {"现金", "100"}, {"合计", "100"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) doc->m_data.m_cellTexts[doc->m_data.CellIndex(c, r)] = texts[r][c];

  qztest::TempDir dir("qzrnsmall");
  PdfDialogs dialogs(dir.file("small.pdf"));
  platform::setPrintDialogs(&dialogs);
  messages.shown.clear();
  QAction* preview = FindAction(frame->menuBar(), platform::cmd::FilePrintPreview);
  ASSERT_NE(preview, nullptr);
  platform::updateActions({preview});
  ASSERT_TRUE(preview->isEnabled());
  preview->trigger();
  EXPECT_EQ(dialogs.previews, 1);
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
  // One page with the whole table.
  EXPECT_EQ(doc->m_nPagesAcross * doc->m_nPagesDown, 1);
  QFile::remove("/tmp/qz_report_small_preview.pdf");
  QFile::copy(QString::fromStdString(dialogs.pdf + ".preview.pdf"), "/tmp/qz_report_small_preview.pdf");
  const std::string text = PdfText(dialogs.pdf + ".preview.pdf", 1);
  for (const auto& row : texts)
    for (const char* cell : row) EXPECT_NE(text.find(cell), std::string::npos) << cell << "\n" << text;
  // The preview window shows every ruling line of the table, the left
  // border too, though they are thinner than a pixel of the preview.
  {
    GrabbedPreview grab(dir.file("grab.pdf"));
    platform::setPrintDialogs(&grab);
    preview->trigger();
    platform::setPrintDialogs(&dialogs);
    ASSERT_FALSE(grab.image.isNull());
    grab.image.save("/tmp/qz_report_small_preview_window.png");
    // The left border, the rule between A and B, the right border.
    EXPECT_EQ(VerticalRules(grab.image, 40), 3);
    EXPECT_EQ(grab.title, "新报表");
  }
  // Printed, too.
  QAction* print = FindAction(frame->menuBar(), platform::cmd::FilePrint);
  ASSERT_NE(print, nullptr);
  print->trigger();
  EXPECT_EQ(dialogs.shown, 1);
  EXPECT_NE(PdfText(dialogs.pdf, 1).find("合计"), std::string::npos);
  platform::setPrintDialogs(nullptr);
  doc->m_nChanges = {};  // closed at the end without the question to save
}

// Numbers wider than their cells, in the print preview: a number whose
// thousands separators do not fit is printed without them, one whose digits
// do not fit as a row of "*", never with digits cut off; whatever the
// alignment. The screen draws cells through the same code.
TEST_F(ReportPrintProgram, NumbersTooWideForTheirCellsKeepTheirDigits) {
  auto* frame = Start(true);
  ASSERT_NE(frame, nullptr);
  auto* doc = NewReport(frame);
  ASSERT_NE(doc, nullptr);

  // One row per alignment (left, right, centred); the columns: room for the
  // number without its separators only, room for neither, room for all.
  CQzrnData& d = doc->m_data;
  QzrnSizeSheet(d, 3, 3);
  d.m_rectStatic = {0, 0, 0, 0};
  d.m_colWidths = {330, 150, 600};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const auto i = static_cast<std::size_t>(d.CellIndex(c, r));
      d.m_cellTexts[i] = c == 0 ? "-1234567890123.45" : "1234567890123.45";
      d.m_cellAligns[i] = {r, 1};
    }
  // Row by row: the narrow number, the stars, the whole number.
  const std::string text = PreviewedText(frame, "report_wide_numbers");
  std::istringstream lines(text);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
    if (!line.empty() && line != "\f") rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 3u) << text;
  for (const std::string& row : rows) {
    SCOPED_TRACE(row);
    const auto stars = row.find('*');
    ASSERT_NE(stars, std::string::npos);
    EXPECT_EQ(row.substr(0, stars), "-1234567890123.45");
    const auto end = row.find_first_not_of('*', stars);
    ASSERT_NE(end, std::string::npos);
    EXPECT_GE(end - stars, 4u);
    EXPECT_EQ(row.substr(end), "1,234,567,890,123.45");
  }
  doc->m_nChanges = {};  // closed at the end without the question to save
}

// Numbers in cells laid across several columns or rows keep their digits
// by the same rule as single cells: without their thousands separators when
// those do not fit the block, as a row of "*" when the digits do not fit
// either; on the screen and in the print preview, whatever the alignment.
TEST_F(ReportPrintProgram, NumbersTooWideForSpannedCellsKeepTheirDigits) {
  auto* frame = Start(true);
  ASSERT_NE(frame, nullptr);
  auto* doc = NewReport(frame);
  ASSERT_NE(doc, nullptr);

  // Rows 0 to 2: columns A and B laid together (left, right, centred), with
  // room for the number without its separators only. Column C: rows 0 to 2
  // laid together, too narrow for the digits, one number in each of its
  // first two rows.
  CQzrnData& d = doc->m_data;
  QzrnSizeSheet(d, 3, 3);
  d.m_rectStatic = {0, 0, 0, 0};
  d.m_colWidths = {150, 150, 150};
  const auto cell = [&](int c, int r) { return static_cast<std::size_t>(d.CellIndex(c, r)); };
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 2; ++c) {
      d.m_cellAligns[cell(c, r)] = {4 + r, 1};
      d.m_spanStarts[cell(c, r)] = {0, r};
      d.m_spanEnds[cell(c, r)] = {1, r};
    }
    d.m_cellTexts[cell(0, r)] = "1234567890123.45";
    d.m_cellAligns[cell(2, r)] = {1, 4};
    d.m_spanStarts[cell(2, r)] = {2, 0};
    d.m_spanEnds[cell(2, r)] = {2, 2};
  }
  d.m_cellTexts[cell(2, 0)] = "1234567890123.45";
  d.m_cellTexts[cell(2, 1)] = "-1234567890123.45";
  // The three numbers whole, and nothing else but stars: no separator, no
  // digit of a number cut off.
  const std::string printed = PreviewedText(frame, "report_wide_span_numbers");
  std::string text;
  for (const char ch : printed)
    if (!std::isspace(static_cast<unsigned char>(ch))) text += ch;
  for (int n = 0; n < 3; ++n) {
    const auto at = text.find("1234567890123.45");
    ASSERT_NE(at, std::string::npos) << printed;
    text.erase(at, 16);
  }
  EXPECT_GE(text.size(), 8u) << printed;
  EXPECT_EQ(text.find_first_not_of('*'), std::string::npos) << printed;
  doc->m_nChanges = {};  // closed at the end without the question to save
}

TEST_F(ReportPrintProgram, ReportOpenedFromTheTreePrintsItsPagesToPdf) {
  auto* frame = Start(false);
  ASSERT_NE(frame, nullptr);

  // Two fixed top rows, 2 x 2 pages of body: columns of 800 in a width
  // budget of 1700, rows of 1200 in a height budget of 2320.
  CQzrnData sheet;
  QzrnSizeSheet(sheet, 4, 4);
  sheet.m_strName = "分页表";
  sheet.m_colWidths.assign(4, 800);
  sheet.m_rowHeights = {100, 100, 1200, 1200};
  sheet.m_rectStatic = {0, 2, 0, 0};
  sheet.m_rectBound = {200, 250, 200, 200};
  sheet.m_sizePaper = {2100, 2970};
  sheet.m_nPrintFlags = 0;
  sheet.m_nLpFact = 100;
  for (int c = 0; c < 4; ++c) {
    sheet.m_cellTexts[sheet.CellIndex(c, 0)] = "表头" + std::to_string(c);
    sheet.m_cellTexts[sheet.CellIndex(c, 1)] = "第\x14页/共\x15页";
    for (int r = 2; r < 4; ++r)
      sheet.m_cellTexts[sheet.CellIndex(c, r)] = "R" + std::to_string(r) + "C" + std::to_string(c);
  }
  ASSERT_TRUE(sheet.SaveToDatabase(1, "", false, app.GetYearDatabase()));
  reports.RefreshPane();
  auto* tree = qobject_cast<CQzrnTree*>(reports.GetPane());
  ASSERT_NE(tree, nullptr);
  CQzrnChildFrm* child = OpenFromTree(tree, frame);
  ASSERT_NE(child, nullptr);
  auto* doc = dynamic_cast<CQzrnDoc*>(child->activeDocument());
  ASSERT_NE(doc, nullptr);

  qztest::TempDir dir("qzrnprint");
  PdfDialogs dialogs(dir.file("report.pdf"));
  dialogs.toolBar = child->m_wndToolBar;
  platform::setPrintDialogs(&dialogs);
  QAction* print = FindAction(frame->menuBar(), platform::cmd::FilePrint);
  ASSERT_NE(print, nullptr);
  platform::updateActions({print});
  ASSERT_TRUE(print->isEnabled());
  print->trigger();
  EXPECT_EQ(dialogs.shown, 1);
  EXPECT_EQ(doc->m_nPagesAcross, 2);
  EXPECT_EQ(doc->m_nPagesDown, 2);
  QFile::remove("/tmp/qz_report_print.pdf");
  QFile::copy(QString::fromStdString(dialogs.pdf), "/tmp/qz_report_print.pdf");
  // Down first: (0,0), (0,1), (1,0), (1,1); the fixed rows on every page.
  const std::vector<std::vector<std::string>> cells = {
      {"表头0", "表头1", "R2C0", "R2C1"}, {"表头0", "表头1", "R3C0", "R3C1"},
      {"表头2", "表头3", "R2C2", "R2C3"}, {"表头2", "表头3", "R3C2", "R3C3"}};
  for (int page = 1; page <= 4; ++page) {
    const std::string text = PdfText(dialogs.pdf, page);
    const std::string number = "第" + std::to_string(page) + "页/共4页";
    EXPECT_NE(text.find(number), std::string::npos) << page << "\n" << text;
    std::size_t at = 0;
    for (const std::string& want : cells[static_cast<std::size_t>(page - 1)]) {
      const std::size_t found = text.find(want, at);
      EXPECT_NE(found, std::string::npos) << page << " " << want << "\n" << text;
      if (found != std::string::npos) at = found;
    }
    for (int r = 2; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        const std::string other = "R" + std::to_string(r) + "C" + std::to_string(c);
        const auto& mine = cells[static_cast<std::size_t>(page - 1)];
        if (std::find(mine.begin(), mine.end(), other) == mine.end()) {
          EXPECT_EQ(text.find(other), std::string::npos) << page << " " << other;
        }
      }
  }

  // Across first.
  doc->m_data.m_nPrintFlags = 1;
  print->trigger();
  EXPECT_NE(PdfText(dialogs.pdf, 2).find("R2C2"), std::string::npos);

  // The report's paper reaches the printer: A4 upright, the first cell
  // inside the 20 mm left and 25 mm top margins.
  const double mm = 72 / 25.4;
  QSizeF page = PdfPageSize(dialogs.pdf);
  EXPECT_NEAR(page.width(), 210 * mm, 2);
  EXPECT_NEAR(page.height(), 297 * mm, 2);
  const auto words = qztest::pdfWords(dialogs.pdf, 1);
  ASSERT_EQ(words.count("表头0"), 1u);
  const qztest::WordBox first = words.find("表头0")->second;
  EXPECT_GE(first.xMin, 20 * mm);
  EXPECT_LT(first.xMin, 25 * mm);
  EXPECT_GE(first.yMin, 25 * mm);
  EXPECT_LT(first.yMin, 30 * mm);
  // B5 lying down (the sheet keeps the size as printed).
  doc->m_data.m_sizePaper = {2570, 1820};
  doc->m_data.m_nPrintFlags = 2;
  print->trigger();
  page = PdfPageSize(dialogs.pdf);
  EXPECT_NEAR(page.width(), 257 * mm, 2);
  EXPECT_NEAR(page.height(), 182 * mm, 2);

  // Selected cells print as they are, not in inverted colours: the page
  // stays white but for lines and text.
  doc->m_data.m_nSelMode = 2;
  doc->m_data.m_rectSel = {0, 0, 3, 3};
  ASSERT_TRUE(doc->IsCellSelected(1, 2));
  print->trigger();
  EXPECT_LT(DarkShare(dialogs.pdf, 1), 0.05);
  doc->m_data.m_nSelMode = 0;

  // Preview: the report toolbar hides while it runs and comes back.
  ASSERT_TRUE(child->m_wndToolBar->isVisible());
  QAction* preview = FindAction(frame->menuBar(), platform::cmd::FilePrintPreview);
  ASSERT_NE(preview, nullptr);
  preview->trigger();
  EXPECT_EQ(dialogs.previews, 1);
  EXPECT_TRUE(dialogs.toolBarHidden);
  EXPECT_TRUE(child->m_wndToolBar->isVisible());

  // Margins that leave no room for the body: a message, nothing printed.
  doc->m_data.m_rectBound = {1500, 250, 1500, 200};
  const int before = dialogs.shown;
  print->trigger();
  EXPECT_EQ(dialogs.shown, before);
  EXPECT_FALSE(messages.shown.empty());
  platform::setPrintDialogs(nullptr);
}

// A report longer and wider than the paper, printed to PDF: every body
// cell on exactly one page, the fixed rows and the left column on every
// page, and no page without body cells where a page end falls on the last
// body row or column (a break mark on the row before it, a last column as
// wide as the page's room).
TEST_F(ReportPrintProgram, LongWideReportPrintsEveryCellOnceAndNoPageOfOnlyFixedCells) {
  auto* frame = Start(false);
  ASSERT_NE(frame, nullptr);
  // 120 rows: a title and a page-number row on top, 117 body rows of 8 mm,
  // a foot row; 14 columns of 30 mm: a fixed left column and 13 body
  // columns. On A4 with 20 mm margins the room is 140 mm across (four body
  // columns a page) and 233 mm down (29 body rows a page).
  const int rows = 120, cols = 14;
  struct Case {
    const char* what;
    std::vector<std::int32_t> rowBreaks;
    int lastWidth;     // of the last body column
    int across, down;  // the page grid
  };
  const std::vector<Case> cases = {
      {"no marks", {}, 300, 4, 5},
      {"a mark on the last body row but one", {rows - 3}, 300, 4, 5},
      {"a last column filling the room", {}, 1400, 4, 5},
  };
  CQzrnData sheet = A4Sheet("长表", rows, cols, 300, 80);
  sheet.m_rectStatic = {1, 2, 0, 1};
  sheet.m_nPrintFlags = 0;
  for (int r = 0; r < rows; ++r)
    for (int col = 0; col < cols; ++col) {
      std::string& text = sheet.m_cellTexts[sheet.CellIndex(col, r)];
      if (r == 0)
        text = "标题" + std::to_string(col);
      else if (r == 1)
        text = "第\x14页共\x15页";
      else if (r == rows - 1)
        text = "表尾" + std::to_string(col);
      else if (col == 0)
        text = "项" + std::to_string(r);
      else
        text = "r" + std::to_string(r) + "c" + std::to_string(col) + "x";
    }
  CQzrnDoc* doc = StoreAndOpen(sheet, frame);
  ASSERT_NE(doc, nullptr);
  QAction* print = FindAction(frame->menuBar(), platform::cmd::FilePrint);
  ASSERT_NE(print, nullptr);

  qztest::TempDir dir("qzrnlong");
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc->m_data.m_rowBreaks = c.rowBreaks;
    doc->m_data.m_colWidths.back() = c.lastWidth;
    PdfDialogs dialogs(dir.file("long" + std::to_string(run++) + ".pdf"));
    platform::setPrintDialogs(&dialogs);
    platform::updateActions({print});
    print->trigger();
    platform::setPrintDialogs(nullptr);
    EXPECT_EQ(dialogs.shown, 1);
    EXPECT_EQ(doc->m_nPagesAcross, c.across);
    EXPECT_EQ(doc->m_nPagesDown, c.down);
    const int pages = c.across * c.down;
    EXPECT_EQ(qztest::pdfPages(dialogs.pdf), pages);

    std::map<std::string, int> printed;
    for (int page = 1; page <= pages; ++page) {
      const std::string text = PdfText(dialogs.pdf, page);
      SCOPED_TRACE("page " + std::to_string(page));
      EXPECT_NE(text.find("第" + std::to_string(page) + "页共" + std::to_string(pages) + "页"),
                std::string::npos)
          << text;
      for (const char* fixed : {"标题0", "表尾0"}) EXPECT_NE(text.find(fixed), std::string::npos);
      int body = 0;
      for (std::size_t at = text.find('r'); at != std::string::npos; at = text.find('r', at + 1)) {
        const std::size_t end = text.find('x', at);
        if (end == std::string::npos || end - at > 8) continue;
        ++printed[text.substr(at, end - at)];
        ++body;
      }
      EXPECT_GT(body, 0) << text;
    }
    for (int r = 2; r < rows - 1; ++r)
      for (int col = 1; col < cols; ++col) {
        const std::string cell = "r" + std::to_string(r) + "c" + std::to_string(col);
        EXPECT_EQ(printed[cell], 1) << cell;
      }
  }
  doc->m_nChanges = {};  // closed at the end without the question to save
}

// Printed row by row (or column by column), a hidden row (column) prints
// nothing: no strip of the fixed rows (columns) around an empty place, and
// it takes no room on the page.
TEST_F(ReportPrintProgram, RowByRowAndColumnByColumnSkipHiddenRowsAndColumns) {
  auto* frame = Start(false);
  ASSERT_NE(frame, nullptr);
  // A head row, ten body rows and a foot row; a fixed left column and five
  // body columns of 20 mm.
  const int rows = 12, cols = 6;
  CQzrnData sheet = A4Sheet("卡片", rows, cols, 200, 80);
  sheet.m_rectStatic = {1, 1, 0, 1};
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      std::string& text = sheet.m_cellTexts[sheet.CellIndex(c, r)];
      if (r == 0)
        text = "表头" + std::to_string(c);
      else if (r == rows - 1)
        text = "表尾" + std::to_string(c);
      else if (c == 0)
        text = "项" + std::to_string(r);
      else
        text = "r" + std::to_string(r) + "c" + std::to_string(c) + "x";
    }
  CQzrnDoc* doc = StoreAndOpen(sheet, frame);
  ASSERT_NE(doc, nullptr);
  QAction* print = FindAction(frame->menuBar(), platform::cmd::FilePrint);
  ASSERT_NE(print, nullptr);

  struct Case {
    const char* what;
    bool byRow;
    std::vector<int> hidden;  // rows (by row) or columns (by column) of no size
    const char* fixed;        // a fixed cell printed once for every strip
    int strips;
  };
  const std::vector<Case> cases = {
      {"by row, rows 3, 5 and 7 hidden", true, {3, 5, 7}, "表头1", 7},
      {"by column, columns 2 and 4 hidden", false, {2, 4}, "项2", 3},
  };
  qztest::TempDir dir("qzrnstrips");
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc->m_data.m_rowHeights.assign(rows, 80);
    doc->m_data.m_colWidths.assign(cols, 200);
    for (int h : c.hidden) (c.byRow ? doc->m_data.m_rowHeights : doc->m_data.m_colWidths)[h] = 0;
    doc->m_bPrintByRow = c.byRow;
    doc->m_bPrintByCol = !c.byRow;
    PdfDialogs dialogs(dir.file("strips" + std::to_string(run++) + ".pdf"));
    platform::setPrintDialogs(&dialogs);
    platform::updateActions({print});
    print->trigger();
    platform::setPrintDialogs(nullptr);
    EXPECT_EQ(dialogs.shown, 1);
    // Seven strips of 24 mm fit one page's 257 mm; three groups of 40 mm
    // the 170 mm across.
    EXPECT_EQ(doc->m_nPagesAcross * doc->m_nPagesDown, 1);
    ASSERT_EQ(qztest::pdfPages(dialogs.pdf), 1);
    const std::string text = PdfText(dialogs.pdf, 1);
    auto count = [&text](const std::string& word) {
      int n = 0;
      for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
      return n;
    };
    EXPECT_EQ(count(c.fixed), c.strips) << text;
    for (int r = 1; r < rows - 1; ++r)
      for (int col = 1; col < cols; ++col) {
        const bool hidden =
            std::find(c.hidden.begin(), c.hidden.end(), c.byRow ? r : col) != c.hidden.end();
        const std::string cell = "r" + std::to_string(r) + "c" + std::to_string(col) + "x";
        EXPECT_EQ(count(cell), hidden ? 0 : 1) << cell;
      }
  }
  doc->m_bPrintByRow = doc->m_bPrintByCol = false;
  doc->m_nChanges = {};  // closed at the end without the question to save
}

// A block of cells laid across rows and columns that a page break cuts
// prints its part on each page inside the table: the lines of its rows on
// the next page do not print below the table or over the next page's head
// rows, nor its text past the page's last column.
TEST_F(ReportPrintProgram, BlockCutByAPageBreakPrintsInsideTheTableOnEachPage) {
  auto* frame = Start(false);
  ASSERT_NE(frame, nullptr);
  // Two head rows of 8 mm, 38 body rows; a fixed left column and five body
  // columns of 30 mm. On A4 with 20 mm margins: body rows 2 to 31 and
  // columns 1 to 4 on the first page, so its table ends 170 mm from the
  // left and 276 mm from the top of the paper.
  const int rows = 40, cols = 6;
  CQzrnData sheet = A4Sheet("分类表", rows, cols, 300, 80);
  sheet.m_rectStatic = {1, 2, 0, 0};
  for (int r = 1; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      sheet.m_cellTexts[sheet.CellIndex(c, r)] =
          "r" + std::to_string(r) + "c" + std::to_string(c) + "x";
  sheet.m_cellTexts[sheet.CellIndex(0, 0)] = "表名";
  // Columns 3 to 5 of rows 30 to 33 laid together, one line a row.
  const char* lines[] = {"甲类项目合计", "乙类项目合计", "丙类项目合计", "丁类项目合计"};
  for (int r = 30; r <= 33; ++r)
    for (int c = 3; c <= 5; ++c) {
      const auto i = static_cast<std::size_t>(sheet.CellIndex(c, r));
      sheet.m_cellAligns[i] = {6, 4};
      sheet.m_spanStarts[i] = {3, 30};
      sheet.m_spanEnds[i] = {5, 33};
      sheet.m_cellTexts[i] = c == 3 ? lines[r - 30] : "";
    }
  CQzrnDoc* doc = StoreAndOpen(sheet, frame);
  ASSERT_NE(doc, nullptr);

  qztest::TempDir dir("qzrnblock");
  PdfDialogs dialogs(dir.file("block.pdf"));
  platform::setPrintDialogs(&dialogs);
  QAction* print = FindAction(frame->menuBar(), platform::cmd::FilePrint);
  ASSERT_NE(print, nullptr);
  platform::updateActions({print});
  print->trigger();
  platform::setPrintDialogs(nullptr);
  ASSERT_EQ(dialogs.shown, 1);
  ASSERT_EQ(doc->m_nPagesAcross, 2);
  ASSERT_EQ(doc->m_nPagesDown, 2);
  // Down first: page 1 holds rows 2 to 31, page 2 rows 32 to 39 of the
  // same columns.
  ASSERT_NE(PdfText(dialogs.pdf, 1).find("r31c2x"), std::string::npos);
  ASSERT_NE(PdfText(dialogs.pdf, 2).find("r32c2x"), std::string::npos);
  const QRectF first = InkBox(dialogs.pdf, 1);
  ASSERT_FALSE(first.isEmpty());
  EXPECT_LE(first.right(), 171.5);
  EXPECT_LE(first.bottom(), 277.5);
  // Page 2's first head row holds nothing over column 4, where the block's
  // first line would fall.
  const QRectF head = InkBox(dialogs.pdf, 2, QRectF(142, 21, 26, 6));
  EXPECT_TRUE(head.isEmpty()) << head.left() << "," << head.top() << " " << head.width() << "x"
                              << head.height();
  doc->m_nChanges = {};  // closed at the end without the question to save
}

}  // namespace
