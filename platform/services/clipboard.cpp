/*
 * Maps format numbers to MIME types and keeps an in-process clipboard keyed by them. Callers reach
 * whichever clipboard is installed through one accessor, which falls back to the in-process one;
 * the installed object is not owned.
 */
#include "platform/services/clipboard.h"

namespace platform {

std::string clipboardMimeType(unsigned format) {
  // Both text formats share one key, so text written under 1 is also found under 13.
  if (format == kClipText || format == kClipUnicodeText) return "text/plain";
  return "application/x-qzlv-clip-" + std::to_string(format);
}

bool MemoryClipboard::setData(unsigned format, const std::string& data) {
  // Refused before anything is emptied, so a failed write keeps the old entries.
  if (failWrites) return false;
  entries.clear();
  entries[clipboardMimeType(format)] = data;
  return true;
}

bool MemoryClipboard::data(unsigned format, std::string& out) const {
  auto it = entries.find(clipboardMimeType(format));
  if (it == entries.end()) return false;
  out = it->second;
  return true;
}

bool MemoryClipboard::hasFormat(unsigned format) const {
  return entries.count(clipboardMimeType(format)) != 0;
}

bool MemoryClipboard::clear() {
  if (failWrites) return false;
  entries.clear();
  return true;
}

namespace {
Clipboard* g_clipboard = nullptr;
MemoryClipboard& localClipboard() {
  static MemoryClipboard c;
  return c;
}
}  // namespace

Clipboard& clipboard() { return g_clipboard ? *g_clipboard : localClipboard(); }

void setClipboard(Clipboard* c) { g_clipboard = c; }

}  // namespace platform
