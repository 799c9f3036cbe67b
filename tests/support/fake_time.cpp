#include "support/fake_time.h"

#include <utility>

namespace korvan::testing {
namespace {

using doorkit::Transport;

// What an arranged move did reaches the line within this much real time (a
// byte over a socket, a signal): a wait after one looks this long at most.
constexpr doorkit::Milliseconds kArrival{1000};

bool Woke(const Transport::Wake& wake) {
  return wake.signalled || wake.ready || wake.hungUp || wake.failed;
}

}  // namespace

Transport::Wake FakeTime::WaitOn(Transport& line, Transport::Await await, Milliseconds timeout) {
  Transport::Wake wake = line.Wait(await, Milliseconds(0));
  if (Woke(wake) || timeout.count() <= 0) return wake;
  if (!RunNextBy(now_ + timeout)) {
    now_ += timeout;
    return wake;
  }
  return line.Wait(await, kArrival);
}

void FakeTime::Advance(Milliseconds length) {
  const TimePoint until = now_ + length;
  while (RunNextBy(until)) {
  }
  now_ = until;
}

void FakeTime::After(Milliseconds delay, std::function<void()> action) {
  arranged_.emplace(now_ + delay, std::move(action));
}

bool FakeTime::RunNextBy(TimePoint until) {
  if (arranged_.empty() || arranged_.begin()->first > until) return false;
  auto next = arranged_.begin();
  now_ = next->first;
  std::function<void()> action = std::move(next->second);
  arranged_.erase(next);
  action();
  return true;
}

}  // namespace korvan::testing
