/*
 * Copies the counts of stats.wide into the narrower table fields and back. Both directions walk
 * the same index ranges, so a count within its narrow field's range survives the round trip, while
 * a larger one comes back as that field's maximum.
 */
#include "store/statistics.h"

#include <limits>

namespace korvan {
namespace {

// Compares in 64 bits before the cast, so nothing wraps: 40000 becomes 32767 as int16_t, 300
// becomes 255 as uint8_t.
template <typename T>
T Saturated(std::int64_t value) {
  constexpr auto kMax = static_cast<std::int64_t>(std::numeric_limits<T>::max());
  constexpr auto kMin = static_cast<std::int64_t>(std::numeric_limits<T>::min());
  return static_cast<T>(value > kMax ? kMax : (value < kMin ? kMin : value));
}

// Also the last index of WideCounts::dayCalls; later entries of the recent table have no wide
// count.
constexpr int kWindowDays = 28;
constexpr int kOldestAge = 99;

}  // namespace

void NarrowFromWide(Statistics& stats) {
  const WideCounts& wide = stats.wide;
  for (std::size_t e = 1; e < stats.callsBySpeed.size(); ++e) {
    stats.callsBySpeed[e] = Saturated<std::int16_t>(wide.callsBySpeed[e]);
  }
  for (std::size_t d = 1; d <= kWindowDays; ++d) {
    stats.recent[d].dayCalls = Saturated<std::int16_t>(wide.dayCalls[d]);
  }
  for (std::size_t m = 1; m <= 12; ++m) {
    stats.monthActivity[0][m].newUsers = Saturated<std::int16_t>(wide.newUsers[m]);
  }
  stats.ages.users = Saturated<std::int16_t>(wide.ageUsers);
  for (std::size_t a = 1; a <= kOldestAge; ++a) {
    stats.ages.ageCount[a] = Saturated<std::uint8_t>(wide.ageCount[a]);
  }
  stats.totals.totalOnlineSeconds = Saturated<std::int32_t>(wide.totalOnlineSeconds);
}

void WideFromNarrow(Statistics& stats) {
  WideCounts& wide = stats.wide;
  // Clears index 0 too, which the loops skip but operator== compares.
  wide = WideCounts{};
  for (std::size_t e = 1; e < stats.callsBySpeed.size(); ++e) {
    wide.callsBySpeed[e] = stats.callsBySpeed[e];
  }
  for (std::size_t d = 1; d <= kWindowDays; ++d) wide.dayCalls[d] = stats.recent[d].dayCalls;
  for (std::size_t m = 1; m <= 12; ++m) wide.newUsers[m] = stats.monthActivity[0][m].newUsers;
  wide.ageUsers = stats.ages.users;
  for (std::size_t a = 1; a <= kOldestAge; ++a) wide.ageCount[a] = stats.ages.ageCount[a];
  wide.totalOnlineSeconds = stats.totals.totalOnlineSeconds;
}

}  // namespace korvan
