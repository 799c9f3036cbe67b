/*
 * Pins down the text helpers that the screens use to fill fixed columns. Widths are minimum
 * widths: a value that is too long is written in full, not cut. Values that cannot be shown, such
 * as NaN or a division by zero, become zero.
 */
#include "screens/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvan {
namespace {

TEST(FormatReal, FixedPointRoundedHalvesAwayFromZero) {
  struct Case {
    double value;
    int width;
    int decimals;
    const char* expected;
  };
  // 0.125 and 12.5 are exact in binary, so rounding halves to even would give 0.12 and 12. A value
  // that rounds to zero loses its minus sign.
  const Case cases[] = {
      {0, 8, 2, "    0.00"},   {3.456, 4, 1, " 3.5"},    {1.5, 8, 2, "    1.50"},
      {0.125, 6, 2, "  0.13"}, {-0.125, 6, 2, " -0.13"}, {99.95, 4, 1, "100.0"},
      {12.5, 6, 0, "    13"},  {-0.001, 6, 2, "  0.00"}, {1234567.891, 9, 2, "1234567.89"},
      {38.0, 2, 2, "38.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatReal(c.value, c.width, c.decimals), c.expected);
  }
}

TEST(FormatReal, NotFiniteIsZeroInTheSameFormat) {
  EXPECT_EQ(FormatReal(std::numeric_limits<double>::quiet_NaN(), 8, 2), "    0.00");
  EXPECT_EQ(FormatReal(std::numeric_limits<double>::infinity(), 5, 1), "  0.0");
  EXPECT_EQ(FormatReal(-std::numeric_limits<double>::infinity(), 6, 0), "     0");
}

TEST(FormatTwoDigits, LeadingZeroBelowTen) {
  EXPECT_EQ(FormatTwoDigits(0), "00");
  EXPECT_EQ(FormatTwoDigits(7), "07");
  EXPECT_EQ(FormatTwoDigits(23), "23");
  EXPECT_EQ(FormatTwoDigits(123), "123");
}

TEST(Ratio, ZeroDivisorGivesZero) {
  EXPECT_EQ(Ratio(5, 0), 0);
  EXPECT_EQ(Ratio(0, 0), 0);
  EXPECT_EQ(Share(1, 4), 25);
  EXPECT_EQ(Share(3, 0), 0);
  // The true quotient, 1e616, is beyond the range of a double and would become infinity.
  EXPECT_TRUE(std::isfinite(Ratio(1e308, 1e-308)));
}

TEST(FieldText, NulBecomesBlankAndPadsWithoutCutting) {
  EXPECT_EQ(FieldText(std::string("Ann\0\0", 5), 8), "Ann     ");
  EXPECT_EQ(FieldText("Longer than six", 6), "Longer than six");
}

}  // namespace
}  // namespace korvan
