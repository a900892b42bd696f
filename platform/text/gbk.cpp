#include "platform/text/gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

constexpr char32_t kEuro = 0x20AC;

// The characters of the GB18030 sequences that stand for characters of the
// Basic Multilingual Plane: the two-byte ones (lead 81..FE, trail 40..FE)
// and the four-byte ones 81 30 81 30 .. 84 39 FE 39; 0 where a sequence is
// no character. Made once from the converter, so the bytes are its own.
struct DecodeTables {
  std::vector<char16_t> two = std::vector<char16_t>(126 * 191, 0);
  std::vector<char16_t> four = std::vector<char16_t>(4 * 10 * 126 * 10, 0);
};

const DecodeTables& decodeTables() {
  static const DecodeTables tables = [] {
    DecodeTables t;
    Iconv cv("UTF-8", "GB18030");
    std::string seq, utf8;
    auto decodeOne = [&](char16_t& slot) {
      utf8.clear();
      std::string_view in(seq);
      if (!cv.convert(in, utf8) || utf8.empty()) return;
      char32_t cp;
      if (decodeStrict(utf8, 0, cp) == utf8.size() && cp >= 0x80 && cp < 0x10000)
        slot = static_cast<char16_t>(cp);
    };
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        seq = {static_cast<char>(lead), static_cast<char>(trail)};
        decodeOne(t.two[(lead - 0x81) * 191 + (trail - 0x40)]);
      }
    for (unsigned b0 = 0x81; b0 <= 0x84; ++b0)
      for (unsigned b1 = 0x30; b1 <= 0x39; ++b1)
        for (unsigned b2 = 0x81; b2 <= 0xFE; ++b2)
          for (unsigned b3 = 0x30; b3 <= 0x39; ++b3) {
            seq = {static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2),
                   static_cast<char>(b3)};
            decodeOne(t.four[((b0 - 0x81) * 10 + (b1 - 0x30)) * 1260 + (b2 - 0x81) * 10 + (b3 - 0x30)]);
          }
    return t;
  }();
  return tables;
}

// The two GBK bytes of a character of the plane packed into the top of a
// key, or 0 when it has no two-byte form.
std::uint32_t twoByteKey(const std::vector<std::uint32_t>& keys, char32_t cp) {
  const std::uint32_t key = keys[cp];
  if (key == 0xFFFFFFFFu) return 0;
  const unsigned b1 = (key >> 16) & 0xFF;
  return b1 >= 0x40 ? key : 0;
}

// Copies the ASCII bytes at `p` to `o`, eight at a time where it can, up to
// the first byte above 0x7F or the end; both pointers move past what it copied.
inline void copyAscii(const unsigned char*& p, const unsigned char* end, char*& o) {
  while (p < end) {
    if (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      if ((w & 0x8080808080808080ull) == 0) {
        std::memcpy(o, p, 8);
        p += 8;
        o += 8;
        continue;
      }
    }
    if (*p >= 0x80) return;
    *o++ = static_cast<char>(*p++);
  }
}

// The character of the GBK (GB18030) sequence at p: its length, or 0 when
// the bytes are no character, or kCut when the end cuts it off.
constexpr std::size_t kCut = static_cast<std::size_t>(-2);
std::size_t decodeGbkChar(const unsigned char* p, const unsigned char* end, char32_t& cp,
                          const DecodeTables*& tables) {
  const unsigned char b0 = *p;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  if (b0 == 0x80) {
    cp = kEuro;
    return 1;
  }
  if (b0 == 0xFF) return 0;
  if (end - p < 2) return kCut;
  if (!tables) tables = &decodeTables();
  if (p[1] >= 0x30 && p[1] <= 0x39) {
    if (end - p < 4) return kCut;
    if (p[2] < 0x81 || p[2] == 0xFF || p[3] < 0x30 || p[3] > 0x39) return 0;
    if (b0 <= 0x84) {
      cp = tables->four[((b0 - 0x81) * 10 + (p[1] - 0x30)) * 1260 + (p[2] - 0x81) * 10 + (p[3] - 0x30)];
      return cp == 0 ? 0 : 4;
    }
    if (b0 < 0x90) return 0;
    // Beyond the plane the sequences count up linearly from 90 30 81 30.
    const char32_t idx = ((char32_t(b0 - 0x90) * 10 + (p[1] - 0x30)) * 126 + (p[2] - 0x81)) * 10 + (p[3] - 0x30);
    cp = 0x10000 + idx;
    return cp <= 0x10FFFF ? 4 : 0;
  }
  if (p[1] < 0x40 || p[1] == 0xFF) return 0;
  cp = tables->two[(b0 - 0x81) * 191 + (p[1] - 0x40)];
  return cp == 0 ? 0 : 2;
}

// Writes the UTF-8 form of a code point at o and moves o past it.
inline void putUtf8(char*& o, char32_t cp) {
  if (cp < 0x80) {
    *o++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *o++ = static_cast<char>(0xC0 | (cp >> 6));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *o++ = static_cast<char>(0xE0 | (cp >> 12));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *o++ = static_cast<char>(0xF0 | (cp >> 18));
    *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// What a decoder does with bytes that are no character.
enum class DecodeBad { Stop, Replace, DropCutEnd };

// GBK -> UTF-8 into out (room for 3 bytes per byte). kNotConverted when it
// stops at bad bytes.
std::size_t decodeInto(std::string_view in, char* out, DecodeBad bad) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const auto* end = p + in.size();
  const DecodeTables* tables = nullptr;  // looked up at the first sequence that needs them
  char* o = out;
  while (p < end) {
    copyAscii(p, end, o);
    if (p == end) break;
    // The common case first: a two-byte character.
    if (*p >= 0x81 && *p != 0xFF && end - p >= 2 && p[1] >= 0x40 && p[1] != 0xFF) {
      if (!tables) tables = &decodeTables();
      const char16_t c = tables->two[(*p - 0x81) * 191 + (p[1] - 0x40)];
      if (c != 0) {
        if (c < 0x800) {
          *o++ = static_cast<char>(0xC0 | (c >> 6));
        } else {
          *o++ = static_cast<char>(0xE0 | (c >> 12));
          *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
        p += 2;
        continue;
      }
    }
    char32_t cp = 0;
    const std::size_t n = decodeGbkChar(p, end, cp, tables);
    if (n == kCut && bad == DecodeBad::DropCutEnd) break;
    if (n == 0 || n == kCut) {
      if (bad != DecodeBad::Replace) return kNotConverted;
      putUtf8(o, 0xFFFD);
      ++p;
      continue;
    }
    putUtf8(o, cp);
    p += n;
  }
  return static_cast<std::size_t>(o - out);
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

bool isGbkChar(char32_t cp) {
  if (cp < 0x80 || cp == kEuro) return true;
  if (cp >= 0x10000) return false;
  return twoByteKey(bmpKeys(), cp) != 0;
}

std::size_t findNonGbk(std::string_view s, char32_t* found) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    const std::size_t n = decodeStrict(s, i, cp);
    if (n == 0 || !isGbkChar(cp)) {
      if (found) *found = n == 0 ? 0xFFFD : cp;
      return i;
    }
    i += n;
  }
  return std::string_view::npos;
}

std::string codePointText(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

std::size_t encodeGbkInto(std::string_view in, char* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const auto* end = p + in.size();
  const std::vector<std::uint32_t>* keys = nullptr;  // looked up at the first non-ASCII character
  char* o = out;
  while (p < end) {
    copyAscii(p, end, o);
    if (p == end) break;
    const unsigned char b0 = *p;
    char32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      if (end - p < 2 || (p[1] & 0xC0) != 0x80) return kNotConverted;
      cp = (char32_t(b0 & 0x1F) << 6) | (p[1] & 0x3F);
      p += 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      if (end - p < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return kNotConverted;
      cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return kNotConverted;
      p += 3;
    } else {
      return kNotConverted;  // beyond the plane (no GBK form), or a bad byte
    }
    if (cp == kEuro) {
      *o++ = '\x80';
      continue;
    }
    if (!keys) keys = &bmpKeys();
    const std::uint32_t key = twoByteKey(*keys, cp);
    if (key == 0) return kNotConverted;
    *o++ = static_cast<char>(key >> 24);
    *o++ = static_cast<char>(key >> 16);
  }
  return static_cast<std::size_t>(o - out);
}

std::size_t decodeGbkInto(std::string_view in, char* out) {
  return decodeInto(in, out, DecodeBad::DropCutEnd);
}

bool utf8ToGbk(std::string_view in, std::string& out, BadBytes policy) {
  out.resize(in.size());
  const std::size_t n = encodeGbkInto(in, out.data());
  if (n != kNotConverted) {
    out.resize(n);
    return true;
  }
  // Character by character: bad bytes and characters without GBK form.
  out.clear();
  for (std::size_t i = 0; i < in.size();) {
    char32_t cp;
    const std::size_t len = decodeStrict(in, i, cp);
    const bool gbk = len != 0 && isGbkChar(cp);
    if (!gbk && policy == BadBytes::Fail) {
      out.clear();
      return false;
    }
    i += len == 0 ? 1 : len;
    if (!gbk) {
      out += '?';
    } else if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp == kEuro) {
      out += '\x80';
    } else {
      const std::uint32_t key = twoByteKey(bmpKeys(), cp);
      out += static_cast<char>(key >> 24);
      out += static_cast<char>(key >> 16);
    }
  }
  return true;
}

bool gbkToUtf8(std::string_view in, std::string& out, BadBytes policy) {
  out.resize(3 * in.size());
  const std::size_t n =
      decodeInto(in, out.data(), policy == BadBytes::Fail ? DecodeBad::Stop : DecodeBad::Replace);
  if (n == kNotConverted) {
    out.clear();
    return false;
  }
  out.resize(n);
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

std::string fileText(std::string_view bytes) {
  if (!isValidUtf8(bytes)) return fromGbk(bytes);
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  if (bytes.substr(0, bom.size()) == bom) return std::string(bytes.substr(bom.size()));
  bool nonAscii = false, wide = false;
  for (const unsigned char c : bytes) {
    nonAscii = nonAscii || c >= 0x80;
    wide = wide || c >= 0xE0;  // the lead byte of a character from U+0800 up
  }
  std::string gbk;
  if (nonAscii && !wide && gbkToUtf8(bytes, gbk, BadBytes::Fail)) return gbk;
  return std::string(bytes);
}

}  // namespace platform::text
