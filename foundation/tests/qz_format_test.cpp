/*
 * Compares StrFormat with snprintf where both define the result, and with written-out texts where
 * StrFormat goes its own way, such as padding by columns and code points for %c. The
 * static_asserts cover checkFormat separately: it takes the format, the argument kinds and their
 * count, and returns null when they fit, so a broken rule stops the tests from compiling.
 */
#include "foundation/qz_format.h"

#include <climits>
#include <clocale>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

using qz_format::Kind;

// The format check runs while compiling; these assertions exercise it.
constexpr Kind kInt[] = {Kind::Signed};
constexpr Kind kText[] = {Kind::Text};
// Serves three checks: from its second entry it is a lone double, as a whole it is a precision
// plus a double for "%.*lf", and the same pair fails "%*d" because the double meets %d.
constexpr Kind kIntDouble[] = {Kind::Signed, Kind::Floating};
static_assert(qz_format::checkFormat("%d", kInt, 1) == nullptr);
static_assert(qz_format::checkFormat("%5.2lf", kIntDouble + 1, 1) == nullptr);
static_assert(qz_format::checkFormat("%.*lf", kIntDouble, 2) == nullptr);
static_assert(qz_format::checkFormat("%s", kInt, 1) != nullptr);
static_assert(qz_format::checkFormat("%d", kText, 1) != nullptr);
static_assert(qz_format::checkFormat("%d %d", kInt, 1) != nullptr);
static_assert(qz_format::checkFormat("100%", kInt, 0) != nullptr);
static_assert(qz_format::checkFormat("", kInt, 1) != nullptr);
static_assert(qz_format::checkFormat("%n", kInt, 1) != nullptr);
static_assert(qz_format::checkFormat("%*d", kIntDouble, 2) != nullptr);

std::string printfText(const char* format, auto... args) {
  // snprintf cuts its text at 255 characters here, so longer expectations need a larger buffer.
  char buf[256];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

TEST(StrFormat, IntegersAgreeWithPrintf) {
  EXPECT_EQ(StrFormat("%d|%5d|%-5d|%05d|%+d|% d", 42, 42, 42, -42, 42, 42),
            printfText("%d|%5d|%-5d|%05d|%+d|% d", 42, 42, 42, -42, 42, 42));
  EXPECT_EQ(StrFormat("%d %ld %lld", INT_MIN, LONG_MAX, LLONG_MIN),
            printfText("%d %ld %lld", INT_MIN, LONG_MAX, LLONG_MIN));
  EXPECT_EQ(StrFormat("%x %X %#x %o %u", 255, 255, 255, 8, 7u),
            printfText("%x %X %#x %o %u", 255, 255, 255, 8, 7u));
  EXPECT_EQ(StrFormat("%x", -1), "ffffffff");
  EXPECT_EQ(StrFormat("%.3d|%.0d|%8.3d", 7, 0, -7), printfText("%.3d|%.0d|%8.3d", 7, 0, -7));
  // Each * takes its width from the argument before the value: width 4 for 1, then width 3,
  // left-aligned, for 2.
  EXPECT_EQ(StrFormat("%*d|%-*d", 4, 1, 3, 2), "   1|2  ");
  EXPECT_EQ(StrFormat("%d", true), "1");
}

TEST(StrFormat, NumbersAgreeWithPrintfInTheCLocale) {
  const double values[] = {0.0, -0.0, 1.5, -2.675, 1234567.891, 1e-7, 1e21};
  for (double v : values) {
    EXPECT_EQ(StrFormat("%.2lf|%10.3f|%-10.1f|%010.2f|%+.0f", v, v, v, v, v),
              printfText("%.2lf|%10.3f|%-10.1f|%010.2f|%+.0f", v, v, v, v, v))
        << v;
    EXPECT_EQ(StrFormat("%e|%.3E|%g|%G|%.10g", v, v, v, v, v),
              printfText("%e|%.3E|%g|%G|%.10g", v, v, v, v, v))
        << v;
  }
  EXPECT_EQ(StrFormat("%.*lf", 3, 2.5), "2.500");
  EXPECT_EQ(StrFormat("%.2f", 3), "3.00");  // an int is converted
}

TEST(StrFormat, IgnoresTheProcessLocale) {
  // Copied into a string because the next setlocale call may overwrite the text behind the
  // pointer.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
  const std::string got = StrFormat("%.2f %g", 1234.5, 0.25);
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(got, "1234.50 0.25");
}

TEST(StrFormat, TextsAndCharacters) {
  const std::string code = "1001";
  const std::string_view name = "现金";
  const char* none = nullptr;
  EXPECT_EQ(StrFormat("%s='%s'", code, name), "1001='现金'");
  EXPECT_EQ(StrFormat("%s年%s月%s日", "2024", "01", "15"), "2024年01月15日");
  // Each of the two characters takes two columns, so width 6 adds two blanks; counted as six
  // bytes, the text would get none.
  EXPECT_EQ(StrFormat("[%6s][%-6s]", name, name), "[  现金][现金  ]");  // columns, not bytes
  EXPECT_EQ(StrFormat("[%.3s]", name), "[现]");                        // never a half character
  EXPECT_EQ(StrFormat("[%.2s]", "abc"), "[ab]");
  EXPECT_EQ(StrFormat("%s", none), "(null)");
  EXPECT_EQ(StrFormat("%c%c%c", 'A', 0x4E2D, 'z'), "A中z");
  EXPECT_EQ(StrFormat("%3c|", 'x'), "  x|");
  EXPECT_EQ(StrFormat("100%% of %s", "它"), "100% of 它");
  EXPECT_EQ(StrFormat("#c%d:%d", 1, 3), "#c1:3");
  // A text argument is data: its "%" signs are never read as directives.
  EXPECT_EQ(StrFormat("%s", "%s%n%d"), "%s%n%d");
}

}  // namespace
