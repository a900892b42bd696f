#pragma once
// What model code needs of the printers: the installed printers, their
// papers, custom paper forms, the settings of a print job and a measurable
// device for a page. Model code calls this interface only; the Qt version is
// installed by the application and a scripted fake by tests.
//
// Sizes are in tenths of a millimetre unless a name says otherwise.

#include <memory>
#include <string>
#include <vector>

namespace platform {

// The paper id of a user-defined size: the job's width and length give it.
inline constexpr int kUserPaperId = 256;

// Orientation codes of a print job.
inline constexpr int kPortrait = 1;
inline constexpr int kLandscape = 2;

struct PrinterEntry {
  std::string name;
  std::string port;
};

struct PaperForm {
  std::string name;
  int id = 0;      // paper id (the Windows DMPAPER numbers; kUserPaperId for other sizes)
  int width = 0;   // 0.1 mm
  int height = 0;  // 0.1 mm
};

// A custom paper form in thousandths of a millimetre, with its printable area.
struct CustomForm {
  std::string name;
  int width = 0;
  int height = 0;
  int printableLeft = 0;
  int printableTop = 0;
  int printableRight = 0;
  int printableBottom = 0;
};

// The settings of a print job on one printer: paper, size and orientation.
struct PrinterMode {
  std::string printer;
  int paperId = 9;      // A4
  int paperWidth = 0;   // 0.1 mm, taken when paperSizeFromWidthLength is set
  int paperLength = 0;  // 0.1 mm
  int orientation = kPortrait;
  bool paperIdSet = false;
  bool orientationSet = false;
  bool paperSizeFromWidthLength = false;  // the width and length fix the size
};

// What a printing device reports of its page, as the device knows it.
struct DeviceCaps {
  int physicalWidth = 0;   // whole paper, device pixels
  int physicalHeight = 0;
  int physicalOffsetX = 0;  // unprintable left and top edges, device pixels
  int physicalOffsetY = 0;
  int printableWidthMm = 0;  // printable area, whole millimetres
  int printableHeightMm = 0;
  int dpiX = 0;  // pixels per inch
  int dpiY = 0;
};

// An open page of a printer, made for one PrinterMode.
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  virtual DeviceCaps caps() const = 0;
  virtual const PrinterMode& mode() const = 0;
};

enum class FormResult { Added, CannotOpenPrinter, Failed };

class PrinterService {
 public:
  virtual ~PrinterService() = default;

  // The installed printers with their ports; false when they cannot be listed.
  virtual bool listPrinters(std::vector<PrinterEntry>& out) = 0;

  // The papers of a printer in the printer's order; empty for an unknown printer.
  virtual std::vector<PaperForm> papers(const std::string& printer, const std::string& port) = 0;

  // Replaces a custom paper form of the same name on the printer. Forms live
  // as long as the service: nothing is installed for other programs.
  virtual FormResult addCustomForm(const std::string& printer, const CustomForm& form) = 0;

  // The printer's current settings; false when the printer cannot be asked.
  virtual bool currentMode(const std::string& printer, PrinterMode& mode) = 0;

  // Completes a mode as the printer would (the fields not marked as set take
  // the printer's values); false when the printer refuses it.
  virtual bool completeMode(PrinterMode& mode) = 0;

  // A device for a page of the mode; nullptr when none can be made.
  virtual std::unique_ptr<PrinterDevice> createDevice(const PrinterMode& mode) = 0;
};

// The printer service in force. Until the application installs one, no
// printer exists. Setting nullptr restores that.
PrinterService& printerService();
void setPrinterService(PrinterService* service);

}  // namespace platform
