#include "platform/framework/print.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "platform/framework/application.h"
#include "platform/services/services.h"
#include "platform/services/temp_files.h"
#include "platform/text/gbk.h"

namespace platform {

namespace {

class QtPrintDialogs : public PrintDialogs {
 public:
  bool print(QPrinter& printer, PrintInfo& info, QWidget* parent) override {
    QPrintDialog dlg(&printer, parent);
    dlg.setMinMax(info.minPage, info.maxPage);
    dlg.setFromTo(info.fromPage, std::min(info.toPage, info.maxPage));
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dlg.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dlg.exec() != QDialog::Accepted) return false;
    if (dlg.printRange() == QAbstractPrintDialog::PageRange) {
      info.fromPage = dlg.fromPage();
      info.toPage = dlg.toPage();
    } else {
      info.fromPage = info.minPage;
      info.toPage = info.maxPage;
    }
    return true;
  }
  bool printerSetup(QPrinter& printer, QWidget* parent) override {
    QPrintDialog dlg(&printer, parent);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return dlg.exec() == QDialog::Accepted;
  }
  void preview(QPrinter& printer, const std::function<void(QPrinter*)>& render,
               QWidget* parent) override {
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setWindowTitle(printer.docName().isEmpty() ? QStringLiteral("打印预览")
                                                   : QStringLiteral("打印预览 - ") + printer.docName());
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested,
                     [&render](QPrinter* p) { render(p); });
    dlg.exec();
  }
};

QtPrintDialogs g_qtDialogs;
PrintDialogs* g_dialogs = nullptr;

int clampPage(int page, const PrintInfo& info) {
  return std::clamp(page, info.minPage, std::max(info.minPage, info.maxPage));
}

}  // namespace

PrintDialogs& printDialogs() { return g_dialogs ? *g_dialogs : g_qtDialogs; }
void setPrintDialogs(PrintDialogs* dialogs) { g_dialogs = dialogs; }

QPrinter& appPrinter() {
  static QPrinter printer(QPrinter::HighResolution);
  return printer;
}

int pageForParity(const PrintInfo& info, int parity) {
  if (parity != 1 && parity != 2) return info.currentPage;
  const int from = clampPage(info.fromPage, info);
  const int to = clampPage(info.toPage, info);
  const int step = to < from ? -1 : 1;
  const int end = to == 0xFFFF ? 0xFFFF : to + step;
  const bool fromOdd = (from % 2) == 1;
  const int first = (parity == 1) == fromOdd ? from : from + step;
  const int p = first + 2 * (info.currentPage - from);
  if ((step == 1 && p >= end) || (step == -1 && p <= end)) return 0;
  return p;
}

bool doPreparePrinting(PrintInfo& info, QWidget* parent) {
  if (info.maxPage < info.minPage) info.maxPage = info.minPage;
  info.fromPage = info.minPage;
  info.toPage = info.maxPage;
  if (info.direct || info.preview) return true;
  return printDialogs().print(appPrinter(), info, parent);
}

namespace {

// A PDF file is whole when it ends with its end-of-file marker: a write the
// disk refused (a full disk) leaves it cut short or empty, and the painter
// reports nothing of it.
bool pdfFileWhole(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly) || f.size() < 16) return false;
  if (!f.seek(f.size() - 16)) return false;
  return f.read(16).contains("%%EOF");
}

}  // namespace

namespace {

std::string nativeName(const QString& file) { return QDir::toNativeSeparators(file).toStdString(); }

// The message of a PDF file that could not be made or named.
void sayNotWritten(const QString& file, int err, const std::string& jobName) {
  messageBox("不能写文件“" + nativeName(file) + "”：" + std::strerror(err) + "，文件没有打印出来。",
             jobName, MsgButtons::Ok, MsgIcon::Error);
}

void sayCutShort(const QString& file, const std::string& jobName) {
  messageBox("写入文件“" + nativeName(file) + "”失败，磁盘空间可能不足，文件没有打印出来。",
             jobName, MsgButtons::Ok, MsgIcon::Error);
}

// Whether a printer draws the pages of a preview (its paint engine keeps
// them as pictures) rather than printing them.
bool drawsPreview(QPrinter& printer) {
  const QPaintEngine* engine = printer.paintEngine();
  return engine && engine->type() == QPaintEngine::Picture;
}

}  // namespace

PdfFileOutput::~PdfFileOutput() {
  if (printer_) finish(false);
}

bool PdfFileOutput::start(QPrinter& printer, const std::string& jobName) {
  if (printer_ || printer.paintingActive() || printer.outputFormat() != QPrinter::PdfFormat ||
      printer.outputFileName().isEmpty() || drawsPreview(printer))
    return true;
  const QString target = printer.outputFileName();
  // A name that is a symbolic link is written where the link leads: the
  // file there is replaced whole beside itself and the link stays.
  const std::string path = fileBehindLinks(QFile::encodeName(target).toStdString());
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      sayNotWritten(target, EISDIR, jobName);
      return false;
    }
    // A device or a pipe is written in place: a file renamed onto it would
    // replace the device itself.
    printer_ = &printer;
    target_ = target;
    jobName_ = jobName;
    return true;
  }
  // A file the user may not write stays as it is, as it would were it
  // written in place.
  if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
    sayNotWritten(target, errno, jobName);
    return false;
  }
  const QString folder =
      QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absolutePath();
  // What a killed job left in this folder goes first.
  removeStaleTempsOnce(QFile::encodeName(folder).toStdString());
  std::string temp;
  const int fd = createTempBeside(path, &temp);
  if (fd < 0) {
    sayNotWritten(target, errno, jobName);
    return false;
  }
  // The file gets the permissions of the file it replaces, else those of
  // any new file of the user.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    ::fchmod(fd, st.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  ::close(fd);
  printer_ = &printer;
  target_ = target;
  temp_ = QFile::decodeName(QByteArray::fromStdString(temp));
  jobName_ = jobName;
  printer.setOutputFileName(temp_);
  return true;
}

bool PdfFileOutput::finish(bool pages) {
  if (!printer_) return true;
  QPrinter& printer = *printer_;
  printer_ = nullptr;
  if (temp_.isEmpty()) return !pages || checkPdfWritten(printer, jobName_);
  if (!printer.paintingActive()) printer.setOutputFileName(target_);
  const std::string temp = QFile::encodeName(temp_).toStdString();
  if (!pages) {
    ::unlink(temp.c_str());
    return true;
  }
  // Whole, and on the disk, before it takes the user's name: a file cut
  // short cannot be opened and is not left to be taken for the pages.
  bool whole = pdfFileWhole(temp_);
  if (whole) {
    const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    whole = fd >= 0 && (::fsync(fd) == 0 || errno == EINVAL);
    if (fd >= 0) ::close(fd);
  }
  if (!whole) {
    ::unlink(temp.c_str());
    sayCutShort(target_, jobName_);
    return false;
  }
  // The file the chosen name leads to (beside which the file was written).
  const std::string path = fileBehindLinks(QFile::encodeName(target_).toStdString());
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    sayNotWritten(target_, err, jobName_);
    return false;
  }
  syncFolder(QFile::encodeName(
                 QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absolutePath())
                 .toStdString());
  return true;
}

bool checkPdfWritten(QPrinter& printer, const std::string& jobName) {
  if (printer.outputFormat() != QPrinter::PdfFormat) return true;
  const QString file = printer.outputFileName();
  if (file.isEmpty() || pdfFileWhole(file)) return true;
  // A cut-short file cannot be opened: it is removed rather than left to be
  // taken for the pages printed.
  if (QFileInfo(file).isFile()) QFile::remove(file);
  sayCutShort(file, jobName);
  return false;
}

namespace {
PrintSession*& activeSession() {
  static PrintSession* session = nullptr;
  return session;
}
}  // namespace

PrintSession::PrintSession(QPrinter& printer) : printer_(&printer), previous_(activeSession()) {
  activeSession() = this;
}

PrintSession::~PrintSession() {
  if (painter_ && painter_->isActive()) painter_->end();
  if (output_) output_->finish(pages_);
  activeSession() = previous_;
}

QPainter* PrintSession::painterFor(QPrinter& printer, bool* hasPages, bool* failed) {
  PrintSession* s = activeSession();
  if (!s || s->printer_ != &printer || printer.outputFileName().isEmpty()) return nullptr;
  // A file that could not be started was said once; the session's later
  // jobs print nothing.
  if (s->failed_) {
    if (failed) *failed = true;
    return nullptr;
  }
  if (!s->painter_) {
    // The session's file is written whole or not at all, as a job's is.
    auto output = std::make_unique<PdfFileOutput>();
    const std::string jobName = printer.docName().toStdString();
    if (!output->start(printer, jobName)) {
      s->failed_ = true;
      if (failed) *failed = true;
      return nullptr;
    }
    s->painter_ = std::make_unique<QPainter>();
    if (!s->painter_->begin(&printer)) {
      s->painter_.reset();
      output.reset();
      messageBox("无法启动打印作业。", jobName, MsgButtons::Ok, MsgIcon::Error);
      s->failed_ = true;
      if (failed) *failed = true;
      return nullptr;
    }
    s->output_ = std::move(output);
  }
  *hasPages = s->pages_;
  return s->painter_.get();
}

void PrintSession::cancel(QPrinter& printer) {
  PrintSession* s = activeSession();
  if (!s || s->printer_ != &printer) return;
  s->failed_ = true;
  s->pages_ = false;
  printer.abort();
}

void PrintSession::notePages(QPrinter& printer) {
  if (PrintSession* s = activeSession(); s && s->printer_ == &printer) s->pages_ = true;
}

namespace {

bool sessionPrintsTo(const QPrinter& printer) {
  const PrintSession* s = activeSession();
  return s && s->printsTo(printer);
}

// A document's name as the name of a file: characters that separate or
// are refused in file names become "_".
QString pdfFileStem(const std::string& jobName) {
  QString stem = QString::fromStdString(jobName).trimmed();
  for (QChar& c : stem)
    if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 32) c = QLatin1Char('_');
  return stem.isEmpty() ? QStringLiteral("打印") : stem;
}

// Printing at once shows no print dialog, and so nothing asks before the
// file a printer prints into is replaced: an earlier file of the proposed
// name is kept unless the user agrees. A job that continues the file of a
// print session (whose painter is already at work on the printer) adds pages
// to it and asks nothing.
bool mayReplaceOutputFile(QPrinter& printer) {
  if (printer.paintingActive()) return true;
  const QString file = printer.outputFileName();
  if (file.isEmpty() || !QFileInfo::exists(file)) return true;
  return messageBox("“" + QDir::toNativeSeparators(file).toStdString() + "”已存在，覆盖它吗？", "",
                    MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes;
}

}  // namespace

void preparePrinterForJob(QPrinter& printer, const std::string& jobName) {
  // A printer that is painting (a preview being drawn) keeps its names.
  if (printer.paintingActive()) return;
  printer.setDocName(QString::fromStdString(text::cutToWidth(jobName, 31)));
  // Printing into a PDF file: the file proposed takes this document's name,
  // in the folder of the last file written, instead of the last document's
  // file. Jobs that continue one file of a print session keep it.
  if (printer.outputFormat() != QPrinter::PdfFormat || jobName.empty() || sessionPrintsTo(printer)) return;
  const QString last = printer.outputFileName();
  const QString folder = last.isEmpty() ? QDir::homePath() : QFileInfo(last).absolutePath();
  printer.setOutputFileName(QDir(folder).filePath(pdfFileStem(jobName) + QStringLiteral(".pdf")));
}

bool runPrintLoop(PrintTarget& target, PrintInfo& info, QPrinter& printer,
                  const std::string& jobName) {
  if (!printer.paintingActive()) printer.setDocName(QString::fromStdString(text::cutToWidth(jobName, 31)));
  info.printer = &printer;
  // A job of a print session into a file continues the session's document.
  bool sessionPages = false, sessionFailed = false;
  QPainter* shared =
      info.preview ? nullptr : PrintSession::painterFor(printer, &sessionPages, &sessionFailed);
  if (sessionFailed) return false;
  // A job of its own into a PDF file writes it whole or not at all.
  PdfFileOutput output;
  QPainter own;
  if (!shared) {
    if (!info.preview && !output.start(printer, jobName)) return false;
    if (!own.begin(&printer)) {
      output.finish(false);
      messageBox("无法启动打印作业。", jobName, MsgButtons::Ok, MsgIcon::Error);
      return false;
    }
  }
  QPainter& painter = shared ? *shared : own;
  bool printed = false;
  {
    DrawContext dc(painter, true, info.preview);
    target.onBeginPrinting(dc, info);
    const int end = info.toPage == 0xFFFF ? 0xFFFF : clampPage(info.toPage, info);
    const int start = clampPage(info.fromPage, info);
    const int step = end < start ? -1 : 1;
    bool aborted = false;
    bool saved = false;
    // Many pages take a while on a printer: their progress shows, and the
    // user may stop them.
    const int count = end == 0xFFFF ? 0 : std::abs(end - start) + 1;
    ProgressSink& progress = progressSink();
    const bool showProgress = !info.preview && count > 1;
    int done = 0;
    info.cancelled = false;
    if (showProgress) progress.begin("正在打印，请稍候...", count);
    try {
      for (int page = start; page != end + step && !aborted; page += step) {
        info.currentPage = page;
        dc.save();
        saved = true;
        dc.setViewportOrigin(QPoint(0, 0));
        target.onPrepareContext(dc, &info);
        if (!info.continuePrinting) {
          dc.restore();
          saved = false;
          break;
        }
        const QPoint tl = dc.deviceToLogical(QPoint(0, 0));
        const QPoint br = dc.deviceToLogical(QPoint(dc.horzRes(), dc.vertRes()));
        info.drawRect = {tl.x(), tl.y(), br.x(), br.y()};
        if ((printed || sessionPages) && !printer.newPage()) aborted = true;
        sessionPages = false;
        if (!aborted) {
          target.onPrint(dc, info);
          printed = true;
        }
        dc.restore();
        saved = false;
        if (showProgress && !aborted) {
          progress.setPosition(++done);
          if (progress.cancelled()) info.cancelled = aborted = true;
        }
        if (page == 0xFFFF) break;
      }
    } catch (...) {
      if (showProgress) progress.end();
      // A page that fails to draw (a year file busy in another program, a
      // table gone) ends the job: the target still ends its printing (gives
      // the main window back, takes its carry rows out) before the failure
      // goes on to be said. A job of its own leaves no file behind.
      if (saved) dc.restore();
      try {
        target.onEndPrinting(dc, info);
      } catch (...) {
      }
      throw;
    }
    if (showProgress) progress.end();
    target.onEndPrinting(dc, info);
  }
  if (info.cancelled) {
    // Nothing of a stopped job reaches the paper or its file; a file that
    // several jobs continue is given up whole.
    if (shared) {
      PrintSession::cancel(printer);
    } else {
      printer.abort();
      if (painter.isActive()) painter.end();
      output.finish(false);
    }
    return false;
  }
  if (shared) {
    if (printed) PrintSession::notePages(printer);
  } else {
    painter.end();
    if (!output.finish(printed)) return false;
  }
  return printed;
}

bool printCommand(PrintTarget& target, int commandId, const std::string& jobName,
                  QWidget* parent) {
  PrintInfo info;
  info.commandId = commandId;
  info.direct = commandId == 57608;
  info.preview = commandId == 57609;
  info.printer = &appPrinter();
  // The job's name reaches the printer before any dialog shows it.
  preparePrinterForJob(appPrinter(), jobName);
  if (!target.onPreparePrinting(info)) return false;
  if (info.preview) {
    bool any = false;
    printDialogs().preview(
        appPrinter(),
        [&](QPrinter* p) {
          PrintInfo pass = info;
          // The preview window draws its pages, and its own print button
          // draws them once more on the printer itself: that pass prints
          // as the print command does (into its file, checked and named).
          pass.preview = drawsPreview(*p);
          pass.continuePrinting = true;
          // The preview draws from its own event loop (on opening, and again
          // for every change of its page setup): a page that fails to draw
          // is shown as a command's failure would be.
          auto draw = [&] { any = runPrintLoop(target, pass, *p, jobName) || any; };
          if (Application* app = Application::instance())
            app->runGuarded(draw);
          else
            draw();
        },
        parent);
    return any;
  }
  if (info.direct && !mayReplaceOutputFile(appPrinter())) return false;
  return runPrintLoop(target, info, appPrinter(), jobName);
}

bool PrintJob::print(int commandId, QWidget* parent) {
  return printCommand(*this, commandId, jobName_, parent);
}

bool PrintJob::onPreparePrinting(PrintInfo& info) {
  info.minPage = 1;
  info.maxPage = 1;
  return doPreparePrinting(info);
}

void PrintJob::onPrepareContext(DrawContext&, PrintInfo* info) {
  if (info && info->maxPage == 0xFFFF && info->currentPage != 1) info->continuePrinting = false;
}

}  // namespace platform
