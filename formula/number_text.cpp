#include "formula/number_text.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "foundation/qz_number.h"
#include "platform/text/numbers.h"

namespace formula_detail {

double readNumber(std::string_view text) {
  double value = 0;
  if (!platform::text::parseDouble(text, value)) return 0;
  return value;
}

int readInt(std::string_view text) {
  std::int64_t value = 0;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                             text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
    ++i;
  std::size_t digits = i;
  if (digits < text.size() && (text[digits] == '-' || text[digits] == '+')) ++digits;
  if (platform::text::parseInt64(text, value)) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
  }
  // Digits too many for 64 bits: the value lies beyond the int range.
  if (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
    return text[i] == '-' ? INT_MIN : INT_MAX;
  return 0;
}

int truncToInt(double x) {
  if (std::isnan(x)) return 0;
  x = std::trunc(x);
  if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(x);
}

std::string numberText(double x) {
  // Whole numbers of moderate size are by far the most frequent results;
  // they are written directly (DoubleToText gives the same digits for them).
  if (x > -2147483648.0 && x < 2147483648.0 && x == std::trunc(x)) {
    if (x == 0) return std::string();
    return platform::text::formatInt(static_cast<long long>(x));
  }
  return DoubleToText(x);
}

bool isNumberText(std::string_view text) { return IsNumberText(text, -1, -1) != 0; }

}  // namespace formula_detail
