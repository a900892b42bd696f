// Printing at once into a PDF file whose name is taken asks before the
// earlier file is replaced; the question defaults to No, so Enter keeps it.

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/framework/print.h"
#include "platform/services/fakes.h"
#include "test_app.h"

namespace fwtest {
namespace {

// Answers the print dialogs by printing into a PDF file in the given place.
class ReplaceDefaultDialogs : public PrintDialogs {
 public:
  explicit ReplaceDefaultDialogs(QString file) : file_(std::move(file)) {}
  bool print(QPrinter& printer, PrintInfo&, QWidget*) override {
    setUp(printer);
    return true;
  }
  bool printerSetup(QPrinter& printer, QWidget*) override {
    setUp(printer);
    return true;
  }
  void preview(QPrinter& printer, const std::function<void(QPrinter*)>& render, QWidget*) override {
    setUp(printer);
    render(&printer);
  }
  void setUp(QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file_);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
  }

 private:
  QString file_;
};

// A job of one page, without document or view.
class ReplaceDefaultJob : public PrintJob {
 public:
  bool onPreparePrinting(PrintInfo& info) override {
    info.minPage = 1;
    info.maxPage = 1;
    return doPreparePrinting(info);
  }
  void onPrint(DrawContext& dc, PrintInfo&) override {
    ++printed;
    dc.setUnits(Units::TenthMm);
    dc.textOut(100, 100, "第1页");
  }
  int printed = 0;
};

std::string ReplaceDefaultFileText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

TEST(PrintReplaceDefault, EnterOnTheQuestionKeepsTheEarlierFile) {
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
  ReplaceDefaultDialogs dialogs{QString()};
  setPrintDialogs(&dialogs);
  RecordingMessageService messages;
  ScopedMessageService scoped(&messages);

  // The question answered with its default button.
  ReplaceDefaultJob report;
  report.setJobName("资金表");
  EXPECT_FALSE(report.print(cmd::FilePrintDirect));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "“" + earlier.toStdString() + "”已存在，覆盖它吗？");
  EXPECT_EQ(defaultAnswer(messages.shown[0].buttons, messages.shown[0].defaultButton), MsgAnswer::No);
  EXPECT_EQ(report.printed, 0);
  EXPECT_EQ(ReplaceDefaultFileText(earlier), "earlier report");

  // Yes replaces it.
  messages.queueAnswer(MsgAnswer::Yes);
  EXPECT_TRUE(report.print(cmd::FilePrintDirect));
  EXPECT_EQ(report.printed, 1);
  EXPECT_EQ(ReplaceDefaultFileText(earlier).rfind("%PDF", 0), 0u);

  setPrintDialogs(nullptr);
  printer.setOutputFileName(QString());  // as the other tests find the printer
}

}  // namespace
}  // namespace fwtest
