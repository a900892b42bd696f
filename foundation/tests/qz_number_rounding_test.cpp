// Rounding of amounts as accountants expect: the number as typed (the
// shortest decimal text of its double) rounded half away from zero, checked
// against exact decimal arithmetic on that text.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "foundation/qz_number.h"

namespace {

// The decimal text of m / 10^scale, as typed ("-12.305", "0.07").
std::string decimalText(std::int64_t m, int scale) {
  const bool negative = m < 0;
  std::string digits = std::to_string(negative ? -m : m);
  if (static_cast<int>(digits.size()) <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
  std::string out = digits.substr(0, digits.size() - scale);
  if (scale > 0) out += "." + digits.substr(digits.size() - scale);
  return (negative ? "-" : "") + out;
}

// Exact reference: m / 10^scale rounded half away from zero to `decimals`,
// with exactly that many decimals, by integer arithmetic.
std::string reference(std::int64_t m, int scale, int decimals) {
  if (decimals >= scale) {
    std::string t = decimalText(m, scale);
    if (scale == 0 && decimals > 0) t += ".";
    t.append(static_cast<std::size_t>(decimals - scale), '0');
    return t;
  }
  std::int64_t div = 1;
  for (int i = 0; i < scale - decimals; ++i) div *= 10;
  const bool negative = m < 0;
  const std::int64_t a = negative ? -m : m;
  std::int64_t q = a / div;
  if ((a % div) * 2 >= div) ++q;
  std::string t = decimalText(q, decimals);
  return (negative && q != 0 ? "-" : "") + t;
}

std::string withoutCommas(std::string s) {
  std::string out;
  for (char c : s)
    if (c != ',') out += c;
  return out;
}

// What FormatNumber shows for a reference text: trailing zeros dropped, the
// empty text for zero.
std::string trimmed(std::string t) {
  if (t.find('.') != std::string::npos) {
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
  }
  if (t == "0" || t == "-0") return "";
  return t;
}

TEST(Rounding, WorkedValues) {
  EXPECT_EQ(DoubleToText(-1293751849.64), "-1293751849.64");
  EXPECT_EQ(DoubleToText(1807551787.18), "1807551787.18");
  EXPECT_EQ(FormatNumber(96155760150.73263, 0, 4, 4, 0), "96,155,760,150.7326");
  EXPECT_DOUBLE_EQ(RoundTo(96155760150.73263, 4), 96155760150.7326);
  EXPECT_DOUBLE_EQ(RoundTo(1.005, 2), 1.01);
  EXPECT_DOUBLE_EQ(RoundTo(2.675, 2), 2.68);
  EXPECT_DOUBLE_EQ(RoundTo(-2.675, 2), -2.68);
  EXPECT_DOUBLE_EQ(RoundTo(0.5, 0), 1);
  EXPECT_DOUBLE_EQ(RoundTo(-0.5, 0), -1);
  EXPECT_DOUBLE_EQ(RoundTo(0.049999999999, 1), 0.0);
  EXPECT_DOUBLE_EQ(RoundTo(9.995, 2), 10.0);
  EXPECT_DOUBLE_EQ(RoundTo(1e-320, 2), 0.0);
  EXPECT_DOUBLE_EQ(RoundTo(1.5e300, 2), 1.5e300);
  EXPECT_EQ(FormatNumber(1.005, 0, 2, 2, 0), "1.01");
  EXPECT_EQ(FormatNumber(-0.004, 0, 2, 2, 0), "");
  EXPECT_EQ(FormatNumber(0.1, 0, 0, 25, 0), "0.1");
  EXPECT_EQ(FormatNumber(0.1, 0, 25, 25, 0), "0.1000000000000000000000000");
  EXPECT_EQ(FormatNumber(999999.9999996, 0, 0, 6, 0), "1,000,000");
}

TEST(Rounding, RandomAmountsMatchExactDecimalArithmetic) {
  std::mt19937_64 rng(20240115);
  std::uniform_int_distribution<std::int64_t> mantissa(-999999999999999, 999999999999999);
  std::uniform_int_distribution<int> scaleOf(0, 8), decimalsOf(0, 6), halves(0, 3);
  for (int i = 0; i < 200000; ++i) {
    std::int64_t m = mantissa(rng);
    const int scale = scaleOf(rng);
    const int decimals = decimalsOf(rng);
    // Many exact halves at the digit rounded: the hard cases.
    if (halves(rng) == 0 && scale > decimals) {
      std::int64_t unit = 1;
      for (int k = 0; k < scale - decimals; ++k) unit *= 10;
      m = m / unit * unit + (m < 0 ? -1 : 1) * unit / 2;
    }
    const std::string typed = decimalText(m, scale);
    const double x = std::strtod(typed.c_str(), nullptr);
    const std::string want = reference(m, scale, decimals);
    ASSERT_DOUBLE_EQ(RoundTo(x, decimals), std::strtod(want.c_str(), nullptr)) << typed << " " << decimals;
    ASSERT_EQ(withoutCommas(FormatNumber(x, 0, decimals, decimals, 0)),
              std::strtod(want.c_str(), nullptr) == 0 ? "" : want)
        << typed << " " << decimals;
    if (decimals == 6) {
      ASSERT_EQ(DoubleToText(x), trimmed(want)) << typed;
    }
  }
}

// Products and quotients of typed numbers (a price times a quantity, an
// amount over a quantity) whose exact value is a half at the digit rounded
// round up as the typed half does, though their double lies just below it.
TEST(Rounding, ComputedHalvesGoAwayFromZero) {
  struct Case {
    double x;
    int decimals;
    const char* shown;
  };
  const Case cases[] = {
      {0.015 * 11, 2, "0.17"},
      {1.5 * 0.11, 2, "0.17"},
      {0.70 / 20, 2, "0.04"},
      {-0.70 / 20, 2, "-0.04"},
      {0.41 / 40, 4, "0.0103"},
      {0.57 / 40, 4, "0.0143"},
      {2.3 / 20, 2, "0.12"},
      {0.035 * 3, 2, "0.11"},
      {0.1 + 0.2, 2, "0.30"},
      {1234567.125, 2, "1,234,567.13"},
      {12345678901234.56, 2, "12,345,678,901,234.56"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumber(c.x, 0, c.decimals, c.decimals, 0), c.shown) << c.x;
    EXPECT_EQ(FormatNumber(RoundTo(c.x, c.decimals), 0, c.decimals, c.decimals, 0), c.shown) << c.x;
  }
  // A price of three decimals times a quantity of two, against the exact
  // product rounded half up to fen by integer arithmetic.
  for (std::int64_t price = 1; price < 3000; ++price) {
    for (std::int64_t qty = 1; qty < 2000; qty += 13) {
      const std::int64_t fen = (price * qty + 500) / 1000;
      const double x = (static_cast<double>(price) / 1000) * (static_cast<double>(qty) / 100);
      ASSERT_EQ(std::llround(RoundTo(x, 2) * 100), fen) << price << " x " << qty;
    }
  }
}

// A difference of nearly equal numbers keeps the error of its operands:
// 1 - 0.9999995 is 4.999999999588667e-07, and 1000.005 - 1000 is
// 0.0049999999999954525. The half each stands for rounds away from zero at
// every decimal count, as the typed half does; a true remainder below the
// half still rounds down.
TEST(Rounding, DifferencesOfNearlyEqualNumbersRoundTheirHalf) {
  EXPECT_EQ(DoubleToText(1 - 0.9999995), "0.000001");
  EXPECT_EQ(DoubleToText(0.9999995 - 1), "-0.000001");
  EXPECT_EQ(FormatNumber(1000.005 - 1000, 0, 2, 2, 0), "0.01");
  EXPECT_DOUBLE_EQ(RoundTo(1000.005 - 1000, 2), 0.01);
  EXPECT_EQ(DoubleToText(1 - 0.99999951), "");
  EXPECT_EQ(FormatNumber(1000.0049 - 1000, 0, 2, 2, 1), "");
  for (const char* base : {"1", "1000", "12345", "99999"}) {
    for (int decimals = 0; decimals <= 6; ++decimals) {
      // base and a half at the first decimal dropped, less base.
      const std::string half = std::string(base) + "." + std::string(decimals, '0') + "5";
      const double b = std::strtod(base, nullptr);
      const double x = std::strtod(half.c_str(), nullptr) - b;
      const std::string unit = decimals == 0 ? "1" : "0." + std::string(decimals - 1, '0') + "1";
      SCOPED_TRACE(half + " - " + base);
      EXPECT_EQ(FormatNumber(x, 0, decimals, decimals, 0), unit);
      EXPECT_EQ(FormatNumber(-x, 0, decimals, decimals, 0), "-" + unit);
      EXPECT_DOUBLE_EQ(RoundTo(x, decimals), std::strtod(unit.c_str(), nullptr));
      EXPECT_DOUBLE_EQ(RoundTo(-x, decimals), -std::strtod(unit.c_str(), nullptr));
    }
  }
}

// Halves at each decimal count, large numbers and zeros: the edges of the
// formatter's rounding, as shown with two to six decimals.
TEST(Rounding, EdgesOfTheFormatter) {
  struct Case {
    double x;
    int decimals;
    int showZero;
    const char* shown;
  };
  const Case cases[] = {
      {0.5, 0, 0, "1"},
      {-0.5, 0, 0, "-1"},
      {0.05, 1, 0, "0.1"},
      {-0.05, 1, 0, "-0.1"},
      {0.005, 2, 0, "0.01"},
      {-0.005, 2, 0, "-0.01"},
      {0.0005, 3, 0, "0.001"},
      {-0.0005, 3, 0, "-0.001"},
      {0.00005, 4, 0, "0.0001"},
      {0.000005, 5, 0, "0.00001"},
      {0.0000005, 6, 0, "0.000001"},
      {-0.0000005, 6, 0, "-0.000001"},
      {0.00000049, 6, 0, ""},
      {0.049999999999, 1, 0, ""},
      {2.345, 2, 0, "2.35"},
      {-2.345, 2, 0, "-2.35"},
      // Near 1e13 and 1e15 every digit a double holds is kept.
      {9999999999999.99, 2, 0, "9,999,999,999,999.99"},
      {-9999999999999.99, 2, 0, "-9,999,999,999,999.99"},
      {1234567890123.455, 2, 0, "1,234,567,890,123.46"},
      {12345678901234.56, 2, 0, "12,345,678,901,234.56"},
      {999999999999999.5, 0, 0, "1,000,000,000,000,000"},
      {-999999999999999.5, 0, 0, "-1,000,000,000,000,000"},
      {123456789012345.6, 0, 0, "123,456,789,012,346"},
      {99999999999999.95, 1, 0, "100,000,000,000,000.0"},
      // A zero never shows a sign.
      {-0.0, 2, 1, "0.00"},
      {-0.0, 2, 0, ""},
      {-0.004, 2, 0, ""},
      {-0.00000009, 6, 1, "0.000000"},
      {0.9999995 - 1 + 0.0000005, 2, 1, "0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(FormatNumber(c.x, 0, c.decimals, c.decimals, c.showZero), c.shown);
  }
}

// Widths and decimals beyond any field are cut, not built: a width of the
// least int gave gigabytes of blanks.
TEST(Rounding, HugeWidthsAndDecimalsAreCapped) {
  EXPECT_EQ(FormatNumber(12, INT_MIN, 0, 0, 0).size(), 1024u);
  EXPECT_EQ(FormatNumber(12, INT_MAX, 0, 0, 0).size(), 1024u);
  EXPECT_EQ(FormatNumber(0, INT_MIN, 0, 0, 1).size(), 1024u);
  EXPECT_EQ(FormatNumber(0, 0, INT_MAX, INT_MAX, 1).size(), 352u);
  EXPECT_EQ(FormatNumber(1.25, 0, 0, INT_MAX, 0), "1.25");
  EXPECT_EQ(FormatNumber(12, -6, 0, 0, 0), "    12");
}

}  // namespace
