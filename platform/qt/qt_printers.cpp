/*
 * Offers the system's printers and a PDF printer through one interface, with modes described by
 * paper id, size and orientation. PDF output is recognised by the printer's name and takes its
 * paper sizes from Qt's own table instead of a driver. A caller typically gets a mode from
 * currentMode, has completeMode check and fill it, then passes it to createDevice, which
 * configures a QPrinter and hands it out if the settings were accepted. Lengths in modes and paper
 * forms are tenths of a millimetre.
 */
#include "platform/qt/qt_printers.h"
#include "platform/qt/qt_text.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>
#include <QString>
#include <algorithm>
#include <cmath>
#include <set>

namespace platform {

namespace {

bool isPdf(const std::string& printer) { return printer == kPdfPrinterName; }

using platform::qt::qs;

// Rounds to nearest, so 215.9 mm becomes 2159 even if the double lies slightly below.
int tenthsMm(double mm) { return static_cast<int>(std::lround(mm * 10)); }

PaperForm paperOf(const QPageSize& size) {
  const QSizeF mm = size.size(QPageSize::Millimeter);
  const int id = size.windowsId();
  // Sizes without a Windows number get the user id and are then identified by width and length.
  return {size.name().toStdString(), id > 0 && id != kUserPaperId ? id : kUserPaperId,
          tenthsMm(mm.width()), tenthsMm(mm.height())};
}

// The page sizes with a paper id a PDF file can take: every size Qt knows.
std::vector<PaperForm> pdfPapers() {
  std::vector<PaperForm> out;
  std::set<int> seen;
  for (int i = 0; i <= QPageSize::LastPageSize; ++i) {
    const auto id = static_cast<QPageSize::PageSizeId>(i);
    if (id == QPageSize::Custom) continue;
    const QPageSize size(id);
    const int windowsId = size.windowsId();
    // Several Qt sizes can share a Windows number; the first is kept so that an id names one
    // paper.
    if (windowsId <= 0 || windowsId == kUserPaperId || !seen.insert(windowsId).second) continue;
    out.push_back(paperOf(size));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const PaperForm& a, const PaperForm& b) { return a.id < b.id; });
  return out;
}

}  // namespace

QPageSize pageSizeForMode(const PrinterMode& mode) {
  if (mode.paperSizeFromWidthLength || mode.paperId == kUserPaperId) {
    if (mode.paperWidth <= 0 || mode.paperLength <= 0) return {};
    // ExactMatch keeps the requested measures instead of snapping to a similar standard size. 2100
    // by 2970 is 210 by 297 mm.
    return QPageSize(QSizeF(mode.paperWidth / 10.0, mode.paperLength / 10.0), QPageSize::Millimeter,
                     QString(), QPageSize::ExactMatch);
  }
  const QPageSize::PageSizeId id = QPageSize::id(mode.paperId);
  // Qt answers Custom for a number it does not know.
  if (id == QPageSize::Custom) return {};
  return QPageSize(id);
}

// The order matters: the printer comes first because page sizes and margins depend on it, and the
// margins come last because size and orientation change them. On false the printer may be partly
// configured.
bool configurePrinter(QPrinter& printer, const PrinterMode& mode) {
  if (isPdf(mode.printer)) {
    printer.setOutputFormat(QPrinter::PdfFormat);
  } else {
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(qs(mode.printer));
    if (!printer.isValid()) return false;
  }
  const QPageSize size = pageSizeForMode(mode);
  if (!size.isValid() || !printer.setPageSize(size)) return false;
  printer.setPageOrientation(mode.orientation == kLandscape ? QPageLayout::Landscape
                                                            : QPageLayout::Portrait);
  printer.setFullPage(false);
  const QPageLayout layout = printer.pageLayout();
  printer.setPageMargins(layout.minimumMargins(), layout.units());
  return true;
}

QtPrinterDevice::QtPrinterDevice(const PrinterMode& mode)
    : mode_(mode), printer_(QPrinter::HighResolution) {
  // A failure is kept in ok_, which createDevice tests before giving the device out.
  ok_ = configurePrinter(printer_, mode_);
}

DeviceCaps QtPrinterDevice::caps() const {
  DeviceCaps c;
  const QRectF paper = printer_.paperRect(QPrinter::DevicePixel);
  const QRectF page = printer_.pageRect(QPrinter::DevicePixel);
  const QRectF pageMm = printer_.pageRect(QPrinter::Millimeter);
  c.physicalWidth = static_cast<int>(std::lround(paper.width()));
  c.physicalHeight = static_cast<int>(std::lround(paper.height()));
  // Offsets run from the paper's edge to the printable area: a page starting 100 pixels inside the
  // paper gives 100.
  c.physicalOffsetX = static_cast<int>(std::lround(page.left() - paper.left()));
  c.physicalOffsetY = static_cast<int>(std::lround(page.top() - paper.top()));
  // Whole millimetres, as a driver reports its printable area (a hair of
  // rounding error must not lose a millimetre).
  c.printableWidthMm = static_cast<int>(pageMm.width() + 1e-6);
  // A height of 199.9999999 mm thus counts as 200, while 199.5 is cut to 199.
  c.printableHeightMm = static_cast<int>(pageMm.height() + 1e-6);
  c.dpiX = printer_.resolution();
  c.dpiY = printer_.resolution();
  return c;
}

bool QtPrinterService::exists(const std::string& printer) const {
  if (isPdf(printer)) return true;
  return QPrinterInfo::availablePrinterNames().contains(qs(printer));
}

// An unknown printer gives an empty list, and so does a known one that reports no sizes.
std::vector<PaperForm> QtPrinterService::printerPapers(const std::string& printer) const {
  std::vector<PaperForm> out;
  if (isPdf(printer)) {
    out = pdfPapers();
  } else if (exists(printer)) {
    for (const QPageSize& size : QPrinterInfo::printerInfo(qs(printer)).supportedPageSizes())
      out.push_back(paperOf(size));
  }
  return out;
}

bool QtPrinterService::listPrinters(std::vector<PrinterEntry>& out) {
  out.clear();
  // Qt names no ports; a system printer's port is its own name.
  for (const QString& name : QPrinterInfo::availablePrinterNames())
    out.push_back({name.toStdString(), name.toStdString()});
  out.push_back({kPdfPrinterName, kPdfPrinterPort});
  return true;
}

std::vector<PaperForm> QtPrinterService::papers(const std::string& printer, const std::string&) {
  std::vector<PaperForm> out = printerPapers(printer);
  // A known printer without reported sizes goes on, since it may still have custom forms.
  if (out.empty() && !exists(printer)) return out;
  auto it = customForms_.find(printer);
  if (it != customForms_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
  return out;
}

FormResult QtPrinterService::addCustomForm(const std::string& printer, const CustomForm& form) {
  if (!exists(printer)) return FormResult::CannotOpenPrinter;
  if (form.width <= 0 || form.height <= 0) return FormResult::Failed;
  auto& forms = customForms_[printer];
  // A form of the same name is replaced, and the new one goes to the end of the list.
  std::erase_if(forms, [&](const PaperForm& p) { return p.name == form.name; });
  // Form measures are thousandths of a millimetre: 210000 / 100 gives 2100, which is 210 mm.
  forms.push_back({form.name, kUserPaperId, form.width / 100, form.height / 100});
  return FormResult::Added;
}

bool QtPrinterService::currentMode(const std::string& printer, PrinterMode& mode) {
  if (!exists(printer)) return false;
  mode = PrinterMode{};
  mode.printer = printer;
  // A4 serves PDF output and printers that report no valid default size.
  QPageSize size(QPageSize::A4);
  if (!isPdf(printer)) {
    const QPageSize def = QPrinterInfo::printerInfo(qs(printer)).defaultPageSize();
    if (def.isValid()) size = def;
  }
  const PaperForm paper = paperOf(size);
  mode.paperId = paper.id;
  mode.paperWidth = paper.width;
  mode.paperLength = paper.height;
  mode.paperSizeFromWidthLength = paper.id == kUserPaperId;
  mode.orientation = kPortrait;
  return true;
}

// Normalises a mode in place. User sizes need a positive width and length; for other ids both are
// overwritten with the printer's own values. False means an unknown printer, a missing size or a
// paper the printer does not offer, and the orientation may have been changed by then.
bool QtPrinterService::completeMode(PrinterMode& mode) {
  if (!exists(mode.printer)) return false;
  if (mode.orientation != kLandscape) mode.orientation = kPortrait;
  if (mode.paperSizeFromWidthLength || mode.paperId == kUserPaperId) {
    mode.paperSizeFromWidthLength = true;
    return mode.paperWidth > 0 && mode.paperLength > 0;
  }
  // Custom forms need no search here, as they carry the user id handled above.
  for (const PaperForm& p : printerPapers(mode.printer)) {
    if (p.id == mode.paperId) {
      mode.paperWidth = p.width;
      mode.paperLength = p.height;
      return true;
    }
  }
  return false;
}

// Null stands both for an unknown printer and for one that refused the mode.
std::unique_ptr<PrinterDevice> QtPrinterService::createDevice(const PrinterMode& mode) {
  if (!exists(mode.printer)) return nullptr;
  auto device = std::make_unique<QtPrinterDevice>(mode);
  if (!device->ok()) return nullptr;
  return device;
}

}  // namespace platform
