/*
 * Checks the conversion between double and a six-byte real at a byte offset in a buffer. The first
 * byte is the exponent plus 129, with 0 meaning the value zero; the other five hold 39 mantissa
 * bits, lowest byte first, and the sign in the top bit of the last. The leading 1 of the mantissa
 * is not stored. Encode wraps EncodeReal48 for the tests that compare whole byte patterns.
 */
#include "store/real48.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>

namespace korvan {
namespace {

using Six = std::array<std::uint8_t, 6>;

Six Encode(double value) {
  Six out{};
  out.fill(0xAA);  // every byte must be written
  EncodeReal48(out, 0, value);
  return out;
}

// All 39 mantissa bits set and the highest exponent byte: 255 - 129 = 126.
const double kLargest = std::ldexp(2.0 - std::ldexp(1.0, -39), 126);

TEST(Real48, KnownValues) {
  struct Case {
    double value;
    Six bytes;
    bool exact;  // the value has at most 40 significant bits
  };
  // Worked example: -2.75 is -1.375 * 2, so the first byte is 129 + 1 = 0x82; the fraction 0.375
  // gives 0x30 in the last byte and the sign makes it 0xB0.
  const Case cases[] = {
      {0.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, true},
      {1.0, {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}, true},
      {-1.0, {0x81, 0x00, 0x00, 0x00, 0x00, 0x80}, true},
      {0.5, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00}, true},
      {30.0, {0x85, 0x00, 0x00, 0x00, 0x00, 0x70}, true},
      {-2.75, {0x82, 0x00, 0x00, 0x00, 0x00, 0xB0}, true},
      {0.1, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}, false},
      {123.456, {0x87, 0xFE, 0xD4, 0x78, 0xE9, 0x76}, false},
      {1e30, {0xE4, 0x04, 0xCD, 0xC9, 0xF2, 0x49}, false},
      {1e38, {0xFF, 0xB5, 0x50, 0x99, 0x76, 0x16}, false},
      {1e-30, {0x1D, 0x5E, 0xF7, 0x5F, 0x42, 0x22}, false},
      {-2.5e-20, {0x3F, 0xB7, 0x7D, 0x4A, 0x1E, 0xEC}, false},
      {std::ldexp(1.0, -128), {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, true},
      {kLargest, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Encode(c.value), c.bytes);
    double decoded = DecodeReal48(c.bytes, 0);
    if (c.exact) {
      EXPECT_EQ(decoded, c.value);
    } else {
      // Rounding is off by at most half a unit of the last bit, 2^-40 of the value, so this bound
      // leaves a factor of two.
      EXPECT_NEAR(decoded, c.value, std::fabs(c.value) * std::ldexp(1.0, -39));
    }
  }
}

TEST(Real48, RoundsTheMantissaToNearestTiesToEven) {
  struct Case {
    double value;
    Six bytes;
  };
  const double ulp = std::ldexp(1.0, -39);  // of values in [1, 2)
  // A double has 52 fraction bits, so even 2 - ulp / 64 is exact here and the only rounding is the
  // encoder's.
  const Case cases[] = {
      {1.0 + ulp / 4, {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {1.0 + ulp * 3 / 4, {0x81, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {1.0 + ulp / 2, {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}},      // tie, to even 0
      {1.0 + ulp * 3 / 2, {0x81, 0x02, 0x00, 0x00, 0x00, 0x00}},  // tie, to even 2
      {-(1.0 + ulp * 3 / 4), {0x81, 0x01, 0x00, 0x00, 0x00, 0x80}},
      // Rounding up out of the mantissa carries into the exponent.
      {2.0 - ulp / 64, {0x82, 0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Encode(c.value), c.bytes);
  }
}

TEST(Real48, OutOfRangeSaturatesOrBecomesZero) {
  struct Case {
    double value;
    Six bytes;
  };
  const Six zero{};
  const Six largest = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  const Six smallestNegative = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // Exponent byte 1 stands for 2^-128, so results below that become zero, without a sign bit;
  // those too large keep their sign and take the largest magnitude.
  const Case cases[] = {
      {std::numeric_limits<double>::quiet_NaN(), zero},
      {-0.0, zero},
      {std::numeric_limits<double>::denorm_min(), zero},
      {std::ldexp(1.0, -129), zero},
      {-std::ldexp(1.5, -130), zero},
      // Just below the smallest value, but rounding to it.
      {std::ldexp(2.0 - std::ldexp(1.0, -45), -129), {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {1e39, largest},
      {std::ldexp(1.0, 127), largest},
      {std::ldexp(2.0 - std::ldexp(1.0, -45), 126), largest},  // rounds past the largest
      {std::numeric_limits<double>::infinity(), largest},
      {-std::numeric_limits<double>::infinity(), smallestNegative},
      {-1e300, smallestNegative},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Encode(c.value), c.bytes);
  }
}

TEST(Real48, ExponentZeroIsZeroWhateverTheMantissa) {
  const Six bytes = {0x00, 0x12, 0x34, 0x56, 0x78, 0xFF};
  EXPECT_EQ(DecodeReal48(bytes, 0), 0.0);
}

TEST(Real48, FieldOutsideTheBufferIsNotTouched) {
  const std::array<std::uint8_t, 8> before = {0x11, 0x22, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00};
  std::array<std::uint8_t, 8> bytes = before;
  // A field at offset 3 would need bytes 3 to 8 of a buffer that ends at 7: decoding gives 0.0 and
  // encoding writes nothing.
  EXPECT_EQ(DecodeReal48(bytes, 3), 0.0);
  EncodeReal48(bytes, 3, 30.0);
  EXPECT_EQ(bytes, before);
  EXPECT_EQ(DecodeReal48(bytes, 2), 1.0);  // the last field that fits
}

TEST(Real48, EveryRepresentableValueRoundTrips) {
  std::mt19937_64 random(12345);
  for (int i = 0; i < 2000; ++i) {
    std::uint64_t mantissa = random() & ((std::uint64_t{1} << 39) - 1);
    int exponent = static_cast<int>(random() % 255) + 1;
    // Bit 39 is the leading 1 that is not stored. The 40 bits fit a double exactly, which is why
    // the round trip can be compared with EXPECT_EQ.
    double value =
        std::ldexp(static_cast<double>((std::uint64_t{1} << 39) | mantissa), exponent - 129 - 39);
    if ((random() & 1) != 0) value = -value;
    SCOPED_TRACE(value);
    Six bytes = Encode(value);
    EXPECT_EQ(bytes[0], exponent);
    EXPECT_EQ(DecodeReal48(bytes, 0), value);
  }
}

}  // namespace
}  // namespace korvan
