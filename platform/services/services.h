#pragma once
// What model code needs of the desktop: message boxes, the clock and a
// progress sink. Model code calls these interfaces only; the Qt versions are
// installed by the application and recording fakes by tests.

#include <chrono>
#include <string>

namespace platform {

enum class MsgIcon { None, Information, Warning, Error, Question };

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

// Answers keep the numeric values the program's callers compare against.
enum class MsgAnswer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageRequest {
  std::string text;
  std::string caption;
  MsgIcon icon = MsgIcon::None;
  MsgButtons buttons = MsgButtons::Ok;
  int defaultButton = 0;  // index of the default button, 0 = first
};

// The answer a box gives when its default button is taken.
MsgAnswer defaultAnswer(MsgButtons buttons, int defaultButton);

class MessageService {
 public:
  virtual ~MessageService() = default;
  virtual MsgAnswer show(const MessageRequest& request) = 0;
};

// A calendar time of the local time zone.
struct LocalDateTime {
  int year = 1970;
  int month = 1;   // 1-12
  int day = 1;     // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int dayOfWeek = 4;  // 0 = Sunday
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point now() const = 0;
  virtual LocalDateTime localNow() const = 0;
};

// Reports the progress of a long operation and whether the user cancelled it.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void begin(const std::string& text, int total) = 0;
  virtual void setText(const std::string& text) = 0;
  virtual void setPosition(int position) = 0;
  virtual bool cancelled() const = 0;
  virtual void end() = 0;
  // Called now and then from inside long work that has no position to give
  // (a query running in the database): lets the window take its cancel
  // button, then tells whether the user cancelled.
  virtual bool poll() { return cancelled(); }
};

// The services in force. Until the application installs its own, messages
// take the default answer (nothing is shown), the clock is the system's, and
// progress goes nowhere. Setting nullptr restores the default.
MessageService& messageService();
void setMessageService(MessageService* service);
const Clock& clockService();
void setClock(const Clock* clock);
ProgressSink& progressSink();
void setProgressSink(ProgressSink* sink);

// Shows a message through the current service.
MsgAnswer messageBox(const std::string& text, const std::string& caption = "",
                     MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                     int defaultButton = 0);

// Shows an error message with an OK button and no caption of its own.
inline void errorBox(const std::string& text) {
  messageBox(text, "", MsgButtons::Ok, MsgIcon::Error);
}

// The clock of the machine.
class SystemClock : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override;
  LocalDateTime localNow() const override;
};

}  // namespace platform
