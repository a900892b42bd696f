/*
 * Builds a text from a printf-style format and an array of typed arguments. formatArgs walks the
 * format once, gathers each conversion's flags, width and precision into a Spec, and takes
 * arguments strictly in order; the conversion letter then picks the formatter that returns the
 * finished piece. Numbers are padded by padNumber, which counts bytes, while texts and characters
 * go through formatText, which counts display columns. Nothing is kept between calls.
 */
#include "foundation/qz_format.h"

#include <charconv>
#include <cmath>

#include "platform/text/gbk.h"
#include "platform/text/numbers.h"

namespace pt = platform::text;

namespace qz_format {

namespace {

// Made afresh for each conversion, so no flag carries over to the next; a width of 0 means no
// padding.
struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;  // -1: none given
  char conv = 0;
};

void upper(std::string& s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

// Pads a number text: blanks on the left (or right with "-"), or zeros after
// the sign when "0" is given and allowed.
std::string padNumber(std::string body, const Spec& spec, bool zeroAllowed) {
  // The width must not be negative, or the cast would make it huge; formatArgs turns a negative
  // "*" width into left alignment first.
  const std::size_t w = static_cast<std::size_t>(spec.width);
  if (body.size() >= w) return body;
  const std::size_t fill = w - body.size();
  if (spec.left) return body + std::string(fill, ' ');
  if (spec.zero && zeroAllowed) {
    // Zeros go behind the sign and any "0x": "%08d" of -42 gives "-0000042", and "%#08x" of 31
    // gives "0x00001f".
    std::size_t at = 0;
    if (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) at = 1;
    if (body.size() >= at + 2 && body[at] == '0' && (body[at + 1] == 'x' || body[at + 1] == 'X'))
      at += 2;
    body.insert(at, fill, '0');
    return body;
  }
  return std::string(fill, ' ') + body;
}

// "+" wins over the blank flag when both are given.
std::string signPrefix(bool negative, const Spec& spec) {
  if (negative) return "-";
  if (spec.plus) return "+";
  if (spec.space) return " ";
  return {};
}

std::string formatInteger(const Arg& a, const Spec& spec) {
  std::string digits;
  std::string prefix;
  const bool isSigned = spec.conv == 'd' || spec.conv == 'i';
  if (isSigned) {
    const bool negative = a.kind == Kind::Signed && a.i < 0;
    unsigned long long mag;
    if (a.kind == Kind::Signed) {
      // Negating the smallest signed value would overflow; unsigned arithmetic wraps to the right
      // magnitude, and -5 still gives 5.
      mag = negative ? 0ull - static_cast<unsigned long long>(a.i)
                     : static_cast<unsigned long long>(a.i);
    } else {
      mag = a.u;
    }
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, mag);
    digits.assign(buf, r.ptr);
    prefix = signPrefix(negative, spec);
  } else {
    // A Signed argument is read through a.u here too, unlike in the branch above, so its bits have
    // to be there as well.
    const int base = spec.conv == 'o' ? 8 : (spec.conv == 'u' ? 10 : 16);
    char buf[80];
    auto r = std::to_chars(buf, buf + sizeof buf, a.u, base);
    digits.assign(buf, r.ptr);
    if (spec.conv == 'X') upper(digits);
    if (spec.alt && a.u != 0) {
      if (spec.conv == 'x') prefix = "0x";
      if (spec.conv == 'X') prefix = "0X";
      if (spec.conv == 'o' && digits[0] != '0') digits.insert(0, "0");
    }
  }
  // For integers the precision is a minimum digit count: "%.5d" of 42 gives "00042", and "%.0d" of
  // 0 gives no digit at all. Any precision given also switches off zero padding in the call below.
  if (spec.precision >= 0) {
    if (spec.precision == 0 && digits == "0") digits.clear();
    const std::size_t p = static_cast<std::size_t>(spec.precision);
    if (digits.size() < p) digits.insert(0, p - digits.size(), '0');
  }
  return padNumber(prefix + digits, spec, spec.precision < 0);
}

std::string formatFloating(const Arg& a, const Spec& spec) {
  // An integer argument is converted by value, so a whole number may be passed to "%f".
  const double v = a.kind == Kind::Floating
                       ? a.d
                       : (a.kind == Kind::Signed ? static_cast<double>(a.i)
                                                 : static_cast<double>(a.u));
  const int precision = spec.precision < 0 ? 6 : spec.precision;
  // signbit also catches -0.0, which a test for v < 0 would miss; NaN gets no minus. The
  // formatters below see only the magnitude, so the sign is added once, at the end.
  const bool negative = std::signbit(v) && !std::isnan(v);
  const double mag = std::fabs(v);
  std::string body;
  switch (spec.conv) {
    case 'f':
    case 'F':
      body = pt::formatFixed(mag, precision);
      if (spec.conv == 'F') upper(body);
      break;
    case 'e':
    case 'E':
      body = std::isfinite(mag) ? platform::text::formatScientific(mag, precision, spec.conv == 'E')
                                : pt::formatFixed(mag, precision);
      if (spec.conv == 'E') upper(body);
      break;
    default:
      body = pt::formatGeneral(mag, precision);
      if (spec.conv == 'G') upper(body);
      break;
  }
  if (spec.alt && body.find('.') == std::string::npos && std::isfinite(mag) &&
      (spec.conv == 'f' || spec.conv == 'F') && precision == 0)
    body += '.';
  // Infinity and NaN are padded with blanks even under the "0" flag, since zeros in front of a
  // word would not read as a number.
  return padNumber(signPrefix(negative, spec) + body, spec, std::isfinite(mag));
}

std::string formatChar(const Arg& a) {
  std::string out;
  // Passing the byte through unchanged lets UTF-8 text sent one char at a time join up again: -28,
  // -72, -83 are the bytes E4 B8 AD of one character. Encoding each as a code point would break
  // it.
  if (a.kind == Kind::Signed && a.i < 0 && a.i >= -128) {
    out += static_cast<char>(a.i);  // a byte of a char holding UTF-8
  } else {
    // Signed values below -128 become huge here, fail both range tests and add nothing.
    const unsigned long long code = a.kind == Kind::Signed ? static_cast<unsigned long long>(a.i)
                                                           : a.u;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code <= 0x10FFFF) {
      pt::appendUtf8(out, static_cast<char32_t>(code));
    }
  }
  return out;
}

std::string formatText(const Arg& a, const Spec& spec) {
  std::string s = a.null ? std::string("(null)") : std::string(a.s);
  // Precision is cut in columns too, before the width is measured. A text for which gbkWidth gives
  // 4 gets two blanks under "%6s", whatever its byte count.
  if (spec.precision >= 0) s = pt::cutToWidth(s, spec.precision);
  const int w = pt::gbkWidth(s);
  if (w >= spec.width) return s;
  const std::string fill(static_cast<std::size_t>(spec.width - w), ' ');
  return spec.left ? s + fill : fill + s;
}

int readNumber(std::string_view f, std::size_t& i) {
  long long n = 0;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
    // Digits past the limit are still consumed but no longer added, so the result stays at or
    // below 999999999 and fits an int.
    if (n < 100000000) n = n * 10 + (f[i] - '0');
    ++i;
  }
  return static_cast<int>(n);
}

int intArg(const Arg& a) {
  long long v = a.kind == Kind::Signed ? a.i : static_cast<long long>(a.u);
  // The limits also make it possible for formatArgs to negate a width without overflow.
  if (v > 100000000) v = 100000000;
  if (v < -100000000) v = -100000000;
  return static_cast<int>(v);
}

}  // namespace

std::string formatArgs(std::string_view f, const Arg* args, std::size_t count) {
  std::string out;
  out.reserve(f.size() + 16 * count);
  std::size_t next = 0;
  // Gives null once the arguments run out; a conversion left without one prints nothing.
  auto take = [&]() -> const Arg* { return next < count ? &args[next++] : nullptr; };
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') {
      out += f[i];
      continue;
    }
    if (++i >= f.size()) break;
    if (f[i] == '%') {
      out += '%';
      continue;
    }
    Spec spec;
    // Flags come before the width, so in "%08d" the 0 is a flag and the 8 is the width.
    for (; i < f.size(); ++i) {
      const char c = f[i];
      if (c == '-') spec.left = true;
      else if (c == '+') spec.plus = true;
      else if (c == ' ') spec.space = true;
      else if (c == '#') spec.alt = true;
      else if (c == '0') spec.zero = true;
      else break;
    }
    if (i < f.size() && f[i] == '*') {
      ++i;
      if (const Arg* a = take()) {
        spec.width = intArg(*a);
        // "%*d" with -6 and 42 gives "42" followed by four blanks.
        if (spec.width < 0) {
          spec.left = true;
          spec.width = -spec.width;
        }
      }
    } else {
      spec.width = readNumber(f, i);
    }
    if (i < f.size() && f[i] == '.') {
      ++i;
      if (i < f.size() && f[i] == '*') {
        ++i;
        // A negative "*" precision counts as none given, whereas "%.f", with no digits after the
        // dot, reads as precision 0.
        if (const Arg* a = take()) spec.precision = intArg(*a) < 0 ? -1 : intArg(*a);
      } else {
        spec.precision = readNumber(f, i);
      }
    }
    // Size prefixes are skipped without effect because each argument carries its own kind: "%d",
    // "%lld" and "%I64d" format alike. The index may equal the length here, where substr gives an
    // empty view.
    if (f.substr(i, 3) == "I64") i += 3;
    while (i < f.size() && (f[i] == 'h' || f[i] == 'l' || f[i] == 'L' || f[i] == 'j' ||
                            f[i] == 'z' || f[i] == 't' || f[i] == 'q'))
      ++i;
    if (i >= f.size()) break;
    spec.conv = f[i];
    // Taken before the letter is examined, so an unknown conversion prints nothing yet uses up its
    // argument: in "%y%d" the number comes from the second one.
    const Arg* a = take();
    if (a == nullptr) continue;
    switch (spec.conv) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
        out += formatInteger(*a, spec);
        break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
        out += formatFloating(*a, spec);
        break;
      case 'c': {
        Spec text = spec;
        // Precision is dropped so that "%.0c" still prints its character; the width then pads it
        // in columns like any text.
        text.precision = -1;
        Arg s{Kind::Text, 0, 0, 0.0, {}, false};
        const std::string ch = formatChar(*a);
        s.s = ch;
        out += formatText(s, text);
        break;
      }
      case 's':
        out += formatText(*a, spec);
        break;
      default:
        break;
    }
  }
  return out;
}

}  // namespace qz_format
