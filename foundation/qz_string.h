#pragma once
// Text helpers used throughout the program: replacing, trimming, character
// sets, fields of separated texts, path pieces, pasted grid text, typed
// characters, character positions by display width, stepping the number at
// the end of a code, and string arrays.
//
// Texts are UTF-8. A "character" is a whole UTF-8 sequence: no function here
// ever splits one. Where positions count columns they count as the double-
// byte code page does: 1 for an ASCII character, 2 for any other
// (platform/text/gbk.h). Separator, quote and wildcard arguments of type
// `char` are ASCII characters; in UTF-8 they never match inside a Chinese
// character. Results that are flags are bool; int flag arguments take 0 for
// off and anything else for on.

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// A string array with value semantics, the element type of dynamic arrays
// and column lists.
using CQzStringArray = std::vector<std::string>;

// A copy of `text` with every occurrence of `search` replaced, scanning left
// to right; replaced parts are not scanned again. An empty `search` returns
// the text unchanged.
[[nodiscard]] std::string StrReplaceAll(std::string_view text, std::string_view search,
                                        std::string_view replacement);

// Trims `text` in place. mode 1: leading white space (blank, tab, CR, LF,
// VT, FF); 2: trailing white space; 3: every blank " "; any other mode leaves
// the text alone. Returns true when the text as given held only white space
// or nothing, so mode 0 just tests for a blank text.
bool StrTrimMode(std::string& text, int mode);

// The text without its leading and trailing characters that belong to `set`.
[[nodiscard]] std::string StrTrimSet(std::string_view text, std::string_view set);

// Trailing characters removed set character by set character: for each
// character of `set`, in the order of the set, every copy of it that ends
// the text is removed; a set character already passed is not removed again.
// StrTrimRightSet("ab, ;", " ;,") == "ab, " (the blank came before ";").
[[nodiscard]] std::string StrTrimRightSet(std::string_view text, std::string_view set);

// The text without any character of `set`.
// text.substr(pos, n), empty when pos lies past the end.
[[nodiscard]] std::string StrPart(std::string_view text, std::size_t pos, std::size_t n);

// The integer a text begins with, as scanf's "%d" reads it (leading blanks
// and a sign allowed), 0 when it begins with none. A number beyond the int
// range gives the greatest (or, negative, the least) int, never a wrapped
// value.
[[nodiscard]] int StrScanInt(const std::string& text);

[[nodiscard]] std::string StrRemoveSet(std::string_view text, std::string_view set);

// True when every character of the text is in `set` (true for "").
[[nodiscard]] bool StrAllInSet(std::string_view text, std::string_view set);

// True when every character is a decimal digit 0-9 (true for "").
[[nodiscard]] bool IsAllDigits(std::string_view text);

// True when every character is an ASCII letter (true for "").
[[nodiscard]] bool IsAllLetters(std::string_view text);

// The part before the first blank, tab, CR or LF; the whole text when there
// is none.
[[nodiscard]] std::string StrFirstWord(std::string_view text);

// The part before the last occurrence of `c`; empty when `c` does not occur.
// StrLeftOfLast("01-02-03", '-') == "01-02" (the parent of a code).
[[nodiscard]] std::string StrLeftOfLast(std::string_view text, char c);

// True when `key` equals one of the first `count` values. Call as
// IntInList(n, 3, 1, 5, 9).
template <typename... Ints>
[[nodiscard]] bool IntInList(int key, int count, Ints... values) {
  static_assert((std::is_convertible_v<Ints, int> && ...), "IntInList takes ints");
  [[maybe_unused]] int i = 0;
  return ((i++ < count && key == static_cast<int>(values)) || ...);
}

// True when `text` equals one of the first `count` texts, byte for byte.
// Call as StrInList(s, 2, "LEFT", "RIGHT").
template <typename... Texts>
[[nodiscard]] bool StrInList(std::string_view text, int count, const Texts&... values) {
  static_assert((std::is_convertible_v<const Texts&, std::string_view> && ...),
                "StrInList takes texts");
  [[maybe_unused]] int i = 0;
  return ((i++ < count && text == std::string_view(values)) || ...);
}

// Matches `text` against `pattern` in which `one` stands for one character
// and `run` for any run of characters. A single left-to-right pass without
// backtracking: each literal piece matches its first occurrence; until the
// first run wildcard pieces must follow directly, and once one was seen
// anything may also follow the last piece. So "abc" matches "a*" and "*b"
// but not "a?".
[[nodiscard]] bool MatchWildcard(std::string_view text, std::string_view pattern,
                                 char one = '?', char run = '*');

// Number of fields of `text` split at `separator`: separators outside
// quotes plus one (1 for ""). Each `quote` character toggles between inside
// and outside quotes; quote 0 means none.
[[nodiscard]] int GetFieldCount(std::string_view text, char separator, char quote = 0);

// The field with that index (from 0), quote characters kept in it; empty
// when there is no such field.
[[nodiscard]] std::string GetField(std::string_view text, int index, char separator,
                                   char quote = 0);

// Path pieces. "/" and "\" both separate folders.
// The extension after the last "." that follows the last separator, with
// ASCII letters upper-cased; empty when there is none ("a\b.txt" -> "TXT").
[[nodiscard]] std::string GetPathExt(std::string_view path);
// Whether GetPathExt(path) equals `upperExt` (given in capitals), without
// building it.
[[nodiscard]] bool PathExtIs(std::string_view path, std::string_view upperExt);
// The file name without its folder and extension ("C:\A\B.TXT" -> "B").
[[nodiscard]] std::string GetPathTitle(std::string_view path);
// With one trailing separator dropped, the part before the last separator,
// its separators kept as written ("C:\A\B.TXT" -> "C:\A", "C:\B.TXT" ->
// "C:", "/home/u/a.lvd" -> "/home/u"); empty when there is no separator or
// the result would end with a separator (or be empty).
[[nodiscard]] std::string GetPathDir(std::string_view path);

// A pasted block or a text file of tab-separated lines, as spreadsheets
// write them. CR LF, LF CR and CR count as line breaks. A cell that starts
// with a quote and holds a line break, a tab or a doubled quote is read as a
// spreadsheet writes such a cell: up to its closing quote, "" standing for
// one quote, so its line breaks and tabs stay in that one cell, each made a
// space (a cell holds one line). Any other text is taken as it stands,
// quotes and all.
//
// Split once: the rows (a last line without a line break counts, at least
// 1), the columns (cells of the first line) and each cell in constant time,
// so that reading a long file takes time in proportion to its length.
class QzTextGrid {
 public:
  explicit QzTextGrid(std::string_view text);
  int Rows() const { return m_rows; }
  int Columns() const { return m_columns; }
  // The cell; empty when there is none.
  std::string_view Cell(int row, int column) const;
  // The number of cells the row holds (0 when there is no such row).
  int CellsInRow(int row) const {
    if (row < 0 || row >= m_rows) return 0;
    const std::size_t r = static_cast<std::size_t>(row);
    return static_cast<int>(m_firstCell[r + 1] - m_firstCell[r]);
  }

 private:
  std::string m_text;                    // the cells' texts, one after another
  std::vector<std::size_t> m_cellStart;  // where each cell starts in m_text, line after line
  std::vector<std::size_t> m_cellEnd;    // where each cell ends
  std::vector<std::size_t> m_firstCell;  // index of each line's first cell, and one past the last
  int m_rows = 1;
  int m_columns = 1;
};

// The size of a pasted block as QzTextGrid reads it: `rows` lines, at least
// 1, and `columns` cells in the first line.
void TextLineStats(std::string_view text, int& rows, int& columns);

// The cell at that row and column (from 0) of a pasted block, as QzTextGrid
// reads it; empty when there is none.
[[nodiscard]] std::string GetTextGridCell(std::string_view text, int row, int column);

// The text that one typed character adds to an edit. `c` is a character
// code as key events deliver it: a Unicode code point or a UTF-16 code unit.
// Control characters give "". A high surrogate is kept in `pending` and gives
// ""; the low surrogate that follows completes the character. Any other
// printable code gives its UTF-8 text and clears `pending` (an unpaired
// surrogate is dropped). `pending` starts as 0.
[[nodiscard]] std::string TypedCharText(int& pending, int c);

// The text without a cut character at its end (an incomplete UTF-8
// sequence left by cutting bytes); unchanged otherwise.
[[nodiscard]] std::string StrFixDbcsEnd(std::string_view text);

// What stands at display column `position` (from 0, ASCII 1 column wide,
// other characters 2): 0 a one-column character, 1 the first column of a
// two-column character, 2 its second column, -1 beyond the end (or
// negative).
[[nodiscard]] int GetDbcsBytePos(std::string_view text, int position);

// Adds 1 to (up != 0) or subtracts 1 from the run of digits that ends `text`,
// in place, keeping its width: "A099" -> "A100", "A10" down -> "A09".
// Returns false, leaving the text unchanged, when the text does not end in a
// digit or the carry or borrow would leave the run ("A999" up, "A000" down).
bool StepTrailingNumber(std::string& text, int up);

// Every element set to the empty text, the count kept.
void StrArrayClearItems(std::vector<std::string>& items);

// Every element set to `text`.
void StrArrayFill(std::vector<std::string>& items, std::string_view text);
