/*
 * Runs one node's link through a cycle: an idle search for the hello magic, the frame, the wait
 * for a child, the session, its ending and idle again. Link bytes are decoded and then split into
 * keys and a hang-up for sessionInput_; child bytes are escaped and then encoded for the link into
 * linkOutput_. The owner drains both buffers, reports back through LinkSent and SessionTook, and
 * polls sessionToStart and sessionToEnd. An ending session is left only through SessionEnded.
 * reader_ holds the current hello until ResetIdle, so a log line that needs the node or the caller
 * is written before that.
 */
#include "bridge/link_connection.h"

#include <algorithm>
#include <cstdio>

namespace korvan {
namespace {

constexpr std::string_view kMagic{link::kHelloMagic, static_cast<std::size_t>(link::kMagicLength)};
constexpr std::string_view kProbe{"\xff\xff", 2};
// The longest hello frame: header, drop file and CRC.
constexpr std::size_t kLongestFrame = static_cast<std::size_t>(link::kHelloHeaderLength) +
                                      link::kMaxDropFileLength +
                                      static_cast<std::size_t>(link::kHelloCrcLength);

// "4:07", or "1:02:03" from an hour on.
std::string LengthText(std::chrono::steady_clock::duration length) {
  // A negative length counts as zero. 247 s gives 247 / 60 = 4 and 247 % 60 = 7, so "4:07"; 3723 s
  // gives 1, 62 % 60 = 2 and 3, so "1:02:03".
  long long seconds =
      std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(length).count());
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  }
  return text;
}

// The log's words for a refused frame.
std::string_view WhyRefused(HelloFault fault) {
  switch (fault) {
    case HelloFault::kCrc:
      return "refused (the hello's CRC-16 does not match)";
    case HelloFault::kVersion:
      return "refused (a protocol version korvan LISTEN does not speak)";
    case HelloFault::kKind:
      return "refused (an unknown drop-file kind)";
    case HelloFault::kLength:
      return "refused (a drop file over 4096 bytes)";
    case HelloFault::kNode:
      return "refused (node 0)";
    case HelloFault::kDropFile:
      return "refused (the drop file cannot be read or names no caller)";
    case HelloFault::kIncomplete:
      return "refused (no whole hello within 5 s of the probe)";
    case HelloFault::kNone:
      break;
  }
  return "refused";
}

// The caller reads a coarser reason than the log: a bad CRC, an unknown kind, a wrong length and
// an incomplete frame share the text for a damaged request.
std::string_view CallerTextOf(HelloFault fault) {
  switch (fault) {
    case HelloFault::kVersion:
      return LinkConnection::kRefusedVersion;
    case HelloFault::kNode:
      return LinkConnection::kRefusedNode;
    case HelloFault::kDropFile:
      return LinkConnection::kRefusedDropFile;
    default:
      return LinkConnection::kRefusedDamaged;
  }
}

}  // namespace

LinkConnection::LinkConnection(TimePoint now) : lastFromLink_(now), lastToLink_(now) {}

void LinkConnection::FromLink(std::string_view raw, TimePoint now) {
  // An empty read must not renew lastFromLink_, or it would put off the silence time-out and the
  // end of kDiscarding. Bytes that a state ignores do renew it.
  if (raw.empty()) return;
  lastFromLink_ = now;
  switch (state_) {
    case State::kIdle:
      Idle(raw, now);
      break;
    case State::kHello:
      ReadHello(raw);
      break;
    case State::kDiscarding:
      break;  // the rest of a frame that is refused once the door is quiet
    case State::kStarting:
      break;  // the door waits for the answer and sends nothing
    case State::kSession:
      Session(raw);
      break;
    case State::kEnding:
      // The door's keys after the caller's Q count no more; after a hang-up
      // or a lost link the door may begin the next session meanwhile.
      if (ending_ != Ending::kChild && deferred_.size() < kLongestFrame + kProbeWindow) {
        // Keeps the earliest bytes up to the cap and drops the rest. The size check above keeps
        // the subtraction from wrapping below zero.
        deferred_.append(raw.substr(0, kLongestFrame + kProbeWindow - deferred_.size()));
      }
      break;
    case State::kClosed:
      break;
  }
}

// Searches byte by byte, because the magic may be split between reads or stand in the middle of
// one. window_ carries the last kProbeWindow raw bytes from call to call.
void LinkConnection::Idle(std::string_view raw, TimePoint now) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    window_.push_back(raw[i]);
    if (window_.size() > kProbeWindow) window_.erase(0, window_.size() - kProbeWindow);
    // Only the first probe sets the time; later 0xFF pairs do not extend the deadline.
    if (!probeAt_ && window_.ends_with(kProbe)) probeAt_ = now;
    if (!window_.ends_with(kMagic)) continue;
    // What stands in the window before the magic tells how the link encodes bytes. It must be
    // known before the rest of the frame is decoded in ReadHello.
    encoding_ =
        EncodingOfProbe(std::string_view(window_).substr(0, window_.size() - kMagic.size()));
    state_ = State::kHello;
    // The time runs from the probe when one was seen, so a slow magic leaves less time for the
    // frame.
    helloDeadline_ = (probeAt_ ? *probeAt_ : now) + kHelloTime;
    reader_ = HelloReader();
    lineDecoder_ = LineModeDecoder();
    window_.clear();
    probeAt_.reset();
    std::string rest;
    (void)reader_.Feed(kMagic, rest);
    // The new reader has already been fed the magic, which was matched in the raw bytes; only what
    // follows it in this read goes on, through the decoder. The return is needed because those
    // bytes are no longer idle input.
    ReadHello(raw.substr(i + 1));
    return;
  }
}

std::string LinkConnection::Decoded(std::string_view raw) {
  std::string decoded;
  if (encoding_ == LinkEncoding::kLineMode) {
    // The decoder is a member, so one decoder sees the whole stream across reads. Idle replaces it
    // at each hello.
    lineDecoder_.Decode(raw, decoded);
  } else {
    decoded.assign(raw);
  }
  return decoded;
}

void LinkConnection::ReadHello(std::string_view raw) {
  const std::string decoded = Decoded(raw);
  std::string rest;
  switch (reader_.Feed(decoded, rest)) {
    case HelloReader::Progress::kMore:
      break;
    case HelloReader::Progress::kDone:
      // The door sends nothing more before the answer.
      state_ = State::kStarting;
      break;
    case HelloReader::Progress::kFault:
      if (reader_.fault() == HelloFault::kLength) {
        // An answer now would cross with the frame's remaining bytes, and after ResetIdle those
        // would be searched as idle input. Tick refuses the frame once the link is quiet or the
        // deadline has passed.
        state_ = State::kDiscarding;  // answered once the rest has come
      } else {
        Refuse(CallerTextOf(reader_.fault()), WhyRefused(reader_.fault()));
      }
      break;
  }
}

// Answers, logs and returns to idle, in that order: the log needs state_ and reader_ as they were,
// and ResetIdle overwrites both. The logged length is 0:00, as no session ran.
void LinkConnection::Refuse(std::string_view text, std::string_view why) {
  ToLink(RefuseAnswer(text));
  // Only a whole, good frame names its caller.
  const bool parsed = state_ == State::kStarting;
  Log(parsed ? std::string_view(reader_.hello().caller.callerName) : std::string_view("?"),
      LengthText({}), why);
  ResetIdle();
}

void LinkConnection::SessionStarted(TimePoint now) {
  if (state_ != State::kStarting) return;
  ToLink(AcceptAnswer());
  state_ = State::kSession;
  sessionStart_ = now;
  // Starting the child may have taken a while, so the silence time-out counts from here and not
  // from the hello's last byte.
  lastFromLink_ = now;
  doorDecoder_ = DoorStreamDecoder();
}

void LinkConnection::SessionNotStarted() {
  if (state_ != State::kStarting) return;
  // The state is still kStarting here, so Refuse logs the caller's name.
  Refuse(kRefusedUnavailable, "refused (the session could not be started)");
}

// The pointer leads into reader_ and must not be used after SessionNotStarted, which replaces the
// reader's contents.
const Hello* LinkConnection::sessionToStart() const {
  return state_ == State::kStarting && !stopping_ ? &reader_.hello() : nullptr;
}

void LinkConnection::Session(std::string_view raw) {
  const std::string decoded = Decoded(raw);
  FromDoor from;
  doorDecoder_.Decode(decoded, from);
  sessionInput_ += from.keys;
  // End clears sessionInput_, so keys that came in the same read as the hang-up do not reach the
  // child.
  if (from.hangUp) End(Ending::kHangUp);
}

void LinkConnection::FromSession(std::string_view bytes) {
  if (state_ != State::kSession) return;
  std::string escaped;
  // Session bytes are escaped first, so that they cannot pass for the control pairs, which go to
  // ToLink unescaped. The link encoding is then added around both.
  EncodeSessionBytes(bytes, escaped);
  ToLink(escaped);
}

void LinkConnection::SessionLineClosed() {
  if (state_ == State::kSession) End(Ending::kChild);
}

void LinkConnection::LinkClosed() {
  linkClosed_ = true;
  linkOutput_.clear();
  switch (state_) {
    case State::kSession:
      End(Ending::kClosed);
      break;
    case State::kEnding:
      break;  // it ends as it began to
    default:
      state_ = State::kClosed;
      break;
  }
}

// Works once. An idle connection needs no answer, and one that is already ending goes on to
// SessionEnded; finished then waits for the remaining output.
void LinkConnection::Stop() {
  if (stopping_) return;
  stopping_ = true;
  switch (state_) {
    case State::kHello:
    case State::kDiscarding:
    case State::kStarting:
      Refuse(kClosingDown, "refused (korvan LISTEN stops)");
      break;
    case State::kSession:
      ToLink("\r\n" + std::string(kClosingDown) + "\r\n");
      ToLink(kEndPair);
      End(Ending::kStopped);
      break;
    default:
      break;
  }
}

// Only marks the session as ending; the child still runs until the owner has collected it and
// calls SessionEnded. Output is kept after kChild and kStopped, so the last screen or the closing
// line still goes out.
void LinkConnection::End(Ending why) {
  ending_ = why;
  state_ = State::kEnding;
  sessionInput_.clear();
  // After a hang-up or a lost link nothing more reaches the caller.
  if (why == Ending::kHangUp || why == Ending::kSilence || why == Ending::kClosed) {
    linkOutput_.clear();
  }
}

void LinkConnection::SessionEnded(const ChildOutcome& outcome, TimePoint now) {
  if (state_ != State::kEnding) return;
  std::string end;
  switch (ending_) {
    case Ending::kHangUp:
      end = "hang-up";
      break;
    case Ending::kSilence:
      end = "link lost (nothing from the door for 5 s)";
      break;
    case Ending::kClosed:
      end = "link lost (the emulator closed the connection)";
      break;
    case Ending::kStopped:
      end = "stopped (korvan LISTEN ends)";
      break;
    case Ending::kChild:
      // A failed exit outranks the word the child reported: exit status 3 logs "failed (exit
      // status 3)" even if the word was kQuit.
      if (outcome.exitCode != 0) {
        end = outcome.exitCode < 0
                  ? "failed (the session was killed)"
                  : "failed (exit status " + std::to_string(outcome.exitCode) + ")";
      } else if (outcome.reported == DoorEnd::kQuit) {
        end = "Q";
      } else if (outcome.reported == DoorEnd::kInactivity) {
        end = "time-out (no key for 5 minutes)";
      } else if (outcome.reported == DoorEnd::kTimeUp) {
        end = "time-out (the caller's time is up)";
      } else {
        end = "ended by the door session";
      }
      ToLink(kEndPair);  // after the rest of the session's bytes
      break;
  }
  Log(reader_.hello().caller.callerName, LengthText(now - sessionStart_), end);
  if (linkClosed_) {
    state_ = State::kClosed;
    return;
  }
  const bool replay = ending_ != Ending::kChild && ending_ != Ending::kStopped;
  // The door may have sent its next probe while the child was being collected. These bytes are
  // taken out first and run through Idle after the reset, as if they had just come.
  std::string deferred = std::move(deferred_);
  deferred_.clear();
  ResetIdle();
  if (replay && !stopping_) Idle(deferred, now);
}

void LinkConnection::Tick(TimePoint now) {
  switch (state_) {
    case State::kIdle:
      if (probeAt_ && now - *probeAt_ >= kHelloTime) {
        Refuse(kRefusedDamaged, WhyRefused(HelloFault::kIncomplete));
      }
      break;
    case State::kHello:
      if (now >= helloDeadline_) {
        Refuse(kRefusedDamaged, WhyRefused(HelloFault::kIncomplete));
      }
      break;
    case State::kDiscarding:
      if (now - lastFromLink_ >= kQuietTime || now >= helloDeadline_) {
        Refuse(kRefusedDamaged, WhyRefused(HelloFault::kLength));
      }
      break;
    case State::kSession:
      // A link not read meanwhile (the child takes no keys) is not silent.
      if (!readsLink()) lastFromLink_ = now;
      if (now - lastFromLink_ >= kSilenceTime) {
        End(Ending::kSilence);
      } else if (linkOutput_.empty() && now - lastToLink_ >= kKeepAliveTime) {
        ToLink(kKeepAlivePair);
      }
      break;
    default:
      break;
  }
}

// Must match the conditions in Tick: a time-out missing here would be noticed only when something
// else wakes the owner.
std::optional<LinkConnection::TimePoint> LinkConnection::NextDeadline() const {
  switch (state_) {
    case State::kIdle:
      if (probeAt_) return *probeAt_ + kHelloTime;
      return std::nullopt;
    case State::kHello:
      return helloDeadline_;
    case State::kDiscarding:
      return std::min(lastFromLink_ + kQuietTime, helloDeadline_);
    case State::kSession: {
      TimePoint silence = lastFromLink_ + kSilenceTime;
      return linkOutput_.empty() ? std::min(silence, lastToLink_ + kKeepAliveTime) : silence;
    }
    default:
      return std::nullopt;
  }
}

void LinkConnection::LinkSent(std::size_t count, TimePoint now) {
  count = std::min(count, linkOutput_.size());
  linkOutput_.erase(0, count);
  // Only bytes really sent put off the keep-alive; a send of zero bytes does not.
  if (count > 0) lastToLink_ = now;
}

void LinkConnection::SessionTook(std::size_t count) {
  sessionInput_.erase(0, std::min(count, sessionInput_.size()));
}

bool LinkConnection::finished() const {
  if (state_ == State::kClosed) return true;
  // kEnding does not count as finished, so a stopped listener still collects the child and logs
  // its session.
  return stopping_ && state_ == State::kIdle && linkOutput_.empty();
}

std::vector<std::string> LinkConnection::TakeLog() { return std::exchange(log_, {}); }

void LinkConnection::ToLink(std::string_view data) {
  // Once the link is closed output is dropped, as nobody would drain it.
  if (linkClosed_) return;
  EncodeForLink(encoding_, data, linkOutput_);
}

// Leaves linkOutput_ alone, because a refusal or an end pair may still be waiting there.
void LinkConnection::ResetIdle() {
  state_ = State::kIdle;
  window_.clear();
  probeAt_.reset();
  sessionInput_.clear();
  reader_ = HelloReader();
}

std::string LinkConnection::NodeText() const {
  std::uint16_t node = reader_.node();
  // Node 0 stands for an unknown node and is logged as "?".
  return node != 0 ? std::to_string(node) : std::string("?");
}

void LinkConnection::Log(std::string_view caller, std::string_view length, std::string_view end) {
  log_.push_back("node " + NodeText() + ", " + std::string(caller) + ", " + std::string(length) +
                 ", " + std::string(end));
}

}  // namespace korvan
