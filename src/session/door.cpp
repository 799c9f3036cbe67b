#include "session/door.h"

#include <algorithm>

#include "dropfile/drop_file.h"
#include "terminal/cp437.h"

namespace korvan::doorkit {
namespace {

// A line that takes no byte for this long is taken as lost.
constexpr Milliseconds kWriteStall{30'000};
// At the hand-back the last output gets less patience.
constexpr Milliseconds kCloseStall{5'000};

}  // namespace

void Door::Sink::Write(std::string_view bytes) {
  if (door_.Silent()) return;
  if (door_.output_.Append(bytes)) door_.FlushOutput(kWriteStall);
}

void Door::Sink::Flush() { door_.FlushOutput(kWriteStall); }

SessionChannel ChannelFor(const DropInfo& info, const EnvLookup& env) {
  SessionChannel channel;
  // BBS packages write comm type 2 with handle -1 or 0 for doors on standard
  // I/O: the handle itself decides.
  const NativeHandle handle(info.commHandle);
  if (info.format == DropFormat::kDoor32 && info.commType == 2 && IsSocketHandle(handle)) {
    channel.input = channel.output = handle;
    channel.telnet = true;
  } else {
    channel.utf8 =
        info.localLine && !info.avatarFlag && StandardOutputIsTerminal() && LocaleIsUtf8(env);
  }
  return channel;
}

Door::Door(unsigned closedAtStart, SteadyTime& time)
    : time_(time),
      line_(OpenLocalScreen()),
      terminal_(sink_, Emulation::kAnsi),
      closedAtStart_(closedAtStart) {
  // The local screen before the door start: UTF-8 when it is a UTF-8 terminal.
  if (StandardOutputIsTerminal() && LocaleIsUtf8(ProcessEnvironment())) {
    output_.SetEncoding(LineOutput::Encoding::kUtf8);
  }
}

Door::Door(std::unique_ptr<Transport> localScreen)
    : time_(RealSteadyTime()), line_(std::move(localScreen)), terminal_(sink_, Emulation::kAnsi) {}

Door::~Door() { Close(); }

Status Door::DoorStart(const EnvLookup& env) {
  DropInfo info;
  Status read = ReadDropFile(env, std::string(), info);
  if (!read.ok()) return read;
  return StartSession(info, ChannelFor(info, env));
}

Status Door::StartSession(const DropInfo& info, const SessionChannel& channel) {
  if (started_) return Status::Damaged("the session has already been taken over");
  FlushOutput(kWriteStall);  // what was written before goes to the local screen

  if (channel.telnet) {
    output_.SetEncoding(LineOutput::Encoding::kTelnet);
  } else if (channel.utf8 && !info.avatarFlag) {
    output_.SetEncoding(LineOutput::Encoding::kUtf8);
  } else {
    output_.SetEncoding(LineOutput::Encoding::kAsIs);
  }
  lost_ = false;
  inputEnded_ = false;
  closed_ = false;
  line_.reset();  // the local screen gives back what it changed before the line takes over
  line_ = OpenSessionLine(channel);
  channel_ = channel;
  // A line on a standard descriptor that was closed at the start (it is
  // /dev/null now) is no caller's line.
  const NativeHandle standard[] = {kStandardInput, kStandardOutput, kStandardError};
  for (unsigned n = 0; n < 3; ++n) {
    bool closed = (closedAtStart_ & (1u << n)) != 0;
    if (closed && (channel.input == standard[n] || channel.output == standard[n])) lost_ = true;
  }

  caller_ = info;
  started_ = true;
  ended_ = SessionEnd::kNone;
  auto now = time_.Now();
  keys_.Start(channel.telnet, now);
  timeUpAt_.reset();
  if (info.minutesLeft) timeUpAt_ = now + std::chrono::minutes(*info.minutesLeft);

  terminal_.SetEmulation(info.avatarFlag ? Emulation::kAvatar : Emulation::kAnsi);
  terminal_.Clear();
  return Status::Ok();
}

void Door::SetTimeLeft(std::chrono::milliseconds left) { timeUpAt_ = time_.Now() + left; }

bool Door::Silent() const { return lost_ || ended_ != SessionEnd::kNone || closed_; }

bool Door::TimeIsUp() const { return timeUpAt_ && time_.Now() >= *timeUpAt_; }

void Door::FlushOutput(Milliseconds stall) {
  if (lost_) {
    output_.Clear();
    return;
  }
  if (!output_.Flush(*line_, time_, started_, stall)) lost_ = true;
}

void Door::TakeSignals() {
  // Every signal watched ends the session (the line has given the terminal
  // its settings back already).
  if (line_->TakeSignals()) lost_ = true;
}

void Door::ReadInput() {
  char buffer[4096];
  Transport::IoResult read = line_->Read(buffer, sizeof buffer);
  switch (read.kind) {
    case Transport::IoResult::Kind::kDone:
      keys_.Feed(std::string_view(buffer, read.count), time_.Now());
      break;
    case Transport::IoResult::Kind::kAgain:
      break;
    case Transport::IoResult::Kind::kEnd:
      // The keys that came are still processed, and what they show is still
      // sent; the session ends when a wait finds no key left.
      inputEnded_ = true;
      break;
    case Transport::IoResult::Kind::kLost:
      lost_ = true;
      break;
  }
}

void Door::PollOnce(Milliseconds wait) {
  auto now = time_.Now();
  keys_.ExpireEscape(now);
  if (auto escapeEnds = keys_.EscapeDeadline()) wait = std::min(wait, Until(*escapeEnds, now));
  Transport::Wake wake =
      time_.WaitOn(*line_, NoMoreInput() ? Transport::Await::kSignals : Transport::Await::kInput,
                   WaitSlice(wait));
  if (wake.signalled) TakeSignals();
  if (wake.ready) {
    ReadInput();  // data first, even when the line hung up behind it
  } else if (wake.hungUp) {
    inputEnded_ = true;
  } else if (wake.failed) {
    lost_ = true;
  }
  keys_.ExpireEscape(time_.Now());
}

bool Door::Serve() {
  if (!started_) return true;
  if (ended_ != SessionEnd::kNone || closed_) return false;
  PollOnce(Milliseconds(0));
  if (TimeIsUp()) {
    EndWithLine(SessionEnd::kTimeUp, kTimeUpLine);
    return false;
  }
  return !lost_;
}

bool Door::KeepAlive() {
  if (!started_) return true;
  if (ended_ != SessionEnd::kNone || closed_) return false;
  auto now = time_.Now();
  if (now >= nextKeepAlive_) {
    nextKeepAlive_ = now + kKeepAliveEvery;
    FlushOutput(kWriteStall);
    if (!Serve() && ended_ != SessionEnd::kNone) return false;  // the caller's time is up
  }
  if (lost_ || NoMoreInput()) {
    SetEnded(SessionEnd::kHangUp);
    return false;
  }
  return true;
}

bool Door::SharesLineWith(NativeHandle handle) const {
  if (!started_ || closed_) return SameFile(handle, kStandardOutput);
  return SameFile(handle, channel_.input) || SameFile(handle, channel_.output);
}

bool Door::TakeStopKey(std::string_view stopKeys) {
  if (!started_ || ended_ != SessionEnd::kNone || closed_) return false;
  PollOnce(Milliseconds(0));
  return keys_.TakeFirstOf(stopKeys);
}

std::optional<char> Door::WaitForKey(std::string_view keys) { return WaitKey(keys, false); }

std::optional<char> Door::WaitAnyKey() { return WaitKey({}, true); }

std::optional<char> Door::WaitKey(std::string_view accepted, bool anyKey) {
  if (!started_ || ended_ != SessionEnd::kNone || closed_) return std::nullopt;
  FlushOutput(kWriteStall);
  auto waitStart = time_.Now();
  for (;;) {
    while (!keys_.empty()) {
      Key key = keys_.Pop();
      if (anyKey) return key.ch;
      if (!key.special && accepted.find(key.ch) != std::string_view::npos) return key.ch;
    }
    if (NoMoreInput()) {
      SetEnded(SessionEnd::kHangUp);
      return std::nullopt;
    }
    if (TimeIsUp()) {
      EndWithLine(SessionEnd::kTimeUp, kTimeUpLine);
      return std::nullopt;
    }
    auto now = time_.Now();
    auto inactiveAt = std::max(waitStart, keys_.lastKey()) + inactivity_;
    if (now >= inactiveAt) {
      EndWithLine(SessionEnd::kInactivity, kInactivityLine);
      return std::nullopt;
    }
    Milliseconds wait = Until(inactiveAt, now);
    if (timeUpAt_) wait = std::min(wait, Until(*timeUpAt_, now));
    PollOnce(wait);
  }
}

bool Door::Pause(int milliseconds) {
  Milliseconds length(milliseconds < 0 ? 0 : milliseconds);
  if (!started_) {
    FlushOutput(kWriteStall);
    time_.Sleep(length);
    return true;
  }
  if (ended_ != SessionEnd::kNone || closed_) return false;
  FlushOutput(kWriteStall);
  auto end = time_.Now() + length;
  for (;;) {
    if (NoMoreInput()) {
      // Keys that came before the loss are still for the program; a pause
      // before them shows nobody anything.
      if (!keys_.empty()) return true;
      SetEnded(SessionEnd::kHangUp);
      return false;
    }
    if (TimeIsUp()) {
      EndWithLine(SessionEnd::kTimeUp, kTimeUpLine);
      return false;
    }
    auto now = time_.Now();
    if (now >= end) return true;
    Milliseconds wait = Until(end, now);
    if (timeUpAt_) wait = std::min(wait, Until(*timeUpAt_, now));
    PollOnce(wait);
  }
}

void Door::EndWithLine(SessionEnd reason, std::string_view line) {
  terminal_.LineEnd();
  terminal_.Write(line);
  terminal_.LineEnd();
  FlushOutput(kCloseStall);
  SetEnded(reason);
}

void Door::SetEnded(SessionEnd reason) { ended_ = reason; }

void Door::Close() {
  if (closed_) return;
  FlushOutput(started_ ? kCloseStall : kWriteStall);
  if (!started_) return;  // no session: the local screen stays open
  line_->Restore();
  closed_ = true;
  output_.Clear();
}

}  // namespace korvan::doorkit
