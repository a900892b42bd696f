/*
 * Turns report-file bytes into integers and UTF-8 texts and back. Reading moves pos_ forward
 * through in_, writing appends to out_, and ReadRaw and WriteRaw settle the byte order for both.
 * The stream carries no tags, so values must be read in the order they were written.
 */
#include "report/qz_rn_archive.h"

#include <algorithm>

#include "platform/text/gbk.h"

namespace {

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// Takes 1, 2 or 4 bytes, lowest first: 2C 01 gives 300. The check comes before pos_ moves, so a
// failed read consumes nothing.
std::uint32_t CQzrnArchive::ReadRaw(int bytes) {
  if (Remaining() < static_cast<std::size_t>(bytes)) throw QzrnArchiveEnd();
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in_[pos_ + static_cast<std::size_t>(i)])) << (8 * i);
  pos_ += static_cast<std::size_t>(bytes);
  return v;
}

std::int32_t CQzrnArchive::ReadInt() { return static_cast<std::int32_t>(ReadRaw(4)); }

std::string CQzrnArchive::ReadText() {
  std::uint32_t len = ReadRaw(1);
  if (len == 0xFF) {
    len = ReadRaw(2);
    if (len == 0xFFFF) len = ReadRaw(4);
  }
  // The length is checked against the bytes left before anything is
  // allocated.
  if (len > Remaining()) throw QzrnArchiveEnd();
  const std::string_view raw = in_.substr(pos_, len);
  pos_ += len;
  if (IsAscii(raw)) return std::string(raw);  // the same bytes in both
  std::string out;
  platform::text::gbkToUtf8(raw, out, platform::text::BadBytes::Replace);
  return out;
}

void CQzrnArchive::WriteRaw(std::uint32_t v, int bytes) {
  char buf[4];
  for (int i = 0; i < bytes; ++i) buf[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  out_.append(buf, static_cast<std::size_t>(bytes));
}

void CQzrnArchive::WriteInt(std::int32_t v) { WriteRaw(static_cast<std::uint32_t>(v), 4); }

void CQzrnArchive::WriteText(std::string_view utf8) {
  std::string converted;
  std::string_view gbk = utf8;
  if (!IsAscii(utf8)) {
    platform::text::utf8ToGbk(utf8, converted, platform::text::BadBytes::Replace);
    gbk = converted;
  }
  const std::size_t len = gbk.size();
  // The length counts GBK bytes, not UTF-8 ones. 254 is written as FE, 255 as FF FF 00 and 300 as
  // FF 2C 01; 65534 already takes the 32-bit form.
  if (len < 0xFF) {
    WriteRaw(static_cast<std::uint32_t>(len), 1);
  } else if (len < 0xFFFE) {
    WriteRaw(0xFF, 1);
    WriteRaw(static_cast<std::uint32_t>(len), 2);
  } else {
    WriteRaw(0xFF, 1);
    WriteRaw(0xFFFF, 2);
    WriteRaw(static_cast<std::uint32_t>(len), 4);
  }
  out_ += gbk;
}
