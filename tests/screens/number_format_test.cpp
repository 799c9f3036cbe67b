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
  const Case cases[] = {
      {0, 8, 2, "    0.00"},    {3.456, 4, 1, " 3.5"},    {1.5, 8, 2, "    1.50"},
      {0.125, 6, 2, "  0.13"},  {-0.125, 6, 2, " -0.13"}, {12.5, 6, 0, "    13"},
      {-0.001, 6, 2, "  0.00"}, {99.94, 4, 1, "99.9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatReal(c.value, c.width, c.decimals), c.expected);
  }
}

// A value wider than its field is written in the widest shortened form that
// fits the same width; `was` is what the screens wrote before, running into
// the field beside it.
TEST(FitToWidth, ValuesWiderThanTheirFieldAreShortenedToIt) {
  struct IntCase {
    std::int64_t value;
    std::size_t width;
    const char* was;
    const char* expected;
  };
  const IntCase ints[] = {
      {32767, 5, "32767", "32767"},       // fits: unchanged
      {41234, 4, "41234", " 41k"},        // 41.2k needs 5
      {41234, 5, "41234", "41234"},       // fits
      {41234, 3, "41234", "41k"},         //
      {1300000, 4, "1300000", "1.3M"},    //
      {1000000, 6, "1000000", "  1.0M"},  // one decimal where it fits
      {115200, 5, "115200", " 115k"},     // a connect speed in int 5
      {999950, 5, "999950", " 1.0M"},     // the number shown stays below 1000
      {2147483647, 5, "2147483647", " 2.1G"},
      {-41234, 5, "-41234", " -41k"},      // negative: the same forms with the sign
      {-1300000, 5, "-1300000", "-1.3M"},  //
      {100, 2, "100", "**"},               // nothing fits two positions
      {1234567, 0, "1234567", "1234567"},  // width 0 is no field: never shortened
      {0, 3, "  0", "  0"},
  };
  for (const IntCase& c : ints) {
    SCOPED_TRACE(c.value);
    SCOPED_TRACE(c.width);
    EXPECT_EQ(FitInt(c.value, c.width), c.expected);
    EXPECT_EQ(doorkit::FormatInt(c.value, c.width), c.was);  // the kit keeps every digit
  }
  struct RealCase {
    double value;
    std::size_t width;
    int decimals;
    const char* was;
    const char* expected;
  };
  const RealCase reals[] = {
      {99.95, 4, 1, "100.0", " 100"},                          // fewer decimals first
      {100.0, 5, 1, "100.0", "100.0"},                         // fits
      {3106.26, 4, 1, "3106.3", "3106"},                       // calls per day, real 4.1
      {1234567.891, 9, 2, "1234567.89", "1234567.9"},          //
      {292068.32, 8, 2, "292068.32", "292068.3"},              //
      {38.0, 2, 2, "38.00", "38"},                             //
      {41234.5, 4, 1, "41234.5", " 41k"},                      // then the units
      {476623.21, 6, 2, "476623.21", "476623"},                //
      {4766230.2, 6, 2, "4766230.20", "  4.8M"},               //
      {-12345.6, 5, 1, "-12345.6", " -12k"},                   //
      {1.5e25, 4, 1, "15000000000000000000000000.0", "****"},  // beyond the units
  };
  for (const RealCase& c : reals) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatReal(c.value, c.width, c.decimals), c.expected);
  }
  // The average age: real 2.2 in a field of 5.
  EXPECT_EQ(FormatReal(30.854, 2, 2, 5), "30.85");
  EXPECT_EQ(FormatReal(3.5, 2, 2, 5), "3.50");
  EXPECT_EQ(FormatReal(138.37, 2, 2, 5), "138.4");
}

TEST(FormatHoursAndMinutes, NineColumnsWithHoursAloneWhenTheyDoNotFit) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {135, "   2h 15m"},         {0, "   0h  0m"},       {599999, "9999h 59m"},
      {600000, "   10000h"},      {5999940, "   99999h"},  // was "99999h 0m", ten columns
      {60000000000, "    1.0Gh"},
  };
  for (const auto& [minutes, expected] : cases) {
    SCOPED_TRACE(minutes);
    EXPECT_EQ(FormatHoursAndMinutes(minutes), expected);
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
