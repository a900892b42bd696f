// Archive texts are converted through tables of their own; they must give
// exactly the bytes and texts of the general converter.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/text/gbk.h"
#include "shell/qz_mdb_bak.h"

namespace {

namespace text = platform::text;

std::string Written(const std::string& utf8) {
  CQzArchiveWriter w;
  w.WriteText(utf8);
  return std::string(w.Bytes());
}

std::string WrittenBytes(const std::string& raw) {
  CQzArchiveWriter w;
  w.WriteBytes(raw);
  return std::string(w.Bytes());
}

std::string ReadBack(const std::string& raw) {
  const std::string item = WrittenBytes(raw);
  CQzArchiveReader r(item);
  std::string utf8;
  EXPECT_TRUE(r.ReadText(utf8));
  return utf8;
}

TEST(CQzArchiveText, EveryCharacterOfThePlaneWritesAsTheConverterDoes) {
  // One character per text, so that a character the tables miss shows alone.
  int mismatches = 0;
  for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string utf8 = "a";
    text::appendUtf8(utf8, cp);
    if (Written(utf8) != WrittenBytes(text::toGbk(utf8)) && ++mismatches < 5) ADD_FAILURE() << std::hex << static_cast<std::uint32_t>(cp);
  }
  EXPECT_EQ(mismatches, 0);
  // Long mixed texts, a character beyond the plane and bad bytes.
  for (const std::string& s : {std::string("收到货款 O'Brien，凭证第12号"), std::string("€£¥©") + "\xF0\x9F\x98\x80" + "中",
                              std::string("甲\xFF乙"), std::string("\xE4\xB8")})
    EXPECT_EQ(Written(s), WrittenBytes(text::toGbk(s))) << s;
}

TEST(CQzArchiveText, EveryTwoAndFourByteSequenceReadsAsTheConverterDoes) {
  int mismatches = 0;
  auto check = [&](const std::string& seq) {
    const std::string raw = "x" + seq + "y";
    if (ReadBack(raw) != text::fromGbk(raw) && ++mismatches < 5) ADD_FAILURE() << text::fromGbk(raw);
  };
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail) check({static_cast<char>(lead), static_cast<char>(trail)});
  for (int b0 = 0x81; b0 <= 0x84; ++b0)
    for (int b1 = 0x30; b1 <= 0x39; ++b1)
      for (int b2 = 0x81; b2 <= 0xFE; ++b2)
        for (int b3 = 0x30; b3 <= 0x39; ++b3)
          check({static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3)});
  EXPECT_EQ(mismatches, 0);
}

TEST(CQzArchiveText, CutAndBadSequences) {
  const std::string zhong = text::toGbk("中");
  struct Case {
    std::string raw;
    std::string utf8;
  };
  const Case cases[] = {
      {"ab" + zhong.substr(0, 1), "ab"},                              // last half character dropped
      {"a\x81\x30\x84", "a"},                                       // cut four-byte character (¥) dropped
      {zhong + "\x80" + "b", "中€b"},                                 // the euro sign of the code page
      {zhong + "\xFF" + "b", text::fromGbk(zhong + "\xFF" + "b")},
      {zhong + "\x81\x20", text::fromGbk(zhong + "\x81\x20")},        // bad trail byte
      {"\x90\x30\x81\x30", text::fromGbk("\x90\x30\x81\x30")},        // beyond the plane
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadBack(c.raw), c.utf8) << c.utf8;
  EXPECT_EQ(text::fromGbk("\x81\x30\x84\x36"), "\xC2\xA5");  // the yen sign in four bytes
}

}  // namespace

namespace {

// Short texts are copied eight bytes at a time while no byte of another
// character shows: every length up to the one-byte prefix's limit, and one
// character of another kind at each place, give the converter's bytes.
TEST(CQzArchiveText, ShortTextsOfEveryLengthAndMixture) {
  for (std::size_t n = 0; n <= 130; ++n) {
    const std::string ascii(n, 'k');
    EXPECT_EQ(Written(ascii), WrittenBytes(ascii)) << n;
    for (std::size_t at = 0; at < n; at += 3) {
      for (const char* other : {"中", "\xC2\xA0", "\xFF", "€"}) {
        std::string s = ascii;
        s.replace(at, 1, other);
        EXPECT_EQ(Written(s), WrittenBytes(text::toGbk(s))) << n << " " << at << " " << other;
      }
    }
  }
}

// Archives are read by the original: the euro sign is its byte 0x80 both
// ways, and a character without GBK form is written as "?", never in four
// GB18030 bytes.
TEST(CQzArchiveText, KeepsToGbk) {
  EXPECT_EQ(Written("€5"), std::string("\x02\x80" "5", 3));
  EXPECT_EQ(Written("笑😀½"), "\x04\xD0\xA6??");
  EXPECT_EQ(ReadBack("\x80" "5"), "€5");
  EXPECT_EQ(ReadBack("\xA2\xE3"), "€");
  std::string longText(200, 'a');
  longText += "€😀";  // the long path through the buffer
  EXPECT_EQ(Written(longText), WrittenBytes(std::string(200, 'a') + "\x80?"));
}

}  // namespace
