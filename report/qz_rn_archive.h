#pragma once
// The byte stream of report files: 32-bit little-endian integers and texts
// with a length prefix (one byte below 255; else 0xFF and a 16-bit length
// below 0xFFFE; else 0xFF, 0xFFFF and a 32-bit length), the text's bytes in
// GBK without a terminator. A loading archive reads a whole file held in
// memory and never reads past its end; a storing archive collects the bytes
// for one write.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Reading past the end of the data.
class QzrnArchiveEnd : public std::runtime_error {
 public:
  QzrnArchiveEnd() : std::runtime_error("report file ends early") {}
};

class CQzrnArchive {
 public:
  enum Mode { load, store };

  // A storing archive.
  CQzrnArchive() : loading_(false) {}
  // A loading archive over `bytes` (kept by reference: they must outlive it).
  explicit CQzrnArchive(std::string_view bytes) : loading_(true), in_(bytes) {}

  bool IsLoading() const { return loading_; }
  bool IsStoring() const { return !loading_; }

  // Reading; each throws QzrnArchiveEnd when the data ends first.
  std::int32_t ReadInt();
  // A text converted to UTF-8.
  std::string ReadText();
  // Bytes not read yet.
  std::size_t Remaining() const { return in_.size() - pos_; }

  // Writing.
  void WriteInt(std::int32_t v);
  // A UTF-8 text, written as GBK bytes.
  void WriteText(std::string_view utf8);
  // Makes room for that many bytes in one allocation.
  void Reserve(std::size_t bytes) { out_.reserve(bytes); }
  // The bytes written so far.
  const std::string& Bytes() const { return out_; }

 private:
  std::uint32_t ReadRaw(int bytes);
  void WriteRaw(std::uint32_t v, int bytes);

  bool loading_;
  std::string_view in_;
  std::size_t pos_ = 0;
  std::string out_;
};
