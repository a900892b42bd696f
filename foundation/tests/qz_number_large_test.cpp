#include <gtest/gtest.h>

#include "foundation/qz_number.h"

namespace {

// Above 2^31 two steps between doubles exceed half a unit of the sixth
// decimal; rounding must not let them show in the result.
TEST(RoundToLarge, StepAwayFromZeroNeverShows) {
  EXPECT_EQ(DoubleToText(3000000001.0), "3000000001");
  EXPECT_EQ(DoubleToText(-3000000001.0), "-3000000001");
  EXPECT_EQ(DoubleToText(123456789012.25), "123456789012.25");
  EXPECT_EQ(FormatNumber(5000000000.0, 0, 2, 6, 0), "5,000,000,000.00");
  EXPECT_DOUBLE_EQ(RoundTo(3000000001.0, 6), 3000000001.0);
  // Halves still round away from zero where the step fits.
  EXPECT_DOUBLE_EQ(RoundTo(1048576.125, 2), 1048576.13);
  EXPECT_DOUBLE_EQ(RoundTo(3000000001.5, 0), 3000000002.0);
}

}  // namespace
