/*
 * Checks number formatting and parsing against two kinds of reference: tables of literal results,
 * and what snprintf, strtod and std::from_chars give for the same input. Table cases pin known
 * edges such as ties, signs and integer limits, while a pseudo-random loop compares the
 * short-decimal reading with from_chars. Where negative zero or the last bit matters, doubles are
 * compared byte by byte. The C library references follow the process locale, so the one test that
 * changes it does so through a guard object that puts the old locale back.
 */
#include "platform/text/numbers.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <limits>

#include <gtest/gtest.h>

namespace t = platform::text;

namespace {

// The reference for formatFixed. The 512 bytes hold the longest double (309 integer digits) with
// sign, point and the few decimals used here; snprintf would cut anything longer.
std::string printfFixed(double v, int prec) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", prec, v);
  return buf;
}

// Runs the body under a locale with a decimal comma, when the machine has one.
class GermanLocale {
 public:
  GermanLocale() {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied into a string because the next setlocale call may overwrite the text that `old`
    // points to.
    saved_ = old ? old : "C";
    active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  // Runs on early exits too, so a skip or a failed ASSERT in the test body cannot leave the
  // decimal comma to later tests.
  ~GermanLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

}  // namespace

TEST(Numbers, FormatsAsPrintfDoes) {
  struct Case { double v; int prec; const char* text; };
  // 0.375 is an exact tie like 0.125, but here the even neighbour lies above: 0.38, not 0.37.
  const Case cases[] = {
      {0, 2, "0.00"},
      {1234.5, 2, "1234.50"},
      {-0.005, 2, "-0.01"},    // -0.005 is stored as slightly more than 0.005 in magnitude
      {0.125, 2, "0.12"},      // exact tie: to even
      {0.375, 2, "0.38"},
      {2.675, 2, "2.67"},      // 2.675 is stored below the tie
      {1e20, 0, "100000000000000000000"},
      {-0.0, 2, "-0.00"},
      {3.14159265, 6, "3.141593"},
      {123456789.123456, 4, "123456789.1235"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t::formatFixed(c.v, c.prec), c.text) << c.v;
    EXPECT_EQ(t::formatFixed(c.v, c.prec), printfFixed(c.v, c.prec)) << c.v;
  }
  EXPECT_EQ(t::formatFixed(1.5), "1.500000");
  EXPECT_EQ(t::formatFixedWidth(3.14159, 8, 2), "    3.14");
  EXPECT_EQ(t::formatFixedWidth(3.14159, -8, 2), "3.14    ");
  // The width is a minimum: seven characters stay whole in a field of 3.
  EXPECT_EQ(t::formatFixedWidth(12345.678, 3, 1), "12345.7");
  EXPECT_EQ(t::formatInt(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(t::formatGeneral(1000000.0), "1e+06");
  EXPECT_EQ(t::formatGeneral(0.0001), "0.0001");
  EXPECT_EQ(t::formatGeneral(123.456), "123.456");
  EXPECT_EQ(t::formatScientific(1500.0, 2), "1.50e+03");
  EXPECT_EQ(t::formatScientific(-0.000123, 1, true), "-1.2E-04");
  EXPECT_EQ(t::formatScientific(1e300, 0), "1e+300");
  EXPECT_EQ(t::formatFixed(std::numeric_limits<double>::infinity(), 2), "inf");
}

TEST(Numbers, ParsesAsScanfDoes) {
  struct Case { const char* text; bool ok; double value; std::size_t used; };
  // `used` includes skipped blanks, so "  -3.25abc" gives 2 + 5 = 7. An "e" without digits is not
  // part of the number, so "1e" uses 1.
  const Case cases[] = {
      {"12.5", true, 12.5, 4},
      {"  -3.25abc", true, -3.25, 7},
      {"+.5", true, 0.5, 3},
      {"5.", true, 5.0, 2},
      {"1e3", true, 1000.0, 3},
      {"1e", true, 1.0, 1},
      {"abc", false, 0, 0},
      {"", false, 0, 0},
      {"-", false, 0, 0},
      {".", false, 0, 0},
      {"1,5", true, 1.0, 1},  // never a decimal comma
  };
  for (const auto& c : cases) {
    double v = -99;
    std::size_t used = 0;
    EXPECT_EQ(t::parseDouble(c.text, v, &used), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
      EXPECT_EQ(used, c.used) << c.text;
    }
  }
  double v = 0;
  EXPECT_TRUE(t::parseDouble("1e999", v));
  EXPECT_TRUE(std::isinf(v));
  EXPECT_TRUE(t::parseDouble("-inf", v));
  EXPECT_TRUE(std::isinf(v) && v < 0);
}

// Short decimals are read without from_chars; every one must still give
// exactly the double and the length from_chars gives.
TEST(Numbers, ShortDecimalsReadAsFromCharsReadsThem) {
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  std::uint64_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // Takes the high bits, since the low bits of such a generator repeat with short periods.
    return static_cast<unsigned>(seed >> 33);
  };
  const char* tails[] = {"", "x", " 1", "e", "e5", "E-3", ".", ".5", ",5", "%"};
  for (int i = 0; i < 200000; ++i) {
    std::string digits;
    // 1 to 18 digits lie on both sides of parseDouble's limit of 15, so the direct division and
    // the from_chars path are both reached.
    const int n = 1 + static_cast<int>(next() % 18);
    for (int k = 0; k < n; ++k) digits += static_cast<char>('0' + next() % 10);
    // Ranges from -1 to n: for "123", 0 gives ".123" and 3 gives "123.".
    const int point = static_cast<int>(next() % (n + 2)) - 1;  // -1: none
    if (point >= 0) digits.insert(static_cast<std::size_t>(point), ".");
    const std::string text = (next() % 3 == 0 ? "-" : "") + digits + tails[next() % std::size(tails)];
    double want = 0;
    const std::string_view body = text[0] == '-' ? std::string_view(text).substr(1) : std::string_view(text);
    const auto r = std::from_chars(body.data(), body.data() + body.size(), want);
    double got = -1;
    std::size_t used = 0;
    ASSERT_TRUE(t::parseDouble(text, got, &used)) << text;
    if (text[0] == '-') want = -want;
    // Comparing bytes tells -0.0 from 0.0, which == would not.
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << text;
    ASSERT_EQ(used, static_cast<std::size_t>(r.ptr - text.data())) << text;
  }
}

// Values beyond the range of a double read as strtod reads them: huge ones as
// infinity, tiny ones as zero, whether the exponent or the places say so.
// Printing to many digits gives every digit printf gives.
TEST(Numbers, ExtremeValuesMatchTheCLibrary) {
  // This is 1e-401, below the double range; with "e399" it becomes 1e-2 and with "e500" 1e99, both
  // in range again.
  const std::string tinyPlaces = "0." + std::string(400, '0') + "1";
  const std::string hugePlaces = "1" + std::string(400, '0');
  const std::string inputs[] = {"1e400",       "-1e400",   "1e-400",         "-2e-999999999999",
                                "1e+99999999999999", tinyPlaces, "-" + tinyPlaces, hugePlaces,
                                tinyPlaces + "e399",  tinyPlaces + "e500", "0.001e-330"};
  for (const auto& text : inputs) {
    double got = -99;
    std::size_t used = 0;
    ASSERT_TRUE(t::parseDouble(text, got, &used)) << text;
    char* end = nullptr;
    const double want = std::strtod(text.c_str(), &end);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << text << " -> " << got;
    EXPECT_EQ(used, static_cast<std::size_t>(end - text.c_str())) << text;
  }
  for (const double v : {5e-324, 1e-300, 1e300, 0.1}) {
    for (const int precision : {17, 400, 800}) {
      std::string want(2000, '\0');
      // snprintf returns the length without the terminating null, so the resize leaves just the
      // printed text.
      want.resize(static_cast<std::size_t>(
          std::snprintf(want.data(), want.size(), "%.*g", precision, v)));
      EXPECT_EQ(t::formatGeneral(v, precision), want) << v << " " << precision;
    }
  }
}

TEST(Numbers, ParsesIntegersWithOverflowCheck) {
  struct Case { const char* text; bool ok; int value; };
  // "2147483648" fits while accumulated as a negative number and is refused only for lack of a
  // minus; "-2147483649" is refused at its last digit.
  const Case cases[] = {
      {"42", true, 42},          {" -17x", true, -17},
      {"+8", true, 8},           {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},  {"-2147483649", false, 0},
      {"x1", false, 0},          {"", false, 0},
  };
  for (const auto& c : cases) {
    int v = -99;
    EXPECT_EQ(t::parseInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  std::int64_t big = 0;
  EXPECT_TRUE(t::parseInt64("9223372036854775807", big));
  EXPECT_FALSE(t::parseInt64("9223372036854775808", big));
}

TEST(Numbers, IgnoreTheProcessLocale) {
  GermanLocale de;
  if (!de.active()) GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", 1234.5);
  // Without this check the expectations below could pass under a locale that uses a point.
  ASSERT_STREQ(buf, "1234,50");  // the locale is really in force
  EXPECT_EQ(t::formatFixed(1234.5, 2), "1234.50");
  EXPECT_EQ(t::formatFixedWidth(-0.5, 6, 1), "  -0.5");
  double v = 0;
  std::size_t used = 0;
  EXPECT_TRUE(t::parseDouble("1234.5", v, &used));
  EXPECT_DOUBLE_EQ(v, 1234.5);
  EXPECT_EQ(used, 6u);
}
