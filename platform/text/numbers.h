#pragma once
// Number text that does not depend on the process locale. The results equal
// those of C's printf and sscanf in the "C" locale: formatting rounds the
// exact binary value to nearest, ties to even, as glibc's printf does.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::text {

// "%d" / "%ld" / "%lld".
std::string formatInt(long long v);

// "%.*lf": fixed notation with `precision` decimals ("%lf" is precision 6).
std::string formatFixed(double v, int precision = 6);

// "%*.*lf": as formatFixed, right-aligned with blanks to at least `width`
// characters (a negative width aligns left, as printf's "-" flag does).
std::string formatFixedWidth(double v, int width, int precision);

// "%g" with `precision` significant digits ("%g" is precision 6).
std::string formatGeneral(double v, int precision = 6);

// "%.*e": one digit, `precision` decimals and a signed exponent of at least
// two digits ("1.50e+03"); "%.*E" when upperCase.
std::string formatScientific(double v, int precision = 6, bool upperCase = false);

// Like sscanf(s, "%lf"): skips leading white space, reads an optional sign,
// digits with an optional point and exponent, or "inf"/"nan". Returns false
// when no number starts the text. `consumed` receives the bytes read,
// including the skipped white space. Out-of-range values give +-HUGE_VAL or
// 0, as strtod does.
bool parseDouble(std::string_view s, double& out, std::size_t* consumed = nullptr);

// Like sscanf(s, "%d"): leading white space, an optional sign and digits.
// Returns false when no digit starts the text or the value does not fit.
bool parseInt(std::string_view s, int& out, std::size_t* consumed = nullptr);
bool parseInt64(std::string_view s, std::int64_t& out, std::size_t* consumed = nullptr);

}  // namespace platform::text
