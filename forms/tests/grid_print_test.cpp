// Printing the data-bound grid view of a demo document into PDF files:
// page head and foot fields, odd and even pages, overprinting at the
// layout's positions, and total rows on paper.

#include <QApplication>
#include <QPrinter>
#include <QProcess>

#include <cmath>
#include <memory>
#include <sstream>

#include "form_demo.h"
#include "forms/qz_forth_view.h"
#include "foundation/paper_forms.h"
#include "grid_fixture.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "platform/services/fakes.h"
#include "ui/qz_save_as.h"

namespace formtest {
namespace {

using PrintView = FootRowsView;
using gridtest::AnsweringDialogs;
using gridtest::PdfPages;
using gridtest::PdfPageText;
using gridtest::RunTool;

// Prints a demo document's grid through the view's own print command into a PDF and reads the page
// count and text back from that file to check what reached the paper. The tests open a view, fill
// rows, lay the view out again with SetupLayout and then print. Where pages must be full, a short
// first print comes before GetVisibleRowCount(true), because a page's capacity follows the
// printer. Every print writes to the same path, so the text of one print has to be read before the
// next one starts.
class GridPrint : public FormFixture {
 protected:
  // The view factory is set before the base fixture starts, since OpenView's cast needs views of
  // this class. The foot row count is static and outlives a test, so it is set back to 0 here.
  void SetUp() override {
    demoViewFactory() = QzFormViewFactory<PrintView>();
    PrintView::footRows() = 0;
    FormFixture::SetUp();
    platform::setPrintDialogs(&dialogs);
    // Takes the place of the shell's printer setup: a record whose paper or margins are refused,
    // or a printer that cannot be configured, returns false. On success the output goes to the
    // test's PDF, and entries 4 and 5 are kept as the offsets from which the overprint test works
    // out positions.
    shell.printerDC = [this](std::array<int, 10>& record) {
      const auto mode = CheckPaperAndMargins(platform::kPdfPrinterName, record);
      if (!mode) return false;
      if (!platform::configurePrinter(platform::appPrinter(), *mode)) return false;
      platform::appPrinter().setOutputFileName(QString::fromStdString(pdf));
      shell.printOffsetX = record[4];
      shell.printOffsetY = record[5];
      return true;
    };
  }
  // The dialogs object is a member of this fixture, so its pointer is withdrawn before the object
  // is destroyed.
  void TearDown() override {
    platform::setPrintDialogs(nullptr);
    FormFixture::TearDown();
    demoViewFactory() = {};
  }
  // Returns null if the document does not open or its first view is not a PrintView. The fixed
  // size keeps the screen layout the same from test to test.
  PrintView* OpenView(DemoDoc** docOut) {
    DemoDoc* doc = open(kKindA, 0);
    if (!doc) return nullptr;
    *docOut = doc;
    auto* v = dynamic_cast<PrintView*>(doc->firstView());
    if (v) v->resize(900, 500);
    return v;
  }
  // n rows, the amount of row i being i + 1.
  static void FillRows(DemoDoc* doc, int n) {
    // Replaces all rows. Row 0 becomes "C0", "项目0", "1", so the amounts run 1 to n and any total
    // can be worked out by formula.
    doc->m_arRows.clear();
    for (int i = 0; i < n; ++i) {
      std::vector<std::string> row;
      std::string marks;
      doc->MakeBlankRow(&row, &marks);
      row[0] = "C" + std::to_string(i);
      row[1] = "项目" + std::to_string(i);
      row[2] = std::to_string(i + 1);
      doc->m_arRows.push_back(row);
    }
    // One entry per row, so it must be resized along with the rows. The formula columns are
    // calculated last because they need the amounts in place.
    doc->m_arScaled.assign(doc->m_arRows.size(), 1);
    doc->CalcFormulaColumns();
  }
  static void AddNote(DemoDoc* doc, int tail, int row, int colPecent, int use, const std::string& note,
                      const std::string& words) {
    // The note goes into the document's template, so call this before SetupLayout. A tail of 1
    // puts it in the page foot, and a use of 0 keeps it off overprinted pages.
    CQzFormHeadNote n;
    n.Set(tail, row, colPecent, use, 0, note, words);
    doc->m_template.arHeadNote.push_back(n);
  }
  // Prints directly (57608) and returns the page count of the PDF.
  int Print(PrintView* v) {
    // EXPECT and not ASSERT, because a method that returns a value cannot use the ASSERT macros.
    EXPECT_TRUE(v->filePrint(platform::cmd::FilePrintDirect));
    return PdfPages(pdf);
  }

  // Order matters in these members: pdf is built from pdfDir, and scopePrinters takes the address
  // of printers and must be destroyed before it.
  qztest::TempDir pdfDir{"gridprint"};
  std::string pdf = pdfDir.file("page.pdf");
  AnsweringDialogs dialogs;
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scopePrinters{&printers};
};

TEST_F(GridPrint, PageFieldsAsTheyFill) {
  DemoDoc* doc = nullptr;
  PrintView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  v->m_dPrintUnitsX = v->m_dPrintUnitsY = 1.0;
  v->m_dPrintFontScale = 1.0;
  const int u = v->GetVisibleRowCount(true);
  ASSERT_GT(u, 0);
  // Exactly five full pages, which is where the 5 in "2/5" comes from.
  FillRows(doc, 5 * u);
  v->SetupLayout();
  platform::FixedClock clock({2024, 3, 7, 9, 30, 0, 4});
  platform::ScopedClock scopedClock(&clock);
  // Differs from the clock's 2024 so that #yy, read from the clock, and #fy, the shell's year,
  // cannot be confused.
  shell.year = 2023;
  QImage image(10, 10, QImage::Format_RGB32);
  QPainter painter(&image);
  platform::DrawContext screen(painter, false);
  platform::DrawContext paper(painter, true);
  struct Case {
    const char* note;
    const char* words;
    bool overprint;
    int page;  // 0 the screen
    const char* shown;
  };
  // With no words the note's name picks the value. "页码" stays empty on screen and when
  // overprinting, while "套打页码" is filled just when overprinting. The supervisor's name replaces
  // old words, and a name with no value of its own keeps its words.
  const std::vector<Case> cases = {
      {"页码", "", false, 0, ""},
      {"页码", "", false, 1, "第 1 页"},
      {"页码", "", true, 1, ""},
      {"套打页码", "", true, 1, "1"},
      {"套打页码", "", false, 1, ""},
      {"页码", "#pp/#pt", false, 2, "2/5"},
      {"页码", "#pp/#pt", false, 0, ""},
      {"主体名", "", false, 0, "示例单位"},
      {"主管名", "旧", false, 1, "李主管"},
      {"操作员", "", false, 0, "张三(101)"},
      {"当前时间", "#yy年#mm月#dd日 #fy", false, 0, "2024年03月07日 2023"},
      {"制表", "固定文字", false, 0, "固定文字"},
  };
  shell.unitName = "示例单位";
  shell.supervisorName = "李主管";
  for (const Case& c : cases) {
    v->m_bOverprint = c.overprint;
    platform::DrawContext& dc = c.page == 0 ? screen : paper;
    // The page number is derived from the drawing origin, counted in rows: page 2 is set up with
    // an origin of -u. Screen cases do not use this context.
    paper.setViewportOrigin(QPoint(0, -(c.page - 1) * u));
    // Filling overwrites sWords, so each case starts from a fresh note.
    CQzFormHeadNote n;
    n.Set(0, 0, 10, 1, 0, c.note, c.words);
    v->FillHeadNoteValue(&dc, n);
    EXPECT_EQ(n.sWords, c.shown) << c.note << " " << c.words << " page " << c.page;
  }
  v->m_bOverprint = false;
}

// A head field filled as the year turns shows one day, the old year's last
// or the new year's first, never the year of one and the month or day of
// the other.
TEST_F(GridPrint, TheDateFieldShowsOneDayAsTheYearTurns) {
  DemoDoc* doc = nullptr;
  PrintView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  platform::TurningClock clock({2025, 12, 31, 23, 59, 59, 3}, {2026, 1, 1, 0, 0, 0, 4}, true);
  platform::ScopedClock scopedClock(&clock);
  shell.year = 2026;
  for (int first = 0; first < 2; ++first) {
    // Starting the read count at 0 and then at 1 moves the turn by one read. A date mixed from
    // both sides, such as 2025-01-01, matches neither accepted text.
    clock.reads = first;
    CQzFormHeadNote n;
    n.Set(0, 0, 10, 1, 0, "当前时间", "#yy-#mm-#dd");
    v->FillHeadNoteValue(nullptr, n);
    EXPECT_TRUE(n.sWords == "2025-12-31" || n.sWords == "2026-01-01") << n.sWords;
  }
}

TEST_F(GridPrint, OddAndEvenPagesOfAFivePageDocument) {
  DemoDoc* doc = nullptr;
  PrintView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  AddNote(doc, 1, 0, 80, 1, "页码", "第 #pp/#pt 页");
  // The page count follows the printer: print once to learn the rows a
  // page holds, then make five pages of them.
  FillRows(doc, 10);
  v->SetupLayout();
  ASSERT_EQ(Print(v), 1);
  const int u = v->GetVisibleRowCount(true);
  ASSERT_GT(u, 3);
  // Four full pages and two rows: with u = 30 that is 122 rows on five pages.
  FillRows(doc, 4 * u + 2);
  v->SetupLayout();
  ASSERT_EQ(Print(v), 5);
  for (int p = 1; p <= 5; ++p)
    EXPECT_NE(PdfPageText(pdf, p).find("第 " + std::to_string(p) + "/5 页"), std::string::npos) << p;

  v->onCommand(kQzCmdPrintOdd);
  EXPECT_EQ(v->m_nPrintParity, 1);
  ASSERT_EQ(Print(v), 3);
  for (int i = 0; i < 3; ++i) {
    const std::string text = PdfPageText(pdf, i + 1);
    // The fields keep the document's numbering: the second sheet printed says 3/5, not 2/3.
    EXPECT_NE(text.find("第 " + std::to_string(2 * i + 1) + "/5 页"), std::string::npos) << text;
    // The body of that page.
    EXPECT_NE(text.find("项目" + std::to_string(2 * i * u) + " "), std::string::npos) << text;
  }
  // Choosing even while odd is on switches straight to even; it takes the same command twice to
  // switch parity off.
  v->onCommand(kQzCmdPrintEven);
  EXPECT_EQ(v->m_nPrintParity, 2);
  ASSERT_EQ(Print(v), 2);
  EXPECT_NE(PdfPageText(pdf, 1).find("第 2/5 页"), std::string::npos);
  EXPECT_NE(PdfPageText(pdf, 2).find("第 4/5 页"), std::string::npos);
  // Toggled off again: every page.
  v->onCommand(kQzCmdPrintEven);
  EXPECT_EQ(v->m_nPrintParity, 0);
  EXPECT_EQ(Print(v), 5);
}

TEST_F(GridPrint, OverprintPutsOnlyTheDataAtTheLayoutsPositions) {
  DemoDoc* doc = nullptr;
  PrintView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  AddNote(doc, 0, 0, 60, 0, "制表", "不套打的文字");
  AddNote(doc, 0, 0, 10, 1, "单位", "套打的文字");
  FillRows(doc, 3);
  v->SetupLayout();
  ASSERT_EQ(Print(v), 1);
  // Read now, as the overprint below replaces the file.
  std::string normal = PdfPageText(pdf, 1);
  for (const char* s : {"示例表", "名称", "不套打的文字", "套打的文字", "项目1"})
    EXPECT_NE(normal.find(s), std::string::npos) << s << "\n" << normal;

  if (const char* dir = std::getenv("QZ_SCREENSHOT_DIR"))
    RunTool("pdftoppm", {"-png", "-r", "60", QString::fromStdString(pdf), QString::fromUtf8(dir) + "/normal_page"});
  v->m_bOverprint = true;
  ASSERT_EQ(Print(v), 1);
  if (const char* dir = std::getenv("QZ_SCREENSHOT_DIR"))
    RunTool("pdftoppm", {"-png", "-r", "60", QString::fromStdString(pdf), QString::fromUtf8(dir) + "/overprint_page"});
  // Reset before the expected positions are computed, so they come from the ordinary layout.
  v->m_bOverprint = false;
  const std::string over = PdfPageText(pdf, 1);
  // The unused note's words contain those of the used one, so the next loop proves something
  // because this one has shown the longer text to be absent.
  for (const char* s : {"示例表", "名称", "不套打的文字"}) EXPECT_EQ(over.find(s), std::string::npos) << s;
  for (const char* s : {"套打的文字", "项目1", "C2"}) EXPECT_NE(over.find(s), std::string::npos) << s;
  // No line reaches the paper: the page image holds only text.
  // The cell "C2" (left-aligned column 0, body row 2) lands where the
  // layout puts it, measured from the paper's edge.
  const std::string bbox = RunTool("pdftotext", {"-bbox", QString::fromStdString(pdf), "-"});
  const std::size_t at = bbox.find(">C2<");
  ASSERT_NE(at, std::string::npos) << bbox;
  // Steps back from the text to its own word tag, so the coordinates read next belong to this
  // cell. The 6 skips the characters of xMin=" up to the number.
  const std::size_t start = bbox.rfind("<word", at);
  double xMin = 0, yMin = 0;
  std::sscanf(bbox.c_str() + bbox.find("xMin=\"", start) + 6, "%lf", &xMin);
  std::sscanf(bbox.c_str() + bbox.find("yMin=\"", start) + 6, "%lf", &yMin);
  QImage image(10, 10, QImage::Format_RGB32);
  QPainter painter(&image);
  platform::DrawContext paper(painter, true);
  // The print unit counts pixels per tenth of a millimetre. The same factor serves for the height
  // below, which relies on both units being equal.
  const double pxPerMm = v->m_dPrintUnitsX * 10;
  const int w = v->GetCachedCharWidth("TEXT", true);
  const platform::Rect rc = v->GetCellRect(2, 0, "TEXT", &paper);
  // The offsets are in tenths of a millimetre, and the text starts half a character inside the
  // cell.
  const double expectX = shell.printOffsetX / 10.0 + (rc.left + w / 2) / pxPerMm;
  // PDF coordinates are in points, 72 to 25.4 mm; half a millimetre of difference is allowed.
  EXPECT_NEAR(xMin * 25.4 / 72, expectX, 0.5) << bbox.substr(start, 200);
  const double expectY = shell.printOffsetY / 10.0 + v->GetTextTop(2, &paper, "TEXT") / pxPerMm;
  EXPECT_NEAR(yMin * 25.4 / 72, expectY, 0.5) << bbox.substr(start, 200);
}

TEST_F(GridPrint, TotalRowsOnPaper) {
  // Set before the view is opened, so that the capacity measured below already includes both total
  // rows.
  PrintView::footRows() = 2;
  DemoDoc* doc = nullptr;
  PrintView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  FillRows(doc, 10);
  v->SetupLayout();
  ASSERT_EQ(Print(v), 1);
  const int u = v->GetVisibleRowCount(true);
  FillRows(doc, u + 5);
  v->SetupLayout();
  ASSERT_EQ(Print(v), 2);
  const std::string page1 = PdfPageText(pdf, 1);
  const std::string page2 = PdfPageText(pdf, 2);
  // Page 1: the page sum and the running sum are equal; page 2: the rows
  // u+1 .. u+5 on the first total row, all rows on the second.
  const auto sum = [](int from, int to) { return (from + to) * (to - from + 1) / 2; };
  // With u = 30 the three totals are 465, 165 and 630.
  const std::string p1 = FormatNumber(sum(1, u), 0, 0, 2, 0);
  const std::string p2 = FormatNumber(sum(u + 1, u + 5), 0, 0, 2, 0);
  const std::string all = FormatNumber(sum(1, u + 5), 0, 0, 2, 0);
  for (const std::string* page : {&page1, &page2}) {
    EXPECT_NE(page->find("合"), std::string::npos);
    EXPECT_NE(page->find("累"), std::string::npos);
  }
  EXPECT_NE(page1.find(p1), std::string::npos) << page1;
  EXPECT_NE(page2.find(p2), std::string::npos) << page2;
  EXPECT_NE(page2.find(all), std::string::npos) << page2;
  if (std::getenv("QZ_SCREENSHOT_DIR")) {
    const std::string out = std::string(std::getenv("QZ_SCREENSHOT_DIR")) + "/totals_page";
    RunTool("pdftoppm", {"-png", "-r", "60", QString::fromStdString(pdf), QString::fromStdString(out)});
  }
}

// Rows that exactly fill the pages and one row more: every row printed
// once, on the page it falls on, the page sum and the running sum of each
// page right, and a last page holding the single row left.
TEST_F(GridPrint, EveryRowOnceWhenPagesFillExactlyOrLeaveOneRow) {
  PrintView::footRows() = 2;
  DemoDoc* doc = nullptr;
  PrintView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  AddNote(doc, 1, 0, 80, 1, "页码", "第 #pp/#pt 页");
  FillRows(doc, 3);
  v->SetupLayout();
  ASSERT_EQ(Print(v), 1);
  const int u = v->GetVisibleRowCount(true);
  ASSERT_GT(u, 2);
  const auto sum = [](int from, int to) { return (from + to) * (to - from + 1) / 2; };
  for (const int rows : {2 * u, 2 * u + 1}) {
    FillRows(doc, rows);
    v->SetupLayout();
    // Rounds up: 2u rows give 2 pages, 2u + 1 give 3.
    const int pages = (rows - 1) / u + 1;
    ASSERT_EQ(Print(v), pages) << rows;
    for (int p = 1; p <= pages; ++p) {
      const std::string text = PdfPageText(pdf, p);
      const std::string mark = "第 " + std::to_string(p) + "/" + std::to_string(pages) + " 页";
      EXPECT_NE(text.find(mark), std::string::npos) << rows << "\n" << text;
      // With u = 30 and 61 rows, page 3 has first = last = 60, a single row.
      const int first = (p - 1) * u, last = std::min(p * u, rows) - 1;
      for (int r = 0; r < rows; ++r) {
        const std::string name = "项目" + std::to_string(r) + " ";
        const std::size_t at = text.find(name);
        // Checked both ways: a row must be on its own page and missing from the others.
        EXPECT_EQ(at != std::string::npos, r >= first && r <= last) << rows << " " << p << " " << r;
        if (at != std::string::npos) {
          EXPECT_EQ(text.find(name, at + 1), std::string::npos);
        }
      }
      // The page sum and the running sum.
      const std::string page = FormatNumber(sum(first + 1, last + 1), 0, 0, 2, 0);
      // Row r holds r + 1, hence the shift. For that single row 60 the page sum is 61 and the
      // running sum 1891.
      const std::string running = FormatNumber(sum(1, last + 1), 0, 0, 2, 0);
      EXPECT_NE(text.find(page), std::string::npos) << rows << " " << p << "\n" << text;
      EXPECT_NE(text.find(running), std::string::npos) << rows << " " << p << "\n" << text;
    }
  }
}

TEST_F(GridPrint, NumbersPrintRoundedWithSeparatorsAndZeroEmpty) {
  PrintView::footRows() = 1;
  DemoDoc* doc = nullptr;
  PrintView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  FillRows(doc, 3);
  // At least two and at most four decimals for column 2: 1234.5 prints as 1,234.50 and 12.34567 as
  // 12.3457.
  doc->m_arLess[2] = 2;
  doc->m_arMore[2] = 4;
  doc->m_arRows[0][2] = "1234.5";
  doc->m_arRows[1][2] = "0";
  doc->m_arRows[2][2] = "12.34567";
  // The amounts were changed directly, so the formula columns have to be calculated again.
  doc->CalcFormulaColumns();
  v->SetupLayout();
  ASSERT_EQ(Print(v), 1);
  const std::string text = PdfPageText(pdf, 1);
  for (const char* s : {"1,234.50", "12.3457", "1,246.8457"}) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
  EXPECT_EQ(text.find("0.00"), std::string::npos);
  // The zero row shows its code and name but no amount.
  const std::size_t row1 = text.find("项目1");
  ASSERT_NE(row1, std::string::npos);
  const std::string line = text.substr(row1, text.find('\n', row1) - row1);
  // The name takes seven bytes in UTF-8, three for each character and one for its digit, so the
  // search for an amount starts after it.
  EXPECT_EQ(line.find_first_of("0123456789", 7), std::string::npos) << line;
}

TEST_F(GridPrint, MenuCommandsPrintAndExportTheActiveForm) {
  DemoDoc* doc = nullptr;
  PrintView* v = OpenView(&doc);
  ASSERT_NE(v, nullptr);
  QApplication::processEvents();
  // Print (57607, the dialog answers by itself) and Save As (57604) as the
  // form's menu sends them along the command route.
  EXPECT_TRUE(app->dispatchCommand(platform::cmd::FilePrint));
  EXPECT_EQ(PdfPages(pdf), 1);
  // This text comes from the demo data, as this test fills no rows of its own.
  EXPECT_NE(PdfPageText(pdf, 1).find("银行存款"), std::string::npos);
  const std::string xlsx = pdfDir.file("导出.xlsx");
  // Answers in place of the file dialog; returning true accepts the path. The chooser is global,
  // so it is cleared right after the command.
  QzSetSaveAsChooser([xlsx](const QzSaveAsRequest& r, std::string* chosen) {
    EXPECT_EQ(r.filters, (std::vector<std::string>{"文本文件(*.txt)", "Excel文件(*.xlsx)"}));
    *chosen = xlsx;
    return true;
  });
  // Emptied so that the one row counted below belongs to Save As and not to the print before it.
  shell.logRows.clear();
  EXPECT_TRUE(app->dispatchCommand(platform::cmd::FileSaveAs));
  QzSetSaveAsChooser({});
  // An xlsx file is a zip archive, and its cell texts are looked up in the shared strings member.
  EXPECT_NE(qztest::unzipMember(xlsx, "xl/sharedStrings.xml").find("银行存款"), std::string::npos);
  ASSERT_EQ(shell.logRows.size(), 1u);
  // The overprint preview leaves overprinting off again.
  EXPECT_TRUE(app->dispatchCommand(kQzCmdOverprintPreview));
  EXPECT_FALSE(v->m_bOverprint);
}

}  // namespace
}  // namespace formtest
