// StrScanInt: the integer a text begins with, and numbers too large for an int.
#include <climits>

#include <gtest/gtest.h>

#include "foundation/qz_string.h"

namespace {

TEST(StrScanInt, ReadsTheLeadingIntegerAndNeverWraps) {
  struct Case {
    const char* text;
    int expected;
  } const cases[] = {
      {"12", 12},
      {"  07", 7},
      {"\t-3x", -3},
      {"+5", 5},
      {"12.9", 12},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      // Beyond the int range: held at its end, not wrapped round to a
      // plausible month or day (4294967297 would read as 1).
      {"4294967297", INT_MAX},
      {"2147483648", INT_MAX},
      {"-4294967297", INT_MIN},
      {"99999999999999999999999", INT_MAX},
      {"00000000000000000000012", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(StrScanInt(c.text), c.expected) << c.text;
}

}  // namespace
