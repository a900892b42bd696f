/*
 * Tests the printer service through its PDF printer, which needs no hardware. A mode is chosen,
 * completed by the service and turned into a device whose measurements are compared with the
 * paper's size. Three units meet here: paper sizes are in tenths of a millimetre, custom forms in
 * thousandths, and device sizes in dots at 1200 per inch. The last test writes a real PDF and
 * reads its page size back with pdfinfo.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/qt/qt_printers.h"
#include "testsupport/temp_dir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// The result points into the caller's vector, so it is valid only while that vector lives
// unchanged; null means the id is not listed.
const PaperForm* findPaper(const std::vector<PaperForm>& papers, int id) {
  for (const auto& p : papers)
    if (p.id == id) return &p;
  return nullptr;
}

using qztest::commandOutput;

TEST(QtPrinters, PdfPrinterIsListedWithItsPapers) {
  QtPrinterService service;
  std::vector<PrinterEntry> printers;
  ASSERT_TRUE(service.listPrinters(printers));
  ASSERT_FALSE(printers.empty());
  // The PDF printer comes last in the list, after whatever printers the system has.
  EXPECT_EQ(printers.back().name, kPdfPrinterName);
  EXPECT_EQ(printers.back().port, "FILE:");

  const auto papers = service.papers(kPdfPrinterName, "FILE:");
  const PaperForm* a4 = findPaper(papers, 9);
  ASSERT_TRUE(a4);
  EXPECT_EQ(a4->width, 2100);
  EXPECT_EQ(a4->height, 2970);
  const PaperForm* letter = findPaper(papers, 1);
  ASSERT_TRUE(letter);
  EXPECT_EQ(letter->width, 2159);
  EXPECT_EQ(letter->height, 2794);
  EXPECT_FALSE(findPaper(papers, kUserPaperId));

  // An unknown printer name gives an empty list, an error result or false, depending on the call.
  EXPECT_TRUE(service.papers("没有这台打印机", "").empty());
  EXPECT_EQ(service.addCustomForm("没有这台打印机", {"x", 100000, 100000, 100, 100, 99900, 99900}),
            FormResult::CannotOpenPrinter);
  PrinterMode mode;
  EXPECT_FALSE(service.currentMode("没有这台打印机", mode));
}

TEST(QtPrinters, CustomFormsAreListedLastAndReplaced) {
  QtPrinterService service;
  CustomForm form{"Ravonel自定义纸", 241000, 140000, 100, 100, 240900, 139900};
  ASSERT_EQ(service.addCustomForm(kPdfPrinterName, form), FormResult::Added);
  form.width = 100000;
  form.height = 150000;
  // Adding the same name again succeeds and replaces the form: 100000 thousandths of a millimetre
  // are then listed as 1000 tenths.
  ASSERT_EQ(service.addCustomForm(kPdfPrinterName, form), FormResult::Added);
  const auto papers = service.papers(kPdfPrinterName, "FILE:");
  EXPECT_EQ(papers.back().name, "Ravonel自定义纸");
  EXPECT_EQ(papers.back().id, kUserPaperId);
  EXPECT_EQ(papers.back().width, 1000);
  EXPECT_EQ(papers.back().height, 1500);
  // The entry before the last has another name, so the first version did not stay beside the
  // second.
  EXPECT_NE(papers[papers.size() - 2].name, "Ravonel自定义纸");
}

TEST(QtPrinters, DeviceMeasuresThePdfPage) {
  QtPrinterService service;
  PrinterMode mode;
  ASSERT_TRUE(service.currentMode(kPdfPrinterName, mode));
  EXPECT_EQ(mode.paperId, 9);
  mode.paperId = 1;  // Letter
  // Completing the mode fills in the size that belongs to the paper id, here 215.9 mm across.
  ASSERT_TRUE(service.completeMode(mode));
  EXPECT_EQ(mode.paperWidth, 2159);
  auto dc = service.createDevice(mode);
  ASSERT_TRUE(dc);
  DeviceCaps c = dc->caps();
  EXPECT_EQ(c.dpiX, 1200);
  EXPECT_EQ(c.physicalWidth, 10200);  // 8.5 inches
  // 11 inches x 1200 dots.
  EXPECT_EQ(c.physicalHeight, 13200);
  // A PDF file can be printed to its very edges.
  EXPECT_EQ(c.physicalOffsetX, 0);
  EXPECT_EQ(c.physicalOffsetY, 0);
  // The sheet is 215.9 x 279.4 mm; the fractions are dropped.
  EXPECT_EQ(c.printableWidthMm, 215);
  EXPECT_EQ(c.printableHeightMm, 279);

  // A user-defined size in landscape.
  mode.paperId = kUserPaperId;
  // With this flag the size comes from the two fields below. They describe the upright sheet, and
  // landscape makes the 1500 side the width.
  mode.paperSizeFromWidthLength = true;
  mode.paperWidth = 1000;
  mode.paperLength = 1500;
  mode.orientation = kLandscape;
  ASSERT_TRUE(service.completeMode(mode));
  dc = service.createDevice(mode);
  ASSERT_TRUE(dc);
  c = dc->caps();
  // Qt keeps page sizes in whole points: 150 mm is 425 points, 100 mm 283.
  EXPECT_EQ(c.physicalWidth, 7083);  // 425 / 72 * 1200
  EXPECT_EQ(c.physicalHeight, 4717);  // 283 / 72 * 1200, rounded
  // The millimetres match the requested size, although 425 points are only about 149.9 mm.
  EXPECT_EQ(c.printableWidthMm, 150);
  EXPECT_EQ(c.printableHeightMm, 100);

  // With the flag off the paper id must be a known one, so completing the mode fails.
  mode.paperSizeFromWidthLength = false;
  mode.paperId = 12345;  // no such paper
  EXPECT_FALSE(service.completeMode(mode));
}

TEST(QtPrinters, PdfFileHasThePageOfTheMode) {
  const qztest::TempDir dir("qt_printers");
  const std::string file = dir.file("page.pdf");

  PrinterMode mode;
  mode.printer = kPdfPrinterName;
  mode.paperId = kUserPaperId;
  mode.paperWidth = 1000;
  mode.paperLength = 1500;
  mode.paperSizeFromWidthLength = true;
  mode.orientation = kLandscape;
  QtPrinterDevice device(mode);
  ASSERT_TRUE(device.ok());
  // The output file has to be set before the painter begins printing.
  device.printer().setOutputFileName(QString::fromStdString(file));
  {
    // The painter's end at the close of this block finishes the document, which must happen before
    // pdfinfo reads the file.
    QPainter painter(&device.printer());
    ASSERT_TRUE(painter.isActive());
    painter.drawText(100, 100, "测试页");
  }
  const std::string info = commandOutput("pdfinfo '" + file + "' 2>/dev/null");
  // 150 mm across and 100 mm down, in whole points.
  EXPECT_NE(info.find("Page size:       425 x 283 pts"), std::string::npos) << info;
}

}  // namespace
