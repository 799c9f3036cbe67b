#pragma once
// Numbers that stop at the largest (or smallest) value of their type instead
// of wrapping: the counters of fixed-width fields.

#include <cstdint>
#include <limits>

namespace korvan {

// `value` in T, stopping at T's largest or smallest value.
template <typename T>
constexpr T Saturated(std::int64_t value) {
  constexpr auto kMax = static_cast<std::int64_t>(std::numeric_limits<T>::max());
  constexpr auto kMin = static_cast<std::int64_t>(std::numeric_limits<T>::min());
  return static_cast<T>(value > kMax ? kMax : (value < kMin ? kMin : value));
}

// A count (of records, say) in T, stopping at T's largest value.
template <typename T>
constexpr T SaturatedCount(std::uint64_t count) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  return static_cast<T>(count > kMax ? kMax : count);
}

// Adds `amount` to a counter; the sum stops at the field's largest (or
// smallest) value.
template <typename T>
constexpr void SaturatingAdd(T& field, std::int64_t amount) {
  field = Saturated<T>(static_cast<std::int64_t>(field) + amount);
}

}  // namespace korvan
