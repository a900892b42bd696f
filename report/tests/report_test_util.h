#pragma once
// Shared pieces of the report tests: recorded messages, file bytes.

#include <fstream>
#include <iterator>
#include <string>

#include "platform/services/fakes.h"
#include "platform/services/services.h"

// Records the messages shown while it lives.
class ScopedMessages {
 public:
  ScopedMessages() { platform::setMessageService(&service); }
  ~ScopedMessages() { platform::setMessageService(nullptr); }
  ScopedMessages(const ScopedMessages&) = delete;
  ScopedMessages& operator=(const ScopedMessages&) = delete;

  // The texts shown so far, joined by "|".
  std::string texts() const {
    std::string s;
    for (const auto& m : service.shown) s += (s.empty() ? "" : "|") + m.text;
    return s;
  }
  platform::RecordingMessageService service;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}
