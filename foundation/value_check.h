#pragma once
// Input types of edit fields and the check of a field's text against its
// type. An input type is a type text with two numbers:
//
//   ""                         anything
//   "NUMBER" [lower [upper]]   a plain decimal number; first number: most integer
//                              digits (<= 0: no limit); second: most decimals (0: no
//                              point, < 0: no limit). A bound "-" sets no bound on
//                              its side and "-+" none at all; an upper bound of 0
//                              sets no limit. "NUMBER" followed by a set of digits
//                              and signs ("NUMBER 0123456789.-") allows exactly the
//                              characters of the set instead of bounds.
//   "DOUBLE" ...               as "NUMBER"; "," in the inserted text is ignored.
//   "STRING" [allowed [forbidden]]  first number: longest text (GBK width; <= 0: no
//                              limit). The classes are "NOT" (everything),
//                              "UPPERCHAR", "LOWERCHAR", "SPACE", "DIGIT", "ASCII",
//                              "CHAR_DIGIT", "CHAR" or an explicit set of characters.
//   "MDBSTRING"                "STRING NOT |[]'": no characters that break SQL texts.
//   "CLASSNOSTRING" [sep]      a hierarchical code of digit levels joined by sep ("-"
//                              by default); first number: most separators (< 0: no
//                              limit); second: longest text (<= 0: no limit).
//   "TIMESTRING"               a date; first number: form code, hundreds digit year
//                              (4 digits, 1990 on), tens digit month, units digit day.
//   any other text             anything
//
// Every type, the empty one too, refuses a character outside GBK: the files
// that the original system reads hold GBK, and such a character has no form
// there (platform/text/gbk.h).
//
// The check answers 1 (allowed) or 0 (refused) and shows nothing. It has two
// modes: while typing, a text that can still become valid passes (a part of
// a date or code, a number below its lower bound); the final check of a
// whole value also enforces lower bounds, complete dates and codes that do
// not end in their separator. An empty text passes in both modes.

#include <string>
#include <string_view>
#include <vector>

enum class ValueCheckMode {
  Typing,  // the text may still grow: a prefix of a valid value passes
  Final,   // the text is the value as it will be kept
};

// Whether replacing nothing by `inserted` at `position` of `current` is
// allowed for the input type. The new text is the first `position` columns
// of `current` (GBK widths, as the byte positions of a double-byte edit),
// then `inserted`, then the rest of `current`. To check a whole text, pass it
// as `inserted` with an empty `current` and position 0. While typing,
// inserting nothing is always allowed; the final check tests the new text.
// Any type refuses a character outside GBK in `inserted`, and any type but
// the empty one a control character other than a tab or a line break.
int CheckValueByType(std::string_view inserted, std::string_view current, int position,
                     std::string_view type, int firstNumber, int secondNumber,
                     ValueCheckMode mode = ValueCheckMode::Typing);

// 1 when the first character of `character` belongs to the class, else 0.
// Keyword classes test ASCII characters by kind; any other character belongs
// to a class when the class text contains it. An empty class holds nothing.
int CheckCharClass(std::string_view classText, std::string_view character);

// 1 when every character of `text` belongs to the class (also for an empty
// text), -1 when none does, 0 when some do.
int CheckStringChars(std::string_view classText, std::string_view text);

// 1 when `code` is a well-formed hierarchical code: digits and separators
// only, no separator at either end or doubled, no level after the first
// starting with "0", and at most `maxSeparators` separators when that is 0
// or more. Else 0.
int CheckCodeSeparator(std::string_view code, int maxSeparators, char separator);

// The characters of `text` that the input type refuses by themselves, each
// once, in their order: a character outside GBK (any type), a control
// character other than a tab or a line break (any type but the empty one),
// and for a "STRING" type with character classes ("MDBSTRING" among them)
// one outside its allowed class or inside its forbidden one. Empty when the type refuses
// no character of the text (it may still refuse the text for its length or
// its form).
std::vector<std::string> RefusedCharacters(std::string_view text, std::string_view type);

// The message that names refused characters, for the caller to show: a line
// for the characters outside GBK (with their code points) and one for those
// the type does not allow. Empty for no characters.
std::string RefusedCharactersMessage(const std::vector<std::string>& chars);

// For a text read from a file: the message that names its first character
// outside GBK and its line ("第3行：字符…"), lines ended by LF, CR LF or CR;
// empty when every character has a GBK form.
std::string NonGbkLineMessage(std::string_view text);

// For a text written to a GBK file, where a character without a GBK form
// becomes "?": the note that names the first such character and its code
// point ("字符“😀”（U+1F600）不在GBK字符集内，文本文件中写为“?”。"); empty
// when every character has a GBK form.
std::string GbkLossMessage(std::string_view text);
