#include "platform/text/gbk.h"

#include <gtest/gtest.h>

namespace t = platform::text;

TEST(GbkWidth, CountsAsciiOneAndOthersTwo) {
  struct Case { const char* text; int width; std::size_t chars; };
  const Case cases[] = {
      {"", 0, 0},
      {"abc", 3, 3},
      {"现金", 4, 2},
      {"1001-现金日记账", 15, 10},
      {"é", 2, 1},          // any non-ASCII character is double width
      {"😀a", 3, 2},        // outside the BMP too
      {"a\xFF" "b", 4, 3},  // a bad byte counts as one double-width character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t::gbkWidth(c.text), c.width) << c.text;
    EXPECT_EQ(t::charCount(c.text), c.chars) << c.text;
  }
}

TEST(GbkWidth, CutsNeverSplitACharacter) {
  struct Case { const char* text; int width; const char* cut; };
  const Case cases[] = {
      {"现金日记账", 4, "现金"},
      {"现金日记账", 5, "现金"},  // the third character would straddle the limit
      {"a现金", 2, "a"},
      {"a现金", 3, "a现"},
      {"abc", 10, "abc"},
      {"abc", 0, ""},
      {"现金", -1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(t::cutToWidth(c.text, c.width), c.cut) << c.text << c.width;
}

TEST(GbkWidth, PositionsByWidth) {
  const std::string s = "ab现金c";
  EXPECT_EQ(t::byteOffsetAtWidth(s, 2), 2u);
  EXPECT_EQ(t::byteOffsetAtWidth(s, 3), 2u);
  EXPECT_EQ(t::byteOffsetAtWidth(s, 4), 5u);
  EXPECT_EQ(t::byteOffsetAtWidth(s, 100), s.size());
  EXPECT_EQ(t::widthAtByteOffset(s, 5), 4);
  EXPECT_EQ(t::widthAtByteOffset(s, 1000), 7);
  EXPECT_EQ(t::midByWidth(s, 2, 4), "现金");
  EXPECT_EQ(t::midByWidth(s, 3, 2), "金");  // a straddled character is skipped
  EXPECT_EQ(t::midByWidth(s, 2), "现金c");
  EXPECT_EQ(t::rightByWidth(s, 3), "金c");
  EXPECT_EQ(t::rightByWidth(s, 2), "c");
  EXPECT_EQ(t::rightByWidth(s, 50), s);
  auto chars = t::splitChars("a现b");
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[1], "现");
}

TEST(GbkCompare, FollowsGbkByteOrder) {
  // 一 is U+4E00 but GBK D2BB; 啊 is U+554A but GBK B0A1: the orders differ.
  EXPECT_LT(std::string("一"), std::string("啊"));
  EXPECT_GT(t::gbkCompare("一", "啊"), 0);
  EXPECT_LT(t::gbkCompare("啊", "一"), 0);
  // Words in pinyin order (an before zhong), against their UTF-8 order.
  EXPECT_GT(std::string("安全"), std::string("中国"));
  EXPECT_LT(t::gbkCompare("安全", "中国"), 0);
  EXPECT_EQ(t::gbkCompare("现金", "现金"), 0);
  EXPECT_LT(t::gbkCompare("现金", "现金a"), 0);
  EXPECT_LT(t::gbkCompare("Z", "现"), 0);  // ASCII before double-byte
  EXPECT_LT(t::gbkCompare("A", "a"), 0);
  EXPECT_LT(t::gbkCompare("1001", "1001-01"), 0);
}

TEST(GbkCompare, KeysOrderLikeBytes) {
  EXPECT_EQ(t::gbkKey(U'A'), 0x41000000u);
  EXPECT_EQ(t::gbkKey(U'啊'), 0xB0A10000u);
  // Four-byte GB18030 characters order after their two-byte neighbours by bytes.
  EXPECT_EQ(t::gbkKey(U'\U00010000'), 0x90308130u);
  EXPECT_EQ(t::gbkKey(U'\u0080'), 0x81308130u);
  EXPECT_LT(t::gbkKey(U'\u0080'), t::gbkKey(U'啊'));
}

TEST(GbkConvert, RoundTrips) {
  const char* texts[] = {"", "abc", "现金日记账", "1001-银行存款（人民币）", "€ ㈠ é", "混合 ASCII 和中文"};
  for (const char* s : texts) {
    std::string gbk, back;
    ASSERT_TRUE(t::utf8ToGbk(s, gbk)) << s;
    ASSERT_TRUE(t::gbkToUtf8(gbk, back)) << s;
    EXPECT_EQ(back, s);
  }
  std::string gbk;
  ASSERT_TRUE(t::utf8ToGbk("现金", gbk));
  EXPECT_EQ(gbk, "\xCF\xD6\xBD\xF0");
  EXPECT_EQ(t::fromGbk("\xD2\xF8\xD0\xD0"), "银行");
}

TEST(GbkConvert, BadBytesFollowThePolicy) {
  std::string out = "stale";
  EXPECT_FALSE(t::utf8ToGbk("a\xFF" "b", out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(t::utf8ToGbk("a\xFF" "b", out, t::BadBytes::Replace));
  EXPECT_EQ(out, "a?b");
  // Overlong forms and encoded surrogates are not UTF-8.
  EXPECT_FALSE(t::isValidUtf8("\xC0\xAF"));
  EXPECT_FALSE(t::isValidUtf8("\xED\xA0\x80"));
  EXPECT_TRUE(t::isValidUtf8("现金"));

  out = "stale";
  EXPECT_FALSE(t::gbkToUtf8("\xCF\xD6\xFF", out));  // 0xFF is no GB18030 lead byte
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(t::gbkToUtf8("\xCF\xD6\xFF" "a", out, t::BadBytes::Replace));
  EXPECT_EQ(out, "现\xEF\xBF\xBD" "a");
  EXPECT_FALSE(t::gbkToUtf8("\xCF", out));  // a lone lead byte at the end
}

TEST(GbkConvert, TheEuroSignIsTheByte0x80BothWays) {
  std::string gbk;
  ASSERT_TRUE(t::utf8ToGbk("5€", gbk));
  EXPECT_EQ(gbk, "5\x80");
  EXPECT_EQ(t::fromGbk("5\x80"), "5€");
  EXPECT_EQ(t::fromGbk("\xA2\xE3"), "€");  // GB18030's own form still reads
  std::string utf8;
  EXPECT_TRUE(t::gbkToUtf8("\x80\xCF\xD6", utf8));
  EXPECT_EQ(utf8, "€现");
  // The same through the buffer forms of bulk writers and readers.
  char out[16];
  EXPECT_EQ(t::encodeGbkInto("€现", out), 3u);
  EXPECT_EQ(std::string(out, 3), "\x80\xCF\xD6");
  char back[16];
  EXPECT_EQ(t::decodeGbkInto("\x80\xCF\xD6\xCF", back), 6u);  // the cut-off last byte is dropped
  EXPECT_EQ(std::string(back, 6), "€现");
}

TEST(GbkConvert, CharactersWithoutGbkFormAreNeverWrittenInFourBytes) {
  struct Case { const char* text; char32_t cp; std::size_t at; };
  const Case cases[] = {
      {"a😀b", U'\U0001F600', 1},  // beyond the plane
      {"现½", U'½', 3},            // in the plane, four bytes in GB18030
      {"𠀀", U'\U00020000', 0},    // a hanzi of the later standards
      {"a\xFF", 0xFFFD, 1},        // a bad byte
  };
  for (const Case& c : cases) {
    char32_t cp = 0;
    EXPECT_EQ(t::findNonGbk(c.text, &cp), c.at) << c.text;
    EXPECT_EQ(cp, c.cp) << c.text;
    std::string gbk = "stale";
    EXPECT_FALSE(t::utf8ToGbk(c.text, gbk)) << c.text;
    EXPECT_TRUE(gbk.empty());
    char out[16];
    EXPECT_EQ(t::encodeGbkInto(c.text, out), t::kNotConverted) << c.text;
  }
  EXPECT_EQ(t::toGbk("a😀b½"), "a?b?");
  EXPECT_EQ(t::findNonGbk("现金 € é ㈠"), std::string_view::npos);
  EXPECT_TRUE(t::isGbkChar(U'€'));
  EXPECT_FALSE(t::isGbkChar(U'\u0080'));
  EXPECT_EQ(t::codePointText(U'\U0001F600'), "U+1F600");
  EXPECT_EQ(t::codePointText(U'½'), "U+00BD");
  // Four-byte sequences written by others still read.
  EXPECT_EQ(t::fromGbk("\x94\x39\xFC\x36"), "😀");
  EXPECT_EQ(t::fromGbk("\x81\x30\x86\x35"), "½");
}
