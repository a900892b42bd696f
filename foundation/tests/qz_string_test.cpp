/*
 * Pins down how the UTF-8 text helpers behave at their edges, such as cut characters, empty input,
 * carries and places out of range. Tables of cases are run through one helper at a time, with
 * Chinese text mixed in so that code working byte by byte would fail. The trimming and stepping
 * helpers edit their argument in place, so both the returned flag and the changed text are
 * checked. For pasted tables, the one-call functions and the grid class must agree on size and
 * cells, so they have to change together.
 */
#include "foundation/qz_string.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A search text that is not whole characters (a stray byte of a
// character) never splits a character of the text.
TEST(StrReplaceAll, NeverSplitsACharacter) {
  // The text is E4 B8 AD, E6 96 87, 78, E4 B8 AD. AD E6 does occur at offset 2, but across the end
  // of 中 and the start of 文, so a plain byte search would match there and break both.
  const std::string text = "中文x中";  // 中 is E4 B8 AD
  EXPECT_EQ(StrReplaceAll(text, "\xB8", "?"), text);
  EXPECT_EQ(StrReplaceAll(text, "\xE4", ""), text);
  EXPECT_EQ(StrReplaceAll(text, "\xAD\xE6", "-"), text);
  EXPECT_EQ(StrReplaceAll(text, "中", "z"), "z文xz");
  // A stray byte of the text itself is a character of its own.
  EXPECT_EQ(StrReplaceAll("a\xB8" "b中", "\xB8", "?"), "a?b中");
  EXPECT_EQ(StrReplaceAll("x", "xx", "y"), "x");
}

TEST(StrReplaceAll, Cases) {
  EXPECT_EQ(StrReplaceAll("1,234,567", ",", ""), "1234567");
  EXPECT_EQ(StrReplaceAll("aaa", "aa", "a"), "aa");  // replaced parts are not scanned again
  EXPECT_EQ(StrReplaceAll("a b", " ", "0"), "a0b");
  // An empty search text counts as no match; matching it at each position would never move
  // forward.
  EXPECT_EQ(StrReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(StrReplaceAll("科目-科目", "科目", "账户"), "账户-账户");
  EXPECT_EQ(StrReplaceAll("", "a", "b"), "");
}

// Mode 1 trims the left end and mode 2 the right, of spaces, tabs and line breaks. Mode 3 removes
// spaces wherever they stand but leaves tabs, and mode 0 changes nothing. The result is true when
// what remains is empty or blank, not when something was trimmed.
TEST(StrTrimMode, ModesAndBlankResult) {
  struct Case {
    const char* text;
    int mode;
    const char* want;
    bool blank;
  } cases[] = {
      {"  a b \t", 1, "a b \t", false}, {"  a b \t", 2, "  a b", false},
      {"  a b \t", 3, "ab\t", false},   {"  a b \t", 0, "  a b \t", false},
      {" \r\n\t", 1, "", true},         {" \r\n\t", 2, "", true},
      {"", 0, "", true},                {"  ", 0, "  ", true},
      {" \t ", 3, "\t", true},          {"　中文 ", 2, "　中文", false},  // full-width blank kept
  };
  for (const auto& c : cases) {
    std::string s = c.text;
    EXPECT_EQ(StrTrimMode(s, c.mode), c.blank) << c.text << " " << c.mode;
    EXPECT_EQ(s, c.want) << c.text << " " << c.mode;
  }
}

TEST(CharacterSets, TrimRemoveAndTest) {
  EXPECT_EQ(StrTrimSet(" \t现金 \r\n", " \t\r\n"), "现金");
  EXPECT_EQ(StrTrimSet("**收入*支出**", "*"), "收入*支出");
  EXPECT_EQ(StrTrimSet("、、现金、", "、"), "现金");
  EXPECT_EQ(StrTrimSet("xxx", "x"), "");
  EXPECT_EQ(StrTrimSet("abc", ""), "abc");

  // The set is worked through in order, one pass per character. The space pass meets a semicolon
  // and does nothing, the semicolon goes, and the comma pass meets a space, so "ab, " remains.
  // Reordering a set can change the result.
  EXPECT_EQ(StrTrimRightSet("ab, ;", " ;,"), "ab, ");
  EXPECT_EQ(StrTrimRightSet("C:\\data\\//", "/\\"), "C:\\data");
  // With the backslash first, its pass meets a slash and strips nothing; the slash pass then
  // uncovers a backslash that no later pass removes.
  EXPECT_EQ(StrTrimRightSet("C:\\data\\//", "\\/"), "C:\\data\\");
  EXPECT_EQ(StrTrimRightSet("金额元元", "元"), "金额");

  EXPECT_EQ(StrRemoveSet(" 1 2\t3\r\n", " \t\r\n"), "123");
  EXPECT_EQ(StrRemoveSet("现金，银行，", "，"), "现金银行");

  // No character of an empty text falls outside the set, so it passes; callers that need content
  // must test for empty themselves.
  EXPECT_TRUE(StrAllInSet("", "abc"));
  EXPECT_TRUE(StrAllInSet("cab", "abc"));
  EXPECT_FALSE(StrAllInSet("cabd", "abc"));
  EXPECT_TRUE(StrAllInSet("年月年", "年月日"));
  EXPECT_FALSE(StrAllInSet("年份", "年月日"));

  EXPECT_TRUE(IsAllDigits(""));
  EXPECT_TRUE(IsAllDigits("0123456789"));
  EXPECT_FALSE(IsAllDigits("12a"));
  EXPECT_FALSE(IsAllDigits("１２"));  // full-width digits are not digits
  EXPECT_TRUE(IsAllLetters("abcXYZ"));
  EXPECT_TRUE(IsAllLetters(""));
  EXPECT_FALSE(IsAllLetters("ab1"));
  EXPECT_FALSE(IsAllLetters("ab中"));
}

TEST(WordsAndLists, Cases) {
  EXPECT_EQ(StrFirstWord("SELECT * FROM"), "SELECT");
  EXPECT_EQ(StrFirstWord("现金\t日记账"), "现金");
  EXPECT_EQ(StrFirstWord("一行\r\n"), "一行");
  EXPECT_EQ(StrFirstWord("单词"), "单词");
  EXPECT_EQ(StrLeftOfLast("01-02-03", '-'), "01-02");
  // Without the separator the result is empty, not the whole text.
  EXPECT_EQ(StrLeftOfLast("01", '-'), "");
  EXPECT_EQ(StrLeftOfLast("现金-银行", '-'), "现金");

  EXPECT_TRUE(IntInList(5, 3, 1, 5, 9));
  EXPECT_FALSE(IntInList(9, 2, 1, 5, 9));  // only the first `count` values count
  EXPECT_FALSE(IntInList(4, 3, 1, 5, 9));
  EXPECT_FALSE(IntInList(4, 0));
  const std::string right = "RIGHT";
  EXPECT_TRUE(StrInList("RIGHT", 3, "LEFT", "MID", right));
  EXPECT_FALSE(StrInList("right", 3, "LEFT", "MID", right));  // byte-exact
  EXPECT_TRUE(StrInList("借", 2, "借", "贷"));
}

// Without a star the pattern must cover the whole text, so "ab" fails on abc. After a star, text
// left over at the end is allowed: for "*b?" on abcb the star skips a, b matches, the question
// mark takes c, and the last b may remain. A question mark stands for one character, not one byte.
TEST(MatchWildcard, SinglePass) {
  struct Case {
    const char* text;
    const char* pattern;
    bool want;
  } cases[] = {
      {"abc", "a*", true},       {"abc", "*b", true},      {"abc", "a?", false},
      {"abc", "a?c", true},      {"abc", "abc", true},     {"abc", "ab", false},
      {"abc", "*", true},        {"", "*", true},          {"", "", true},
      {"abc", "", false},        {"", "?", false},         {"abc", "???", true},
      {"abc", "????", false},    {"abc", "b*", false},     {"abc", "*c", true},
      {"abcb", "*b?", true},  // single pass: once floating, any rest may follow
      {"现金日记账", "现金*", true}, {"现金日记账", "??日*", true}, {"现金日记账", "?金*账", true},
      {"银行日记账", "现金*", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchWildcard(c.text, c.pattern), c.want) << c.text << " ~ " << c.pattern;
  }
  // The last two arguments replace the wildcards for one character and for any run.
  EXPECT_TRUE(MatchWildcard("1001-01", "1001-%", '_', '%'));
}

TEST(Fields, QuotesAndSeparators) {
  const std::string text = "a,\"b,c\",d";
  EXPECT_EQ(GetFieldCount(text, ',', '"'), 3);
  EXPECT_EQ(GetField(text, 0, ',', '"'), "a");
  // The quotes protect the comma but stay part of the field's value.
  EXPECT_EQ(GetField(text, 1, ',', '"'), "\"b,c\"");
  EXPECT_EQ(GetField(text, 2, ',', '"'), "d");
  EXPECT_EQ(GetField(text, 3, ',', '"'), "");
  EXPECT_EQ(GetField(text, -1, ',', '"'), "");
  // A quote of 0 turns quoting off, so all three commas split and the quotes are plain text;
  // leaving the argument out does the same.
  EXPECT_EQ(GetFieldCount(text, ',', 0), 4);
  EXPECT_EQ(GetField(text, 2, ','), "c\"");

  // There is one field more than there are separators, so empty text has one. Since an index out
  // of range also reads as empty, only the count tells a missing field from an empty one.
  EXPECT_EQ(GetFieldCount("", ','), 1);
  EXPECT_EQ(GetField("", 0, ','), "");
  EXPECT_EQ(GetFieldCount("现金/收入/RIGHT//", '/'), 5);
  EXPECT_EQ(GetField("现金/收入/RIGHT//", 1, '/'), "收入");
  EXPECT_EQ(GetField("现金/收入/RIGHT//", 3, '/'), "");
  EXPECT_EQ(GetField("现金/收入/RIGHT//", 4, '/'), "");
}

// Both kinds of slash separate, and the extension comes back in upper case. A dot counts only in
// the last part, so C:\A.B\C has no extension. A path ending in a separator has no title, and its
// folder is the one above.
TEST(PathPieces, Cases) {
  struct Case {
    const char* path;
    const char* ext;
    const char* title;
    const char* dir;
  } cases[] = {
      {"C:\\A\\B.TXT", "TXT", "B", "C:\\A"},
      {"C:\\B.txt", "TXT", "B", "C:"},
      {"C:/A/b.lvd", "LVD", "b", "C:/A"},
      {"/home/用户/2024年.lvd", "LVD", "2024年", "/home/用户"},
      {"C:\\A.B\\C", "", "C", "C:\\A.B"},
      {"C:\\A\\", "", "", "C:"},
      {"name.tar.gz", "GZ", "name.tar", ""},
      {"noext", "", "noext", ""},
      {"\\x.txt", "TXT", "x", ""},
      {"C:\\\\x.txt", "TXT", "x", ""},  // the folder part would end with a separator
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetPathExt(c.path), c.ext) << c.path;
    EXPECT_EQ(GetPathTitle(c.path), c.title) << c.path;
    EXPECT_EQ(GetPathDir(c.path), c.dir) << c.path;
    EXPECT_TRUE(PathExtIs(c.path, c.ext)) << c.path;
    EXPECT_FALSE(PathExtIs(c.path, "RVN")) << c.path;
  }
  EXPECT_TRUE(PathExtIs("C:\\报表\\年报.rvn", "RVN"));
  EXPECT_FALSE(PathExtIs("C:\\报表.RVN\\年报", "RVN"));
  EXPECT_FALSE(PathExtIs("a.RVNX", "RVN"));
}

// CR and LF together are one break in either order, so "d\n\re" is two rows. A break at the very
// end opens no new row, which gives "a\n\n" two. The widest row sets the columns.
TEST(PastedGrid, StatsAndCells) {
  struct Case {
    const char* text;
    int rows, columns;
  } cases[] = {
      {"a\tb\r\nc\td\r\n", 2, 2}, {"a\tb", 1, 2}, {"", 1, 1},
      {"a\tb\tc\nd\n\re\rf", 4, 3}, {"现金\t100\n银行\t200", 2, 2},
      {"a\n\n", 2, 1},
  };
  for (const auto& c : cases) {
    int rows = -9, columns = -9;
    TextLineStats(c.text, rows, columns);
    EXPECT_EQ(rows, c.rows) << c.text;
    EXPECT_EQ(columns, c.columns) << c.text;
  }
  const char* block = "现金\t100\r\n银行\t200\r\n";
  EXPECT_EQ(GetTextGridCell(block, 0, 0), "现金");
  EXPECT_EQ(GetTextGridCell(block, 1, 1), "200");
  EXPECT_EQ(GetTextGridCell(block, 1, 2), "");
  EXPECT_EQ(GetTextGridCell(block, 5, 0), "");

  // The grid split once gives the same size and the same cells.
  for (const auto& c : cases) {
    const QzTextGrid grid(c.text);
    EXPECT_EQ(grid.Rows(), c.rows) << c.text;
    EXPECT_EQ(grid.Columns(), c.columns) << c.text;
    // Runs from -1 to past the far edge, so both ways must also agree on places outside the table.
    for (int r = -1; r < c.rows + 2; ++r)
      for (int k = -1; k < c.columns + 2; ++k)
        EXPECT_EQ(grid.Cell(r, k), GetTextGridCell(c.text, r, k)) << c.text << " " << r << "," << k;
  }
}

// A block copied from a spreadsheet whose cells hold line breaks, tabs or
// quotes has those cells quoted; they stay one cell each, on one line (line
// breaks and tabs become spaces). A quote elsewhere,
// or a quoted text that needed no quoting, is taken as it stands.
TEST(PastedGrid, CellsQuotedAsSpreadsheetsWriteThem) {
  using Cells = std::vector<std::vector<std::string>>;
  // Quotes are dropped only if the closing one ends the cell and the content holds a break, tab or
  // quote. Six quotes in a row lose the outer pair, and the four inside halve to two.
  struct Case {
    const char* text;
    Cells cells;
  } cases[] = {
      {"\"a\nb\"\tx\r\ny\tz\r\n", {{"a b", "x"}, {"y", "z"}}},
      {"\"a\r\nb\"\tx\ny\t\"1\t2\"", {{"a b", "x"}, {"y", "1 2"}}},
      {"\"说\"\"好\"\"\"\t3\n", {{"说\"好\"", "3"}}},
      {"x\t\"\"\"\"\"\"\n", {{"x", "\"\""}}},
      {"\"\n\"\n\"\t\"", {{" "}, {" "}}},
      // Taken as they stand.
      {"a\"b\tc\n", {{"a\"b", "c"}}},
      {"\"abc\"\t\"\"\n", {{"\"abc\"", "\"\""}}},
      {"\"a\nb\"c\td\n", {{"\"a"}, {"b\"c", "d"}}},
      {"\"a\nb\tc\n", {{"\"a"}, {"b", "c"}}},
      {"\"a\"\"b\"x\n", {{"\"a\"\"b\"x"}}},
  };
  for (const auto& c : cases) {
    const QzTextGrid grid(c.text);
    // Each row's cells, without the empty ones past its last.
    Cells cells;
    for (int r = 0; r < grid.Rows(); ++r) {
      std::vector<std::string> row;
      for (int k = 0; k < 4; ++k) row.emplace_back(grid.Cell(r, k));
      while (row.size() > 1 && row.back().empty()) row.pop_back();
      cells.push_back(row);
    }
    EXPECT_EQ(cells, c.cells) << c.text;
    int rows = 0, columns = 0;
    TextLineStats(c.text, rows, columns);
    EXPECT_EQ(rows, grid.Rows()) << c.text;
    EXPECT_EQ(columns, grid.Columns()) << c.text;
    EXPECT_EQ(GetTextGridCell(c.text, 0, 0), grid.Cell(0, 0)) << c.text;
  }
}

// The pending argument carries a high surrogate from one call to the next, so the caller must keep
// the same variable, starting at 0, while typing goes on.
TEST(TypedCharText, PendingSurrogates) {
  int pending = 0;
  EXPECT_EQ(TypedCharText(pending, 'a'), "a");
  EXPECT_EQ(TypedCharText(pending, 0x08), "");  // backspace
  EXPECT_EQ(TypedCharText(pending, 0x4E2D), "中");
  EXPECT_EQ(TypedCharText(pending, 0xD840), "");
  EXPECT_EQ(pending, 0xD840);
  EXPECT_EQ(TypedCharText(pending, 0x0D), "");  // a control leaves the pending unit
  EXPECT_EQ(pending, 0xD840);
  // The pair joins as 0x10000 + (0x40 << 10) + 0 = 0x20000.
  EXPECT_EQ(TypedCharText(pending, 0xDC00), "\xF0\xA0\x80\x80");  // U+20000
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(TypedCharText(pending, 0xDC00), "");  // a lone low surrogate
  EXPECT_EQ(TypedCharText(pending, 0xD840), "");
  EXPECT_EQ(TypedCharText(pending, 'b'), "b");  // the unpaired surrogate is dropped
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(TypedCharText(pending, 0x20000), "\xF0\xA0\x80\x80");
}

TEST(DoubleWidthPositions, FixEndAndBytePos) {
  const std::string word = "a中b";
  // The bytes are 61, E4 B8 AD, 62: a cut after two or three bytes drops the unfinished character
  // whole.
  EXPECT_EQ(StrFixDbcsEnd(word), word);
  EXPECT_EQ(StrFixDbcsEnd(word.substr(0, 2)), "a");  // cut after the first byte of 中
  EXPECT_EQ(StrFixDbcsEnd(word.substr(0, 3)), "a");
  EXPECT_EQ(StrFixDbcsEnd(word.substr(0, 4)), "a中");
  EXPECT_EQ(StrFixDbcsEnd(""), "");
  EXPECT_EQ(StrFixDbcsEnd("\xF0\xA0\x80"), "");

  // Positions count 中 as two, not as its three UTF-8 bytes: a is 0, 中 takes 1 and 2, b is 3, and 4
  // is past the end. The result is 0 for a single-width character, 1 or 2 for a half of a double
  // one, and -1 outside the text.
  const int want[] = {0, 1, 2, 0, -1};
  for (int pos = 0; pos < 5; ++pos) EXPECT_EQ(GetDbcsBytePos(word, pos), want[pos]) << pos;
  EXPECT_EQ(GetDbcsBytePos(word, -1), -1);
  EXPECT_EQ(GetDbcsBytePos("", 0), -1);
}

// The digits at the end step up for 1 and down for 0, keeping their width: A099 carries through
// both nines to A100. If they would wrap, or none stand at the end, the call returns false and the
// text stays. A carry does not cross other characters, so 1-9 cannot step up.
TEST(StepTrailingNumber, CarryAndBorrow) {
  struct Case {
    const char* text;
    int up;
    const char* want;
    bool ok;
  } cases[] = {
      {"A099", 1, "A100", true},  {"A10", 0, "A09", true},   {"A999", 1, "A999", false},
      {"A000", 0, "A000", false}, {"2004", 1, "2005", true}, {"凭证09", 1, "凭证10", true},
      {"ABC", 1, "ABC", false},   {"", 0, "", false},        {"1-9", 1, "1-9", false},
      {"0", 0, "0", false},       {"19", 0, "18", true},
  };
  for (const auto& c : cases) {
    std::string s = c.text;
    EXPECT_EQ(StepTrailingNumber(s, c.up), c.ok) << c.text;
    EXPECT_EQ(s, c.want) << c.text;
  }
}

TEST(StringArrays, ClearFillAndCopy) {
  CQzStringArray items = {"a", "b", "c"};
  CQzStringArray copy = items;
  // Empties the items but keeps their number, so the fill below still has three places to set.
  StrArrayClearItems(items);
  EXPECT_EQ(items, (std::vector<std::string>{"", "", ""}));
  StrArrayFill(items, "零");
  EXPECT_EQ(items, (std::vector<std::string>{"零", "零", "零"}));
  EXPECT_EQ(copy, (std::vector<std::string>{"a", "b", "c"}));  // copies are independent
}

}  // namespace
