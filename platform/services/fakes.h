#pragma once
// Recording stand-ins of the services for tests.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/services/printers.h"
#include "platform/services/device_metrics.h"
#include "platform/services/help.h"
#include "platform/services/services.h"

namespace platform {

// Records every message and answers from a queue; with the queue empty it
// takes the default button.
class RecordingMessageService : public MessageService {
 public:
  MsgAnswer show(const MessageRequest& request) override;
  void queueAnswer(MsgAnswer answer) { answers.push_back(answer); }
  // The texts of the messages shown, in order.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const MessageRequest& m : shown) out.push_back(m.text);
    return out;
  }

  std::vector<MessageRequest> shown;
  std::deque<MsgAnswer> answers;
  // Runs while a message is up, before it is answered (what another user
  // does meanwhile).
  std::function<void(const MessageRequest&)> onShow;
};

// Records the help topics asked for.
class RecordingHelpService : public HelpService {
 public:
  void showHelp(const std::string& topic) override { topics.push_back(topic); }
  std::vector<std::string> topics;
};

// A clock that stands still until moved.
class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalDateTime t = {2024, 1, 15, 9, 30, 0, 1}) : time(t) {}
  std::chrono::system_clock::time_point now() const override;
  LocalDateTime localNow() const override { return time; }

  LocalDateTime time;
};

// A clock read as midnight passes: the first reading is `before`, the second
// `after`; later readings stay `after`, or with `alternating` go on swapping
// between the two. Code that should take one moment from one reading shows
// the mix of two days with it.
class TurningClock : public Clock {
 public:
  TurningClock(LocalDateTime before, LocalDateTime after, bool alternating)
      : before(before), after(after), alternating(alternating) {}
  std::chrono::system_clock::time_point now() const override { return {}; }
  LocalDateTime localNow() const override {
    const int n = reads++;
    return n == 0 || (alternating && n % 2 == 0) ? before : after;
  }

  LocalDateTime before;
  LocalDateTime after;
  bool alternating;
  mutable int reads = 0;
};

class RecordingProgress : public ProgressSink {
 public:
  void begin(const std::string& text, int total) override;
  void setText(const std::string& text) override { texts.push_back(text); }
  void setPosition(int position) override { positions.push_back(position); }
  bool cancelled() const override { return cancelAt >= 0 && !positions.empty() && positions.back() >= cancelAt; }
  void end() override { ended = true; }
  bool poll() override {
    ++polls;
    return (cancelAtPoll >= 0 && polls >= cancelAtPoll) || cancelled();
  }

  std::vector<std::string> texts;
  std::vector<int> positions;
  int total = 0;
  int cancelAt = -1;  // cancelled once this position is reached
  int polls = 0;
  int cancelAtPoll = -1;  // poll() reports a cancel from this many polls on
  bool ended = false;
};

// A scripted set of printers. Each printer lists its papers and has fixed
// unprintable margins (0.1 mm) and a resolution; its devices report the page
// a real driver would for the mode, turned for landscape.
class FakePrinterService : public PrinterService {
 public:
  struct Printer {
    std::string name;
    std::string port = "LPT1:";
    std::vector<PaperForm> papers;
    int marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;  // portrait, 0.1 mm
    int dpiX = 600, dpiY = 600;
    bool canOpen = true;      // custom forms may be added
    bool formsFail = false;   // adding a form fails after the printer opened
    bool canAsk = true;       // currentMode answers
    bool canCreate = true;    // devices can be made
    PrinterMode current;      // filled in by addPrinter when left empty
  };

  // Adds a printer; its current mode is its first paper, portrait.
  Printer& addPrinter(Printer p);
  Printer* find(const std::string& name);

  bool listPrinters(std::vector<PrinterEntry>& out) override;
  std::vector<PaperForm> papers(const std::string& printer, const std::string& port) override;
  FormResult addCustomForm(const std::string& printer, const CustomForm& form) override;
  bool currentMode(const std::string& printer, PrinterMode& mode) override;
  bool completeMode(PrinterMode& mode) override;
  std::unique_ptr<PrinterDevice> createDevice(const PrinterMode& mode) override;

  bool listFails = false;
  std::vector<Printer> printers;
  std::vector<CustomForm> addedForms;  // every form added, in order
  std::vector<PrinterMode> devicesMade;
};

// Installs a service for the life of a scope.
template <typename Service, void (*Set)(Service*)>
class ScopedService {
 public:
  explicit ScopedService(Service* s) { Set(s); }
  ~ScopedService() { Set(nullptr); }
  ScopedService(const ScopedService&) = delete;
  ScopedService& operator=(const ScopedService&) = delete;
};

using ScopedMessageService = ScopedService<MessageService, &setMessageService>;
using ScopedClock = ScopedService<const Clock, &setClock>;
using ScopedProgressSink = ScopedService<ProgressSink, &setProgressSink>;
using ScopedPrinterService = ScopedService<PrinterService, &setPrinterService>;
using ScopedSystemColors = ScopedService<const SystemColors, &setSystemColors>;
using ScopedHelpService = ScopedService<HelpService, &setHelpService>;

}  // namespace platform
