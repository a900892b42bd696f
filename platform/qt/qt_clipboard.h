#pragma once
// The system clipboard through Qt. Text formats travel as text/plain, the
// program's private formats as their own MIME types (clipboardMimeType), so
// that another running copy of the program can paste them. Qt owns the data
// once handed over; nothing stays open between calls.

#include "platform/services/clipboard.h"

namespace platform {

class QtClipboard : public Clipboard {
 public:
  bool setData(unsigned format, const std::string& data) override;
  bool data(unsigned format, std::string& out) const override;
  bool hasFormat(unsigned format) const override;
  bool clear() override;
};

}  // namespace platform
