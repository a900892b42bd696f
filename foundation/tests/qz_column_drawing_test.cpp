/*
 * Checks three sets of pure conversions by tables of inputs and results: column numbers to letters
 * and back, colour inversion, and device size to pixels per quarter millimetre. Device and system
 * colour values come from fixed fakes, so no result depends on the machine.
 */
#include <climits>

#include <gtest/gtest.h>

#include "foundation/qz_column.h"
#include "foundation/qz_drawing.h"
#include "platform/services/fakes.h"

namespace {

TEST(ColumnLetters, BijectiveBase26) {
  struct Case {
    int index;
    // Letters have no zero digit: 26 one-letter and 676 two-letter names come first, so index 702
    // is the first with three letters.
    const char* letters;
  } cases[] = {{0, "A"},    {25, "Z"},    {26, "AA"},   {27, "AB"},
               {51, "AZ"},  {52, "BA"},   {701, "ZZ"},  {702, "AAA"},
               {16383, "XFD"}, {INT_MAX, "FXSHRXX"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ColumnLetters(c.index), c.letters) << c.index;
    EXPECT_EQ(ExcelColumnLetters(c.index), c.letters) << c.index;
    EXPECT_EQ(ColumnIndex(c.letters), c.index) << c.letters;
  }
  EXPECT_EQ(ColumnLetters(-1), "");
  EXPECT_EQ(ExcelColumnLetters(-1), "B");
  EXPECT_EQ(ExcelColumnLetters(-26), "AA");
  EXPECT_EQ(ExcelColumnLetters(INT_MIN), "FXSHRXY");
}

TEST(ColumnIndex, OddLetters) {
  EXPECT_EQ(ColumnIndex(""), -1);
  EXPECT_EQ(ColumnIndex("1"), 0);   // below 'A' counts as A
  EXPECT_EQ(ColumnIndex("a"), 6);   // ('a' - 'A') mod 26 = 6
  // Ten letters exceed the int range, so the result stops at INT_MAX.
  EXPECT_EQ(ColumnIndex("ZZZZZZZZZZ"), INT_MAX);
}

TEST(InvertColor, StandardColoursAndOthers) {
  const platform::Rgb pairs[][2] = {
      {0x000000, 0xFFFFFF}, {0x000080, 0xFFFF00}, {0x0000FF, 0x808000}, {0x008000, 0xFF00FF},
      {0x008080, 0xFF0000}, {0x00FF00, 0x800080}, {0x00FFFF, 0x800000}, {0x800000, 0x00FFFF},
      {0x800080, 0x00FF00}, {0x808000, 0x0000FF}, {0x808080, 0xC0C0C0}, {0xC0C0C0, 0x808080},
      {0xFF0000, 0x008080}, {0xFF00FF, 0x008000}, {0xFFFF00, 0x000080}, {0xFFFFFF, 0x000000},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(InvertColor(p[0], 0), p[1]) << std::hex << p[0];
    EXPECT_EQ(InvertColor(p[0], 1), p[0]);
  }
  // Red is the low byte, so the pairs above read as blue, green, red.
  EXPECT_EQ(platform::makeRgb(255, 0, 0), 0x0000FFu);
  EXPECT_EQ(InvertColor(0x123456, 0), 0x000000u);
  // A colour outside the table inverts to the installed scheme's colour; before this the result
  // was 0.
  platform::FixedSystemColors scheme(0x202020);
  platform::ScopedSystemColors installed(&scheme);
  EXPECT_EQ(InvertColor(0x123456, 0), 0x202020u);
  EXPECT_EQ(InvertColor(0x123456, 1), 0x123456u);
}

TEST(PixelsPerQuarterMM, PrintersAndScreens) {
  using platform::FixedDeviceMetrics;
  // 4800 / 200 / 4 = 6; the 500 case gives 0.625 and is raised to 1.
  EXPECT_EQ(PixelsPerQuarterMM(FixedDeviceMetrics(true, 4800, 200)), 6);   // 600 dpi
  EXPECT_EQ(PixelsPerQuarterMM(FixedDeviceMetrics(true, 2400, 200)), 3);   // 300 dpi
  EXPECT_EQ(PixelsPerQuarterMM(FixedDeviceMetrics(true, 500, 200)), 1);    // below 1
  EXPECT_EQ(PixelsPerQuarterMM(FixedDeviceMetrics(true, 4800, 0)), 1);
  EXPECT_EQ(PixelsPerQuarterMM(FixedDeviceMetrics(false, 4800, 200)), 1);  // a screen
}

}  // namespace
