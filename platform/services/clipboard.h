#pragma once
// The clipboard as model code sees it. Entries are keyed by the program's
// clipboard format numbers: 1 (text) and 13 (Unicode text) are plain text,
// any other number is a private format of the program (512 list and tree
// entries, 523 formula variables, 541/542 head blocks and fields, ...).
// Text is UTF-8. Writing replaces the whole clipboard content, as emptying
// and filling the clipboard did.

#include <map>
#include <string>

namespace platform {

// Standard text formats.
inline constexpr unsigned kClipText = 1;
inline constexpr unsigned kClipUnicodeText = 13;

// The MIME type that carries a format: "text/plain" for the text formats,
// "application/x-qzlv-clip-<n>" for the others.
std::string clipboardMimeType(unsigned format);

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Empties the clipboard and puts `data` on it under `format`. False when
  // the clipboard cannot be written.
  virtual bool setData(unsigned format, const std::string& data) = 0;
  // The data of `format`; false, leaving out untouched, when there is none.
  virtual bool data(unsigned format, std::string& out) const = 0;
  virtual bool hasFormat(unsigned format) const = 0;
  // Empties the clipboard (a cut text is pasted once). False when it cannot.
  virtual bool clear() { return false; }
};

// A clipboard inside this process: the default until the application
// installs the system's, and the fake of tests.
class MemoryClipboard : public Clipboard {
 public:
  bool setData(unsigned format, const std::string& data) override;
  bool data(unsigned format, std::string& out) const override;
  bool hasFormat(unsigned format) const override;
  bool clear() override;

  std::map<std::string, std::string> entries;  // by MIME type
  bool failWrites = false;                     // setData fails (tests)
};

// The clipboard in force; nullptr restores the process-local default.
Clipboard& clipboard();
void setClipboard(Clipboard* c);

class ScopedClipboard {
 public:
  explicit ScopedClipboard(Clipboard* c) { setClipboard(c); }
  ~ScopedClipboard() { setClipboard(nullptr); }
  ScopedClipboard(const ScopedClipboard&) = delete;
  ScopedClipboard& operator=(const ScopedClipboard&) = delete;
};

}  // namespace platform
