#pragma once
// The caller's session: the drop file, the transport (standard I/O or an
// inherited socket), key input, time-outs and the ends of a session.
//
// Before the door start the Door writes to the local screen only (standard
// output, ANSI) and reads no keys. After a successful DoorStart all output
// goes to the caller and every wait serves the session: a lost connection,
// the inactivity time-out and the end of the caller's time end it. Once the
// session has ended, nothing more is written to the caller, every wait
// returns at once with no key, and ended() says why. When the line is lost
// (end of input, hang-up, a read or write error, SIGHUP, SIGTERM), output
// stops at once, but keys that arrived before are still handed out by the
// waits; the session ends (kHangUp) when none is left. The inactivity
// time-out and the end of the caller's time write one line to the caller
// first. Output is buffered and sent before every wait and pause, and at
// Close. Nothing here calls exit(); the frame turns an ended session into
// the program's end.
//
// The Door composes the pieces of a session: the Transport (transport.h:
// the line, its signals and its terminal settings), the LineOutput
// (line_output.h: buffering, translation, the flush rules) and the KeyQueue
// (key_queue.h: the typed keys and the time of the last one). It keeps the
// session's state and deadlines itself.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "dropfile/drop_file.h"
#include "host/dos_path.h"
#include "session/key_queue.h"
#include "session/line_output.h"
#include "session/steady_time.h"
#include "session/transport.h"
#include "session/wait_time.h"
#include "terminal/terminal.h"

namespace korvan::doorkit {

enum class SessionEnd { kNone, kHangUp, kInactivity, kTimeUp };

// The line of the session a drop file describes: a DOOR32.SYS of comm type 2
// whose handle is an open socket uses that socket (telnet); every
// other case uses standard input and output, with CP437 translated to UTF-8
// for an ANSI caller when standard output is a terminal with a UTF-8 locale.
SessionChannel ChannelFor(const DropInfo& info, const EnvLookup& env);

// The lines the kit writes to the caller when it ends a session.
inline constexpr std::string_view kInactivityLine = "Inactivity time-out - returning to the BBS";
inline constexpr std::string_view kTimeUpLine = "Your time is up - returning to the BBS";

class Door {
 public:
  // `closedAtStart`: the standard descriptors that were closed when the
  // program started (bit n for descriptor n, OpenClosedStandardDescriptors):
  // a session on one of them has lost its line from the start. Every
  // deadline of the door reads `time` (which must outlive it), and every
  // wait passes through it.
  explicit Door(unsigned closedAtStart = 0, SteadyTime& time = RealSteadyTime());
  explicit Door(SteadyTime& time) : Door(0, time) {}
  // A door whose local screen is `localScreen` (OpenCapture, for output that
  // is kept rather than shown); its output is never translated.
  explicit Door(std::unique_ptr<Transport> localScreen);
  ~Door();  // restores the terminal
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  Terminal& terminal() { return terminal_; }

  // Finds and reads the drop file (KORVAN_DROPFILE, else DOOR32.SYS,
  // EXITINFO.BBS, DOOR.SYS, DORINFO1.DEF in the current directory), takes
  // over the session and clears the screen. On failure nothing was taken
  // over; the status message is the one line that says what was looked for.
  Status DoorStart(const EnvLookup& env);
  // Takes over a session on `channel` for the caller that `info` describes
  // and clears the screen (DoorStart does this once it has read the drop
  // file and chosen the line; tests drive a Door over a socketpair or pipes).
  Status StartSession(const DropInfo& info, const SessionChannel& channel);
  bool started() const { return started_; }
  const DropInfo& caller() const { return caller_; }

  // Waits for one of `keys` and returns it as typed; other keys are dropped.
  // Cursor and function keys never match. nullopt: the session ended.
  std::optional<char> WaitForKey(std::string_view keys);
  // Waits for any key (a cursor or function key gives 0x1B). nullopt: the
  // session ended. The inactivity limit counts from the start of a wait or
  // the last key, whichever is later.
  std::optional<char> WaitAnyKey();
  // Pauses; false when the session ended meanwhile.
  bool Pause(int milliseconds);
  // Reads what has arrived without waiting; true (and the key taken) when a
  // key of `stopKeys` is queued. Other keys stay queued.
  bool TakeStopKey(std::string_view stopKeys);

  // Serves the session without waiting: takes in what has arrived, the
  // signals and the caller's time limit. False once the session has ended or
  // the caller's line is gone (output is then dropped; keys that arrived
  // before can still be taken by the waits). True before the door start.
  bool Serve();
  // Serves the session during long work that waits for no key (a fresh
  // analysis), at most every kKeepAliveEvery: sends what is buffered and
  // serves as Serve does. False, with the session ended, once the caller's
  // line is gone, the input has ended (no key can come any more), or the
  // caller's time is up. True before the door start.
  bool KeepAlive();
  static constexpr Milliseconds kKeepAliveEvery{100};

  // True when `handle` is open on the caller's line (the file of the
  // session's input or output; before the door start, of standard output,
  // which may be the caller's too): what is written to it reaches the caller.
  bool SharesLineWith(NativeHandle handle) const;

  SessionEnd ended() const { return ended_; }
  // The screen length of the caller (24 when the drop file gives none).
  int screenLength() const { return caller_.screenLength; }

  // The inactivity limit (300 s by default).
  void SetInactivityLimit(std::chrono::seconds limit) { inactivity_ = limit; }
  // The caller's time left, counted from now (the drop file's minutes left
  // set it at the session's start; a drop file without them sets no limit).
  // Tests set one of milliseconds, which the drop file's minutes cannot give.
  void SetTimeLeft(std::chrono::milliseconds left);

  // Hands the caller back: flushes, restores the terminal. Safe to call twice.
  void Close();

 private:
  // The terminal's byte sink: drops everything once nothing may reach the
  // caller, else buffers in the LineOutput and sends when it is full.
  class Sink : public ByteSink {
   public:
    explicit Sink(Door& door) : door_(door) {}
    void Write(std::string_view bytes) override;
    void Flush() override;
    bool KeepAlive() override { return door_.KeepAlive(); }

   private:
    Door& door_;
  };

  std::optional<char> WaitKey(std::string_view accepted, bool anyKey);
  // One round of serving: waits at most `wait` for input or a signal, takes
  // in what came, ends a lone ESC whose time is over.
  void PollOnce(Milliseconds wait);
  void ReadInput();
  void TakeSignals();
  void FlushOutput(Milliseconds stall);
  // Nothing more can reach the caller.
  bool Silent() const;
  // No more keys will come: the input ended or the line is gone.
  bool NoMoreInput() const { return lost_ || inputEnded_; }
  bool TimeIsUp() const;
  // Ends the session with one line to the caller.
  void EndWithLine(SessionEnd reason, std::string_view line);
  void SetEnded(SessionEnd reason);

  SteadyTime& time_;
  // The local screen before the door start, the caller's line after it.
  std::unique_ptr<Transport> line_;
  LineOutput output_;
  KeyQueue keys_;
  Sink sink_{*this};
  Terminal terminal_;
  DropInfo caller_;
  SessionChannel channel_;
  unsigned closedAtStart_ = 0;
  bool started_ = false;
  bool lost_ = false;        // the caller's line is gone: nothing can reach the caller
  bool inputEnded_ = false;  // no more keys will come (the output may still be read)
  bool closed_ = false;      // the session was handed back
  SessionEnd ended_ = SessionEnd::kNone;
  std::chrono::seconds inactivity_{300};
  std::optional<SteadyClock::time_point> timeUpAt_;
  SteadyClock::time_point nextKeepAlive_{};
};

}  // namespace korvan::doorkit
