/*
 * Converts between double and the 6-byte real by splitting the number into exponent, mantissa and
 * sign with arithmetic instead of copying the bits of the double. Both directions first check that
 * the six bytes fit. The encoder clears the field before it looks at the value, so an early return
 * leaves either zero or a saturated number.
 */
#include "store/real48.h"

#include <cmath>
#include <cstdint>

namespace korvan {
namespace {

constexpr int kBias = 129;
constexpr int kMantissaBits = 39;
constexpr std::uint64_t kImpliedOne = std::uint64_t{1} << kMantissaBits;
constexpr std::uint64_t kMantissaMask = kImpliedOne - 1;
constexpr int kMaxExponent = 255;

// The sign shares byte 5 with the top mantissa bits, so it is set after the mantissa bytes, and
// the mantissa must stay below 2^39.
void Store(MutableBytes b, std::size_t at, int exponent, std::uint64_t mantissa, bool negative) {
  b[at] = static_cast<std::uint8_t>(exponent);
  for (std::size_t i = 0; i < 5; ++i) {
    b[at + 1 + i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  }
  if (negative) b[at + 5] = static_cast<std::uint8_t>(b[at + 5] | 0x80);
}

}  // namespace

double DecodeReal48(Bytes b, std::size_t at) {
  if (!FieldFits(b.size(), at, kReal48Size)) return 0;
  int exponent = b[at];
  if (exponent == 0) return 0;
  std::uint64_t mantissa = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    mantissa |= static_cast<std::uint64_t>(b[at + 1 + i]) << (8 * i);
  }
  // Removes the sign bit, which the loop collected along with byte 5.
  mantissa &= kMantissaMask;
  // A 40-bit integer is exact in a double, and so is its scaling.
  double magnitude =
      std::ldexp(static_cast<double>(kImpliedOne | mantissa), exponent - kBias - kMantissaBits);
  return (b[at + 5] & 0x80) != 0 ? -magnitude : magnitude;
}

void EncodeReal48(MutableBytes b, std::size_t at, double value) {
  if (!FieldFits(b.size(), at, kReal48Size)) return;
  for (std::size_t i = 0; i < kReal48Size; ++i) b[at + i] = 0;
  if (std::isnan(value) || value == 0) return;
  bool negative = std::signbit(value);
  if (std::isinf(value)) {
    Store(b, at, kMaxExponent, kMantissaMask, negative);
    return;
  }
  int power = 0;
  double fraction = std::frexp(std::fabs(value), &power);  // [0.5, 1) * 2^power
  // fraction * 2^40 lies in [2^39, 2^40) and is exact; its integer part is
  // the significand with the implied one, the rest is what rounding sees.
  double scaled = std::ldexp(fraction, kMantissaBits + 1);
  double whole = std::floor(scaled);
  double rest = scaled - whole;
  std::uint64_t significand = static_cast<std::uint64_t>(whole);
  if (rest > 0.5 || (rest == 0.5 && (significand & 1) != 0)) ++significand;
  // frexp splits 1.0 into 0.5 * 2^1, hence the minus 1: its exponent byte becomes 129.
  int exponent = power - 1 + kBias;
  // Rounding up 2^40 - 1 gives 2^40, one bit too many; halving it and raising the exponent keeps
  // the value.
  if (significand == (kImpliedOne << 1)) {
    significand >>= 1;
    ++exponent;
  }
  if (exponent < 1) return;  // below the smallest magnitude: 0
  if (exponent > kMaxExponent) {
    Store(b, at, kMaxExponent, kMantissaMask, negative);
    return;
  }
  Store(b, at, exponent, significand & kMantissaMask, negative);
}

}  // namespace korvan
