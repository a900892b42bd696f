#pragma once
// Number text of the formula evaluator: how operands are read and how
// computed numbers are written. Internal to the formula library.

#include <string>
#include <string_view>

namespace formula_detail {

// An operand read as a number: the number at the start of the text, as
// "%lf" reads it; 0 when the text does not begin with one.
double readNumber(std::string_view text);

// An int read as "%d" reads it (0 when none); values beyond the int range
// are clamped to it.
int readInt(std::string_view text);

// x truncated toward zero and clamped to the int range (NaN gives 0).
int truncToInt(double x);

// A computed number: up to six decimals, trailing zeros dropped, no
// separators; the empty text for a value that is zero at six decimals.
std::string numberText(double x);

// True when a number token of the formula is a plain decimal number.
bool isNumberText(std::string_view text);

}  // namespace formula_detail
