/*
 * Forwards text to and from the platform clipboard service, cutting it at the first zero byte in
 * both directions.
 */
#include "foundation/qz_clipboard.h"

#include "platform/services/clipboard.h"

int SetClipboardText(const std::string& text, unsigned format, const void* /*window*/) {
  // Without a zero byte find gives npos, and substr keeps the whole text.
  return platform::clipboard().setData(format, text.substr(0, text.find('\0'))) ? 1 : 0;
}

int GetClipboardText(std::string& out, unsigned format, const void* /*window*/) {
  out.clear();
  std::string data;
  if (!platform::clipboard().data(format, data)) return 0;
  out = data.substr(0, data.find('\0'));
  return 1;
}

bool IsClipboardTextAvailable(unsigned format) { return platform::clipboard().hasFormat(format); }

int EmptyClipboard() { return platform::clipboard().clear() ? 1 : 0; }
