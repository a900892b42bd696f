#include "platform/text/gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>

namespace platform::text {

namespace {

// Decodes one UTF-8 sequence strictly (no overlong forms, no surrogates,
// nothing above U+10FFFF). Returns its length, or 0 for a bad byte.
std::size_t decodeStrict(std::string_view s, std::size_t pos, char32_t& cp) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + pos;
  const std::size_t left = s.size() - pos;
  const unsigned char b0 = p[0];
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  if (left < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts as much as it can. Returns false at the first bad sequence and
  // leaves `in` pointing at it.
  bool convert(std::string_view& in, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buf[4096];
    while (!in.empty()) {
      char* src = const_cast<char*>(in.data());
      std::size_t srcLeft = in.size();
      char* dst = buf;
      std::size_t dstLeft = sizeof buf;
      const std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      const int err = errno;
      out.append(buf, static_cast<std::size_t>(dst - buf));
      in.remove_prefix(in.size() - srcLeft);
      if (r == static_cast<std::size_t>(-1)) {
        if (err == E2BIG) continue;
        return false;  // EILSEQ or EINVAL (truncated sequence)
      }
    }
    return true;
  }

 private:
  iconv_t cd_;
};

Iconv& toGbkConverter() {
  thread_local Iconv cv("GB18030", "UTF-8");
  return cv;
}

Iconv& fromGbkConverter() {
  thread_local Iconv cv("UTF-8", "GB18030");
  return cv;
}

// Keys of the Basic Multilingual Plane, built once from the converter.
const std::vector<std::uint32_t>& bmpKeys() {
  static const std::vector<std::uint32_t> keys = [] {
    // Characters without a mapping (a few private-use and non-characters)
    // sort last.
    std::vector<std::uint32_t> k(0x10000, 0xFFFFFFFFu);
    Iconv cv("GB18030", "UTF-8");
    std::string utf8, gbk;
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      utf8.clear();
      gbk.clear();
      appendUtf8(utf8, cp);
      std::string_view in(utf8);
      if (!cv.convert(in, gbk) || gbk.empty() || gbk.size() > 4) continue;
      std::uint32_t key = 0;
      for (std::size_t i = 0; i < gbk.size(); ++i) {
        key |= std::uint32_t(static_cast<unsigned char>(gbk[i])) << (24 - 8 * i);
      }
      k[cp] = key;
    }
    return k;
  }();
  return keys;
}

}  // namespace

std::size_t charLength(std::string_view s, std::size_t pos) {
  char32_t cp;
  const std::size_t n = decodeStrict(s, pos, cp);
  return n == 0 ? 1 : n;
}

char32_t decodeAt(std::string_view s, std::size_t pos) {
  char32_t cp;
  return decodeStrict(s, pos, cp) == 0 ? 0xFFFD : cp;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool isValidUtf8(std::string_view s) {
  char32_t cp;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = decodeStrict(s, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::size_t charCount(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += charLength(s, i)) ++n;
  return n;
}

int charWidth(std::string_view s, std::size_t pos) {
  return static_cast<unsigned char>(s[pos]) < 0x80 ? 1 : 2;
}

int gbkWidth(std::string_view s) {
  int w = 0;
  for (std::size_t i = 0; i < s.size(); i += charLength(s, i)) w += charWidth(s, i);
  return w;
}

std::size_t byteOffsetAtWidth(std::string_view s, int width) {
  int w = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const int cw = charWidth(s, i);
    if (w + cw > width) break;
    w += cw;
    i += charLength(s, i);
  }
  return i;
}

int widthAtByteOffset(std::string_view s, std::size_t pos) {
  pos = std::min(pos, s.size());
  int w = 0;
  for (std::size_t i = 0; i < pos; i += charLength(s, i)) w += charWidth(s, i);
  return w;
}

std::string cutToWidth(std::string_view s, int width) {
  return std::string(s.substr(0, byteOffsetAtWidth(s, width)));
}

std::string midByWidth(std::string_view s, int start, int width) {
  // Skip whole characters until `start` columns are passed.
  int w = 0;
  std::size_t i = 0;
  while (i < s.size() && w < start) {
    w += charWidth(s, i);
    i += charLength(s, i);
  }
  std::string_view rest = s.substr(i);
  if (width < 0) return std::string(rest);
  return cutToWidth(rest, width);
}

std::string rightByWidth(std::string_view s, int width) {
  const int total = gbkWidth(s);
  if (total <= width) return std::string(s);
  return midByWidth(s, total - width, -1);
}

std::vector<std::string_view> splitChars(std::string_view s) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = charLength(s, i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

std::uint32_t gbkKey(char32_t cp) {
  if (cp < 0x80) return std::uint32_t(cp) << 24;
  if (cp < 0x10000) return bmpKeys()[cp];
  if (cp > 0x10FFFF) return 0xFFFFFFFFu;
  // Supplementary planes map linearly onto four-byte sequences from 90 30 81 30.
  std::uint32_t idx = cp - 0x10000;
  const std::uint32_t b4 = 0x30 + idx % 10;
  idx /= 10;
  const std::uint32_t b3 = 0x81 + idx % 126;
  idx /= 126;
  const std::uint32_t b2 = 0x30 + idx % 10;
  idx /= 10;
  const std::uint32_t b1 = 0x90 + idx;
  return b1 << 24 | b2 << 16 | b3 << 8 | b4;
}

int gbkCompare(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (ca < 0x80 && cb < 0x80) {
      if (ca != cb) return ca < cb ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    const std::uint32_t ka = gbkKey(decodeAt(a, i));
    const std::uint32_t kb = gbkKey(decodeAt(b, j));
    if (ka != kb) return ka < kb ? -1 : 1;
    i += charLength(a, i);
    j += charLength(b, j);
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool utf8ToGbk(std::string_view in, std::string& out, BadBytes policy) {
  out.clear();
  std::string cleaned;
  if (!isValidUtf8(in)) {
    if (policy == BadBytes::Fail) return false;
    char32_t cp;
    for (std::size_t i = 0; i < in.size();) {
      const std::size_t n = decodeStrict(in, i, cp);
      if (n == 0) {
        cleaned += '?';
        ++i;
      } else {
        cleaned.append(in.substr(i, n));
        i += n;
      }
    }
    in = cleaned;
  }
  if (!toGbkConverter().convert(in, out)) {
    out.clear();
    return false;  // cannot happen for valid UTF-8: GB18030 covers Unicode
  }
  return true;
}

bool gbkToUtf8(std::string_view in, std::string& out, BadBytes policy) {
  out.clear();
  Iconv& cv = fromGbkConverter();
  while (!cv.convert(in, out)) {
    if (policy == BadBytes::Fail) {
      out.clear();
      return false;
    }
    out += "\xEF\xBF\xBD";
    in.remove_prefix(1);
  }
  return true;
}

std::string toGbk(std::string_view utf8) {
  std::string out;
  utf8ToGbk(utf8, out, BadBytes::Replace);
  return out;
}

std::string fromGbk(std::string_view gbk) {
  std::string out;
  gbkToUtf8(gbk, out, BadBytes::Replace);
  return out;
}

}  // namespace platform::text
