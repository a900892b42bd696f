#pragma once
// Number text of the whole program: the one number formatter (widths,
// minimum decimals, thousands separators, a row of "*" when a number does
// not fit), rounding, the strict number-text test and parsing, zero-padded
// integers and a few integer helpers.
//
// Every function is locale-free: "." is the decimal point and "," the
// thousands separator whatever the process locale says. None keeps state.
// Flags that are "int" take 0 for off and any other value for on; results
// that are "int" flags are 1 or 0.

#include <string>
#include <string_view>

// Values closer to zero than this count as zero (NumSign, FormatNumber).
inline constexpr double kQzZeroTolerance = 1e-7;

// x rounded to `decimals` decimals, halves away from zero, as accountants
// round: the shortest decimal text that reads back as x (the number as the
// user typed it) is rounded, so 2.675 gives 2.68 and 1.005 gives 1.01 though
// their doubles lie just below the half. A result of arithmetic whose text
// needs more than 15 significant digits is read at 15 (0.015 * 11 is the
// half 0.165) where the decimals asked for lie within them. Negative
// `decimals` (and more than 350, where nothing is left to round) return x
// unchanged.
[[nodiscard]] double RoundTo(double x, int decimals);

// Formats x for display.
//   width        0: natural length; > 0: right-aligned in that many
//                characters (at most 1024: wider widths count as 1024) (separators are left out when they would not fit,
//                and the field is filled with "*" when the digits do not fit).
//   minDecimals  decimals always shown (below 0 counts as 0).
//   precision    x is rounded to this many decimals (at least minDecimals);
//                trailing zeros beyond minDecimals are dropped, and a bare
//                trailing point with them.
//   showZero     0: a value that rounds to zero gives `width` blanks (the
//                empty text for width 0). Otherwise a value within 1e-7 of
//                zero is printed as 0 with minDecimals decimals, right-aligned
//                in `width` (a negative width aligns it left).
//   prefix       when not empty and the result is not blank, the result is
//                the prefix followed by the result without its blanks (the
//                alignment is given up).
// FormatNumber(1234567.891, 0, 0, 2, 0) == "1,234,567.89";
// FormatNumber(-1234.5, 8, 2, 2, 0) == "-1234.50"; FormatNumber(1234.5, 5, 2, 2, 0) == "*****".
[[nodiscard]] std::string FormatNumber(double x, int width, int minDecimals, int precision,
                                       int showZero, std::string_view prefix = {});

// FormatNumber of n as a double.
[[nodiscard]] std::string FormatIntNumber(int n, int width, int minDecimals, int precision,
                                          int showZero, std::string_view prefix = {});

// FormatNumber(x, 0, minDecimals, precision, 0) without the thousands
// separators ("1234567.50"): the form cell values are stored in. Whole
// numbers are written directly.
[[nodiscard]] std::string FormatPlainNumber(double x, int minDecimals, int precision);

// Up to six decimals, trailing zeros dropped, no separators ("1234.5");
// the empty text for a value that rounds to zero.
[[nodiscard]] std::string DoubleToText(double x);

// True when `text` is a plain decimal number: an optional leading "-", digits
// and at most one ".", nothing else (no "+", blank, exponent or other byte).
// Leading zeros of the integer part and trailing zeros of the decimals do not
// count against the limits. maxIntDigits <= 0 and maxDecimals < 0 mean no
// limit; maxDecimals == 0 refuses any ".". The empty text, "-" and "." pass.
[[nodiscard]] bool IsNumberText(std::string_view text, int maxIntDigits, int maxDecimals);

// The value of a number text (as IsNumberText(text, -1, -1) accepts it);
// 0 for any other text.
[[nodiscard]] double StrToDouble(std::string_view text);

// `defaultValue` when the text is empty or only blanks, tabs, CR and LF.
// Otherwise the integer part of the text when the text as given (untrimmed)
// is a number text: "12.7" gives 12, " 12" gives 0. A number that does not
// fit an int gives 0.
[[nodiscard]] int StrToInt(std::string_view text, int defaultValue = 0);

// The same operation as StrToInt.
[[nodiscard]] int StrToIntEx(std::string_view text, int defaultValue = 0);

// 1 above 1e-7, -1 below -1e-7, else 0.
[[nodiscard]] int NumSign(double x);

// The lesser (the first when equal) / the greater of two ints.
[[nodiscard]] int MinInt(int a, int b);
[[nodiscard]] int MaxInt(int a, int b);

// The absolute value; the least int, which has no positive counterpart,
// gives the greatest int.
[[nodiscard]] int AbsInt(int n);

// Writes |n| as decimal digits into `out`: padded on the left with "0" to
// `width`, or cut to its rightmost `width` digits when longer. With n == 0
// and showZero clear, `out` becomes empty. Returns true when `out` shows n
// exactly, false when n was negative, digits were cut or a zero was left empty.
// FormatZeroPadded(7, s, 3, 1) gives "007"; (1234, s, 3, 1) gives "234" and false.
bool FormatZeroPadded(int n, std::string& out, int width, int showZero);

// Reads an int from `text` as "%d" does (0 when none can be read or it does
// not fit) and rewrites `text` with FormatZeroPadded. Returns its result.
bool ZeroPadText(std::string& text, int width, int showZero);

// The text FormatZeroPadded writes for n with showZero set.
[[nodiscard]] std::string ZeroPaddedInt(int n, int width);
