#pragma once
// The line of a session as the Door sees it: bytes in, bytes out, a wait for
// either, and the signals that end a session. A transport never blocks in a
// read or a write; every wait goes through Wait, so that the Door's
// deadlines (inactivity, the caller's time, a stalled line) hold.
//
// The POSIX implementation (posix_transport.cpp) serves standard I/O or an
// inherited socket. For a session it ignores SIGPIPE, takes the signals that
// end a session through a signalfd, puts a terminal into raw mode and makes
// the output non-blocking (signal_watch.h, terminal_mode.h,
// descriptor_flags.h); Restore undoes all of it.
//
// The Windows implementation (windows_transport.cpp) serves the console,
// pipes or a file as standard I/O, or a socket handed over by the BBS
// (non-blocking while the session runs). It puts a console into raw input
// and virtual-terminal output in code page 437 and takes the console's
// control events (Ctrl-C, Ctrl-Break, a closed window) where POSIX takes
// the signals (windows_console.h); Restore undoes all of it.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "host/platform.h"

namespace korvan::doorkit {

// Standard input, output and error as the handles that SessionChannel and
// SameFile take on every host (on Windows they stand for the standard
// handles, which no other handle's value is).
inline constexpr NativeHandle kStandardInput{0};
inline constexpr NativeHandle kStandardOutput{1};
inline constexpr NativeHandle kStandardError{2};

// The line of a session: the handles it reads and writes (not owned).
struct SessionChannel {
  NativeHandle input = kStandardInput;
  NativeHandle output = kStandardOutput;
  // A telnet socket: telnet commands are dropped from the input and every
  // 255 byte of the output is doubled.
  bool telnet = false;
  // Take SIGHUP, SIGTERM, SIGINT and SIGQUIT through a signalfd as a lost
  // connection (they are blocked while the session runs).
  bool watchSignals = true;
  // Translate CP437 output to UTF-8: a local ANSI session on a UTF-8 terminal.
  bool utf8 = false;
};

class Transport {
 public:
  // What a read or a write did: `count` bytes moved (kDone), nothing moved
  // without waiting (kAgain), the end of the input (kEnd, reads only), or
  // the line is gone (kLost: a hang-up, a reset connection, an I/O error).
  struct IoResult {
    enum class Kind { kDone, kAgain, kEnd, kLost };
    Kind kind = Kind::kAgain;
    std::size_t count = 0;
  };
  // What a wait is for: input, room for output, or only the signals.
  enum class Await { kInput, kOutput, kSignals };
  // What a wait saw; all false when its time ran out.
  struct Wake {
    bool signalled = false;  // a watched signal arrived: TakeSignals takes it
    bool ready = false;      // input has arrived, or the output takes bytes
    bool hungUp = false;     // the far end closed the input
    bool failed = false;     // the descriptor is in error or not open
  };

  virtual ~Transport() = default;

  // Reads what has arrived into `buffer`, at most `size` bytes.
  virtual IoResult Read(char* buffer, std::size_t size) = 0;
  // Writes as much of `bytes` as the line takes now.
  virtual IoResult Write(std::string_view bytes) = 0;
  // Waits at most `timeout` for what `await` names or a watched signal.
  virtual Wake Wait(Await await, std::chrono::milliseconds timeout) = 0;
  // Takes in the watched signals that have arrived; true when there was
  // one. The terminal has its settings back at once then: nothing more
  // reaches it, and the BBS may kill the program before it is through with
  // its own end.
  virtual bool TakeSignals() = 0;
  // Undoes what the session changed on the process and its descriptors.
  // Safe to call twice.
  virtual void Restore() = 0;
};

// The local screen before a session: standard output with plain writes; no
// input, no signals, nothing changed.
std::unique_ptr<Transport> OpenLocalScreen();
// A local screen whose bytes are kept in `bytes` instead of shown (the
// export catches the kit's own display of a screen file this way); no
// input, no signals. `bytes` must outlive the transport.
std::unique_ptr<Transport> OpenCapture(std::string& bytes);
// Takes over the line of `channel` for a session.
std::unique_ptr<Transport> OpenSessionLine(const SessionChannel& channel);

// True when standard output is a terminal, which may then take the screens
// as UTF-8. Never on Windows: a console shows them through its code page.
bool StandardOutputIsTerminal();
// True when standard output is a terminal (POSIX) or a console (Windows):
// someone may be watching the screens written there.
bool StandardOutputIsConsole();

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that nothing the program opens later takes one of their numbers (a
// signalfd read as the caller's keys, a file written as the screen). The
// first thing the program does. Returns which were closed: bit n for
// descriptor n. On Windows the standard handles that are missing get the
// NUL device.
unsigned OpenClosedStandardDescriptors();
// For a run at the command line: a write beyond the file-size limit
// (ulimit -f) fails with EFBIG, a write error that the run reports and
// cleans up after like any other, instead of SIGXFSZ ending the program
// between two writes. A door session keeps the signal: it ends the session
// (signal_watch.h). Windows has no such limit: nothing to do there.
void TakeFileSizeLimitAsWriteError();
// True when handles `a` and `b` are open on the same file.
bool SameFile(NativeHandle a, NativeHandle b);
// True when `handle` is an open socket: a descriptor, or a Windows SOCKET.
bool IsSocketHandle(NativeHandle handle);

}  // namespace korvan::doorkit
