#include "session/line_output.h"

#include "session/key_decoder.h"
#include "terminal/cp437.h"

namespace korvan::doorkit {

bool LineOutput::Append(std::string_view bytes) {
  switch (encoding_) {
    case Encoding::kTelnet:
      AppendDoublingIac(bytes, pending_);
      break;
    case Encoding::kUtf8:
      AppendCp437AsUtf8(bytes, pending_);
      break;
    case Encoding::kAsIs:
      pending_.append(bytes);
      break;
  }
  return pending_.size() >= kFlushThreshold;
}

bool LineOutput::Flush(Transport& line, SteadyTime& time, bool session, Milliseconds stall) {
  using Kind = Transport::IoResult::Kind;
  bool lost = false;
  std::size_t sent = 0;
  auto lastProgress = time.Now();
  while (sent < pending_.size() && !lost) {
    Transport::IoResult written = line.Write(std::string_view(pending_).substr(sent));
    if (written.kind == Kind::kDone) {
      sent += written.count;
      lastProgress = time.Now();
      continue;
    }
    if (written.kind == Kind::kAgain && session) {
      auto now = time.Now();
      if (now - lastProgress >= stall) {
        lost = true;
        break;
      }
      Transport::Wake wake =
          time.WaitOn(line, Transport::Await::kOutput, WaitSlice(Until(lastProgress + stall, now)));
      if (wake.signalled && line.TakeSignals()) lost = true;
      if (wake.failed) lost = true;
      continue;
    }
    // The line is gone. Before a session the local output is simply dropped.
    if (session) lost = true;
    break;
  }
  pending_.clear();
  return !lost;
}

}  // namespace korvan::doorkit
