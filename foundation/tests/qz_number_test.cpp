/*
 * Pins the rounding, formatting and parsing helpers for numbers, mostly by running tables of
 * inputs and expected results through one call per row. Two tests compare calls with each other
 * instead of with literals: whole numbers against values that merely round to them, and
 * FormatPlainNumber against FormatNumber with its commas removed. Both lean on FormatNumber's own
 * table, so a change there should be settled first. The tests share no state apart from the
 * process locale, which one of them switches and puts back.
 */
#include "foundation/qz_number.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

// The doubles nearest 2.675 and 1.005 lie just below the written half (1.005 is held as about
// 1.00499999999999989), so rounding the held value alone would give 1.00. The rows demand the half
// of the typed text, in both signs.
TEST(RoundTo, HalvesGoAwayFromZero) {
  struct Case {
    double x;
    int n;
    double want;
  } cases[] = {
      {2.675, 2, 2.68}, {-2.675, 2, -2.68}, {1.005, 2, 1.01}, {2.5, 0, 3.0},
      {-2.5, 0, -3.0},  {1.234, 1, 1.2},    {0.0, 3, 0.0},    {123456789.125, 2, 123456789.13},
      {-1048576.125, 2, -1048576.13},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundTo(c.x, c.n), c.want) << c.x << " " << c.n;
  // A negative decimal count returns the value untouched; it does not round to tens or hundreds.
  // EXPECT_EQ is used because the result must be equal, not just near.
  EXPECT_EQ(RoundTo(2.675, -1), 2.675);
  EXPECT_EQ(RoundTo(-7.123456789, -5), -7.123456789);
}

// One row holds the arguments in FormatNumber's order, then the expected text. minDec decimals are
// kept even when they are zeros, and prec limits the rest unless minDec is larger: 2.0 with 1 and
// 4 gives "2.0", while 1.0 with 3 and 1 gives "1.000".
struct FormatCase {
  double x;
  int width, minDec, prec, showZero;
  const char* prefix;
  const char* want;
};

// A width is met in steps: -1234.50 takes 9 characters with its comma and 8 without, so width 9
// keeps the comma, width 8 drops it and width 7 gives seven asterisks. A prefix turns the blank
// padding off and is not counted in the width, hence "$12" and "$*****" for widths 6 and 5, and a
// blank zero shows no prefix.
TEST(FormatNumber, TableOfCases) {
  // showZero acts on the value before rounding: 1e-9 counts as zero and shows "0.00", but 0.004
  // rounds to zero and still comes out blank. A negative width pads a shown zero on the right, yet
  // pads other numbers on the left.
  const FormatCase cases[] = {
      // Separators, rounding and trailing zeros.
      {1234567.891, 0, 0, 2, 0, "", "1,234,567.89"},
      {1234567.891, 0, 2, 6, 0, "", "1,234,567.891"},
      {-1234567.891, 0, 0, 2, 0, "", "-1,234,567.89"},
      {999.999, 0, 0, 2, 0, "", "1,000"},
      {123.0, 0, 0, 2, 0, "", "123"},
      {1234567.125, 0, 0, 2, 0, "", "1,234,567.13"},
      {1234.0, 0, 0, 0, 0, "", "1,234"},
      {2.5, 0, 1, 4, 0, "", "2.5"},
      {2.0, 0, 1, 4, 0, "", "2.0"},
      {2.0, 0, 0, 4, 0, "", "2"},
      {0.5, 0, 0, 2, 0, "", "0.5"},
      {-0.5, 0, 0, 2, 0, "", "-0.5"},
      {1.0, 0, 3, 1, 0, "", "1.000"},  // precision below the minimum decimals
      {5.0, 0, -3, -1, 0, "", "5"},
      // Widths: padding, separators left out, asterisks.
      {-1234.5, 8, 2, 2, 0, "", "-1234.50"},
      {-1234.5, 9, 2, 2, 0, "", "-1,234.50"},
      {-1234.5, 12, 2, 2, 0, "", "   -1,234.50"},
      {-1234.5, 7, 2, 2, 0, "", "*******"},
      {1234.5, 7, 2, 2, 0, "", "1234.50"},
      {1234.5, 5, 2, 2, 0, "", "*****"},
      {1234.5, -10, 2, 2, 0, "", "  1,234.50"},  // a negative width counts as its size
      {12.0, 6, 0, 0, 0, "", "    12"},
      // Zeros.
      {0.000001, 6, 2, 2, 0, "", "      "},
      {-0.000001, 6, 2, 2, 0, "", "      "},
      {-0.000001, 0, 2, 2, 0, "", ""},
      {0.004, 0, 0, 2, 0, "", ""},
      {-0.004, 0, 0, 2, 0, "", ""},
      {0.0, 0, 2, 2, 1, "", "0.00"},
      {0.0, 6, 2, 2, 1, "", "  0.00"},
      {0.0, -6, 2, 2, 1, "", "0.00  "},
      {-1e-9, 0, 2, 2, 1, "", "0.00"},  // no negative zero
      {0.0, 0, 0, 2, 1, "", "0"},
      {0.004, 0, 0, 2, 1, "", ""},  // not within 1e-7: rounds to zero, shown blank
      // Prefixes.
      {12.0, 6, 0, 0, 0, "$", "$12"},
      {-1234.5, 0, 2, 2, 0, "¥", "¥-1,234.50"},
      {0.0, 6, 2, 2, 0, "$", "      "},
      {0.0, 6, 2, 2, 1, "$", "$0.00"},
      {1234.5, 5, 2, 2, 0, "$", "$*****"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatNumber(c.x, c.width, c.minDec, c.prec, c.showZero, c.prefix), c.want)
        << c.x << " w=" << c.width << " min=" << c.minDec << " p=" << c.prec
        << " z=" << c.showZero << " prefix=" << c.prefix;
  }
}

// NaN and infinity are written like a hidden zero: blanks up to the width, or the empty text when
// the width is 0.
TEST(FormatNumber, OddValuesDoNotBreakIt) {
  EXPECT_EQ(FormatNumber(std::numeric_limits<double>::quiet_NaN(), 4, 0, 2, 0), "    ");
  EXPECT_EQ(FormatNumber(std::numeric_limits<double>::infinity(), 0, 0, 2, 0), "");
  EXPECT_EQ(FormatNumber(1e15, 0, 0, 0, 0), "1,000,000,000,000,000");
}

// Whole numbers take a shorter way; they must be written exactly as a
// value that only rounds to them is (which takes the general way).
TEST(FormatNumber, WholeNumbersAsTheRoundedOnes) {
  // Signs, digit counts around each comma group and trailing zeros (10, 1000) are where a separate
  // path for whole numbers could drift from the general one.
  const double values[] = {1, -1, 7, 10, 999, 1000, -1000, 1234, 123456, -1234567, 9999999, 98765432};
  for (double x : values)
    for (int width : {0, 3, 12, -12})
      for (int minDecimals : {0, 1, 2})
        for (int precision : {0, 2, 6})
          for (const char* prefix : {"", "￥"}) {
            // The offset of 3e-7 is under half a unit of the sixth decimal (5e-7), so even at
            // precision 6 the neighbour rounds back to x. It must also survive the addition: near
            // 98765432 doubles are about 1.5e-8 apart, so the sum still differs from x, which the
            // assertion confirms.
            const double near = x + (x > 0 ? 3e-7 : -3e-7);
            ASSERT_NE(near, x);
            EXPECT_EQ(FormatNumber(x, width, minDecimals, precision, 0, prefix),
                      FormatNumber(near, width, minDecimals, precision, 0, prefix))
                << x << " " << width << " " << minDecimals << " " << precision;
          }
  EXPECT_EQ(FormatNumber(-1234567, 0, 1, 3, 0), "-1,234,567.0");
  // The literal is 2^53 + 1, which no double can hold; it becomes 9007199254740992 before the
  // call, so the expected text ends in 2.
  EXPECT_EQ(FormatNumber(9007199254740993.0, 0, 0, 0, 0), "9,007,199,254,740,992");
}

TEST(FormatNumber, IgnoresTheProcessLocale) {
  // The text is copied because a later setlocale call may overwrite the buffer the pointer refers
  // to. A failed switch leaves the locale unchanged, so the skip below has nothing to restore.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  const std::string got = FormatNumber(1234.5, 0, 2, 2, 0);
  const double parsed = StrToDouble("2.5");
  // Restored before the checks so that the German decimal comma cannot affect the tests that run
  // after this one.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(got, "1,234.50");
  EXPECT_EQ(parsed, 2.5);
}

TEST(FormatIntNumberAndDoubleToText, Cases) {
  EXPECT_EQ(FormatIntNumber(-1234567, 0, 0, 0, 0), "-1,234,567");
  EXPECT_EQ(FormatIntNumber(0, 3, 0, 0, 1), "  0");
  EXPECT_EQ(DoubleToText(1234567.5), "1234567.5");
  EXPECT_EQ(DoubleToText(-0.1234567), "-0.123457");
  EXPECT_EQ(DoubleToText(3.0), "3");
  // At six decimals 1e-7 rounds to zero, and DoubleToText writes zero as the empty text, not "0".
  EXPECT_EQ(DoubleToText(0.0000001), "");
}

// The direct writing of whole numbers must give what FormatNumber gives,
// less its separators, for every kind of value and decimal setting.
TEST(FormatPlainNumber, MatchesFormatNumberWithoutSeparators) {
  // The values straddle the limits of whole-number paths: just past both ends of a 32-bit int,
  // 2^53 and its negative neighbour, and 1e20, which exceeds 64 bits. 999.9999999 is not whole but
  // rounds to 1000.
  const double values[] = {1,     -1,          7,       1234567,  -1234567,        0,
                           -0.0,  0.0000001,   0.5,     -2.5,     1234567.891,     0.125,
                           1e15,  -9007199254740991.0, 9007199254740992.0, 1e20, 123456789012.0,
                           2147483648.0, -2147483649.0, 999.9999999};
  // Each pair is minimum decimals and precision, including a negative minimum, a minimum above the
  // precision and a count beyond the cap on decimals.
  const int decimals[][2] = {{0, 0}, {0, 6}, {2, 2}, {2, 6}, {6, 6}, {-1, 3}, {400, 400}, {3, 1}};
  for (double x : values) {
    for (const auto& d : decimals) {
      std::string want = FormatNumber(x, 0, d[0], d[1], 0);
      want.erase(std::remove(want.begin(), want.end(), ','), want.end());
      EXPECT_EQ(FormatPlainNumber(x, d[0], d[1]), want) << x << " " << d[0] << " " << d[1];
    }
  }
}

// Unfinished input such as "", "-" and "." is accepted, as it may still grow into a number. An
// integer limit of 0 or -1 means no limit, but a decimal limit of 0 forbids even the bare point:
// "1." fails and "15" passes. "007.50" fits limits of 1 and 1 because it counts as 7.5.
TEST(IsNumberText, TableOfCases) {
  struct Case {
    const char* text;
    int maxInt, maxDec, want;
  } cases[] = {
      {"", -1, -1, 1},      {"-", -1, -1, 1},      {".", -1, -1, 1},      {"123", -1, -1, 1},
      {"-12.50", -1, -1, 1}, {"0.5", -1, -1, 1},   {"-0.5", 0, 2, 1},     {".5", -1, -1, 1},
      {"1.2.3", -1, -1, 0}, {"+1", -1, -1, 0},     {"1e5", -1, -1, 0},    {" 12", -1, -1, 0},
      {"12 ", -1, -1, 0},   {"1 2", -1, -1, 0},    {"--1", -1, -1, 0},    {"1-", -1, -1, 0},
      {"１２", -1, -1, 0},  {"12元", -1, -1, 0},   {"1,234", -1, -1, 0},
      // Limits: leading and trailing zeros do not count.
      {"007.50", 1, 1, 1},  {"17.5", 1, 1, 0},     {"7.55", 1, 1, 0},     {"123", 3, -1, 1},
      {"1234", 3, -1, 0},   {"1234", 0, -1, 1},    {"1.5", -1, 0, 0},     {"15", -1, 0, 1},
      {"1.", -1, 0, 0},     {"1.000", 5, 1, 1},    {"-0.25", 1, 2, 1},    {"00.25", 1, 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsNumberText(c.text, c.maxInt, c.maxDec), c.want)
        << '"' << c.text << "\" " << c.maxInt << " " << c.maxDec;
  }
}

// Texts that are not plain numbers give 0, including "1e5" and " 3", which a C parser would read
// as 100000 and 3.
TEST(StrToDoubleAndInt, TableOfCases) {
  EXPECT_EQ(StrToDouble("-1234.5"), -1234.5);
  EXPECT_EQ(StrToDouble("0.25"), 0.25);
  EXPECT_EQ(StrToDouble(""), 0);
  EXPECT_EQ(StrToDouble("-"), 0);
  EXPECT_EQ(StrToDouble("."), 0);
  EXPECT_EQ(StrToDouble("1e5"), 0);
  EXPECT_EQ(StrToDouble(" 3"), 0);
  EXPECT_EQ(StrToDouble("1,234.5"), 0);

  // The default is returned only for empty or blank text. Text that is no number gives 0, decimals
  // are cut toward zero, and a value outside the int range gives 0 instead of the nearest limit.
  struct Case {
    const char* text;
    int def, want;
  } cases[] = {
      {"12", 5, 12},         {"-12", 5, -12},   {" 12", 5, 0},      {"  ", 5, 5},
      {"", 5, 5},            {"\t\r\n", 7, 7},  {"12.7", 5, 12},    {"-12.7", 5, -12},
      {"abc", 5, 0},         {"-", 5, 0},       {".5", 5, 0},       {"2147483647", 0, 2147483647},
      {"-2147483648", 0, INT_MIN}, {"2147483648", 5, 0}, {"99999999999999999999", 5, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToInt(c.text, c.def), c.want) << '"' << c.text << '"';
    EXPECT_EQ(StrToIntEx(c.text, c.def), c.want) << '"' << c.text << '"';
  }
}

TEST(IntHelpers, SignMinMaxAbs) {
  EXPECT_EQ(NumSign(2e-7), 1);
  EXPECT_EQ(NumSign(-2e-7), -1);
  // The tolerance includes its edge: 1e-7 itself is still zero.
  EXPECT_EQ(NumSign(1e-7), 0);
  EXPECT_EQ(NumSign(-1e-8), 0);
  EXPECT_EQ(MinInt(3, -2), -2);
  EXPECT_EQ(MaxInt(3, -2), 3);
  EXPECT_EQ(AbsInt(-5), 5);
  // The magnitude of INT_MIN does not fit an int, so it is held at INT_MAX.
  EXPECT_EQ(AbsInt(INT_MIN), INT_MAX);
}

// The result is 1 only when the text shows the number in full. 1234 in width 3 keeps its last
// digits, "234", and -5 loses its sign, "005"; both report 0. The INT_MIN row needs a magnitude of
// 2147483648, one more than an int can hold.
TEST(ZeroPadding, TableOfCases) {
  struct Case {
    int n, width, showZero;
    const char* want;
    int result;
  } cases[] = {
      {7, 3, 0, "007", 1},   {1234, 3, 0, "234", 0}, {-5, 3, 0, "005", 0}, {0, 3, 0, "", 0},
      {0, 3, 1, "000", 1},   {123, 3, 0, "123", 1},  {5, 0, 1, "", 0},     {5, -2, 1, "", 0},
      {INT_MIN, 12, 1, "002147483648", 0},
  };
  for (const auto& c : cases) {
    // Starting from "old" shows that the output is replaced even when the call reports 0.
    std::string out = "old";
    EXPECT_EQ(FormatZeroPadded(c.n, out, c.width, c.showZero), c.result) << c.n;
    EXPECT_EQ(out, c.want) << c.n;
  }
  // ZeroPadText reads the number at the start of the text and writes it back padded: "42abc"
  // becomes "0042". "x" reads as 0, so showZero decides between zeros and the empty text.
  std::string t = "42abc";
  EXPECT_EQ(ZeroPadText(t, 4, 0), 1);
  EXPECT_EQ(t, "0042");
  t = "x";
  ZeroPadText(t, 2, 1);
  EXPECT_EQ(t, "00");
  t = "x";
  ZeroPadText(t, 2, 0);
  EXPECT_EQ(t, "");
  t = " -17";
  EXPECT_EQ(ZeroPadText(t, 3, 0), 0);
  EXPECT_EQ(t, "017");
  EXPECT_EQ(ZeroPaddedInt(0, 2), "00");
  EXPECT_EQ(ZeroPaddedInt(9, 2), "09");
}

}  // namespace
