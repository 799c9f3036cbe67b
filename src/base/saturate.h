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

// A sum made by SaturatingAdd, over values that may be negative, taken in
// parts: a part's sum is kept as what it does to the sum of the parts before
// it (After), so that the parts' sums, applied in order, give exactly the
// sum of one pass, although a sum that stopped at a limit is no longer the
// plain total. Adding v makes s into min(max(s + v, min), max); a run of such
// steps makes s into min(max(s + total, low), high).
template <typename T>
class SaturatingSum {
 public:
  void Add(std::int64_t value) {
    total_ += value;
    low_ = Saturated<T>(low_ + value);
    high_ = Saturated<T>(high_ + value);
  }
  // The sum after this part of a sum that stood at `before`.
  T After(T before) const {
    const std::int64_t sum = static_cast<std::int64_t>(before) + total_;
    return static_cast<T>(sum < low_ ? low_ : (sum > high_ ? high_ : sum));
  }

 private:
  std::int64_t total_ = 0;
  std::int64_t low_ = std::numeric_limits<T>::min();
  std::int64_t high_ = std::numeric_limits<T>::max();
};

}  // namespace korvan
