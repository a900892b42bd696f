#pragma once
// Spreadsheet column letters (A..Z, AA, AB, ...) and number formats.

#include <string>
#include <string_view>

// The letters of a column index from 0: "A" to "Z", then "AA", "AB" and so
// on (bijective base 26: 25 -> "Z", 26 -> "AA", 701 -> "ZZ", 702 -> "AAA").
// Empty for a negative index.
[[nodiscard]] std::string ColumnLetters(int index);

// The letters of the absolute value of the index (-1 gives "B", not "").
[[nodiscard]] std::string ExcelColumnLetters(int index);

// The inverse of ColumnLetters: "A" -> 0, "Z" -> 25, "AA" -> 26; "" -> -1.
// Each character counts ((c - 'A') mod 26) + 1 in base 26; a character
// below 'A' counts as 'A'. Results beyond the int range stop at the largest
// int.
[[nodiscard]] int ColumnIndex(std::string_view letters);

