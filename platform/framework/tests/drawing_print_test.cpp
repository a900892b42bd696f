// Drawing into images the way the screen draws, fonts from stored
// descriptors, Chinese glyphs on a frame's screenshot, and the print loop:
// page ranges, odd and even pages, preview and printing to PDF.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QMarginsF>
#include <QMdiSubWindow>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <climits>

#include "platform/framework/print.h"
#include "platform/services/fakes.h"
#include "test_app.h"
#include "testsupport/test_scope.h"

namespace fwtest {
namespace {

// Answers the print dialogs without a display: prints into a PDF file with
// no margins, with the page range given.
class PdfPrintDialogs : public PrintDialogs {
 public:
  explicit PdfPrintDialogs(QString file) : file_(std::move(file)) {}
  bool print(QPrinter& printer, PrintInfo& info, QWidget*) override {
    ++printDialogs;
    setUp(printer);
    if (from > 0) info.fromPage = from;
    if (to > 0) info.toPage = to;
    return !cancel;
  }
  bool printerSetup(QPrinter& printer, QWidget*) override {
    setUp(printer);
    return true;
  }
  void preview(QPrinter& printer, const std::function<void(QPrinter*)>& render, QWidget*) override {
    ++previews;
    setUp(printer);
    render(&printer);
  }
  void setUp(QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file_);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setFullPage(false);
  }
  int from = 0;
  int to = 0;
  bool cancel = false;
  int printDialogs = 0;
  int previews = 0;

 private:
  QString file_;
};

std::string run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000)) return {};
  return p.readAllStandardOutput().toStdString();
}

class PrintTest : public AppFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    pdf = dir.filePath("out.pdf");
    AppFixture::SetUp();
    doc = static_cast<TestDoc*>(tmpl->openDocumentFile("", true));
    ASSERT_NE(doc, nullptr);
    view = static_cast<TestView*>(doc->views()[0]);
  }

  QTemporaryDir dir;
  QString pdf;
  PdfPrintDialogs dialogs{QString()};
  TestDoc* doc = nullptr;
  TestView* view = nullptr;
};

TEST_F(PrintTest, PrintsTwoPagesToPdfInOrderAndSize) {
  PdfPrintDialogs pdfDialogs(pdf);
  setPrintDialogs(&pdfDialogs);
  EXPECT_TRUE(app->queryCommand(cmd::FilePrint).enabled);
  EXPECT_TRUE(app->dispatchCommand(cmd::FilePrint));
  setPrintDialogs(nullptr);
  EXPECT_EQ(pdfDialogs.printDialogs, 1);
  EXPECT_EQ(view->printed, (std::vector<int>{1, 2}));

  const std::string text = run("pdftotext", {"-layout", pdf, "-"});
  const auto first = text.find("第一页 Alpha");
  const auto feed = text.find('\f');
  const auto second = text.find("第二页 Beta");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, feed);
  EXPECT_LT(feed, second);

  const std::string info = run("pdfinfo", {pdf});
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;

  // The words stand 20 mm from the page's corner and are 5 mm high
  // (14.2 points); pdftotext reports each word's box in points.
  const std::string boxes = run("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
  const auto word = boxes.find(">Alpha<");
  ASSERT_NE(word, std::string::npos) << boxes;
  const auto tag = boxes.rfind("<word", word);
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  ASSERT_EQ(std::sscanf(boxes.c_str() + tag, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"",
                        &xMin, &yMin, &xMax, &yMax),
            4);
  const double mm20 = 20 * 72 / 25.4;
  EXPECT_GT(xMin, mm20 + 20);  // after the Chinese word and a blank
  EXPECT_NEAR(yMin, mm20, 3.0);
  EXPECT_NEAR(yMax - yMin, 5 * 72 / 25.4, 3.0);
}

TEST_F(PrintTest, PageRangeAndCancel) {
  PdfPrintDialogs pdfDialogs(pdf);
  setPrintDialogs(&pdfDialogs);
  pdfDialogs.from = 2;
  pdfDialogs.to = 1;  // backwards: 2, then 1
  app->dispatchCommand(cmd::FilePrint);
  EXPECT_EQ(view->printed, (std::vector<int>{2, 1}));
  view->printed.clear();
  pdfDialogs.from = 5;  // clamped to the last page
  pdfDialogs.to = 9;
  app->dispatchCommand(cmd::FilePrint);
  EXPECT_EQ(view->printed, (std::vector<int>{2}));
  view->printed.clear();
  pdfDialogs.cancel = true;
  app->dispatchCommand(cmd::FilePrint);
  EXPECT_TRUE(view->printed.empty());
  // Printing directly shows no dialog and prints every page.
  pdfDialogs.setUp(appPrinter());
  const int before = pdfDialogs.printDialogs;
  app->dispatchCommand(cmd::FilePrintDirect);
  EXPECT_EQ(pdfDialogs.printDialogs, before);
  EXPECT_EQ(view->printed, (std::vector<int>{1, 2}));
  setPrintDialogs(nullptr);
}

TEST_F(PrintTest, PreviewPaintsThePagesWithoutPrintDialog) {
  PdfPrintDialogs pdfDialogs(pdf);
  setPrintDialogs(&pdfDialogs);
  app->dispatchCommand(cmd::FilePrintPreview);
  setPrintDialogs(nullptr);
  EXPECT_EQ(pdfDialogs.previews, 1);
  EXPECT_EQ(pdfDialogs.printDialogs, 0);
  EXPECT_EQ(view->printed, (std::vector<int>{1, 2}));
}

// A job of several pages shows its progress, page by page, and stops where
// the user presses its cancel button: nothing of it is printed then, an
// earlier file of the chosen name stays. A job of one page shows none.
TEST_F(PrintTest, ProgressOfSeveralPagesAndItsCancelButton) {
  PdfPrintDialogs pdfDialogs(pdf);
  setPrintDialogs(&pdfDialogs);
  doc->lines = {"第一页 Alpha", "第二页 Beta", "第三页 Gamma", "第四页 Delta"};
  struct Case {
    const char* what;
    int from, to;  // the range chosen in the print dialog
    int cancelAt;  // the page after which cancel is pressed, -1 never
    std::vector<int> printed;
    std::vector<int> positions;  // empty: no progress window
    bool written;
  };
  const std::vector<Case> cases = {
      {"every page", 0, 0, -1, {1, 2, 3, 4}, {1, 2, 3, 4}, true},
      {"cancelled after page 2", 0, 0, 2, {1, 2}, {1, 2}, false},
      {"cancelled downward", 3, 1, 1, {3}, {1}, false},
      {"one page", 2, 2, 1, {2}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(pdf);
    {
      QFile earlier(pdf);
      ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
      earlier.write("earlier");
    }
    RecordingProgress progress;
    progress.cancelAt = c.cancelAt;
    setProgressSink(&progress);
    pdfDialogs.from = c.from;
    pdfDialogs.to = c.to;
    view->printed.clear();
    const bool sent = printCommand(*view, cmd::FilePrint, "账簿", view);
    setProgressSink(nullptr);
    EXPECT_EQ(view->printed, c.printed);
    EXPECT_EQ(progress.positions, c.positions);
    if (!c.positions.empty()) {
      EXPECT_TRUE(progress.ended);
      EXPECT_EQ(progress.total, c.from ? std::abs(c.to - c.from) + 1 : 4);
    } else {
      EXPECT_TRUE(progress.texts.empty());
    }
    EXPECT_EQ(sent, c.written);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(7);
    EXPECT_EQ(head == "earlier", !c.written) << head.constData();
  }
  // No temporary file of a stopped job is left beside the chosen one.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.pdf"});
  setPrintDialogs(nullptr);
}

TEST(PrintParity, OddAndEvenPagesOfARange) {
  struct Case {
    int from, to, parity;
    std::vector<int> pages;
  };
  const std::vector<Case> cases = {
      {1, 5, 0, {1, 2, 3, 4, 5}}, {1, 5, 1, {1, 3, 5}}, {1, 5, 2, {2, 4}},
      {2, 5, 1, {3, 5}},          {5, 1, 1, {5, 3, 1}}, {5, 1, 2, {4, 2}},
      {4, 4, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << "-" << c.to << " parity " << c.parity);
    PrintInfo info;
    info.minPage = 1;
    info.maxPage = 5;
    info.fromPage = c.from;
    info.toPage = c.to;
    std::vector<int> pages;
    const int step = c.to < c.from ? -1 : 1;
    for (int pass = c.from; pass != c.to + step; pass += step) {
      info.currentPage = pass;
      const int p = pageForParity(info, c.parity);
      if (p == 0) break;
      pages.push_back(p);
    }
    EXPECT_EQ(pages, c.pages);
  }
}

// A job without document or view: pages until its own count.
class CountingJob : public PrintJob {
 public:
  bool onPreparePrinting(PrintInfo& info) override {
    info.minPage = 1;
    info.maxPage = 3;
    return doPreparePrinting(info);
  }
  void onPrint(DrawContext& dc, PrintInfo& info) override {
    pages.push_back(info.currentPage);
    dc.setUnits(Units::TenthMm);
    FontSpec f;
    f.height = -50;
    dc.setFont(f);
    dc.textOut(100, 100, "第" + std::to_string(info.currentPage) + "页");
  }
  std::vector<int> pages;
};

TEST(PrintJobTest, PrintsWithoutDocumentOrView) {
  QTemporaryDir dir;
  PdfPrintDialogs dialogs(dir.filePath("job.pdf"));
  setPrintDialogs(&dialogs);
  CountingJob job;
  job.setJobName("测试打印");
  EXPECT_TRUE(job.print(cmd::FilePrint));
  setPrintDialogs(nullptr);
  EXPECT_EQ(job.pages, (std::vector<int>{1, 2, 3}));
  const std::string text = run("pdftotext", {"-layout", dir.filePath("job.pdf"), "-"});
  EXPECT_NE(text.find("第3页"), std::string::npos) << text;
}

TEST_F(PrintTest, ViewRendersToImageAtItsScrollPosition) {
  view->setScrollSizes(QSize(2000, 2000), QSize(100, 100), QSize(10, 10));
  QImage img = view->renderToImage(QSize(200, 100));
  EXPECT_EQ(img.pixelColor(15, 15), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(29, 19), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(30, 20), QColor(Qt::white));  // right and bottom edges are outside
  EXPECT_EQ(img.pixelColor(9, 9), QColor(Qt::white));
  view->scrollToPosition(QPoint(5, 8));
  img = view->renderToImage(QSize(200, 100));
  EXPECT_EQ(img.pixelColor(5, 2), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(24, 11), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(25, 12), QColor(Qt::white));
}

// Ink of a region: pixels darker than mid-grey.
int inkIn(const QImage& img, const QRect& r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(img.pixel(x, y)) < 128) ++n;
  return n;
}

TEST_F(PrintTest, ScreenshotOfFrameShowsChineseGlyphsNotBoxes) {
  // The font database lists the family by its name in the user's language:
  // 文泉驿微米黑 under a Chinese locale.
  const QStringList families = QFontDatabase::families();
  ASSERT_TRUE(families.contains("WenQuanYi Micro Hei") || families.contains("文泉驿微米黑"))
      << "fonts-wqy-microhei is not installed";
  doc->lines = {"中文"};
  ChildFrame* frame = view->parentFrame();
  frame->subWindow()->resize(400, 300);
  QCoreApplication::processEvents();
  const QString png = dir.filePath("frame.png");
  ASSERT_TRUE(frame->grab().save(png));
  QImage shot(png);
  ASSERT_FALSE(shot.isNull());
  // Where the view's viewport lies in the frame.
  const QPoint origin = view->viewport()->mapTo(frame, QPoint(0, 0));
  // The view draws its first line at (20, 40) with a 40-pixel em: the two
  // characters take about 40 pixels each.
  const QRect first(origin.x() + 20, origin.y() + 40, 40, 48);
  const QRect second(origin.x() + 60, origin.y() + 40, 40, 48);
  const QImage a = shot.copy(first);
  const QImage b = shot.copy(second);
  EXPECT_GT(inkIn(a, a.rect()), 40);
  EXPECT_GT(inkIn(b, b.rect()), 40);
  // A missing glyph draws the same box for every character; these differ.
  EXPECT_NE(a, b);
  // And they differ from what a character without glyph gives.
  QImage box(QSize(120, 60), QImage::Format_RGB32);
  box.fill(Qt::white);
  {
    QPainter p(&box);
    DrawContext dc(p, false);
    FontSpec f;
    f.height = -40;
    dc.setFont(f);
    dc.textOut(0, 0, "\xEE\x80\x80");  // U+E000, a private-use character
  }
  const QImage missing = box.copy(0, 0, 40, 48);
  EXPECT_NE(a.convertToFormat(QImage::Format_RGB32), missing);
}

TEST(DrawContextTest, FontsFromDescriptors) {
  EXPECT_EQ(fontFamiliesFor("宋体").back(), "WenQuanYi Micro Hei");
  EXPECT_EQ(fontFamiliesFor("").back(), "WenQuanYi Micro Hei");
  EXPECT_EQ(fontFamiliesFor("黑体").back(), "WenQuanYi Micro Hei");
  EXPECT_EQ(fontFamiliesFor("楷体_GB2312").back(), "WenQuanYi Micro Hei");
  EXPECT_EQ(fontFamiliesFor("仿宋_GB2312").back(), "WenQuanYi Micro Hei");
  EXPECT_EQ(fontFamiliesFor("Arial").front(), "Arial");

  FontSpec spec;
  spec.height = -20;
  spec.weight = 700;
  spec.italic = true;
  spec.underline = true;
  QFont f = makeQFont(spec);
  EXPECT_EQ(f.pixelSize(), 20);
  EXPECT_EQ(f.weight(), QFont::Bold);
  EXPECT_TRUE(f.italic());
  EXPECT_TRUE(f.underline());
  // A positive height is the cell height: ascent plus descent.
  spec.height = 30;
  QFontMetricsF m(makeQFont(spec));
  EXPECT_NEAR(m.ascent() + m.descent(), 30.0, 1.5);

  // Heights and widths at the ends of int (from a damaged stored font) make
  // a usable font without overflowing.
  for (int height : {INT_MIN, INT_MIN + 1, INT_MAX}) {
    FontSpec odd;
    odd.height = height;
    odd.width = INT_MAX;
    EXPECT_GE(makeQFont(odd).pixelSize(), 1) << height;
  }
}

TEST(DrawContextTest, TextPlacedFromTopLeftAndAligned) {
  QImage img(QSize(300, 100), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  QSize ext;
  {
    DrawContext dc(p, false);
    FontSpec f;
    f.height = -30;
    dc.setFont(f);
    ext = dc.textExtent("中中");
    EXPECT_EQ(ext.height(), dc.ascent() + dc.descent());
    EXPECT_NEAR(ext.width(), 60, 4);
    dc.textOut(10, 10, "中中");
    // Right-aligned text ends at its reference point.
    dc.setTextAlign(align::Right | align::Top);
    dc.textOut(290, 10, "中");
  }
  p.end();
  int top = -1, left = -1, right = -1;
  for (int y = 0; y < 100 && top < 0; ++y)
    for (int x = 0; x < 150; ++x)
      if (qGray(img.pixel(x, y)) < 128) {
        top = y;
        break;
      }
  for (int x = 0; x < 150 && left < 0; ++x)
    for (int y = 0; y < 100; ++y)
      if (qGray(img.pixel(x, y)) < 128) {
        left = x;
        break;
      }
  for (int x = 299; x > 150 && right < 0; --x)
    for (int y = 0; y < 100; ++y)
      if (qGray(img.pixel(x, y)) < 128) {
        right = x;
        break;
      }
  // The glyphs sit just inside the cell that starts at (10, 10).
  EXPECT_GE(top, 10);
  EXPECT_LE(top, 10 + ext.height() / 3);
  EXPECT_GE(left, 10);
  EXPECT_LE(left, 16);
  EXPECT_LE(right, 290);
  EXPECT_GE(right, 282);
}

// The same text measures the same in tenths of a millimetre on a screen
// image and on a high-resolution page.
TEST(DrawContextTest, SameLogicalExtentOnScreenAndPaper) {
  QTemporaryDir dir;
  QImage img(QSize(800, 400), QImage::Format_RGB32);
  img.setDotsPerMeterX(3780);  // 96 dpi
  img.setDotsPerMeterY(3780);
  QPdfWriter pdf(dir.filePath("m.pdf"));
  pdf.setResolution(1200);
  FontSpec f;
  f.height = -50;  // 5 mm
  auto measure = [&](QPaintDevice* dev, bool printing) {
    QPainter p(dev);
    DrawContext dc(p, printing);
    dc.setUnits(Units::TenthMm);
    dc.setFont(f);
    return dc.textExtent("报表 Report 2024");
  };
  const QSize screen = measure(&img, false);
  const QSize paper = measure(&pdf, true);
  EXPECT_NEAR(screen.width(), paper.width(), paper.width() * 0.02 + 1);
  EXPECT_EQ(screen.height(), paper.height());
}

// Ruling lines of a quarter millimetre, at positions that do not fall on
// whole pixels of a preview, and filled cells beside them as tables draw.
class RulingJob : public PrintJob {
 public:
  bool onPreparePrinting(PrintInfo& info) override {
    info.minPage = info.maxPage = 1;
    return doPreparePrinting(info);
  }
  void onPrint(DrawContext& dc, PrintInfo&) override {
    const int w = dc.pixelsPerQuarterMm();
    const int step = dc.horzRes() / (kLines + 1);
    for (int i = 1; i <= kLines; ++i) {
      const int x = i * step + i * 7;
      // A cell's white background that ends where the line begins.
      dc.fillRect({x - step / 2, 0, x - w / 2, dc.vertRes()}, rgb(255, 255, 255));
      dc.setPen(PenStyle::Solid, w, rgb(255, 0, 0));
      dc.drawLine(x, 0, x, dc.vertRes());
    }
  }
  static constexpr int kLines = 9;
};

// The preview as the preview window shows it, grabbed at its size.
class GrabbingPreviewDialogs : public PdfPrintDialogs {
 public:
  using PdfPrintDialogs::PdfPrintDialogs;
  void preview(QPrinter& printer, const std::function<void(QPrinter*)>& render, QWidget*) override {
    QPrintPreviewWidget widget(&printer);
    QObject::connect(&widget, &QPrintPreviewWidget::paintRequested, [&render](QPrinter* p) { render(p); });
    widget.resize(500, 700);
    widget.show();
    widget.fitToWidth();
    widget.updatePreview();
    image = widget.grab().toImage();
  }
  QImage image;
};

// The red runs along the middle row of an image.
int RedRunsAcross(const QImage& image) {
  int runs = 0;
  bool in = false;
  for (int x = 0; x < image.width(); ++x) {
    const QColor c = image.pixelColor(x, image.height() / 2);
    const bool red = c.red() > 160 && c.green() < 140 && c.blue() < 140;
    if (red && !in) ++runs;
    in = red;
  }
  return runs;
}

TEST(PrintPreviewTest, LinesThinnerThanAPixelOfThePreviewAreDrawn) {
  GrabbingPreviewDialogs dialogs{QString()};
  setPrintDialogs(&dialogs);
  RulingJob job;
  job.print(cmd::FilePrintPreview);
  setPrintDialogs(nullptr);
  ASSERT_FALSE(dialogs.image.isNull());
  dialogs.image.save("/tmp/qz_preview_lines.png");
  EXPECT_EQ(RedRunsAcross(dialogs.image), RulingJob::kLines);
}

// The names the dialogs see: the document name and the PDF file proposed.
class NamingDialogs : public PrintDialogs {
 public:
  bool print(QPrinter& printer, PrintInfo&, QWidget*) override {
    seen.push_back({printer.docName().toStdString(), printer.outputFileName().toStdString()});
    return true;  // the file proposed is taken
  }
  bool printerSetup(QPrinter&, QWidget*) override { return true; }
  void preview(QPrinter& printer, const std::function<void(QPrinter*)>& render, QWidget*) override {
    seen.push_back({printer.docName().toStdString(), "preview"});
    QPrintPreviewWidget widget(&printer);
    QObject::connect(&widget, &QPrintPreviewWidget::paintRequested, [&render](QPrinter* p) { render(p); });
    widget.updatePreview();
  }
  std::vector<std::pair<std::string, std::string>> seen;
};

std::vector<std::string> g_printWarnings;

TEST(PrintNamesTest, EachJobOnAPdfPrinterProposesItsOwnName) {
  QTemporaryDir dir;
  QPrinter& printer = appPrinter();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("会计账簿.pdf"));
  NamingDialogs dialogs;
  setPrintDialogs(&dialogs);
  g_printWarnings.clear();
  const QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
    g_printWarnings.push_back(m.toStdString());
  });
  CountingJob report;
  report.setJobName("资金表");
  report.print(cmd::FilePrint);
  CountingJob ledger;
  ledger.setJobName("银行存款/工商银行");  // a name with a folder separator
  ledger.print(cmd::FilePrintPreview);
  ledger.print(cmd::FilePrint);
  qInstallMessageHandler(old);
  setPrintDialogs(nullptr);
  const std::string folder = dir.path().toStdString() + "/";
  EXPECT_EQ(dialogs.seen, (std::vector<std::pair<std::string, std::string>>{
                              {"资金表", folder + "资金表.pdf"},
                              {"银行存款/工商银行", "preview"},
                              {"银行存款/工商银行", folder + "银行存款_工商银行.pdf"}}));
  for (const std::string& w : g_printWarnings) EXPECT_EQ(w.find("setDocName"), std::string::npos) << w;

  // The preview window is titled with the document it shows.
  std::string title;
  QTimer::singleShot(0, [&title, scope = testsupport::TestScope()] {
    if (!scope.Current()) return;
    if (auto* dlg = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget())) {
      title = dlg->windowTitle().toStdString();
      dlg->grab().save("/tmp/qz_print_preview_dialog.png");
      dlg->reject();
    }
  });
  report.print(cmd::FilePrintPreview);
  EXPECT_EQ(title, "打印预览 - 资金表");
  printer.setOutputFileName(QString());  // as the other tests find the printer
}

std::string fileText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Printing at once into a PDF file shows no dialog: an earlier file of the
// proposed name is replaced only after the user agrees, and a job that
// continues a print session's file adds its pages without a question.
TEST(PrintDirectTest, AnEarlierFileIsReplacedOnlyWhenTheUserAgrees) {
  QTemporaryDir dir;
  const QString earlier = dir.filePath("资金表.pdf");
  {
    QFile f(earlier);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier report");
  }
  QPrinter& printer = appPrinter();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("上次.pdf"));
  PdfPrintDialogs dialogs{QString()};
  setPrintDialogs(&dialogs);
  RecordingMessageService messages;
  ScopedMessageService scoped(&messages);

  CountingJob report;
  report.setJobName("资金表");
  messages.queueAnswer(MsgAnswer::No);
  EXPECT_FALSE(report.print(cmd::FilePrintDirect));
  EXPECT_TRUE(report.pages.empty());
  EXPECT_TRUE(fileText(earlier) == "earlier report");  // the earlier file is kept
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "“" + earlier.toStdString() + "”已存在，覆盖它吗？");
  EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);

  messages.queueAnswer(MsgAnswer::Yes);
  EXPECT_TRUE(report.print(cmd::FilePrintDirect));
  EXPECT_EQ(report.pages, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(fileText(earlier).rfind("%PDF", 0), 0u);
  EXPECT_EQ(messages.shown.size(), 2u);

  // A name without a file asks nothing; neither do the later jobs of a
  // session, which continue the file its first job began.
  CountingJob fresh;
  fresh.setJobName("新表");
  EXPECT_TRUE(fresh.print(cmd::FilePrintDirect));
  EXPECT_EQ(messages.shown.size(), 2u);
  {
    PrintSession session(printer);
    messages.queueAnswer(MsgAnswer::Yes);
    EXPECT_TRUE(fresh.print(cmd::FilePrintDirect));
    EXPECT_TRUE(fresh.print(cmd::FilePrintDirect));
    EXPECT_EQ(messages.shown.size(), 3u);
  }
  const std::string info = run("pdfinfo", {dir.filePath("新表.pdf")});
  EXPECT_NE(info.find("Pages:           6"), std::string::npos) << info;
  setPrintDialogs(nullptr);
  printer.setOutputFileName(QString());  // as the other tests find the printer
}

TEST(DrawContextTest, ColoursLinesAndRectangles) {
  EXPECT_EQ(rgb(0x12, 0x34, 0x56), 0x00563412u);
  QImage img(QSize(50, 50), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  {
    DrawContext dc(p, false);
    dc.fillRect({5, 5, 10, 10}, rgb(255, 0, 0));
    dc.setPen(PenStyle::Solid, 1, rgb(0, 0, 255));
    dc.moveTo(20, 20);
    dc.lineTo(30, 20);  // covers 20..29
    dc.setViewportOrigin(QPoint(10, 0));
    dc.fillRect({30, 30, 31, 31}, rgb(0, 255, 0));  // lands at x = 40
    dc.invertRect({0, 40, 2, 41});
  }
  p.end();
  EXPECT_EQ(img.pixelColor(5, 5), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(9, 9), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(20, 20), QColor(0, 0, 255));
  EXPECT_EQ(img.pixelColor(29, 20), QColor(0, 0, 255));
  EXPECT_EQ(img.pixelColor(30, 20), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(40, 30), QColor(0, 255, 0));
  EXPECT_EQ(img.pixelColor(10, 40), QColor(Qt::black));  // inverted white
  EXPECT_EQ(img.pixelColor(12, 40), QColor(Qt::white));
}

}  // namespace
}  // namespace fwtest
