/*
 * Hands out the installed printer service, or a built-in one while the pointer is null.
 */
#include "platform/services/printers.h"

namespace platform {

namespace {

// No printer exists until the application installs its service.
class NoPrinters : public PrinterService {
 public:
  bool listPrinters(std::vector<PrinterEntry>& out) override {
    // An empty list with true means the listing worked and found nothing.
    out.clear();
    return true;
  }
  std::vector<PaperForm> papers(const std::string&, const std::string&) override { return {}; }
  FormResult addCustomForm(const std::string&, const CustomForm&) override {
    return FormResult::CannotOpenPrinter;
  }
  bool currentMode(const std::string&, PrinterMode&) override { return false; }
  bool completeMode(PrinterMode&) override { return false; }
  std::unique_ptr<PrinterDevice> createDevice(const PrinterMode&) override { return nullptr; }
};

NoPrinters g_noPrinters;
PrinterService* g_printers = nullptr;

}  // namespace

PrinterService& printerService() { return g_printers ? *g_printers : g_noPrinters; }
// The pointer is kept, not owned: the service must stay alive until another one or nullptr is set.
void setPrinterService(PrinterService* service) { g_printers = service; }

}  // namespace platform
