#pragma once
// The times of a session's waits, on the steady clock: a waiting loop
// computes how long it may sleep from its deadlines and sleeps in slices.

#include <algorithm>
#include <chrono>

namespace korvan::doorkit {

using SteadyClock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

// No single wait sleeps longer than this; the loop looks at its deadlines
// again.
inline constexpr Milliseconds kMaxWaitSlice{1'000};

// The time from `now` to `when`; 0 once it has passed. Rounded up, so a wait
// never wakes just before its deadline and spins.
inline Milliseconds Until(SteadyClock::time_point when, SteadyClock::time_point now) {
  auto ms = std::chrono::ceil<Milliseconds>(when - now);
  return ms.count() < 0 ? Milliseconds(0) : ms;
}

// The next wait of a loop that may sleep `wait` more: 0 when nothing is
// left, never more than kMaxWaitSlice.
inline Milliseconds WaitSlice(Milliseconds wait) {
  if (wait.count() <= 0) return Milliseconds(0);
  return std::min(wait, kMaxWaitSlice);
}

}  // namespace korvan::doorkit
