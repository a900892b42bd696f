#pragma once
// Shared set-up of the print tests that write PDF: the shell's printer
// preparation over the Qt printer service (paper checked, the program's
// printer set to a PDF file, unprintable offsets kept), print dialogs that
// answer by themselves, and pdftotext readers.

#include <QPrinter>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>

#include "foundation/paper_forms.h"
#include "foundation/qz_app_fake.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "platform/services/fakes.h"
#include "testsupport/temp_dir.h"

namespace qztest {

// Answers the print dialog without a display, leaving the printer as the
// application prepared it; a test may set the page range or cancel.
class AnsweringPrintDialogs : public platform::PrintDialogs {
 public:
  bool print(QPrinter&, platform::PrintInfo& info, QWidget*) override {
    ++shown;
    if (from > 0) info.fromPage = from;
    if (to > 0) info.toPage = to;
    return !cancel;
  }
  bool printerSetup(QPrinter&, QWidget*) override { return true; }
  void preview(QPrinter&, const std::function<void(QPrinter*)>&, QWidget*) override {}
  int from = 0, to = 0, shown = 0;
  bool cancel = false;
};

class PdfPrintFixture : public ::testing::Test {
 protected:
  PdfPrintFixture() {
    pdf = dir.file("out.pdf");
    app.printerDC = [this](std::array<int, 10>& record) {
      ++prepared;
      asked = record;
      const auto mode = CheckPaperAndMargins(platform::kPdfPrinterName, record);
      if (!mode) return false;
      if (!platform::configurePrinter(platform::appPrinter(), *mode)) return false;
      platform::appPrinter().setOutputFileName(QString::fromStdString(pdf));
      app.printOffsetX = record[4];
      app.printOffsetY = record[5];
      return true;
    };
    platform::setPrintDialogs(&dialogs);
  }
  ~PdfPrintFixture() override { platform::setPrintDialogs(nullptr); }

  TempDir dir{"qzprint"};
  std::string pdf;
  FakeQzApp app;
  ScopedQzApp scopeApp{&app};
  platform::QtPrinterService printers;
  platform::ScopedPrinterService scopePrinters{&printers};
  platform::RecordingMessageService messages;
  platform::ScopedMessageService scopeMessages{&messages};
  AnsweringPrintDialogs dialogs;
  int prepared = 0;
  std::array<int, 10> asked{};
};

struct WordBox {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The word boxes of one page, in points, by word.
inline std::multimap<std::string, WordBox> pdfWords(const std::string& pdf, int page) {
  const std::string p = std::to_string(page);
  const std::string out =
      commandOutput("pdftotext -bbox -f " + p + " -l " + p + " '" + pdf + "' -");
  std::multimap<std::string, WordBox> words;
  std::size_t pos = 0;
  while ((pos = out.find("<word ", pos)) != std::string::npos) {
    WordBox b;
    if (std::sscanf(out.c_str() + pos, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"",
                    &b.xMin, &b.yMin, &b.xMax, &b.yMax) == 4) {
      const auto open = out.find('>', pos) + 1;
      const auto close = out.find("</word>", open);
      words.emplace(out.substr(open, close - open), b);
    }
    pos += 6;
  }
  return words;
}

inline std::string pdfText(const std::string& pdf, int page = 0) {
  const std::string range =
      page > 0 ? "-f " + std::to_string(page) + " -l " + std::to_string(page) + " " : "";
  return commandOutput("pdftotext -layout " + range + "'" + pdf + "' -");
}

inline int pdfPages(const std::string& pdf) {
  const std::string info = commandOutput("pdfinfo '" + pdf + "'");
  const auto at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

constexpr double kPointsPerTenthMm = 72 / 254.0;

}  // namespace qztest
