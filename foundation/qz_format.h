#pragma once
// StrFormat: printf-style formatting into a new text, type-safe and
// locale-free.
//
// The format must be a string literal (or another constant expression): it
// is checked while compiling, so data can never be used as a format, and a
// directive whose argument is missing, surplus or of the wrong kind is a
// compile error. Directives are those of printf:
//   %[flags][width][.precision][length]conversion
//   flags "-+ #0", width and precision as digits or "*" (taking an int
//   argument), length modifiers (h, hh, l, ll, L, j, z, t, q, I64) accepted
//   and ignored, conversions d i u o x X (integers), f F e E g G (numbers;
//   an integer argument is converted), c (a character code: an ASCII byte
//   or a Unicode code point), s (text: std::string, std::string_view or a
//   C string; a null pointer prints "(null)"), and %%.
// "%n" and "%p" are refused. Numbers use "." as the decimal point whatever
// the process locale. For %s, width and precision count display columns as
// the double-byte code page does (ASCII 1, other characters 2) and a cut
// never splits a character: StrFormat("%-6s|", "中文") == "中文  |".
// Unsigned conversions of a negative argument use the argument's own size,
// as printf does: StrFormat("%x", -1) == "ffffffff".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace qz_format {

enum class Kind : unsigned char { Signed, Unsigned, Floating, Text };

struct Arg {
  Kind kind;
  long long i;           // Signed: the value
  unsigned long long u;  // Signed and Unsigned: the value as its own unsigned type
  double d;
  std::string_view s;
  bool null;  // a null C string
};

template <typename T>
consteval Kind kindOf() {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    return Kind::Unsigned;
  } else if constexpr (std::is_enum_v<U>) {
    return std::is_signed_v<std::underlying_type_t<U>> ? Kind::Signed : Kind::Unsigned;
  } else if constexpr (std::is_integral_v<U>) {
    return std::is_signed_v<U> ? Kind::Signed : Kind::Unsigned;
  } else if constexpr (std::is_floating_point_v<U>) {
    return Kind::Floating;
  } else {
    static_assert(std::is_convertible_v<const U&, std::string_view> ||
                      std::is_same_v<std::decay_t<U>, char*> ||
                      std::is_same_v<std::decay_t<U>, const char*>,
                  "StrFormat takes integers, floating-point numbers and texts");
    return Kind::Text;
  }
}

template <typename T>
Arg makeArg(const T& v) {
  using U = std::remove_cvref_t<T>;
  Arg a{kindOf<T>(), 0, 0, 0.0, {}, false};
  if constexpr (std::is_enum_v<U>) {
    using B = std::underlying_type_t<U>;
    a.i = static_cast<long long>(static_cast<B>(v));
    a.u = static_cast<unsigned long long>(static_cast<std::make_unsigned_t<B>>(v));
  } else if constexpr (std::is_same_v<U, bool>) {
    a.i = v ? 1 : 0;
    a.u = v ? 1 : 0;
  } else if constexpr (std::is_integral_v<U>) {
    a.i = static_cast<long long>(v);
    a.u = static_cast<unsigned long long>(static_cast<std::make_unsigned_t<U>>(v));
  } else if constexpr (std::is_floating_point_v<U>) {
    a.d = static_cast<double>(v);
  } else if constexpr (std::is_same_v<std::decay_t<U>, char*> ||
                       std::is_same_v<std::decay_t<U>, const char*>) {
    const char* p = v;
    if (p == nullptr) {
      a.null = true;
    } else {
      a.s = std::string_view(p);
    }
  } else {
    a.s = std::string_view(v);
  }
  return a;
}

// Checks a format against the kinds of its arguments; returns nullptr when
// it is well formed, else what is wrong (used while compiling).
consteval const char* checkFormat(std::string_view f, const Kind* kinds, std::size_t count) {
  std::size_t next = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    if (++i >= f.size()) return "the format ends inside a directive";
    if (f[i] == '%') continue;
    while (i < f.size() && (f[i] == '-' || f[i] == '+' || f[i] == ' ' || f[i] == '#' ||
                            f[i] == '0'))
      ++i;
    if (i < f.size() && f[i] == '*') {
      if (next >= count || kinds[next] == Kind::Text || kinds[next] == Kind::Floating)
        return "a '*' width needs an integer argument";
      ++next;
      ++i;
    } else {
      while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    }
    if (i < f.size() && f[i] == '.') {
      ++i;
      if (i < f.size() && f[i] == '*') {
        if (next >= count || kinds[next] == Kind::Text || kinds[next] == Kind::Floating)
          return "a '*' precision needs an integer argument";
        ++next;
        ++i;
      } else {
        while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
      }
    }
    if (f.substr(i, 3) == "I64") i += 3;
    while (i < f.size() && (f[i] == 'h' || f[i] == 'l' || f[i] == 'L' || f[i] == 'j' ||
                            f[i] == 'z' || f[i] == 't' || f[i] == 'q'))
      ++i;
    if (i >= f.size()) return "the format ends inside a directive";
    const char c = f[i];
    if (next >= count) return "a directive has no argument";
    const Kind k = kinds[next++];
    switch (c) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'c':
        if (k == Kind::Text || k == Kind::Floating) return "an integer directive needs an integer";
        break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
        if (k == Kind::Text) return "a number directive needs a number";
        break;
      case 's':
        if (k != Kind::Text) return "a %s directive needs a text";
        break;
      default:
        return "unknown or refused conversion";
    }
  }
  if (next != count) return "more arguments than directives";
  return nullptr;
}

void formatError(const char*);  // never defined: calling it in a constant expression fails

// A format text checked against the argument kinds while compiling.
template <typename... Args>
class FormatString {
 public:
  template <typename S>
    requires std::is_convertible_v<const S&, std::string_view>
  consteval FormatString(const S& s) : text_(s) {
    constexpr Kind kinds[sizeof...(Args) + 1] = {kindOf<Args>()..., Kind::Text};
    if (const char* error = checkFormat(text_, kinds, sizeof...(Args))) formatError(error);
  }
  constexpr std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

std::string formatArgs(std::string_view format, const Arg* args, std::size_t count);

}  // namespace qz_format

// The formatted text; see the top of this header.
template <typename... Args>
[[nodiscard]] std::string StrFormat(qz_format::FormatString<std::type_identity_t<Args>...> format,
                                    const Args&... args) {
  const qz_format::Arg list[sizeof...(Args) + 1] = {qz_format::makeArg(args)...,
                                                    qz_format::Arg{}};
  return qz_format::formatArgs(format.text(), list, sizeof...(Args));
}
