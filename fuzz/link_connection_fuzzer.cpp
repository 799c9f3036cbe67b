// One connection of korvan LISTEN on outside bytes and any order of events:
// the input is a list of steps, each a byte saying what happens (bytes from
// the link, bytes from the session's child, time passing, the child's line
// closing, the link closing, a stop, what the relay sent) and a byte of its
// length or time. The relay's part is played as relay.cpp plays it: a
// session is started when asked, collected when it must end, each side read
// only while the other takes its bytes. What comes out stays within the
// connection's bounds.

#include "bridge/link_connection.h"
#include "fuzz_support.h"

namespace korvan::fuzz {
namespace {

void Run(std::string_view input) {
  auto now = std::chrono::steady_clock::time_point(std::chrono::hours(24));
  LinkConnection link(now);
  std::size_t at = 0;
  while (at + 2 <= input.size() && !link.finished()) {
    const unsigned what = static_cast<unsigned char>(input[at]);
    const std::size_t size = static_cast<unsigned char>(input[at + 1]);
    at += 2;
    std::string_view bytes = input.substr(at, std::min(size, input.size() - at));
    switch (what % 8) {
      case 0:
      case 1:
        if (link.readsLink()) link.FromLink(bytes, now);
        at += bytes.size();
        break;
      case 2:
        if (link.readsSession()) link.FromSession(bytes);
        at += bytes.size();
        break;
      case 3:
        now += std::chrono::milliseconds(size * 40);
        break;
      case 4:
        link.SessionLineClosed();
        break;
      case 5:
        link.LinkClosed();
        break;
      case 6:
        link.Stop();
        break;
      case 7:
        link.LinkSent(size * 64, now);
        link.SessionTook(size * 64);
        break;
    }
    if (const Hello* hello = link.sessionToStart()) {
      Require(hello->node != 0 && !hello->caller.callerName.empty());
      if (what & 0x80) {
        link.SessionNotStarted();
      } else {
        link.SessionStarted(now);
      }
    }
    if (link.sessionToEnd()) {
      ChildOutcome outcome;
      outcome.exitCode = static_cast<int>(what >> 5) - 1;
      outcome.reported = static_cast<DoorEnd>((what >> 3) % 5);
      link.SessionEnded(outcome, now);
    }
    link.Tick(now);
    if (auto deadline = link.NextDeadline())
      Require(*deadline <= now + LinkConnection::kSilenceTime);
    for (const std::string& line : link.TakeLog()) Require(line.rfind("node ", 0) == 0);
    // The relay reads a side only while the other takes its bytes, so what
    // is held stays near the bound.
    Require(link.linkOutput().size() < LinkConnection::kHeldBytes + 4096);
    Require(link.sessionInput().size() < LinkConnection::kHeldBytes + 256);
  }
}

}  // namespace
}  // namespace korvan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvan::fuzz::Run(korvan::fuzz::AsText(data, size));
  return 0;
}
