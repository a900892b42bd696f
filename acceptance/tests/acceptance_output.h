#pragma once
// What the scenarios read back from the files the program writes: printing
// a document window on the PDF printer (the print dialog answered by
// choosing a file, as a user does) and the text pdftotext finds there;
// exporting through "另存为" into an .xlsx workbook and the numbers of its
// first sheet; amounts written as the books print them.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QImage>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "acceptance/tests/acceptance_util.h"
#include "platform/framework/print.h"
#include "platform/qt/qt_printers.h"
#include "testsupport/temp_dir.h"
#include "ui/qz_save_as.h"

namespace acceptance {

// The printers of the machine with the PDF printer chosen as the program's
// printer, for the life of the object.
struct PdfPrinting {
  explicit PdfPrinting(QzProgram& p) {
    p.app.m_hooks.choosePrinter = [](std::string& printer) {
      printer = platform::kPdfPrinterName;
      return true;
    };
    platform::setPrintDialogs(&dialogs);
  }
  ~PdfPrinting() { platform::setPrintDialogs(nullptr); }
  PdfPrinting(const PdfPrinting&) = delete;
  PdfPrinting& operator=(const PdfPrinting&) = delete;

  // "打印" of the active window's file menu into `pdf`; the text of the
  // pages ("" when nothing was printed).
  std::string Print(QzProgram& p, const std::string& pdf) {
    dialogs.pdf = pdf;
    std::remove(pdf.c_str());
    if (!TakeMenuCommand(p, platform::cmd::FilePrint)) {
      ADD_FAILURE() << "no print command";
      return {};
    }
    return qzprog::PdfText(pdf);
  }

  platform::QtPrinterService printers;
  platform::ScopedPrinterService scopedPrinters{&printers};
  // The system's print dialog, answered by printing into a file.
  qzprog::PdfDialogs dialogs{""};
};

// The print preview window as it shows the first page of the active window
// ("打印预览" of its file menu), grabbed at the preview's size.
class PreviewGrab : public qzprog::PdfDialogs {
 public:
  PreviewGrab() : qzprog::PdfDialogs("") {}
  void preview(QPrinter& printer, const std::function<void(QPrinter*)>& render, QWidget*) override {
    title = printer.docName().toStdString();
    QPrintPreviewWidget widget(&printer);
    QObject::connect(&widget, &QPrintPreviewWidget::paintRequested, [&render](QPrinter* p) { render(p); });
    widget.resize(620, 860);
    widget.show();
    widget.fitToWidth();
    widget.updatePreview();
    image = widget.grab().toImage();
  }
  QImage image;
  std::string title;  // the document's name, which the preview window shows
};

inline QImage PreviewImage(QzProgram& p, PdfPrinting& printing, std::string* title = nullptr) {
  PreviewGrab grab;
  platform::setPrintDialogs(&grab);
  if (!TakeMenuCommand(p, platform::cmd::FilePrintPreview)) ADD_FAILURE() << "no preview command";
  platform::setPrintDialogs(&printing.dialogs);
  if (title) *title = grab.title;
  return grab.image;
}

// The runs of dark pixels along row `y` of a preview, on the paper (from
// its first white pixel to its last): the ruling lines and strokes a scan
// line crosses.
inline int DarkRunsAlong(const QImage& image, int y) {
  int first = 0, last = image.width() - 1;
  while (first < last && image.pixel(first, y) != qRgb(255, 255, 255)) ++first;
  while (last > first && image.pixel(last, y) != qRgb(255, 255, 255)) --last;
  int runs = 0;
  bool in = false;
  for (int x = first; x <= last; ++x) {
    const bool dark = qGray(image.pixel(x, y)) < 110;
    if (dark && !in) ++runs;
    in = dark;
  }
  return runs;
}

// "另存为..." of the active window into `path` (a .txt or .xlsx name: the
// extension chooses the type), through the program's save dialog. True
// when the file was written.
inline bool ExportAs(QzProgram& p, const std::string& path) {
  std::remove(path.c_str());
  bool asked = false;
  WhenShown<CQzSaveAsDlg>([&](CQzSaveAsDlg* dlg) {
    asked = true;
    dlg->NameEdit()->setText(QString::fromStdString(path));
    dlg->grab().save("/tmp/acceptance_save_as.png");
    QTest::keyClick(dlg->NameEdit(), Qt::Key_Return);
    if (dlg->isVisible()) dlg->reject();
  });
  if (!TakeMenuCommand(p, platform::cmd::FileSaveAs)) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return asked && f;
}

// The numbers of the first sheet of a workbook (text cells left out).
inline std::multiset<double> XlsxNumbers(const std::string& path) {
  const std::string xml = qztest::unzipMember(path, "xl/worksheets/sheet1.xml");
  std::multiset<double> out;
  for (size_t at = xml.find("<c "); at != std::string::npos; at = xml.find("<c ", at + 3)) {
    const size_t tagEnd = xml.find('>', at);
    const size_t cellEnd = xml.find("</c>", at);
    if (tagEnd == std::string::npos || cellEnd == std::string::npos) break;
    const std::string attrs = xml.substr(at, tagEnd - at);
    if (attrs.back() == '/' || attrs.find(" t=\"") != std::string::npos) continue;  // empty or text
    const size_t v = xml.find("<v>", tagEnd);
    if (v == std::string::npos || v > cellEnd) continue;
    out.insert(std::round(std::stod(xml.substr(v + 3, xml.find("</v>", v) - v - 3)) * 100) / 100);
  }
  return out;
}

// An amount as the books print it: thousands separated, two decimals.
inline std::string Money(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", std::fabs(x));
  std::string digits(buf);
  const auto dot = digits.find('.');
  std::string whole;
  for (size_t i = 0; i < dot; ++i) {
    if (i && (dot - i) % 3 == 0) whole += ',';
    whole += digits[i];
  }
  return (x < 0 ? "-" : "") + whole + digits.substr(dot);
}

}  // namespace acceptance
