#pragma once
// One connection of korvan LISTEN, one node's emulator, as a state machine:
// the link's raw bytes, the bytes of the session's child korvan and the time
// go in; the bytes for the link and for the child, the session to start or
// to end, and the sysop's log lines come out. It does no I/O: the relay
// (relay.h) reads and writes the sockets and runs the child, and tests drive
// it with bytes and times of their own.
//
// Between sessions the connection waits for a probe and a hello frame (no
// time limit: an emulator's connection lasts while ProBoard runs). From the
// probe on the frame must come whole within kHelloTime, else it is refused.
// A good frame makes a session to start (sessionToStart); once it runs, the
// door's keys go to the child and the child's bytes to the door, with
// keep-alives after kKeepAliveTime without sending. The session ends when
// the child closes its line (the caller's Q, a time-out: the relay collects
// the child, the door gets the rest of its bytes and DLE E), when the door
// says the caller hung up (DLE H), when the link stays silent for
// kSilenceTime or closes (the link is lost), or when the listener stops
// (the caller gets one line, the door DLE E). The relay then closes the
// child's line, collects the child and reports its end (SessionEnded), and
// the connection waits for the next probe. Each session, and each refused
// hello, gives one log line.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/link_codec.h"
#include "bridge/session_report.h"

namespace korvan {

// How a session's child ended: its exit status (-1 when it was killed) and
// the word it reported (none when it wrote none).
struct ChildOutcome {
  int exitCode = 0;
  std::optional<DoorEnd> reported;
};

class LinkConnection {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Milliseconds = std::chrono::milliseconds;

  static constexpr Milliseconds kHelloTime{link::kAnswerTimeoutMs};
  static constexpr Milliseconds kSilenceTime{link::kSilenceTimeoutMs};
  static constexpr Milliseconds kKeepAliveTime{link::kKeepAliveMs};
  // A frame refused before its end (a drop file too long) is answered once
  // the door has sent nothing for this long.
  static constexpr Milliseconds kQuietTime{300};
  // The most bytes held for the link or for the child; beyond it the relay
  // stops reading the other side until they have gone.
  static constexpr std::size_t kHeldBytes = 16 * 1024;

  // The texts of the refusals and of a stop, as the caller reads them.
  static constexpr std::string_view kRefusedDamaged =
      "The statistics did not get the door's request whole - returning to the BBS.";
  static constexpr std::string_view kRefusedVersion =
      "KORVDOOR.COM and korvan LISTEN do not match - please tell the sysop.";
  static constexpr std::string_view kRefusedNode =
      "The statistics cannot serve node 0 - please tell the sysop.";
  static constexpr std::string_view kRefusedDropFile =
      "The statistics cannot read your drop file - please tell the sysop.";
  static constexpr std::string_view kRefusedUnavailable =
      "The statistics are not available right now - returning to the BBS.";
  static constexpr std::string_view kClosingDown =
      "The statistics are closing down - returning to the BBS.";

  explicit LinkConnection(TimePoint now);

  // The link's raw bytes, as the emulator sent them.
  void FromLink(std::string_view raw, TimePoint now);
  // The emulator closed the connection (or it failed).
  void LinkClosed();
  // The session's bytes from the child.
  void FromSession(std::string_view bytes);
  // The child closed its line: its session is over.
  void SessionLineClosed();
  // The time-outs: a probe or a frame that does not come whole, a silent
  // link, the keep-alive.
  void Tick(TimePoint now);
  // The listener stops.
  void Stop();

  // The hello of the session that the relay is to start now; null when
  // none. The relay answers with SessionStarted or SessionNotStarted.
  const Hello* sessionToStart() const;
  void SessionStarted(TimePoint now);
  void SessionNotStarted();
  // True when the session must end: the relay closes the child's line (when
  // still open), collects the child and calls SessionEnded.
  bool sessionToEnd() const { return state_ == State::kEnding; }
  void SessionEnded(const ChildOutcome& outcome, TimePoint now);
  // True while a session's child runs (from SessionStarted to SessionEnded).
  bool inSession() const { return state_ == State::kSession || state_ == State::kEnding; }

  // The bytes for the link; the relay reports what it sent.
  const std::string& linkOutput() const { return linkOutput_; }
  void LinkSent(std::size_t count, TimePoint now);
  // The bytes for the child; the relay reports what it wrote.
  const std::string& sessionInput() const { return sessionInput_; }
  void SessionTook(std::size_t count);
  // Whether the relay should read the link and the child now.
  bool readsLink() const { return state_ != State::kClosed && sessionInput_.size() < kHeldBytes; }
  bool readsSession() const { return state_ == State::kSession && linkOutput_.size() < kHeldBytes; }

  // The log lines since the last call ("node 2, Jeff Reeder, 4:07, Q").
  std::vector<std::string> TakeLog();
  // When Tick has something to do next; nullopt when nothing waits.
  std::optional<TimePoint> NextDeadline() const;
  // True when the connection has nothing more to do: the link is closed
  // (and no session runs), or the listener stopped and everything is sent.
  bool finished() const;

 private:
  enum class State { kIdle, kHello, kDiscarding, kStarting, kSession, kEnding, kClosed };
  // Why a running session ends.
  enum class Ending { kChild, kHangUp, kSilence, kClosed, kStopped };

  // The link's raw bytes, the emulator's line protocol taken off in line mode.
  std::string Decoded(std::string_view raw);
  void Idle(std::string_view raw, TimePoint now);
  void ReadHello(std::string_view raw);
  void Refuse(std::string_view text, std::string_view why);
  void Session(std::string_view raw);
  void End(Ending why);
  void ToLink(std::string_view data);
  void ResetIdle();
  void Log(std::string_view caller, std::string_view length, std::string_view end);
  std::string NodeText() const;

  State state_ = State::kIdle;
  LinkEncoding encoding_ = LinkEncoding::kTransparent;
  std::string window_;                // idle: the raw bytes since the last session
  std::optional<TimePoint> probeAt_;  // idle: when the probe came
  TimePoint helloDeadline_{};         // the frame must be whole by then
  TimePoint lastFromLink_{};          // the last byte from the link
  TimePoint lastToLink_{};            // the last byte sent to the link
  TimePoint sessionStart_{};
  LineModeDecoder lineDecoder_;
  HelloReader reader_;
  DoorStreamDecoder doorDecoder_;
  std::string linkOutput_;
  std::string sessionInput_;
  std::string deferred_;  // raw bytes that came while a session ended
  Ending ending_ = Ending::kChild;
  bool stopping_ = false;
  bool linkClosed_ = false;
  std::vector<std::string> log_;
};

}  // namespace korvan
