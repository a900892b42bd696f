/*
 * Converts column indexes to letters and back in base 26 without a zero digit, hence the shifts by
 * one.
 */
#include "foundation/qz_column.h"

#include <climits>

#include "platform/text/gbk.h"

namespace {

std::string lettersOf(long long index) {
  std::string out;
  for (long long n = index + 1; n > 0; n /= 26) {
    // Maps digits 1..26 to 0..25: index 701 starts as 702, gives Z, leaves 26, gives Z again.
    --n;
    out.insert(out.begin(), static_cast<char>('A' + n % 26));
  }
  return out;
}

}  // namespace

std::string ColumnLetters(int index) {
  if (index < 0) return {};
  return lettersOf(index);
}

std::string ExcelColumnLetters(int index) {
  // Widened first, so that negating the smallest int cannot overflow.
  const long long v = index;
  return lettersOf(v < 0 ? -v : v);
}

int ColumnIndex(std::string_view letters) {
  if (letters.empty()) return -1;
  long long value = 0;
  for (std::size_t i = 0; i < letters.size();) {
    const char32_t c = platform::text::decodeAt(letters, i);
    const long long digit = c < U'A' ? 0 : static_cast<long long>((c - U'A') % 26);
    value = value * 26 + digit + 1;
    // Tested at every character, so long input cannot overflow value.
    if (value > INT_MAX) return INT_MAX;
    i += platform::text::charLength(letters, i);
  }
  return static_cast<int>(value - 1);
}

