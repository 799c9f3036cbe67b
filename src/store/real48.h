#pragma once
// The 6-byte real of the stored day statistics (`dayMinutesPerCall`).
//
// Byte 0 is the binary exponent with a bias of 129; an exponent byte of 0
// means the value 0, whatever the other bytes hold. Bytes 1..5 hold 39
// mantissa bits, least significant byte first, below an implied leading 1;
// the top bit of byte 5 is the sign:
//   value = (-1)^sign * 2^(exponent - 129) * 1.mantissa
// The format has no infinities, NaNs or denormals; its magnitudes run from
// 2^-128 to just below 2^127.

#include <cstddef>

#include "base/coding.h"

namespace korvan {

constexpr std::size_t kReal48Size = 6;

// The value of the six bytes at `at`; 0 when they do not lie inside `b`.
// Every byte pattern gives a finite value.
double DecodeReal48(Bytes b, std::size_t at);

// Writes `value` as six bytes at `at` (nothing when they do not fit).
// The mantissa is rounded to the nearest 39-bit value, ties to even.
// Out of range: NaN and magnitudes that round below 2^-128 are written as 0
// (all six bytes zero, so -0.0 too); infinities and magnitudes beyond the
// largest value saturate to the largest value with the value's sign.
void EncodeReal48(MutableBytes b, std::size_t at, double value);

}  // namespace korvan
