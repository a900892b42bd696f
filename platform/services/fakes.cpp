/*
 * Implements the scripted services that tests install in place of real ones. Messages, progress
 * and printer calls are recorded in public members, and the replies come from values the test sets
 * beforehand. For printers, a mode is normally completed with its paper size first and then turned
 * into a device, whose page figures are computed from the printer's margins and resolution.
 */
#include "platform/services/fakes.h"

#include <ctime>
#include <utility>

namespace platform {

MsgAnswer RecordingMessageService::show(const MessageRequest& request) {
  shown.push_back(request);
  // Runs after recording and before the queue is looked at, so the callback can see this request
  // and still queue its answer.
  if (onShow) onShow(request);
  if (answers.empty()) return defaultAnswer(request.buttons, request.defaultButton);
  const MsgAnswer a = answers.front();
  answers.pop_front();
  return a;
}

std::chrono::system_clock::time_point FixedClock::now() const {
  std::tm tm{};
  // tm counts years from 1900 and months from 0: January 2024 becomes 124 and 0.
  tm.tm_year = time.year - 1900;
  tm.tm_mon = time.month - 1;
  tm.tm_mday = time.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  // Lets mktime work out daylight saving itself; the zero left by the initialiser would declare
  // standard time.
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

void RecordingProgress::begin(const std::string& text, int t) {
  // Texts, positions and polls add up over successive runs; only the total and the ended flag
  // start anew.
  texts.push_back(text);
  total = t;
  ended = false;
}

}  // namespace platform

namespace platform {

namespace {

class FakeDevice : public PrinterDevice {
 public:
  FakeDevice(const PrinterMode& mode, const DeviceCaps& caps) : mode_(mode), caps_(caps) {}
  DeviceCaps caps() const override { return caps_; }
  const PrinterMode& mode() const override { return mode_; }

 private:
  PrinterMode mode_;
  DeviceCaps caps_;
};

int pixels(int tenthsMm, int dpi) {
  // Rounded to the nearest pixel, as drivers report whole pixels.
  return static_cast<int>((tenthsMm * static_cast<long long>(dpi) + 127) / 254);
}

}  // namespace

FakePrinterService::Printer& FakePrinterService::addPrinter(Printer p) {
  // A current mode that already names a printer is kept as the test set it.
  if (p.current.printer.empty()) {
    p.current.printer = p.name;
    if (!p.papers.empty()) {
      p.current.paperId = p.papers.front().id;
      p.current.paperWidth = p.papers.front().width;
      p.current.paperLength = p.papers.front().height;
    }
    p.current.orientation = kPortrait;
  }
  printers.push_back(std::move(p));
  // The reference points into the vector, so adding another printer may invalidate it.
  return printers.back();
}

FakePrinterService::Printer* FakePrinterService::find(const std::string& name) {
  for (auto& p : printers)
    if (p.name == name) return &p;
  return nullptr;
}

bool FakePrinterService::listPrinters(std::vector<PrinterEntry>& out) {
  out.clear();
  if (listFails) return false;
  for (const auto& p : printers) out.push_back({p.name, p.port});
  return true;
}

std::vector<PaperForm> FakePrinterService::papers(const std::string& printer, const std::string&) {
  const Printer* p = find(printer);
  return p ? p->papers : std::vector<PaperForm>{};
}

FormResult FakePrinterService::addCustomForm(const std::string& printer, const CustomForm& form) {
  Printer* p = find(printer);
  if (!p || !p->canOpen) return FormResult::CannotOpenPrinter;
  if (p->formsFail) return FormResult::Failed;
  addedForms.push_back(form);
  // A form of the same name is replaced rather than listed twice.
  for (auto it = p->papers.begin(); it != p->papers.end(); ++it) {
    if (it->name == form.name) {
      p->papers.erase(it);
      break;
    }
  }
  // Dividing by 100 turns the form's measures into the tenths of a millimetre used for papers:
  // 210000 becomes 2100.
  p->papers.push_back({form.name, kUserPaperId, form.width / 100, form.height / 100});
  return FormResult::Added;
}

bool FakePrinterService::currentMode(const std::string& printer, PrinterMode& mode) {
  const Printer* p = find(printer);
  if (!p || !p->canAsk) return false;
  mode = p->current;
  return true;
}

bool FakePrinterService::completeMode(PrinterMode& mode) {
  const Printer* p = find(mode.printer);
  if (!p) return false;
  if (!mode.paperSizeFromWidthLength) {
    const PaperForm* paper = nullptr;
    // Custom forms all carry kUserPaperId, so that id cannot tell which size is meant and is never
    // matched.
    for (const auto& f : p->papers)
      if (f.id == mode.paperId && f.id != kUserPaperId) paper = &f;
    if (!paper) return false;
    mode.paperWidth = paper->width;
    mode.paperLength = paper->height;
  }
  if (mode.orientation != kLandscape) mode.orientation = kPortrait;
  return true;
}

std::unique_ptr<PrinterDevice> FakePrinterService::createDevice(const PrinterMode& mode) {
  const Printer* p = find(mode.printer);
  if (!p || !p->canCreate) return nullptr;
  // Only modes that yield a device are recorded; a refused one returned above.
  devicesMade.push_back(mode);
  int w = mode.paperWidth, h = mode.paperLength;
  int l = p->marginLeft, t = p->marginTop, r = p->marginRight, b = p->marginBottom;
  if (mode.orientation == kLandscape) {
    // The page turns a quarter to the left: the portrait top edge is now on the left.
    std::swap(w, h);
    // The old margins are copied first because each assignment overwrites one still needed. Left
    // 30, top 40, right 50, bottom 60 become left 40, top 50, right 60, bottom 30.
    const int ol = l, ot = t, orr = r, ob = b;
    l = ot;
    b = ol;
    r = ob;
    t = orr;
  }
  DeviceCaps caps;
  caps.dpiX = p->dpiX;
  caps.dpiY = p->dpiY;
  caps.physicalWidth = pixels(w, p->dpiX);
  caps.physicalHeight = pixels(h, p->dpiY);
  caps.physicalOffsetX = pixels(l, p->dpiX);
  caps.physicalOffsetY = pixels(t, p->dpiY);
  // Tenths are cut to whole millimetres: 2100 wide with margins of 42 on both sides leaves 2016,
  // reported as 201.
  caps.printableWidthMm = (w - l - r) / 10;
  caps.printableHeightMm = (h - t - b) / 10;
  return std::make_unique<FakeDevice>(mode, caps);
}

}  // namespace platform
