#pragma once
// The time of a session: what the Door's deadlines read (the inactivity
// limit, the caller's time left, the end of a lone ESC, the keep-alive
// period, a stalled line) and what its waits take. A Door runs on the real
// steady clock (RealSteadyTime) unless it is given another; tests give it
// one whose time passes only as they let it (tests/support/fake_time.h), so
// that a time-out strikes at its exact time without their waiting for it.

#include "session/transport.h"
#include "session/wait_time.h"

namespace korvan::doorkit {

class SteadyTime {
 public:
  virtual ~SteadyTime() = default;

  virtual SteadyClock::time_point Now() const = 0;
  // Waits on `line` for what `await` names (or a watched signal) for at most
  // `timeout` of this time.
  virtual Transport::Wake WaitOn(Transport& line, Transport::Await await, Milliseconds timeout) = 0;
  // Lets `length` of this time pass: a pause with no line to wait on.
  virtual void Sleep(Milliseconds length) = 0;
};

// The steady clock itself: the line's own waits, a real sleep.
class SteadyClockTime final : public SteadyTime {
 public:
  SteadyClock::time_point Now() const override;
  Transport::Wake WaitOn(Transport& line, Transport::Await await, Milliseconds timeout) override;
  void Sleep(Milliseconds length) override;
};

// The real time, for every Door that is given no other (it keeps no state).
SteadyTime& RealSteadyTime();

}  // namespace korvan::doorkit
