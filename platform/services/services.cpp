/*
 * Routes message, clock and progress calls through three process-wide pointers, each with a
 * built-in fallback used while it is null. The accessors look at the pointer on every call, so a
 * newly set service takes effect at the next lookup, while a reference fetched earlier still leads
 * to the old one. The pointers are not owned: a service must outlive its time in force.
 */
#include "platform/services/services.h"

#include <ctime>

namespace platform {

namespace {

class DefaultMessageService : public MessageService {
 public:
  MsgAnswer show(const MessageRequest& r) override {
    return defaultAnswer(r.buttons, r.defaultButton);
  }
};

class NullProgress : public ProgressSink {
 public:
  void begin(const std::string&, int) override {}
  void setText(const std::string&) override {}
  void setPosition(int) override {}
  bool cancelled() const override { return false; }
  void end() override {}
};

DefaultMessageService g_defaultMessages;
SystemClock g_systemClock;
NullProgress g_nullProgress;

MessageService* g_messages = nullptr;
const Clock* g_clock = nullptr;
ProgressSink* g_progress = nullptr;

}  // namespace

MsgAnswer defaultAnswer(MsgButtons buttons, int index) {
  auto pick = [index](std::initializer_list<MsgAnswer> list) {
    const int n = static_cast<int>(list.size());
    // An index outside the list falls back to the first answer: for YesNoCancel, 1 gives No, while
    // 3 or -1 gives Yes.
    return list.begin()[index >= 0 && index < n ? index : 0];
  };
  switch (buttons) {
    case MsgButtons::Ok: return MsgAnswer::Ok;
    case MsgButtons::OkCancel: return pick({MsgAnswer::Ok, MsgAnswer::Cancel});
    case MsgButtons::YesNo: return pick({MsgAnswer::Yes, MsgAnswer::No});
    case MsgButtons::YesNoCancel: return pick({MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel});
    case MsgButtons::RetryCancel: return pick({MsgAnswer::Retry, MsgAnswer::Cancel});
    case MsgButtons::AbortRetryIgnore:
      return pick({MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore});
  }
  return MsgAnswer::Ok;
}

MessageService& messageService() { return g_messages ? *g_messages : g_defaultMessages; }
void setMessageService(MessageService* s) { g_messages = s; }
const Clock& clockService() { return g_clock ? *g_clock : g_systemClock; }
void setClock(const Clock* c) { g_clock = c; }
ProgressSink& progressSink() { return g_progress ? *g_progress : g_nullProgress; }
void setProgressSink(ProgressSink* p) { g_progress = p; }

MsgAnswer messageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                     MsgIcon icon, int defaultButton) {
  // The braces follow the field order of MessageRequest, where icon comes before buttons, unlike
  // the parameters here.
  return messageService().show({text, caption, icon, buttons, defaultButton});
}

std::chrono::system_clock::time_point SystemClock::now() const {
  return std::chrono::system_clock::now();
}

LocalDateTime SystemClock::localNow() const {
  const std::time_t t = std::chrono::system_clock::to_time_t(now());
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm counts years from 1900 and months from 0, so 125 and 11 become 2025 and 12; tm_wday already
  // has 0 for Sunday.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
          tm.tm_min,         tm.tm_sec,     tm.tm_wday};
}

}  // namespace platform
