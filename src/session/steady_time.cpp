/*
 * Passes line waits straight to the transport and pauses to the thread's sleep, so session time
 * here is real elapsed time.
 */
#include "session/steady_time.h"

#include <thread>

namespace korvan::doorkit {

SteadyClock::time_point SteadyClockTime::Now() const { return SteadyClock::now(); }

Transport::Wake SteadyClockTime::WaitOn(Transport& line, Transport::Await await,
                                        Milliseconds timeout) {
  return line.Wait(await, timeout);
}

void SteadyClockTime::Sleep(Milliseconds length) { std::this_thread::sleep_for(length); }

SteadyTime& RealSteadyTime() {
  // Constructed once, on the first call, even if threads race; callers share it and must not
  // delete it.
  static SteadyClockTime real;
  return real;
}

}  // namespace korvan::doorkit
