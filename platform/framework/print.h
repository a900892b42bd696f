#pragma once
// The print loop shared by views and print jobs: preparation (page range,
// print dialog or none, print to file), one call per page with a continue
// flag, odd or even pages, print preview, and printing into PDF files. The
// dialogs go through a replaceable service so that tests print without a
// display or a printer.

#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "platform/framework/draw_context.h"

class QPainter;
class QPrinter;
class QWidget;

namespace platform {

struct PrintInfo {
  int minPage = 1;
  int maxPage = 0xFFFF;  // 0xFFFF: not known; the target stops with continuePrinting
  int fromPage = 1;
  int toPage = 0xFFFF;
  int currentPage = 1;
  bool continuePrinting = true;
  bool direct = false;     // print without a dialog
  bool preview = false;    // pages go to the preview window
  int commandId = 0;       // the print command being handled
  Rect drawRect;           // the printable area of the page, logical units
  QPrinter* printer = nullptr;
  bool cancelled = false;  // the user stopped the job in its progress window
};

// The page printed in pass `currentPage` of a loop that prints only odd
// (parity 1) or even (parity 2) pages of the dialog's range; 0 when the loop
// has passed the end of the range. Parity 0 gives the current page.
int pageForParity(const PrintInfo& info, int parity);

// What the loop calls, in this order: preparePrinting; beginPrinting; for each
// page prepareContext (which may clear continuePrinting) and printPage;
// endPrinting.
class PrintTarget {
 public:
  virtual ~PrintTarget() = default;
  virtual bool onPreparePrinting(PrintInfo& info) = 0;
  virtual void onBeginPrinting(DrawContext&, PrintInfo&) {}
  virtual void onPrepareContext(DrawContext&, PrintInfo*) {}
  virtual void onPrint(DrawContext& dc, PrintInfo& info) = 0;
  virtual void onEndPrinting(DrawContext&, PrintInfo&) {}
};

// The dialogs of printing. The Qt version shows the platform's print, setup
// and preview dialogs; tests install one that answers by itself.
class PrintDialogs {
 public:
  virtual ~PrintDialogs() = default;
  // The print dialog: may change the printer and the info's page range.
  // False when cancelled.
  virtual bool print(QPrinter& printer, PrintInfo& info, QWidget* parent) = 0;
  virtual bool printerSetup(QPrinter& printer, QWidget* parent) = 0;
  // Shows a preview whose pages are painted by render on the printer given.
  virtual void preview(QPrinter& printer, const std::function<void(QPrinter*)>& render,
                       QWidget* parent) = 0;
};

PrintDialogs& printDialogs();
void setPrintDialogs(PrintDialogs* dialogs);  // nullptr: the Qt dialogs

// The program's printer: the one print setup chooses and print jobs use.
QPrinter& appPrinter();

// The framework's preparation: raises maxPage to minPage, sets the range and
// shows the print dialog unless printing directly or previewing. False when
// the dialog is cancelled.
bool doPreparePrinting(PrintInfo& info, QWidget* parent = nullptr);

// Runs a print command on a target: 57607 print with the dialog, 57608 print
// directly, 57609 print preview. The document name of the job is the given
// caption cut to 31 bytes. Returns whether pages were sent.
bool printCommand(PrintTarget& target, int commandId, const std::string& jobName = {},
                  QWidget* parent = nullptr);

// Gives the printer the job's name before its dialogs show: the document
// name (cut to 31 bytes), and for printing into a PDF file the file name
// proposed: the job's name with ".pdf", in the folder of the last file.
void preparePrinterForJob(QPrinter& printer, const std::string& jobName);

// The loop itself on a prepared printer (used by printCommand and preview).
// A job of several pages on paper or into a file shows its progress, with a
// button that stops it: the job is then thrown away (its file not written),
// info.cancelled is set before the target ends its printing, and the loop
// returns false.
bool runPrintLoop(PrintTarget& target, PrintInfo& info, QPrinter& printer,
                  const std::string& jobName);

// Printing into a PDF file writes a temporary file beside the chosen one,
// which takes the chosen name only once it is written whole: a kill or a
// full disk never leaves a cut file under that name, and an earlier file of
// that name stays until the new one replaces it. A failure is said, naming
// the file and the reason, and leaves no file behind.
class PdfFileOutput {
 public:
  PdfFileOutput() = default;
  ~PdfFileOutput();  // a file not finished is discarded
  PdfFileOutput(const PdfFileOutput&) = delete;
  PdfFileOutput& operator=(const PdfFileOutput&) = delete;

  // Before the painter begins: a printer that prints into a PDF file (and
  // does not draw a preview) is pointed at a new temporary file beside that
  // file. True when there is nothing to do; false, with the user told, when
  // the folder takes no file.
  bool start(QPrinter& printer, const std::string& jobName);
  // After the painter has ended: with pages, a whole file takes the chosen
  // name; without them, or when cut short, it is removed. The printer gets
  // the chosen name back. False, with the user told, when the file could
  // not be written.
  bool finish(bool pages);

 private:
  QPrinter* printer_ = nullptr;
  QString target_;
  QString temp_;
  std::string jobName_;
};

// After a job printed into a PDF file: whether the file was written whole.
// A file the disk refused (cut short or empty) is removed and the user told;
// false then. True for output that is not a PDF file.
bool checkPdfWritten(QPrinter& printer, const std::string& jobName);

// Several print jobs into one file: while a session of a printer lives,
// every job printed on that printer into a file (PDF) continues the same
// document on a new page instead of starting the file again. Jobs to a
// printing device stay separate jobs. The file is finished when the
// session ends.
class PrintSession {
 public:
  explicit PrintSession(QPrinter& printer);
  ~PrintSession();
  PrintSession(const PrintSession&) = delete;
  PrintSession& operator=(const PrintSession&) = delete;

  // The painter of the session's file, begun on first use; null when the
  // printer does not print into a file or cannot start. A file that cannot
  // start is said once and sets *failed for every later job of the session.
  static QPainter* painterFor(QPrinter& printer, bool* hasPages, bool* failed = nullptr);
  static void notePages(QPrinter& printer);
  // A job of the session stopped by the user: the session's file is not
  // written and its later jobs print nothing.
  static void cancel(QPrinter& printer);
  // Whether this session continues one file on the printer.
  bool printsTo(const QPrinter& printer) const { return printer_ == &printer; }

 private:
  QPrinter* printer_;
  std::unique_ptr<PdfFileOutput> output_;  // the file being written, until it is whole
  std::unique_ptr<QPainter> painter_;
  bool pages_ = false;
  bool failed_ = false;
  PrintSession* previous_;
};

// A print job that needs no document or view: subclasses draw the pages.
class PrintJob : public PrintTarget {
 public:
  // Runs the loop for command 57607, 57608 or 57609.
  virtual bool print(int commandId, QWidget* parent = nullptr);
  bool onPreparePrinting(PrintInfo& info) override;
  // Without a known page count only the first page prints.
  void onPrepareContext(DrawContext& dc, PrintInfo* info) override;
  void setJobName(std::string name) { jobName_ = std::move(name); }

 private:
  std::string jobName_;
};

}  // namespace platform
