#pragma once
// Recording stand-ins of the services for tests.

#include <deque>
#include <string>
#include <vector>

#include "platform/services/services.h"

namespace platform {

// Records every message and answers from a queue; with the queue empty it
// takes the default button.
class RecordingMessageService : public MessageService {
 public:
  MsgAnswer show(const MessageRequest& request) override;
  void queueAnswer(MsgAnswer answer) { answers.push_back(answer); }

  std::vector<MessageRequest> shown;
  std::deque<MsgAnswer> answers;
};

// A clock that stands still until moved.
class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalDateTime t = {2024, 1, 15, 9, 30, 0, 1}) : time(t) {}
  std::chrono::system_clock::time_point now() const override;
  LocalDateTime localNow() const override { return time; }

  LocalDateTime time;
};

class RecordingProgress : public ProgressSink {
 public:
  void begin(const std::string& text, int total) override;
  void setText(const std::string& text) override { texts.push_back(text); }
  void setPosition(int position) override { positions.push_back(position); }
  bool cancelled() const override { return cancelAt >= 0 && !positions.empty() && positions.back() >= cancelAt; }
  void end() override { ended = true; }

  std::vector<std::string> texts;
  std::vector<int> positions;
  int total = 0;
  int cancelAt = -1;  // cancelled once this position is reached
  bool ended = false;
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

}  // namespace platform
