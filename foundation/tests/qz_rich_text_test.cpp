/*
 * Checks text with embedded font and colour codes: ESC and a letter, where the letters O, P and Q
 * also carry a value closed by FS. The tests go from splitting a text into pieces, through
 * applying codes to a state and stripping them, to composing codes and finding those that lead
 * from one state to another. Two of them close the loop by feeding composed codes to
 * QzReadEscState and expecting the state they were made from. Templates, in which value letters
 * stand without a value, have tests of their own.
 */
#include "foundation/qz_rich_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Kept as separate strings because a hex escape takes in every hex digit after it: "\x1bA" would
// be one oversized escape, not ESC and the letter A.
const std::string ESC = "\x1b";
const std::string FS = "\x1c";

// The pieces of a text written compactly: "c:x" a character, "K:G" a code
// with its letter, "K:O=value" a value code, "s" a skipped ESC.
std::vector<std::string> pieces(const std::string& text) {
  std::vector<std::string> out;
  QzEscReader reader(text);
  QzEscPiece p;
  std::size_t pos = 0;
  while (reader.Next(p)) {
    // Each piece must start where the last one ended, so a reader that drops or repeats bytes
    // fails even if the listed pieces look right.
    EXPECT_EQ(p.pos, pos) << "pieces must cover the text without gaps";
    pos += p.len;
    switch (p.kind) {
      case QzEscPiece::Char: out.push_back("c:" + text.substr(p.pos, p.len)); break;
      case QzEscPiece::Code:
        // The value is added only for letters that take one, so an empty value ("K:P=") is
        // distinct from a code without any.
        out.push_back(std::string("K:") + p.letter +
                      (QzEscHasValue(p.letter) ? "=" + std::string(p.value) : ""));
        break;
      case QzEscPiece::Skip: out.push_back("s"); break;
    }
  }
  // Catches a reader that stops before the end of the text.
  EXPECT_EQ(pos, text.size());
  return out;
}

// After ESC a Chinese character is consumed whole, but the piece's letter holds just its first
// byte, which is why the expected text is built from "中"[0].
TEST(QzEscReader, ReadsCodesAndWholeCharacters) {
  struct Case {
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {}},
      {"a中", {"c:a", "c:中"}},
      {ESC + "G" + "ab" + ESC + "H", {"K:G", "c:a", "c:b", "K:H"}},
      {ESC + "O宋体" + FS + "x", {"K:O=宋体", "c:x"}},
      {ESC + "P12" + FS + ESC + "Q255" + FS, {"K:P=12", "K:Q=255"}},
      {ESC + "P" + FS, {"K:P="}},
      // Without an FS the ESC alone is skipped and the letter is text.
      {ESC + "Oxy", {"s", "c:O", "c:x", "c:y"}},
      // Letters without a meaning are two-part codes; so is ESC + a Chinese character.
      {ESC + "Zb", {"K:Z", "c:b"}},
      {ESC + "中b", {std::string("K:") + "中"[0], "c:b"}},
      {"a" + ESC, {"c:a", "s"}},
      // The FS of the value code is the first after it, even past other codes.
      {ESC + "Oa" + ESC + "Gb" + FS + "c", {"K:O=a" + ESC + "Gb", "c:c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(pieces(c.text), c.expected) << c.text;
}

// Width and length differ: "中" takes three bytes in the text but counts as two columns, as in GBK.
TEST(QzEscReader, CharacterWidthsCountAsGbk) {
  QzEscReader reader("a中");
  QzEscPiece p;
  ASSERT_TRUE(reader.Next(p));
  EXPECT_EQ(p.width, 1);
  ASSERT_TRUE(reader.Next(p));
  EXPECT_EQ(p.width, 2);
  EXPECT_EQ(p.len, 3u);
  EXPECT_FALSE(reader.Next(p));
}

// The starting point for the state tests; the codes that lead back to it are therefore P14, Q0 and
// the face 宋体.
QzTextState defaultState() {
  QzTextState s;
  s.font.lfHeight = 14;
  s.font.lfWeight = 400;
  s.font.lfFaceName = "宋体";
  s.color = 0;
  return s;
}

TEST(QzReadEscState, AppliesEveryCodeUpToTheEnd) {
  const std::string text = ESC + "O黑体" + FS + ESC + "P20" + FS + ESC + "Q255" + FS + ESC + "G" +
                           ESC + "A" + ESC + "C" + ESC + "E" + "ab" + ESC + "H" + ESC + "B" + "c";
  // Bold and italic are switched on and later off, so they end at 400 and 0, while underline and
  // strike-out are never closed and stay on. Q255 is red because the red part sits in the lowest
  // byte.
  const QzTextState s = QzReadEscState(text, defaultState());
  EXPECT_EQ(s.font.lfFaceName, "黑体");
  EXPECT_EQ(s.font.lfHeight, 20);
  EXPECT_EQ(s.color, platform::makeRgb(255, 0, 0));
  EXPECT_EQ(s.font.lfWeight, 400);
  EXPECT_EQ(s.font.lfItalic, 0);
  EXPECT_EQ(s.font.lfUnderline, 1);
  EXPECT_EQ(s.font.lfStrikeOut, 1);

  // Up to the first visible byte: bold and italic are still on.
  const QzTextState early = QzReadEscState(text, defaultState(), text.find("ab"));
  EXPECT_EQ(early.font.lfWeight, 700);
  EXPECT_EQ(early.font.lfItalic, 1);
}

// A leading number is used and the rest ignored. Text without a number, or with one too large,
// sets the height to 0; it does not keep the starting 14.
TEST(QzReadEscState, BadNumbersReadAsPrintfDoes) {
  struct Case {
    std::string value;
    int height;
  } cases[] = {{"12", 12}, {" 7x", 7}, {"-3", -3}, {"abc", 0}, {"", 0}, {"99999999999", 0}};
  for (const auto& c : cases) {
    const QzTextState s = QzReadEscState(ESC + "P" + c.value + FS, defaultState());
    EXPECT_EQ(s.font.lfHeight, c.height) << c.value;
  }
  // 16711680 is 255 * 65536, which puts the full value in the blue byte.
  EXPECT_EQ(QzReadEscState(ESC + "Q16711680" + FS, defaultState()).color, platform::makeRgb(0, 0, 255));
}

TEST(QzStripEscCodes, KeepsVisibleTextOnly) {
  // The last two ESCs have no closing FS or no letter, so only the ESC is dropped and "Oxy"
  // remains as text.
  EXPECT_EQ(QzStripEscCodes(ESC + "G中" + ESC + "O宋体" + FS + "a" + ESC + "Oxy" + ESC), "中aOxy");
}

TEST(QzComposeCodes, WritesEachCode) {
  EXPECT_EQ(QzFaceCode("楷体"), ESC + "O楷体" + FS);
  EXPECT_EQ(QzSizeCode(-12), ESC + "P-12" + FS);
  EXPECT_EQ(QzColorCode(platform::makeRgb(255, 0, 0)), ESC + "Q255" + FS);
  EXPECT_EQ(QzColorCode(platform::makeRgb(255, 255, 255)), ESC + "Q16777215" + FS);
  // Every style has one letter for on and another for off, so a code can end a style without
  // knowing what preceded it.
  struct Case {
    QzStyle style;
    std::string on, off;
  } cases[] = {{QzStyle::Bold, "G", "H"},
               {QzStyle::Italic, "A", "B"},
               {QzStyle::Underline, "C", "D"},
               {QzStyle::StrikeOut, "E", "F"}};
  for (const auto& c : cases) {
    EXPECT_EQ(QzStyleCode(c.style, true), ESC + c.on);
    EXPECT_EQ(QzStyleCode(c.style, false), ESC + c.off);
  }
  // What is written reads back.
  const QzTextState s = QzReadEscState(QzFaceCode("楷体") + QzSizeCode(-12) + QzColorCode(0xFFFFFF), {});
  EXPECT_EQ(s.font.lfFaceName, "楷体");
  EXPECT_EQ(s.font.lfHeight, -12);
  EXPECT_EQ(s.color, 0xFFFFFFu);
}

// The order is colour, height, face, italic, underline, strike-out, bold, in both directions.
// Callers that compare code strings depend on it.
TEST(QzEscCodesBetween, OnlyWhatDiffersInFixedOrder) {
  QzTextState from = defaultState();
  QzTextState to = from;
  EXPECT_EQ(QzEscCodesBetween(from, to), "");
  to.color = 255;
  to.font.lfHeight = 20;
  to.font.lfFaceName = "黑体";
  to.font.lfItalic = 1;
  to.font.lfUnderline = 1;
  to.font.lfStrikeOut = 1;
  to.font.lfWeight = 700;
  EXPECT_EQ(QzEscCodesBetween(from, to), ESC + "Q255" + FS + ESC + "P20" + FS + ESC + "O黑体" + FS +
                                             ESC + "A" + ESC + "C" + ESC + "E" + ESC + "G");
  EXPECT_EQ(QzEscCodesBetween(to, from),
            ESC + "Q0" + FS + ESC + "P14" + FS + ESC + "O宋体" + FS + ESC + "B" + ESC + "D" + ESC + "F" + ESC + "H");
  // Weights other than 700 on both sides give no bold code.
  from.font.lfWeight = 600;
  to = from;
  to.font.lfWeight = 400;
  EXPECT_EQ(QzEscCodesBetween(from, to), "");
  // Reading the codes from `from` gives `to`.
  to = defaultState();
  to.font.lfWeight = 700;
  to.color = 77;
  from = defaultState();
  // The codes hold only the differences, so they must be read starting from the same state they
  // were computed from.
  EXPECT_EQ(QzReadEscState(QzEscCodesBetween(from, to), from), to);
}

// In a template the value letters come bare, and each gets its value from the font or colour plus
// the closing FS. Style codes pass through unchanged.
TEST(QzFillEscValues, FillsTemplateCodesOnly) {
  LOGFONT f;
  f.lfFaceName = "仿宋";
  f.lfHeight = 16;
  const std::string tmpl = ESC + "O" + ESC + "P" + ESC + "Q" + ESC + "G" + ESC + "D";
  EXPECT_EQ(QzFillEscValues(tmpl, f, 255),
            ESC + "O仿宋" + FS + ESC + "P16" + FS + ESC + "Q255" + FS + ESC + "G" + ESC + "D");
  // A code that already holds its value stays as it is.
  EXPECT_EQ(QzFillEscValues(ESC + "O黑体" + FS + ESC + "A", f, 0), ESC + "O黑体" + FS + ESC + "A");
  EXPECT_EQ(QzFillEscValues("", f, 0), "");
}

TEST(QzCodeTexts, LettersOfMixedTextsAndTemplates) {
  const std::string mixed = ESC + "Q" + ESC + "G" + ESC + "D";
  EXPECT_TRUE(QzHasEscCode(mixed, 'Q'));
  EXPECT_TRUE(QzHasEscCode(mixed, 'G'));
  EXPECT_FALSE(QzHasEscCode(mixed, 'O'));
  EXPECT_FALSE(QzHasEscCode(mixed, 'H'));
  EXPECT_TRUE(QzHasStyleCode(mixed, QzStyle::Bold));
  EXPECT_TRUE(QzHasStyleCode(mixed, QzStyle::Underline));
  EXPECT_FALSE(QzHasStyleCode(mixed, QzStyle::Italic));
  EXPECT_FALSE(QzHasEscCode("GQ", 'G'));  // letters without ESC are no codes
  // A value is passed over: a letter inside it is no code.
  EXPECT_FALSE(QzHasEscCode(ESC + "OG" + FS, 'G'));
  // An ESC directly after O marks O as a bare template code, so G counts even though an FS
  // follows.
  EXPECT_TRUE(QzHasEscCode(ESC + "O" + ESC + "G" + FS, 'G'));

  std::string codes = ESC + "G";
  // Only letters are collected, in order of appearance: values and visible text are dropped, and G
  // is not added again because it is already there.
  QzAddEscLetters(codes, ESC + "Q255" + FS + ESC + "G" + ESC + "P12" + FS + "x" + ESC + "C");
  EXPECT_EQ(codes, ESC + "G" + ESC + "Q" + ESC + "P" + ESC + "C");
}

TEST(QzStyles, FontFlags) {
  LOGFONT f;
  f.lfWeight = 600;
  EXPECT_FALSE(QzFontHasStyle(f, QzStyle::Bold));  // bold is exactly 700
  QzSetFontStyle(f, QzStyle::Bold, true);
  EXPECT_EQ(f.lfWeight, 700);
  // Switching bold off gives the normal weight of 400, not the 600 held before it was switched on.
  QzSetFontStyle(f, QzStyle::Bold, false);
  EXPECT_EQ(f.lfWeight, 400);
  // Any nonzero flag reads as on, while setting a flag writes exactly 1.
  f.lfUnderline = 5;
  EXPECT_TRUE(QzFontHasStyle(f, QzStyle::Underline));
  QzSetFontStyle(f, QzStyle::StrikeOut, true);
  EXPECT_EQ(f.lfStrikeOut, 1);
}

}  // namespace
