// Printing into PDF files where the user chose: a folder that does not
// exist, a name the file system refuses and a full disk are said clearly,
// report no pages printed and leave no half file behind.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/print.h"
#include "platform/services/fakes.h"
#include "test_app.h"
#include "testsupport/test_scope.h"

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

// The names in a folder, hidden ones too.
QStringList entries(const QString& folder) {
  return QDir(folder).entryList(
      QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A file that cannot be made or written is said, naming the file and the
// reason, reports nothing printed and leaves no file, not even a temporary
// one.
TEST(PdfOutputTest, AFileThatCannotBeWrittenIsSaidAndLeavesNoHalfFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("目录.pdf"));
  struct Case {
    const char* what;
    QString file;
    int reason;
  };
  const std::string cutShort = "”失败，磁盘空间可能不足，文件没有打印出来。";
  const Case cases[] = {
      {"missing folder", dir.filePath("无此目录/账.pdf"), ENOENT},
      {"name too long", dir.filePath(QString(300, QLatin1Char('a')) + ".pdf"), ENAMETOOLONG},
      {"a folder of that name", dir.filePath("目录.pdf"), EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Printed r = printTo(c.file);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messages,
              std::vector<std::string>{"不能写文件“" + c.file.toStdString() + "”：" +
                                       std::strerror(c.reason) + "，文件没有打印出来。"});
    EXPECT_EQ(entries(dir.path()), QStringList{"目录.pdf"});
  }

  // A device is written in place, never replaced by a file.
  const Printed device = printTo(QStringLiteral("/dev/full"));
  EXPECT_FALSE(device.ok);
  EXPECT_EQ(device.messages, std::vector<std::string>{"写入文件“/dev/full" + cutShort});
  struct stat st {};
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  // A disk that fills up while the file is written (the writes past a few
  // kilobytes fail as on a full disk): no file is left under the name, and
  // an earlier file of that name stays as it was.
  const QString file = dir.filePath("满.pdf");
  const QString earlier = dir.filePath("上月.pdf");
  ASSERT_TRUE(printTo(earlier).ok);
  const std::string earlierBytes = fileBytes(earlier);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  for (const QString& f : {file, earlier}) {
    SCOPED_TRACE(f.toStdString());
    const Printed r = printTo(f, [&before] {
      const rlimit small{3000, before.rlim_max};
      setrlimit(RLIMIT_FSIZE, &small);
    });
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.messages, std::vector<std::string>{"写入文件“" + f.toStdString() + cutShort});
  }
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_EQ(fileBytes(earlier), earlierBytes);
  EXPECT_EQ(entries(dir.path()), (QStringList{"上月.pdf", "目录.pdf"}));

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
  EXPECT_EQ(entries(dir.path()), (QStringList{"上月.pdf", "目录.pdf"}));

  // A session whose file cannot be made says so once, for all its jobs.
  const QString nowhere = dir.filePath("无此目录/连续.pdf");
  ChoosePdfFile missing(nowhere);
  setPrintDialogs(&missing);
  messages.shown.clear();
  {
    PrintSession session(appPrinter());
    TwoPageJob job;
    job.setJobName("现金日记账");
    EXPECT_FALSE(job.print(cmd::FilePrint));
    EXPECT_FALSE(job.print(cmd::FilePrint));
  }
  setPrintDialogs(nullptr);
  appPrinter().setOutputFileName(QString());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "不能写文件“" + nowhere.toStdString() + "”：" +
                                        std::strerror(ENOENT) + "，文件没有打印出来。");
}

// Under a locale of another character set (GBK here) the program still
// says the system's reason in UTF-8, in the user's language: the message is
// the one the same language gives in UTF-8.
TEST(PdfOutputTest, TheReasonIsSaidInUtf8UnderAGbkLocale) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "zh_CN.UTF-8")) GTEST_SKIP() << "no Chinese locale";
  const std::string reason = std::strerror(ENOENT);
  if (!std::setlocale(LC_ALL, "zh_CN.GBK")) {
    std::setlocale(LC_ALL, saved.c_str());
    GTEST_SKIP() << "no GBK locale";
  }
  QTemporaryDir dir;
  const QString file = dir.filePath("无此目录/账.pdf");
  Printed r;
  {
    TestApp app;  // what the program makes as it starts
    r = printTo(file);
  }
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.messages, std::vector<std::string>{"不能写文件“" + file.toStdString() + "”：" +
                                                 reason + "，文件没有打印出来。"});
}

// A chosen name that is a symbolic link to an earlier file (a file kept in
// a shared folder): the link stays, a whole file replaces the one it leads
// to, and a file the disk cut short leaves the earlier one as it was.
TEST(PdfOutputTest, ANameThatIsALinkKeepsTheLinkAndTheEarlierFileOnAFullDisk) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("共享"));
  const QString shared = dir.filePath("共享/上月.pdf");
  ASSERT_TRUE(printTo(shared).ok);
  const std::string earlierBytes = fileBytes(shared);
  const QString link = dir.filePath("账.pdf");
  ASSERT_EQ(::symlink("共享/上月.pdf", QFile::encodeName(link).constData()), 0);

  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  const Printed cut = printTo(link, [&before] {
    const rlimit small{3000, before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
  });
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(cut.ok);
  EXPECT_EQ(cut.messages, std::vector<std::string>{"写入文件“" + link.toStdString() +
                                                   "”失败，磁盘空间可能不足，文件没有打印出来。"});
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(fileBytes(shared), earlierBytes);
  EXPECT_EQ(entries(dir.filePath("共享")), QStringList{"上月.pdf"});
  EXPECT_EQ(entries(dir.path()), (QStringList{"共享", "账.pdf"}));

  const Printed whole = printTo(link);
  EXPECT_TRUE(whole.ok);
  EXPECT_TRUE(whole.messages.empty());
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(pageEntries(fileBytes(shared)), 2);
  EXPECT_EQ(entries(dir.filePath("共享")), QStringList{"上月.pdf"});
}

// A file the user may not write is not replaced by one written beside it.
TEST(PdfOutputTest, AReadOnlyFileIsKept) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write every file";
  QTemporaryDir dir;
  const QString file = dir.filePath("只读.pdf");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kept");
  }
  ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
  const Printed r = printTo(file);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.messages, std::vector<std::string>{"不能写文件“" + file.toStdString() + "”：" +
                                                 std::strerror(EACCES) + "，文件没有打印出来。"});
  EXPECT_EQ(fileBytes(file), "kept");
  EXPECT_EQ(entries(dir.path()), QStringList{"只读.pdf"});
}

// A page that fails to draw (here the second, as when the year file is
// busy while a book reads its rows): the failure goes on to the command
// that printed, the job still ends its printing, and the file chosen keeps
// what it held with no half file beside it.
TEST(PdfOutputTest, APageThatFailsToDrawStillEndsTheJob) {
  class FailingJob : public TwoPageJob {
   public:
    void onBeginPrinting(DrawContext&, PrintInfo&) override { ++begun; }
    void onPrint(DrawContext& dc, PrintInfo& info) override {
      if (info.currentPage == 2) throw std::runtime_error("数据库忙");
      TwoPageJob::onPrint(dc, info);
    }
    void onEndPrinting(DrawContext&, PrintInfo&) override { ++ended; }
    int begun = 0, ended = 0;
  };
  QTemporaryDir dir;
  const QString file = dir.filePath("现金日记账.pdf");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier");
  }
  ChoosePdfFile dialogs(file);
  setPrintDialogs(&dialogs);
  RecordingMessageService messages;
  ScopedMessageService scoped(&messages);
  FailingJob job;
  EXPECT_THROW(job.print(cmd::FilePrint), std::runtime_error);
  setPrintDialogs(nullptr);
  EXPECT_EQ(appPrinter().outputFileName(), file);
  EXPECT_FALSE(appPrinter().paintingActive());
  appPrinter().setOutputFileName(QString());
  EXPECT_EQ(job.begun, 1);
  EXPECT_EQ(job.ended, 1);
  EXPECT_EQ(fileBytes(file), "earlier");
  EXPECT_EQ(entries(dir.path()), QStringList{"现金日记账.pdf"});
}

// A job killed while it writes its file (here on its second page): the
// file of that name is still the earlier one, and the temporary file the
// job left goes when the next job prints into the folder.
TEST(PdfOutputTest, AJobKilledWhileWritingKeepsTheEarlierFile) {
  GTEST_FLAG_SET(death_test_style, "fast");
  class KilledOnSecondPage : public TwoPageJob {
   public:
    void onPrint(DrawContext& dc, PrintInfo& info) override {
      TwoPageJob::onPrint(dc, info);
      if (info.currentPage == 2) std::raise(SIGKILL);
    }
  };
  QTemporaryDir dir;
  const QString file = dir.filePath("现金日记账.pdf");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier book");
  }
  EXPECT_EXIT(
      {
        ChoosePdfFile dialogs(file);
        setPrintDialogs(&dialogs);
        KilledOnSecondPage job;
        job.setJobName("现金日记账");
        job.print(cmd::FilePrint);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(fileBytes(file), "earlier book");
  EXPECT_EQ(entries(dir.path()).size(), 2);  // and the killed job's file

  const Printed r = printTo(dir.filePath("下月.pdf"));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(entries(dir.path()), (QStringList{"下月.pdf", "现金日记账.pdf"}));
}

// Printing from the print preview window: once the window shows, its own
// print button is pressed and the print dialog that follows is accepted as
// it stands (the PDF file the printer proposes). True when the button was
// found and pressed.
bool printFromPreview(const std::string& jobName, const std::function<void()>& whilePrinting = {}) {
  bool pressed = false;
  QTimer::singleShot(0, [&pressed, scope = testsupport::TestScope()] {
    if (!scope.Current()) return;
    auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
    if (!preview) return;
    QTimer::singleShot(0, [scope] {
      if (!scope.Current()) return;
      if (auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) dlg->accept();
    });
    for (QAction* a : preview->findChildren<QAction*>())
      if (a->text() == QStringLiteral("Print")) {
        pressed = true;
        a->trigger();
        return;
      }
    preview->reject();
  });
  TwoPageJob job;
  job.setJobName(jobName);
  if (whilePrinting) whilePrinting();
  job.print(cmd::FilePrintPreview);
  return pressed;
}

// The preview's own print button prints what the print command prints, and
// a file the disk cuts short is said and removed there too.
TEST(PdfOutputTest, PrintingFromThePreviewWindowWritesAWholeFileOrSaysWhy) {
  QTemporaryDir dir;
  RecordingMessageService messages;
  ScopedMessageService scoped(&messages);
  appPrinter().setOutputFileName(dir.filePath("上次.pdf"));
  const QString file = dir.filePath("现金日记账.pdf");
  ASSERT_TRUE(printFromPreview("现金日记账"));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(pageEntries(fileBytes(file)), 2);
  const std::string text = pdfText(file);
  EXPECT_NE(text.find("现金日记账 第2页"), std::string::npos) << text;

  const QString full = dir.filePath("满.pdf");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  const bool pressed = printFromPreview("满", [&before] {
    const rlimit small{3000, before.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
  });
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  appPrinter().setOutputFileName(QString());  // as the other tests find the printer
  EXPECT_TRUE(pressed);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "写入文件“" + full.toStdString() + "”失败，磁盘空间可能不足，文件没有打印出来。");
  EXPECT_FALSE(QFileInfo::exists(full));
}

}  // namespace
}  // namespace fwtest
