#pragma once
// A session's time for tests: it passes only as the test lets it, so that a
// time-out strikes at its exact time and no test waits for it.
//
// The time stands still until the test moves it on (Advance) or the Door
// waits. A wait looks at the line without blocking; when nothing is there,
// the whole wait passes at once, or the part of it up to the next thing the
// test arranged (After: the caller's key, a hang-up, a signal), which then
// happens, and the wait sees what it did. So a test writes the caller's
// moves at their times and reads when the Door acted from Elapsed().

#include <chrono>
#include <functional>
#include <map>

#include "session/steady_time.h"

namespace korvan::testing {

class FakeTime : public doorkit::SteadyTime {
 public:
  using TimePoint = doorkit::SteadyClock::time_point;
  using Milliseconds = doorkit::Milliseconds;

  TimePoint Now() const override { return now_; }
  doorkit::Transport::Wake WaitOn(doorkit::Transport& line, doorkit::Transport::Await await,
                                  Milliseconds timeout) override;
  void Sleep(Milliseconds length) override { Advance(length); }

  // Moves the time on by `length`, doing on the way what was arranged.
  void Advance(Milliseconds length);
  // Arranges `action` for when `delay` has passed from now.
  void After(Milliseconds delay, std::function<void()> action);
  // The time passed since the fake was made.
  Milliseconds Elapsed() const { return std::chrono::duration_cast<Milliseconds>(now_ - kStart); }

 private:
  // A day after the clock's zero, so that no deadline of a door lies before it.
  static constexpr TimePoint kStart = TimePoint(std::chrono::hours(24));

  // Does the first thing arranged for `until` or before, at its time; false
  // when there is none.
  bool RunNextBy(TimePoint until);

  TimePoint now_ = kStart;
  std::multimap<TimePoint, std::function<void()>> arranged_;
};

}  // namespace korvan::testing
