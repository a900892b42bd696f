#include "foundation/qz_number.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/text/numbers.h"

namespace pt = platform::text;

namespace {

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string withoutBlanks(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (!isBlankChar(c)) out += c;
  }
  return out;
}

std::string applyPrefix(std::string result, std::string_view prefix) {
  if (prefix.empty()) return result;
  std::string stripped = withoutBlanks(result);
  if (stripped.empty()) return result;
  return std::string(prefix) + stripped;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Beyond this many decimals every double shows all its shortest digits.
constexpr int kMaxDecimals = 350;
// Widest field FormatNumber fills: wider asks are cut to it (a width of the
// least int would otherwise build gigabytes of blanks).
constexpr int kMaxWidth = 1024;

// Cuts `digits` (a run of decimal digits whose first `point` stand before
// the decimal point) to its first `keep` digits, rounding half away from
// zero on the first digit dropped; a carry out of the first digit adds a
// digit in front and moves the point.
void roundDigits(std::string& digits, long keep, int& point) {
  if (keep < 0) {
    digits.clear();
    return;
  }
  if (keep >= static_cast<long>(digits.size())) return;
  const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
  digits.resize(static_cast<std::size_t>(keep));
  if (!up) return;
  std::size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i > 0) {
    ++digits[i - 1];
  } else {
    digits.insert(digits.begin(), '1');
    ++point;
  }
}

// Significant digits a double carries without noise.
constexpr long kCleanDigits = 15;
// No amount, price or rate is typed with more decimals than this: a shortest
// text that has more is a result of arithmetic.
constexpr long kTypedDecimals = 12;
// Decimals of such a result that still count; what lies beyond them is the
// error of the operation, which a difference of nearly equal numbers leaves
// far above the 15th significant digit of its small result.
constexpr long kComputedDecimals = 10;

// x rounded half away from zero at `decimals` decimals (0..kMaxDecimals),
// written with exactly that many decimals ("-" first when negative and not
// zero after rounding). The digits rounded are those of the shortest text
// that reads back as x, which is the number as it was typed or computed in
// decimals: 2.675 and 1.005 are halves, and 1293751849.64 stays .64.
// A result of arithmetic (0.015 * 11, 0.41 / 40) may need 16 or 17 digits
// for its shortest text, the last of them the error of the operation
// (0.16499999999999998): such digits are first rounded to 15 significant
// ones, so that the exact half they stand for rounds as a typed half does.
// A difference of nearly equal numbers (1 - 0.9999995) keeps the error of
// its operands, not of itself (4.999999999588667e-07): a result with more
// decimals than anyone types is first rounded to 10 decimals, so that the
// half it stands for rounds to 0.000001 as well.
std::string roundedFixed(double x, int decimals) {
  if (!std::isfinite(x)) return pt::formatFixed(x, decimals);
  const bool negative = std::signbit(x);
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
  // "d.ddde±XX": digits D and the count p of digits before the point.
  std::string digits;
  const char* p = buf;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (isDigit(*p)) digits.push_back(*p);
  int exponent = 0;
  if (p < res.ptr) {
    ++p;
    if (p < res.ptr && *p == '+') ++p;
    std::from_chars(p, res.ptr, exponent);
  }
  int point = exponent + 1;
  if (digits.size() == 1 && digits[0] == '0') point = 1;
  // Only where the decimals asked for lie within the clean digits: a large
  // number keeps every digit it shows (12345678901234.56 stays .56).
  if (static_cast<long>(digits.size()) > kCleanDigits &&
      static_cast<long>(point) + decimals < kCleanDigits)
    roundDigits(digits, kCleanDigits, point);
  if (static_cast<long>(digits.size()) - point > kTypedDecimals && decimals < kComputedDecimals)
    roundDigits(digits, static_cast<long>(point) + kComputedDecimals, point);
  // Keep the digits up to the last decimal; the first dropped one decides.
  roundDigits(digits, static_cast<long>(point) + decimals, point);
  auto digitAt = [&](long i) {
    return i >= 0 && i < static_cast<long>(digits.size()) ? digits[static_cast<std::size_t>(i)] : '0';
  };
  std::string out;
  out.reserve(static_cast<std::size_t>(std::max(point, 1) + decimals + 2));
  if (point <= 0) {
    out.push_back('0');
  } else {
    for (long i = 0; i < point; ++i) out.push_back(digitAt(i));
  }
  if (decimals > 0) {
    out.push_back('.');
    for (long i = point; i < static_cast<long>(point) + decimals; ++i) out.push_back(digitAt(i));
  }
  bool zero = true;
  for (char c : out)
    if (c != '0' && c != '.') zero = false;
  if (negative && !zero) out.insert(out.begin(), '-');
  return out;
}

}  // namespace

double RoundTo(double x, int decimals) {
  if (decimals < 0 || decimals > kMaxDecimals || !std::isfinite(x)) return x;
  double value = 0;
  if (!pt::parseDouble(roundedFixed(x, decimals), value)) return 0;
  return value;
}

std::string FormatNumber(double x, int width, int minDecimals, int precision, int showZero,
                         std::string_view prefix) {
  if (width > kMaxWidth) width = kMaxWidth;
  if (width < -kMaxWidth) width = -kMaxWidth;
  if (minDecimals > kMaxDecimals) minDecimals = kMaxDecimals;
  if (precision > kMaxDecimals) precision = kMaxDecimals;
  if (showZero && std::fabs(x) < kQzZeroTolerance) {
    // A zero is written without a sign: -1e-9 shows as "0.00", not "-0.00".
    const std::string zero = width == 0 ? pt::formatFixed(0.0, minDecimals)
                                        : pt::formatFixedWidth(0.0, width, minDecimals);
    return applyPrefix(zero, prefix);
  }
  if (width < 0) width = -width;
  if (minDecimals < 0) minDecimals = 0;
  if (precision < minDecimals) precision = minDecimals;

  std::string digits;
  int sign = 0;
  if (x == std::trunc(x) && std::fabs(x) < 9007199254740992.0 && x != 0) {
    // A whole number (the commonest value) needs no rounding: the digits
    // of the integer, with the zeros roundedFixed would write as decimals
    // already cut to the least number of decimals shown. Its sign is its
    // own, as it is at least 1 away from zero.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(x));
    digits.assign(buf, r.ptr);
    if (minDecimals > 0) {
      digits += '.';
      digits.append(static_cast<std::size_t>(minDecimals), '0');
    }
    precision = minDecimals;
    sign = x > 0 ? 1 : -1;
  } else {
    digits = roundedFixed(x, precision);
    sign = NumSign(StrToDouble(digits));
  }
  if (sign == 0) return std::string(static_cast<std::size_t>(width), ' ');
  if (digits.front() == '-') digits.erase(0, 1);
  const std::size_t point = digits.find('.');
  const std::size_t d = point == std::string::npos ? digits.size() : point;
  while (precision > minDecimals && !digits.empty() && digits.back() == '0') {
    digits.pop_back();
    --precision;
  }
  if (!digits.empty() && digits.back() == '.') digits.pop_back();

  const bool negative = sign < 0;
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t plain = digits.size() + (negative ? 1 : 0);
  if (w > 0 && w < plain) return applyPrefix(std::string(w, '*'), prefix);

  const std::size_t separators = d > 0 ? (d - 1) / 3 : 0;
  std::string body;
  if (w > 0 && w < plain + separators) {
    body = (negative ? "-" : "") + digits;
  } else {
    body.reserve(plain + separators);
    if (negative) body += '-';
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && i < d && (d - i) % 3 == 0) body += ',';
      body += digits[i];
    }
  }
  if (body.size() < w) body.insert(0, w - body.size(), ' ');
  return applyPrefix(std::move(body), prefix);
}

std::string FormatIntNumber(int n, int width, int minDecimals, int precision, int showZero,
                            std::string_view prefix) {
  return FormatNumber(static_cast<double>(n), width, minDecimals, precision, showZero, prefix);
}

std::string FormatPlainNumber(double x, int minDecimals, int precision) {
  if (x == std::trunc(x) && std::fabs(x) < 9007199254740992.0 && x != 0) {
    // What FormatNumber writes for a whole number, less the separators:
    // the integer's digits and minDecimals zeros.
    const int decimals = std::max(0, std::min(minDecimals, kMaxDecimals));
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(x));
    std::string out;
    out.reserve(static_cast<std::size_t>(r.ptr - buf) + (decimals > 0 ? static_cast<std::size_t>(decimals) + 1 : 0));
    out.assign(buf, r.ptr);
    if (decimals > 0) {
      out += '.';
      out.append(static_cast<std::size_t>(decimals), '0');
    }
    return out;
  }
  std::string s = FormatNumber(x, 0, minDecimals, precision, 0);
  s.erase(std::remove(s.begin(), s.end(), ','), s.end());
  return s;
}

std::string DoubleToText(double x) { return FormatPlainNumber(x, 0, 6); }

bool IsNumberText(std::string_view text, int maxIntDigits, int maxDecimals) {
  const std::size_t minus = text.find('-');
  if (minus != std::string_view::npos) {
    if (minus != 0) return false;
    text.remove_prefix(1);
  }
  if (text.size() >= 2 && text[0] == '0' && text[1] == '.') text.remove_prefix(1);

  const std::size_t point = text.find('.');
  if (maxDecimals == 0 && point != std::string_view::npos) return false;
  std::string_view intPart = text.substr(0, point);
  std::string_view decPart =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  for (char c : intPart) {
    if (!isDigit(c)) return false;
  }
  for (char c : decPart) {
    if (!isDigit(c)) return false;
  }
  while (!intPart.empty() && intPart.front() == '0') intPart.remove_prefix(1);
  if (maxIntDigits > 0 && intPart.size() > static_cast<std::size_t>(maxIntDigits)) return false;
  while (!decPart.empty() && decPart.back() == '0') decPart.remove_suffix(1);
  if (maxDecimals > 0 && decPart.size() > static_cast<std::size_t>(maxDecimals)) return false;
  return true;
}

double StrToDouble(std::string_view text) {
  if (!IsNumberText(text, -1, -1)) return 0;
  double value = 0;
  if (!pt::parseDouble(text, value)) return 0;
  return value;
}

int StrToInt(std::string_view text, int defaultValue) {
  bool blank = true;
  for (char c : text) {
    if (!isBlankChar(c)) {
      blank = false;
      break;
    }
  }
  if (blank) return defaultValue;
  if (!IsNumberText(text, -1, -1)) return 0;
  int value = 0;
  if (!pt::parseInt(text, value)) return 0;
  return value;
}

int StrToIntEx(std::string_view text, int defaultValue) { return StrToInt(text, defaultValue); }

int NumSign(double x) {
  if (x > kQzZeroTolerance) return 1;
  if (x < -kQzZeroTolerance) return -1;
  return 0;
}

int MinInt(int a, int b) { return b < a ? b : a; }

int MaxInt(int a, int b) { return b > a ? b : a; }

int AbsInt(int n) {
  if (n == INT_MIN) return INT_MAX;
  return n < 0 ? -n : n;
}

bool FormatZeroPadded(int n, std::string& out, int width, int showZero) {
  if (n == 0 && !showZero) {
    out.clear();
    return false;
  }
  out = pt::formatInt(std::llabs(static_cast<long long>(n)));
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  bool cut = false;
  if (out.size() > w) {
    out.erase(0, out.size() - w);
    cut = true;
  } else if (out.size() < w) {
    out.insert(0, w - out.size(), '0');
  }
  return !(n < 0 || cut);
}

bool ZeroPadText(std::string& text, int width, int showZero) {
  int n = 0;
  if (!pt::parseInt(text, n)) n = 0;
  return FormatZeroPadded(n, text, width, showZero);
}

std::string ZeroPaddedInt(int n, int width) {
  std::string out;
  FormatZeroPadded(n, out, width, 1);
  return out;
}
