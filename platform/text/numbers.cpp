#include "platform/text/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace platform::text {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool startsWithNoCase(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

template <typename T>
bool parseInteger(std::string_view s, T& out, std::size_t* consumed) {
  std::size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  const std::size_t digits = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i == digits) return false;
  // Accumulate as a negative number so that the minimum value fits.
  T value = 0;
  for (std::size_t k = digits; k < i; ++k) {
    const int d = s[k] - '0';
    if (value < (std::numeric_limits<T>::min() + d) / 10) return false;
    value = value * 10 - d;
  }
  if (!negative) {
    if (value == std::numeric_limits<T>::min()) return false;
    value = -value;
  }
  out = value;
  if (consumed) *consumed = i;
  return true;
}

// printf writes a signed exponent of at least two digits ("1e+06").
std::string withPrintfExponent(std::string s) {
  const auto e = s.find('e');
  if (e == std::string::npos) return s;
  std::string exp = s.substr(e + 1);
  char sign = '+';
  if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
    sign = exp[0];
    exp.erase(0, 1);
  }
  while (exp.size() < 2) exp.insert(exp.begin(), '0');
  return s.substr(0, e) + 'e' + sign + exp;
}

std::string nonFinite(double v) {
  if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
  return v < 0 ? "-inf" : "inf";
}

}  // namespace

std::string formatInt(long long v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string formatFixed(double v, int precision) {
  if (precision < 0) precision = 6;
  if (!std::isfinite(v)) return nonFinite(v);
  // 309 integer digits at most, plus sign, point and the decimals.
  std::string buf(static_cast<std::size_t>(precision) + 330, '\0');
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed,
                         precision);
  buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
  return buf;
}

std::string formatFixedWidth(double v, int width, int precision) {
  std::string s = formatFixed(v, precision);
  const bool left = width < 0;
  const std::size_t w = static_cast<std::size_t>(left ? -static_cast<long long>(width) : width);
  if (s.size() >= w) return s;
  if (left) return s + std::string(w - s.size(), ' ');
  return std::string(w - s.size(), ' ') + s;
}

std::string formatGeneral(double v, int precision) {
  if (precision < 0) precision = 6;
  if (precision == 0) precision = 1;
  if (!std::isfinite(v)) return nonFinite(v);
  // Room for every digit asked for: a tiny number printed to hundreds of
  // digits needs more than any fixed buffer would give.
  std::string buf(static_cast<std::size_t>(precision) + 32, '\0');
  auto r =
      std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general, precision);
  buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
  return withPrintfExponent(std::move(buf));
}

std::string formatScientific(double v, int precision, bool upperCase) {
  if (precision < 0) precision = 6;
  std::string s;
  if (!std::isfinite(v)) {
    s = nonFinite(v);
  } else {
    std::string buf(static_cast<std::size_t>(precision) + 32, '\0');
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v,
                           std::chars_format::scientific, precision);
    buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
    s = withPrintfExponent(std::move(buf));
  }
  if (upperCase) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

bool parseDouble(std::string_view s, double& out, std::size_t* consumed) {
  // Most texts read are plain numbers of a few digits (a minus, digits and
  // at most one point) and nothing else: the value the general reading
  // below gives them (m / 10^d), found in one pass.
  if (const std::size_t from = !s.empty() && s[0] == '-' ? 1 : 0;
      s.size() > from && s.size() - from <= 16) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::uint64_t m = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    std::size_t j = from;
    for (; j < s.size(); ++j) {
      const char c = s[j];
      if (c >= '0' && c <= '9') {
        m = m * 10 + static_cast<std::uint64_t>(c - '0');
        ++digits;
        if (point) ++decimals;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        break;
      }
    }
    if (j == s.size() && digits > 0 && digits <= 15) {
      const double value =
          decimals ? static_cast<double>(m) / kPow10[decimals] : static_cast<double>(m);
      out = from ? -value : value;
      if (consumed) *consumed = j;
      return true;
    }
  }
  std::size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  std::string_view rest = s.substr(i);
  const bool digitFirst = !rest.empty() && ((rest[0] >= '0' && rest[0] <= '9') || rest[0] == '.');
  if (!digitFirst && startsWithNoCase(rest, "inf")) {
    std::size_t n = startsWithNoCase(rest, "infinity") ? 8 : 3;
    out = negative ? -std::numeric_limits<double>::infinity()
                   : std::numeric_limits<double>::infinity();
    if (consumed) *consumed = i + n;
    return true;
  }
  if (!digitFirst && startsWithNoCase(rest, "nan")) {
    out = negative ? -std::numeric_limits<double>::quiet_NaN()
                   : std::numeric_limits<double>::quiet_NaN();
    if (consumed) *consumed = i + 3;
    return true;
  }
  // The mantissa needs a digit before or after the point.
  std::size_t k = i;
  bool digit = false;
  while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k, digit = true;
  if (k < s.size() && s[k] == '.') {
    ++k;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k, digit = true;
  }
  if (!digit) return false;
  // A mantissa of at most 15 digits with no exponent after it is m / 10^d
  // with m and 10^d exact doubles: one correctly rounded division, so the
  // very double from_chars would give, found without it.
  if (k - i <= 16 && (k >= s.size() || (s[k] != 'e' && s[k] != 'E'))) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::uint64_t m = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    for (std::size_t j = i; j < k; ++j) {
      if (s[j] == '.') {
        point = true;
        continue;
      }
      m = m * 10 + static_cast<std::uint64_t>(s[j] - '0');
      ++digits;
      if (point) ++decimals;
    }
    if (digits <= 15) {
      const double value = decimals ? static_cast<double>(m) / kPow10[decimals] : static_cast<double>(m);
      out = negative ? -value : value;
      if (consumed) *consumed = k;
      return true;
    }
  }
  double value = 0;
  auto r = std::from_chars(s.data() + i, s.data() + s.size(), value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone; strtod gives HUGE_VAL or 0. Which
    // one follows from the power of ten of the first significant digit, the
    // exponent included: "0.000...1" without an exponent is tiny, not huge.
    // `lead` counts the places of the mantissa before the point from its first
    // significant digit on (negative: the zeros after the point before it).
    std::size_t m = i;
    long long lead = 0;
    bool significant = false, point = false;
    for (; m < s.size() && ((s[m] >= '0' && s[m] <= '9') || s[m] == '.'); ++m) {
      if (s[m] == '.') {
        point = true;
        continue;
      }
      if (s[m] != '0') significant = true;
      if (significant && !point) ++lead;
      if (!significant && point) --lead;
    }
    long long exponent = 0;
    if (m < s.size() && (s[m] == 'e' || s[m] == 'E')) {
      std::size_t e = m + 1;
      const bool minus = e < s.size() && s[e] == '-';
      if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
      for (; e < s.size() && s[e] >= '0' && s[e] <= '9'; ++e)
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[e] - '0');
      if (minus) exponent = -exponent;
    }
    value = lead + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  out = negative ? -value : value;
  if (consumed) *consumed = static_cast<std::size_t>(r.ptr - s.data());
  return true;
}

bool parseInt(std::string_view s, int& out, std::size_t* consumed) {
  return parseInteger<int>(s, out, consumed);
}

bool parseInt64(std::string_view s, std::int64_t& out, std::size_t* consumed) {
  return parseInteger<std::int64_t>(s, out, consumed);
}

}  // namespace platform::text
