#pragma once
// The printers through Qt print support: the system's printers and one
// printer that writes PDF files (printing to a file). Paper ids are the
// Windows paper numbers Qt knows for its page sizes; sizes without one, and
// custom forms, carry the user-defined id with their width and length.
// Custom forms are kept by the service for the program's life; nothing is
// installed for other programs.

#include <QPrinter>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/printers.h"

namespace platform {

// The printer that writes PDF files, and its port.
inline constexpr const char* kPdfPrinterName = "打印到PDF文件";
inline constexpr const char* kPdfPrinterPort = "FILE:";

// The page size a mode asks for; invalid when its paper id is unknown.
QPageSize pageSizeForMode(const PrinterMode& mode);

// Sets a printer up for a mode: the printer (or PDF output), the page size,
// the orientation, and margins equal to the unprintable edges, so that the
// page rectangle is the printable area. False when the printer does not take
// the page size.
bool configurePrinter(QPrinter& printer, const PrinterMode& mode);

// A device made for a mode. The print loop paints on its QPrinter (for the
// PDF printer after choosing the output file).
class QtPrinterDevice : public PrinterDevice {
 public:
  explicit QtPrinterDevice(const PrinterMode& mode);
  bool ok() const { return ok_; }
  DeviceCaps caps() const override;
  const PrinterMode& mode() const override { return mode_; }
  QPrinter& printer() { return printer_; }

 private:
  PrinterMode mode_;
  QPrinter printer_;
  bool ok_ = false;
};

class QtPrinterService : public PrinterService {
 public:
  bool listPrinters(std::vector<PrinterEntry>& out) override;
  std::vector<PaperForm> papers(const std::string& printer, const std::string& port) override;
  FormResult addCustomForm(const std::string& printer, const CustomForm& form) override;
  bool currentMode(const std::string& printer, PrinterMode& mode) override;
  bool completeMode(PrinterMode& mode) override;
  std::unique_ptr<PrinterDevice> createDevice(const PrinterMode& mode) override;

 private:
  bool exists(const std::string& printer) const;
  std::vector<PaperForm> printerPapers(const std::string& printer) const;

  std::map<std::string, std::vector<PaperForm>> customForms_;
};

}  // namespace platform
