#include "foundation/value_check.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* type;
  int first;
  int second;
  const char* text;
  int typing;  // result of the check while typing
  int final;   // result of the final check of the whole value
};

// Checks each text as a whole (empty current text, position 0) in both modes.
void checkTable(const Case* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(CheckValueByType(c.text, "", 0, c.type, c.first, c.second), c.typing)
        << '"' << c.type << "\" " << c.first << ' ' << c.second << " \"" << c.text << "\" typing";
    EXPECT_EQ(CheckValueByType(c.text, "", 0, c.type, c.first, c.second, ValueCheckMode::Final),
              c.final)
        << '"' << c.type << "\" " << c.first << ' ' << c.second << " \"" << c.text << "\" final";
  }
}

template <std::size_t N>
void checkTable(const Case (&cases)[N]) {
  checkTable(cases, N);
}

}  // namespace

TEST(CheckValueByType, EmptyAndUnknownTypesAllowEverything) {
  const Case cases[] = {
      {"", -1, -1, "任何 text '|", 1, 1},
      {"PASSWORD", 3, 3, "abcdef", 1, 1},
      {"NUMBER", -1, -1, "", 1, 1},
      {"TIMESTRING", 111, 0, "", 1, 1},
  };
  checkTable(cases);
  // Inserting nothing is allowed while typing, whatever the type and text.
  EXPECT_EQ(CheckValueByType("", "abc", 1, "NUMBER", 3, 2), 1);
  EXPECT_EQ(CheckValueByType("", "2024", 4, "TIMESTRING", 111, 0), 1);
}

TEST(CheckValueByType, NumberDigitsAndDecimals) {
  const Case cases[] = {
      {"NUMBER", 3, 2, "123.45", 1, 1},
      {"NUMBER", 3, 2, "1234", 0, 0},
      {"NUMBER", 3, 2, "1.234", 0, 0},
      {"NUMBER", 3, 2, "0012.50", 1, 1},  // leading and trailing zeros do not count
      {"NUMBER", 3, 2, "-12.5", 1, 1},
      {"NUMBER", 3, 2, "-", 1, 0},       // on its way to a number only
      {"NUMBER", 3, 2, ".", 1, 0},
      {"NUMBER", 3, 2, "-.", 1, 0},
      {"NUMBER", 3, 2, ".5", 1, 1},
      {"NUMBER", 3, 0, "12.", 0, 0},     // no decimal point at all
      {"NUMBER", -1, -1, "123456789.123456", 1, 1},
      {"NUMBER", -1, -1, "1e5", 0, 0},
      {"NUMBER", -1, -1, "+1", 0, 0},
      {"NUMBER", -1, -1, "1 2", 0, 0},
      {"NUMBER", -1, -1, "1-2", 0, 0},
      {"NUMBER", -1, -1, "１２", 0, 0},   // full-width digits are not digits
      {"  NUMBER", 2, 0, "12", 1, 1},     // leading blanks of the type are ignored
  };
  checkTable(cases);
}

TEST(CheckValueByType, NumberBounds) {
  const Case cases[] = {
      {"NUMBER 0 100", -1, -1, "-", 0, 0},
      {"NUMBER 0 100", -1, -1, "-5", 0, 0},
      {"NUMBER 0 100", -1, -1, "150", 0, 0},
      {"NUMBER 0 100", -1, -1, "100", 1, 1},
      {"NUMBER 0 100", -1, -1, "0", 1, 1},
      {"NUMBER 0", -1, 0, "7", 1, 1},
      {"NUMBER 0", -1, 0, "-7", 0, 0},
      {"NUMBER 1", -1, 0, "0", 1, 0},      // the lower bound holds for final values
      {"NUMBER 1 13", -1, 0, "1", 1, 1},
      {"NUMBER 1 13", -1, 0, "0", 1, 0},
      {"NUMBER 1 13", -1, 0, "13", 1, 1},
      {"NUMBER 1 13", -1, 0, "14", 0, 0},
      {"NUMBER 10 20", -1, -1, "1", 1, 0},  // 1 on the way to 15
      {"NUMBER 10 20", -1, -1, "15", 1, 1},
      {"NUMBER 10 20", -1, -1, "25", 0, 0},
      {"NUMBER 100 900", -1, -1, "99", 1, 0},
      {"NUMBER 100 900", -1, -1, "900", 1, 1},
      {"NUMBER -50 0", -1, -1, "-60", 0, 0},
      {"NUMBER -50 0", -1, -1, "-50", 1, 1},
      {"NUMBER -50 0", -1, -1, "30", 1, 1},  // an upper bound of 0 sets no limit
      {"NUMBER -50 0", -1, -1, "-", 1, 0},
      {"NUMBER -1 1", -1, -1, "-1", 1, 1},
      {"NUMBER -1 1", -1, -1, "-1.5", 0, 0},
      {"NUMBER -1 1", -1, -1, "1.5", 0, 0},
      {"NUMBER -1 1", -1, -1, "0.5", 1, 1},
      {"NUMBER -100 -10", -1, -1, "-1", 1, 0},  // -1 on the way to -15
      {"NUMBER -100 -10", -1, -1, "-15", 1, 1},
      {"NUMBER -100 -10", -1, -1, "5", 0, 0},
      {"NUMBER -100 -10", -1, -1, "-150", 0, 0},
      {"NUMBER - 100", -1, -1, "-500", 1, 1},
      {"NUMBER - 100", -1, -1, "150", 0, 0},
      {"NUMBER -+", -1, -1, "-5000", 1, 1},
      {"NUMBER 0 -", -1, -1, "5000", 1, 1},
      {"NUMBER 0 -", -1, -1, "-1", 0, 0},
      {"NUMBER 0   1 0", -1, -1, "10", 1, 1},   // blanks in the upper bound are dropped
      {"NUMBER 0   1 0", -1, -1, "11", 0, 0},
  };
  checkTable(cases);
}

TEST(CheckValueByType, NumberWithASetOfCharacters) {
  const Case cases[] = {
      {"NUMBER 0123456789.-", -1, -1, "-12.5", 1, 1},  // negative numbers are accepted
      {"NUMBER 0123456789.-", -1, -1, "-", 1, 0},
      {"NUMBER 0123456789.-", -1, -1, "12", 1, 1},
      {"NUMBER 0123456789.-", -1, 2, "1.234", 0, 0},   // the limits still hold
      {"NUMBER 0123456789.", -1, -1, "-12", 0, 0},
      {"NUMBER 0123456789.", -1, -1, "12.5", 1, 1},
      {"NUMBER 0123456789", -1, -1, "12.5", 0, 0},
      {"NUMBER 0123456789", -1, -1, "125", 1, 1},
  };
  checkTable(cases);
}

TEST(CheckValueByType, DoubleIgnoresCommasOfTheInsertedText) {
  const Case cases[] = {
      {"DOUBLE", -1, -1, "1,234.50", 1, 1},
      {"DOUBLE", 3, 2, "1,234", 0, 0},
      {"DOUBLE 0 100", -1, -1, "1,00", 1, 1},
      {"DOUBLE 0 100", -1, -1, "1,000", 0, 0},
      {"DOUBLE 0 100", -1, -1, "-1", 0, 0},
      {"DOUBLE", -1, -1, ",", 1, 1},   // nothing is left to check
      {" DOUBLE", -1, -1, "1,234", 1, 1},  // not "DOUBLE" at the start: any type
  };
  checkTable(cases);
  // Commas already in the current text are not removed.
  EXPECT_EQ(CheckValueByType("5", "1,23", 4, "DOUBLE", -1, -1), 0);
}

TEST(CheckValueByType, StringLengthsAndClasses) {
  const Case cases[] = {
      {"STRING", -1, -1, "任何 'text'|", 1, 1},
      {"STRING", 4, -1, "现金", 1, 1},        // lengths are GBK widths
      {"STRING", 4, -1, "现金a", 0, 0},
      {"STRING", 4, -1, "abcd", 1, 1},
      {"STRING DIGIT", 4, -1, "1234", 1, 1},
      {"STRING DIGIT", 4, -1, "12345", 0, 0},
      {"STRING DIGIT", 4, -1, "12a", 0, 0},
      {"STRING DIGIT", 4, -1, "１", 0, 0},
      {"STRING CHAR", -1, -1, "abcXYZ", 1, 1},
      {"STRING CHAR", -1, -1, "现金", 0, 0},
      {"STRING CHAR", -1, -1, "ab1", 0, 0},
      {"STRING CHAR_DIGIT", -1, -1, "a1B", 1, 1},
      {"STRING CHAR_DIGIT", -1, -1, "a-1", 0, 0},
      {"STRING UPPERCHAR", -1, -1, "ABC", 1, 1},
      {"STRING UPPERCHAR", -1, -1, "AbC", 0, 0},
      {"STRING LOWERCHAR", -1, -1, "abc", 1, 1},
      {"STRING LOWERCHAR", -1, -1, "aBc", 0, 0},
      {"STRING SPACE", -1, -1, " \t", 1, 1},
      {"STRING SPACE", -1, -1, " a", 0, 0},
      {"STRING ASCII", -1, -1, "a b~1", 1, 1},
      {"STRING ASCII", -1, -1, "a现", 0, 0},
      {"STRING NOT |[]'", -1, -1, "it's", 0, 0},
      {"STRING NOT |[]'", -1, -1, "a[1]", 0, 0},
      {"STRING NOT |[]'", -1, -1, "现金 \"日记账\"", 1, 1},
      {"STRING NOT |[]'\"", -1, -1, "\"", 0, 0},
      {"MDBSTRING", -1, -1, "'", 0, 0},
      {"MDBSTRING", -1, -1, "|", 0, 0},
      {"MDBSTRING", 10, -1, "现金日记账", 1, 1},
      {"MDBSTRING", 9, -1, "现金日记账", 0, 0},
      {"STRING NOT :*?\"<>|", -1, -1, "报表.txt", 1, 1},
      {"STRING NOT :*?\"<>|", -1, -1, "c:报表", 0, 0},
      {"STRING NOT /*?\"><|", -1, -1, "a/b", 0, 0},
      {"STRING 0123456789-;*?", -1, -1, "1001-*;1002?", 1, 1},
      {"STRING 0123456789-;*?", -1, -1, "1001a", 0, 0},
      {"STRING 0123456789.-", -1, -1, "-1.5", 1, 1},
      {"STRING 现金银行", -1, -1, "银行现金", 1, 1},  // a set of Chinese characters
      {"STRING 现金银行", -1, -1, "银行存款", 0, 0},
      {"STRING DIGIT 9", -1, -1, "1234", 1, 1},   // digits, but not 9
      {"STRING DIGIT 9", -1, -1, "1294", 0, 0},
  };
  checkTable(cases);
}

TEST(CheckValueByType, StringTypingChecksOnlyTheInsertedCharacters) {
  // While typing only what is inserted is tested; the final check tests all.
  EXPECT_EQ(CheckValueByType("1", "ab", 2, "STRING DIGIT", -1, -1), 1);
  EXPECT_EQ(CheckValueByType("1", "ab", 2, "STRING DIGIT", -1, -1, ValueCheckMode::Final), 0);
  EXPECT_EQ(CheckValueByType("5", "1234", 4, "STRING DIGIT", 4, -1), 0);  // a fifth digit
  EXPECT_EQ(CheckValueByType("x", "1234", 2, "STRING DIGIT", -1, -1), 0);
}

TEST(CheckValueByType, ClassCodes) {
  const Case cases[] = {
      {"CLASSNOSTRING", 2, -1, "01-1", 1, 1},
      {"CLASSNOSTRING", 2, -1, "01-01", 0, 0},  // only the first level may start with 0
      {"CLASSNOSTRING", 2, -1, "1--2", 0, 0},
      {"CLASSNOSTRING", 2, -1, "-1", 0, 0},
      {"CLASSNOSTRING", 2, -1, "1-2-3", 1, 1},
      {"CLASSNOSTRING", 2, -1, "1-2-3-4", 0, 0},  // three separators
      {"CLASSNOSTRING", 2, -1, "01-", 1, 0},      // the next level may follow
      {"CLASSNOSTRING", 2, -1, "1-2-3-", 0, 0},   // no room for another level
      {"CLASSNOSTRING", 2, -1, "1a", 0, 0},
      {"CLASSNOSTRING", 2, -1, "-", 0, 0},
      {"CLASSNOSTRING", -1, -1, "1-2-3-4-5", 1, 1},
      {"CLASSNOSTRING", 0, -1, "1001", 1, 1},
      {"CLASSNOSTRING", 0, -1, "1001-", 0, 0},
      {"CLASSNOSTRING", -1, 5, "1-2-3", 1, 1},
      {"CLASSNOSTRING", -1, 5, "1-2-34", 0, 0},
      {"CLASSNOSTRING .", -1, -1, "1.2.3", 1, 1},
      {"CLASSNOSTRING .", -1, -1, "1.", 1, 0},
      {"CLASSNOSTRING .", -1, -1, "1-2", 0, 0},
  };
  checkTable(cases);
}

TEST(CheckValueByType, ClassCodesWhileTypingInsideTheText) {
  EXPECT_EQ(CheckValueByType("-", "01", 2, "CLASSNOSTRING", 2, -1), 1);
  EXPECT_EQ(CheckValueByType("-", "01", 99, "CLASSNOSTRING", 2, -1), 1);  // beyond the end
  EXPECT_EQ(CheckValueByType("-", "012", 2, "CLASSNOSTRING", 2, -1), 1);
  EXPECT_EQ(CheckValueByType("-", "0102", 2, "CLASSNOSTRING", 2, -1), 0);  // 01-02
  EXPECT_EQ(CheckValueByType("-", "01-2", 2, "CLASSNOSTRING", 2, -1), 0);  // 01--2
  EXPECT_EQ(CheckValueByType("-", "01-2", 3, "CLASSNOSTRING", 2, -1), 0);  // 01--2
  EXPECT_EQ(CheckValueByType("-", "01-2", 1, "CLASSNOSTRING", 2, -1), 1);  // 0-1-2
  EXPECT_EQ(CheckValueByType("-", "1-2-3", 5, "CLASSNOSTRING", 2, -1), 0);
  // Inside the text no level is added for the test: a separator before the end
  // of a code that then ends with it is refused.
  EXPECT_EQ(CheckValueByType("-", "1", 0, "CLASSNOSTRING", 2, -1), 0);
}

TEST(CheckValueByType, Dates) {
  const Case cases[] = {
      // Year, month and day.
      {"TIMESTRING", 111, 0, "20240229", 1, 1},
      {"TIMESTRING", 111, 0, "20230229", 0, 0},
      {"TIMESTRING", 111, 0, "19891231", 0, 0},
      {"TIMESTRING", 111, 0, "19900101", 1, 1},
      {"TIMESTRING", 111, 0, "20241301", 0, 0},
      {"TIMESTRING", 111, 0, "20240001", 0, 0},
      {"TIMESTRING", 111, 0, "20240100", 0, 0},
      {"TIMESTRING", 111, 0, "20240431", 0, 0},
      {"TIMESTRING", 111, 0, "20241231", 1, 1},
      {"TIMESTRING", 111, 0, "2024", 1, 0},      // the month is still missing
      {"TIMESTRING", 111, 0, "1", 1, 0},
      {"TIMESTRING", 111, 0, "199", 1, 0},
      {"TIMESTRING", 111, 0, "18", 0, 0},        // no year from 1990 starts so
      {"TIMESTRING", 111, 0, "0", 0, 0},
      {"TIMESTRING", 111, 0, "20240", 1, 0},     // months 01 to 09
      {"TIMESTRING", 111, 0, "20241", 1, 0},
      {"TIMESTRING", 111, 0, "20242", 0, 0},
      {"TIMESTRING", 111, 0, "202400", 0, 0},
      {"TIMESTRING", 111, 0, "202402", 1, 0},
      {"TIMESTRING", 111, 0, "2024020", 1, 0},   // days 01 to 09
      {"TIMESTRING", 111, 0, "2024022", 1, 0},
      {"TIMESTRING", 111, 0, "2024023", 0, 0},   // February has no 30th
      {"TIMESTRING", 111, 0, "2024043", 1, 0},   // April 30th
      {"TIMESTRING", 111, 0, "2024014", 0, 0},
      {"TIMESTRING", 111, 0, "202402291", 0, 0},  // too long
      {"TIMESTRING", 111, 0, "000020240229", 0, 0},
      {"TIMESTRING", 111, 0, "2024-02", 0, 0},
      {"TIMESTRING", 111, 0, "-", 0, 0},
      {"TIMESTRING", 111, 0, "2024.", 0, 0},
      // Month and day only: leap days are allowed (the year 2000).
      {"TIMESTRING", 11, 0, "0229", 1, 1},
      {"TIMESTRING", 11, 0, "0230", 0, 0},
      {"TIMESTRING", 11, 0, "02", 1, 0},
      {"TIMESTRING", 11, 0, "13", 0, 0},
      {"TIMESTRING", 11, 0, "1231", 1, 1},
      // Year and month; year; day.
      {"TIMESTRING", 110, 0, "202412", 1, 1},
      {"TIMESTRING", 110, 0, "2024", 1, 0},
      {"TIMESTRING", 110, 0, "202413", 0, 0},
      {"TIMESTRING", 110, 0, "2024121", 0, 0},
      {"TIMESTRING", 100, 0, "2024", 1, 1},
      {"TIMESTRING", 100, 0, "199", 1, 0},
      {"TIMESTRING", 1, 0, "31", 1, 1},
      {"TIMESTRING", 1, 0, "32", 0, 0},
      {"TIMESTRING", 1, 0, "00", 0, 0},
      {"TIMESTRING", 1, 0, "0", 1, 0},
      {"TIMESTRING", 222, 0, "20240229", 1, 1},  // any non-zero digit marks a part
  };
  checkTable(cases);
}

TEST(CheckValueByType, DatesTypedCharacterByCharacter) {
  // Every prefix of a valid date can be typed; the final check wants it whole.
  const std::string date = "20240229";
  std::string text;
  for (char c : date) {
    EXPECT_EQ(CheckValueByType(std::string(1, c), text, static_cast<int>(text.size()), "TIMESTRING",
                               111, 0),
              1)
        << text << " + " << c;
    text += c;
    EXPECT_EQ(CheckValueByType("", text, 0, "TIMESTRING", 111, 0, ValueCheckMode::Final),
              text.size() == 8 ? 1 : 0)
        << text;
  }
}

TEST(CheckValueByType, InsertionPositions) {
  EXPECT_EQ(CheckValueByType("3", "12.5", 2, "NUMBER", 3, 2), 1);   // 123.5
  EXPECT_EQ(CheckValueByType("9", "123.5", 0, "NUMBER", 3, 2), 0);  // 9123.5
  EXPECT_EQ(CheckValueByType("5", "12.5", 4, "NUMBER", 3, 2), 1);   // 12.55
  EXPECT_EQ(CheckValueByType("-", "12", 0, "NUMBER", -1, -1), 1);   // -12
  EXPECT_EQ(CheckValueByType("-", "12", 1, "NUMBER", -1, -1), 0);   // 1-2
  EXPECT_EQ(CheckValueByType("-", "12", -3, "NUMBER", -1, -1), 1);  // before the start: 0
  // Positions count GBK widths: 2 is after the first Chinese character.
  EXPECT_EQ(CheckValueByType("|", "现金", 2, "STRING NOT |", -1, -1), 0);
  EXPECT_EQ(CheckValueByType("x", "现金", 2, "STRING", 5, -1), 1);
  // The final check of a change tests the whole new text.
  EXPECT_EQ(CheckValueByType("9", "2024022", 7, "TIMESTRING", 111, 0, ValueCheckMode::Final), 1);
  EXPECT_EQ(CheckValueByType("", "2024", 4, "TIMESTRING", 111, 0, ValueCheckMode::Final), 0);
  EXPECT_EQ(CheckValueByType("", "", 0, "TIMESTRING", 111, 0, ValueCheckMode::Final), 1);
}

TEST(CheckCharClass, KeywordsAndSets) {
  struct CharCase { const char* cls; const char* ch; int result; };
  const CharCase cases[] = {
      {"NOT", "a", 1},        {"NOT", "现", 1},       {"NOTHING", "?", 1},
      {"UPPERCHAR", "A", 1},  {"UPPERCHAR", "a", 0},  {"UPPERCHAR", "U", 1},
      {"LOWERCHAR", "z", 1},  {"LOWERCHAR", "Z", 0},  {"SPACE", " ", 1},
      {"SPACE", "\n", 1},     {"SPACE", "S", 0},      {"DIGIT", "7", 1},
      {"DIGIT", "D", 0},      {"ASCII", "~", 1},      {"ASCII", "现", 0},
      {"CHAR_DIGIT", "_", 0}, {"CHAR_DIGIT", "5", 1}, {"CHAR", "5", 0},
      {"CHAR", "q", 1},       {"abc", "b", 1},        {"abc", "d", 0},
      {"", "a", 0},           {"DIGIT现", "现", 1},   {"现金", "金", 1},
      {"现金", "银", 0},      {"CHAR", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckCharClass(c.cls, c.ch), c.result) << c.cls << " " << c.ch;
}

TEST(CheckStringChars, AllSomeOrNone) {
  EXPECT_EQ(CheckStringChars("DIGIT", "123"), 1);
  EXPECT_EQ(CheckStringChars("DIGIT", "abc"), -1);
  EXPECT_EQ(CheckStringChars("DIGIT", "a1"), 0);
  EXPECT_EQ(CheckStringChars("DIGIT", ""), 1);
  EXPECT_EQ(CheckStringChars("", "abc"), -1);
  EXPECT_EQ(CheckStringChars("", ""), 1);
  EXPECT_EQ(CheckStringChars("DIGIT", "现金"), -1);
  EXPECT_EQ(CheckStringChars("现金", "金现"), 1);
  EXPECT_EQ(CheckStringChars("现", "现a"), 0);
}

TEST(CheckCodeSeparator, WellFormedCodes) {
  struct CodeCase { const char* code; int most; char sep; int result; };
  const CodeCase cases[] = {
      {"01-1", 2, '-', 1},   {"01-01", 2, '-', 0}, {"1--2", -1, '-', 0}, {"-1", -1, '-', 0},
      {"1-", -1, '-', 0},    {"1-2-3", 2, '-', 1}, {"1-2-3", 1, '-', 0}, {"1-2-3", -1, '-', 1},
      {"1001", 0, '-', 1},   {"1a", -1, '-', 0},   {"1.2", -1, '.', 1},  {"1-2", -1, '.', 0},
      {"0", -1, '-', 1},     {"", -1, '-', 1},     {"-", -1, '-', 0},    {"10-20", -1, '-', 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckCodeSeparator(c.code, c.most, c.sep), c.result) << c.code << " " << c.most;
}

TEST(CheckValueByType, EveryTypeRefusesACharacterOutsideGbk) {
  const Case cases[] = {
      {"", -1, -1, "好😀", 0, 0},
      {"STRING", 0, 0, "a½", 0, 0},
      {"MDBSTRING", 40, 0, "𠀀单位", 0, 0},
      {"STRING NOT |[]'", 0, 0, "价格€5", 1, 1},  // the euro sign is in GBK (byte 0x80)
  };
  checkTable(cases);
  // Only what is inserted counts: a stored text that holds one stays editable.
  EXPECT_EQ(CheckValueByType("a", "😀", 2, "STRING", 0, 0), 1);
}

// A pasted control character (NUL, ESC, Ctrl+A, DEL) would stand unseen in
// the data; tabs and line breaks (memo texts, SQL) stay allowed, and an edit
// without a type (a path) takes anything.
TEST(CheckValueByType, TypedFieldsRefuseControlCharactersButTabsAndBreaks) {
  using V = std::vector<std::string>;
  const std::string nul("现金\0收入", 7);
  struct ControlCase {
    const char* type;
    std::string text;
    int accepted;
  } const cases[] = {
      {"MDBSTRING", nul, 0},  {"STRING NOT |[]'\"", "a\x1bGb", 0},    {"STRING", "a\001b", 0},
      {"STRING", "a\x7f", 0}, {"STRING", "select *\r\n\tfrom XM", 1}, {"", nul, 1},
  };
  for (const ControlCase& c : cases)
    for (ValueCheckMode mode : {ValueCheckMode::Typing, ValueCheckMode::Final})
      EXPECT_EQ(CheckValueByType(c.text, "", 0, c.type, -1, -1, mode), c.accepted)
          << c.type << " " << c.text;
  EXPECT_EQ(RefusedCharacters(nul + "\x1b'", "MDBSTRING"), (V{std::string(1, '\0'), "\x1b", "'"}));
  EXPECT_EQ(RefusedCharacters("a\tb\r\n", "MDBSTRING"), V{});
  EXPECT_EQ(RefusedCharacters(nul, ""), V{});  // report cells keep their own codes
  EXPECT_EQ(RefusedCharactersMessage({std::string(1, '\0'), "\x1b", "'"}),
            "字符（U+0000）（U+001B）“'”不能用在这里。");
}

TEST(RefusedCharacters, NamesWhatTheTypeRefusesByItself) {
  using V = std::vector<std::string>;
  EXPECT_EQ(RefusedCharacters("It's \"ok\" [1]", "MDBSTRING"), (V{"'", "[", "]"}));
  EXPECT_EQ(RefusedCharacters("It's \"ok\"", "STRING NOT |[]'\""), (V{"'", "\""}));
  EXPECT_EQ(RefusedCharacters("12a3b", "STRING 0123456789"), (V{"a", "b"}));
  EXPECT_EQ(RefusedCharacters("a😀b😀", ""), (V{"😀"}));
  EXPECT_EQ(RefusedCharacters("12345", "STRING DIGIT"), V{});  // too long, but no character is refused
  EXPECT_EQ(RefusedCharacters("1x", "NUMBER"), V{});           // a number's form, not its characters
  EXPECT_EQ(RefusedCharactersMessage({"'", "\""}), "字符“'”“\"”不能用在这里。");
  EXPECT_EQ(RefusedCharactersMessage({"😀", "'"}),
            "字符“😀”（U+1F600）不在GBK字符集内，原系统的文件容纳不了它，不能存入数据。\n"
            "字符“'”不能用在这里。");
  EXPECT_EQ(RefusedCharactersMessage({}), "");
}

TEST(NonGbkLineMessage, NamesTheFirstCharacterOutsideGbkAndItsLine) {
  EXPECT_EQ(NonGbkLineMessage("a\tb\r\nc\rd€\né😀"),
            "第4行：字符“😀”（U+1F600）不在GBK字符集内，原系统的文件容纳不了它，不能存入数据。");
  EXPECT_EQ(NonGbkLineMessage("现金\n€\n"), "");
}
