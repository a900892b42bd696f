#include "platform/services/fakes.h"

#include <ctime>

namespace platform {

MsgAnswer RecordingMessageService::show(const MessageRequest& request) {
  shown.push_back(request);
  if (answers.empty()) return defaultAnswer(request.buttons, request.defaultButton);
  const MsgAnswer a = answers.front();
  answers.pop_front();
  return a;
}

std::chrono::system_clock::time_point FixedClock::now() const {
  std::tm tm{};
  tm.tm_year = time.year - 1900;
  tm.tm_mon = time.month - 1;
  tm.tm_mday = time.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

void RecordingProgress::begin(const std::string& text, int t) {
  texts.push_back(text);
  total = t;
  ended = false;
}

}  // namespace platform
