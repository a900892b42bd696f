// Printing into PDF files where the user chose: a folder that does not
// exist, a name the file system refuses and a full disk are said clearly,
// report no pages printed and leave no half file behind.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/print.h"
#include "platform/services/fakes.h"
#include "test_app.h"

namespace fwtest {
namespace {

// Answers the print dialog by choosing the file given.
class ChoosePdfFile : public PrintDialogs {
 public:
  explicit ChoosePdfFile(QString file) : file_(std::move(file)) {}
  bool print(QPrinter& printer, PrintInfo&, QWidget*) override {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file_);
    printer.setPageSize(QPageSize(QPageSize::A4));
    return true;
  }
  bool printerSetup(QPrinter&, QWidget*) override { return true; }
  void preview(QPrinter&, const std::function<void(QPrinter*)>&, QWidget*) override {}

 private:
  QString file_;
};

class TwoPageJob : public PrintJob {
 public:
  bool onPreparePrinting(PrintInfo& info) override {
    info.minPage = 1;
    info.maxPage = 2;
    return doPreparePrinting(info);
  }
  void onPrint(DrawContext& dc, PrintInfo& info) override {
    dc.setUnits(Units::TenthMm);
    FontSpec f;
    f.height = -50;
    dc.setFont(f);
    for (int i = 0; i < 40; ++i)
      dc.textOut(100, 100 + i * 60,
                 "现金日记账 第" + std::to_string(info.currentPage) + "页 " + std::to_string(i));
  }
};

std::string fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

int pageEntries(const std::string& pdf) {
  int n = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1))
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++n;
  return n;
}

std::string pdfText(const QString& path) {
  QProcess p;
  p.start("pdftotext", {path, "-"});
  return p.waitForFinished(30000) ? p.readAllStandardOutput().toStdString() : std::string();
}

// Prints the two-page job into a file chosen in the print dialog.
struct Printed {
  bool ok = false;
  std::vector<std::string> messages;
};
Printed printTo(const QString& file, const std::function<void()>& whilePrinting = {}) {
  ChoosePdfFile dialogs(file);
  setPrintDialogs(&dialogs);
  RecordingMessageService messages;
  ScopedMessageService scoped(&messages);
  TwoPageJob job;
  job.setJobName("现金日记账");
  Printed out;
  if (whilePrinting) whilePrinting();
  out.ok = job.print(cmd::FilePrint);
  setPrintDialogs(nullptr);
  appPrinter().setOutputFileName(QString());  // as the other tests find the printer
  for (const MessageRequest& m : messages.shown) out.messages.push_back(m.text);
  return out;
}

TEST(PdfOutputTest, WritesTheChosenFileWithItsPagesAndChineseText) {
  QTemporaryDir dir;
  const QString file = dir.filePath("账簿/现金日记账.pdf");
  ASSERT_TRUE(QDir(dir.path()).mkdir("账簿"));
  const Printed r = printTo(file);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.messages.empty());
  const std::string pdf = fileBytes(file);
  EXPECT_GT(pdf.size(), 1000u);
  EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
  EXPECT_EQ(pageEntries(pdf), 2);
  const std::string text = pdfText(file);
  EXPECT_NE(text.find("现金日记账 第1页"), std::string::npos) << text;
  EXPECT_NE(text.find("现金日记账 第2页"), std::string::npos) << text;
}

// A file that cannot be made or written is said, reports nothing printed and
// leaves no file.
TEST(PdfOutputTest, AFileThatCannotBeWrittenIsSaidAndLeavesNoHalfFile) {
  QTemporaryDir dir;
  struct Case {
    const char* what;
    QString file;
    std::string message;
  };
  const std::string cutShort = "”失败，磁盘空间可能不足，文件没有打印出来。";
  const Case cases[] = {
      {"missing folder", dir.filePath("无此目录/账.pdf"), "无法启动打印作业。"},
      {"name too long", dir.filePath(QString(300, QLatin1Char('a')) + ".pdf"),
       "无法启动打印作业。"},
      {"full device", QStringLiteral("/dev/full"), "写入文件“/dev/full" + cutShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Printed r = printTo(c.file);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messages, std::vector<std::string>{c.message});
    if (c.file != "/dev/full") {
      EXPECT_FALSE(QFileInfo::exists(c.file));
    }
  }

  // A disk that fills up while the file is written: the writes past a few
  // kilobytes fail as on a full disk.
  const QString file = dir.filePath("满.pdf");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  const Printed r = printTo(file, [&before] {
    const rlimit small{3000, before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
  });
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.messages, std::vector<std::string>{"写入文件“" + file.toStdString() + cutShort});
  EXPECT_FALSE(QFileInfo::exists(file));

  // Jobs of a print session continue one file, finished when the session
  // ends: a full disk is said then.
  const QString joined = dir.filePath("连续.pdf");
  ChoosePdfFile dialogs(joined);
  setPrintDialogs(&dialogs);
  RecordingMessageService messages;
  ScopedMessageService scoped(&messages);
  std::signal(SIGXFSZ, SIG_IGN);
  {
    PrintSession session(appPrinter());
    const rlimit small{3000, before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    TwoPageJob job;
    job.setJobName("现金日记账");
    job.print(cmd::FilePrint);
    job.print(cmd::FilePrint);
  }
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  setPrintDialogs(nullptr);
  appPrinter().setOutputFileName(QString());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "写入文件“" + joined.toStdString() + cutShort);
  EXPECT_FALSE(QFileInfo::exists(joined));
}

}  // namespace
}  // namespace fwtest
