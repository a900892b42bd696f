/*
 * Fixes the wording of money amounts and integers in Chinese numerals. Tables of inputs cover
 * whole amounts, rounding, signs and the upper limit, and the rounding table also runs
 * FormatNumber so that words and figures cannot drift apart. The last two tests cover the
 * single-digit and digit-by-digit helpers.
 */
#include "foundation/qz_amount.h"
#include "foundation/qz_number.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

// An amount with no fen ends in 整, and skipped places are bridged by one 零: 1005.20 has no
// hundreds or tens, so 壹仟 is followed by 零伍元, then 贰角整.
TEST(AmountToChinese, WorkedValues) {
  struct Case { double amount; const char* text; };
  const Case cases[] = {
      {1005.20, "壹仟零伍元贰角整"},
      {10.05, "壹拾元零伍分"},
      {0.5, "伍角整"},
      {0.05, "伍分"},
      {100000000, "壹亿元整"},
      {-5, "负伍元整"},
      {0, "零元整"},
      {0.004, "零元整"},
      {-0.004, "零元整"},
      {1, "壹元整"},
      {10, "壹拾元整"},
      {10000.5, "壹万元零伍角整"},
      {100010000, "壹亿零壹万元整"},
      {150000000, "壹亿伍仟万元整"},
      {1234567.89, "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分"},
      {1000000001.01, "壹拾亿零壹元零壹分"},
      {200000.3, "贰拾万元零叁角整"},
      {999999999999.99, "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
      {-1234.5, "负壹仟贰佰叁拾肆元伍角整"},
  };
  for (const auto& c : cases) EXPECT_EQ(AmountToChinese(c.amount), c.text) << c.amount;
}

// Half a fen rounds up as the figures of the same amount do (FormatNumber with
// two decimals), also where the double lies just below the half: the figures
// and the capital numerals of one voucher must agree.
TEST(AmountToChinese, RoundsHalfFenAsTheFiguresDo) {
  struct Case { double amount; const char* figures; const char* text; };
  const Case cases[] = {
      {2.675, "2.68", "贰元陆角捌分"},
      {1.005, "1.01", "壹元零壹分"},
      {0.015, "0.02", "贰分"},
      {100.035, "100.04", "壹佰元零肆分"},
      {-1.005, "-1.01", "负壹元零壹分"},
      {2.674999, "2.67", "贰元陆角柒分"},
      {0.0049, "", "零元整"},
  };
  for (const auto& c : cases) {
    // Zero is where the two differ: 0.0049 gives empty figures but 零元整 in words.
    EXPECT_EQ(FormatNumber(c.amount, 0, 2, 2, 0), c.figures) << c.amount;
    EXPECT_EQ(AmountToChinese(c.amount), c.text) << c.amount;
  }
}

TEST(AmountToChinese, KeepsTheSignOfEveryNonZeroAmount) {
  // -0.007 rounds to one fen: it is written as a negative amount.
  EXPECT_EQ(AmountToChinese(-0.007), "负壹分");
  EXPECT_EQ(AmountToChinese(-0.005), "负壹分");
  EXPECT_EQ(AmountToChinese(-0.009), "负壹分");
  EXPECT_EQ(AmountToChinese(-0.01), "负壹分");
  EXPECT_EQ(AmountToChinese(-0.0), "零元整");
}

TEST(AmountToChinese, RefusesAmountsBeyondTheUnits) {
  EXPECT_EQ(AmountToChinese(1e12), "");
  EXPECT_EQ(AmountToChinese(-1e12), "");
  // The limit applies after rounding to fen, so this amount is refused although it is below 1e12;
  // 999999999999.99 is still written.
  EXPECT_EQ(AmountToChinese(999999999999.996), "");  // rounds up to 10^12
  EXPECT_EQ(AmountToChinese(1e300), "");
  EXPECT_EQ(AmountToChinese(std::numeric_limits<double>::infinity()), "");
  EXPECT_EQ(AmountToChinese(std::nan("")), "");
}

TEST(ChineseDigit, WritesNumeralAndUnit) {
  struct Case { int digit; int position; const char* text; };
  const Case cases[] = {
      {5, -2, "伍分"}, {5, -1, "伍角"}, {5, 0, "伍元"}, {3, 3, "叁仟"},  {3, 4, "叁万"},
      {3, 7, "叁仟"},  {3, 8, "叁亿"},  {9, 11, "玖仟"}, {0, 0, "元"},    {0, 4, "万"},
      {0, 8, "亿"},    {0, 1, ""},      {0, -1, ""},     {7, 12, ""},     {7, -3, ""},
  };
  // Starts non-empty to prove that each call replaces the text, even when the result is empty. A
  // zero digit still yields its unit at positions 0, 4 and 8, but nothing at 1 or -1.
  std::string out = "previous";
  for (const auto& c : cases) {
    ChineseDigit(c.digit, c.position, out);
    EXPECT_EQ(out, c.text) << c.digit << "@" << c.position;
  }
}

TEST(IntToChineseDigits, ReplacesEachDigit) {
  EXPECT_EQ(IntToChineseDigits(2024), "二○二四");
  EXPECT_EQ(IntToChineseDigits(2), "二");
  EXPECT_EQ(IntToChineseDigits(0), "○");
  EXPECT_EQ(IntToChineseDigits(1234567890), "一二三四五六七八九○");
  EXPECT_EQ(IntToChineseDigits(-15), "-一五");
}
