// The printer the application hands to the print loop takes the paper and
// orientation of the page that was checked.

#include <gtest/gtest.h>

#include <QPageLayout>
#include <QApplication>
#include <QComboBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include <array>

#include "platform/framework/command.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "platform/services/fakes.h"
#include "shell/qz_app.h"
#include "testsupport/test_scope.h"

namespace {

TEST(AppPrinter, TakesTheCheckedPaperAndOrientation) {
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scoped(&printers);
  CQzApp app;
  app.m_hooks.choosePrinter = [](std::string& printer) {
    printer = platform::kPdfPrinterName;
    return true;
  };
  QPrinter& printer = platform::appPrinter();
  printer.setPageOrientation(QPageLayout::Portrait);
  // A4 (0.1 mm) laid across, no wanted margins.
  std::array<int, 10> across = {2100, 2970, 0, 0, -1, -1, -1, -1, 1, 0};
  ASSERT_TRUE(app.GetPrinterDC(across));
  EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  const QRectF page = printer.pageLayout().fullRect(QPageLayout::Millimeter);
  EXPECT_NEAR(page.width(), 297, 1);
  EXPECT_NEAR(page.height(), 210, 1);

  std::array<int, 10> upright = {2100, 2970, 0, 0, -1, -1, -1, -1, 0, 0};
  ASSERT_TRUE(app.GetPrinterDC(upright));
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
  EXPECT_NEAR(printer.pageLayout().fullRect(QPageLayout::Millimeter).width(), 210, 1);
}

// The system's printer dialog, answered by choosing its last entry (the
// PDF file) when it offers that; what it offered.
struct PrinterChoice {
  bool shown = false;
  bool offersPdf = false;
  void answerNextDialog(int tries = 500, testsupport::TestScope scope = {}) {
    QTimer::singleShot(10, [this, tries, scope] {
      if (!scope.Current()) return;
      auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      if (!dlg) {
        if (tries > 0) answerNextDialog(tries - 1, scope);
        return;
      }
      shown = true;
      auto* list = dlg->findChild<QComboBox*>("printers");
      offersPdf = dlg->testOption(QAbstractPrintDialog::PrintToFile) && list && list->count() > 0;
      if (list) list->setCurrentIndex(list->count() - 1);  // the file, last in the list
      dlg->accept();
    });
  }
};

// The first preview or print chooses the printer, and "打印设置" changes it:
// both offer printing into a PDF file besides the system's printers.
TEST(AppPrinter, PrintingToAFileChoosesThePdfPrinter) {
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scoped(&printers);
  CQzApp app;
  PrinterChoice first;
  first.answerNextDialog();
  std::array<int, 10> upright = {2100, 2970, 0, 0, -1, -1, -1, -1, 0, 0};
  ASSERT_TRUE(app.GetPrinterDC(upright));
  EXPECT_TRUE(first.shown);
  EXPECT_TRUE(first.offersPdf);
  EXPECT_EQ(app.m_strPrinter, platform::kPdfPrinterName);
  EXPECT_EQ(platform::appPrinter().outputFormat(), QPrinter::PdfFormat);

  PrinterChoice setup;
  setup.answerNextDialog();
  EXPECT_TRUE(app.onCommand(platform::cmd::FilePrintSetup));
  EXPECT_TRUE(setup.shown);
  EXPECT_TRUE(setup.offersPdf);
  EXPECT_EQ(app.m_strPrinter, platform::kPdfPrinterName);
}

}  // namespace
