#include "doorkit/door.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "doorkit/cp437.h"
#include "doorkit/drop_file.h"
#include "doorkit/key_decoder.h"

namespace korvan::doorkit {
namespace {

using SteadyClock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

// Output is sent once this much is buffered, and before every wait.
constexpr std::size_t kFlushThreshold = 16 * 1024;
// A line that takes no byte for this long is taken as lost.
constexpr Milliseconds kWriteStall{30'000};
// At the hand-back the last output gets less patience.
constexpr Milliseconds kCloseStall{5'000};
// No single poll sleeps longer than this; the loop looks at its deadlines again.
constexpr Milliseconds kMaxPollSlice{1'000};

int PollTimeout(Milliseconds wait) {
  if (wait.count() <= 0) return 0;
  return static_cast<int>(std::min(wait, kMaxPollSlice).count());
}

Milliseconds Until(SteadyClock::time_point when, SteadyClock::time_point now) {
  // Rounded up, so a wait never wakes just before its deadline and spins.
  auto left = when - now;
  auto ms = std::chrono::ceil<Milliseconds>(left);
  return ms.count() < 0 ? Milliseconds(0) : ms;
}

void SleepFor(Milliseconds wait) {
  if (wait.count() <= 0) return;
  timespec ts{static_cast<time_t>(wait.count() / 1000),
              static_cast<long>(wait.count() % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

bool IsSocket(long handle) {
  if (handle < 0 || handle > INT_MAX) return false;
  struct stat st;
  return ::fstat(static_cast<int>(handle), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

// The session's line and everything that serves it.
struct Door::Io {
  // The terminal's byte sink: buffers, translates for the line, and drops
  // everything once the line is gone or the session was handed back.
  class Sink : public ByteSink {
   public:
    explicit Sink(Io& io) : io_(io) {}
    void Write(std::string_view bytes) override {
      if (io_.Silent()) return;
      if (io_.telnet) {
        AppendDoublingIac(bytes, io_.pending);
      } else if (io_.utf8) {
        AppendCp437AsUtf8(bytes, io_.pending);
      } else {
        io_.pending.append(bytes);
      }
      if (io_.pending.size() >= kFlushThreshold) io_.FlushOutput(kWriteStall);
    }
    void Flush() override { io_.FlushOutput(kWriteStall); }

   private:
    Io& io_;
  };

  Sink sink{*this};
  int inFd = -1;
  int outFd = STDOUT_FILENO;
  bool telnet = false;
  bool utf8 = false;
  bool session = false;     // a session runs on inFd/outFd
  bool lost = false;        // the caller's line is gone: nothing can reach the caller
  bool inputEnded = false;  // no more keys will come (the output may still be read)
  bool closed = false;      // the session was handed back
  bool ended = false;       // the kit ended the session: nothing more to the caller

  int signalFd = -1;
  sigset_t oldMask{};
  bool maskChanged = false;
  struct sigaction oldPipe {};
  bool pipeChanged = false;
  termios savedTermios{};
  bool termiosChanged = false;
  int savedOutFlags = -1;

  TelnetFilter telnetFilter;
  KeyDecoder decoder;
  std::deque<Key> keys;
  SteadyClock::time_point lastByte{};
  SteadyClock::time_point lastKey{};
  std::optional<SteadyClock::time_point> timeUpAt;
  std::string pending;

  bool Silent() const { return lost || ended || (closed && session); }

  // Sends the buffered output. Before a session the local screen gets it
  // with plain blocking writes; on the caller's line a write error, a
  // signal of hang-up or a stall of `stall` loses the line.
  void FlushOutput(Milliseconds stall) {
    std::size_t sent = 0;
    auto lastProgress = SteadyClock::now();
    while (sent < pending.size() && !lost) {
      ssize_t n = ::write(outFd, pending.data() + sent, pending.size() - sent);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        lastProgress = SteadyClock::now();
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && session) {
        auto now = SteadyClock::now();
        if (now - lastProgress >= stall) {
          lost = true;
          break;
        }
        pollfd fds[2] = {{outFd, POLLOUT, 0}, {signalFd, POLLIN, 0}};
        int ready = ::poll(fds, 2, PollTimeout(Until(lastProgress + stall, now)));
        if (ready > 0 && (fds[1].revents & POLLIN)) TakeSignals();
        if (ready > 0 && (fds[0].revents & (POLLERR | POLLNVAL))) lost = true;
        continue;
      }
      // EPIPE, EIO, ECONNRESET, a zero-byte write: the line is gone. Before a
      // session the local output is simply dropped.
      if (session) lost = true;
      break;
    }
    pending.clear();
  }

  void TakeSignals() {
    if (signalFd < 0) return;
    signalfd_siginfo info;
    bool any = false;
    while (::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) any = true;
    if (!any) return;
    // Every signal watched ends the session. Nothing more reaches the
    // terminal, so it gets its settings back at once: the BBS may kill the
    // program before it is through with its own end.
    lost = true;
    RestoreTerminal();
  }

  void RestoreTerminal() {
    if (!termiosChanged) return;
    ::tcsetattr(inFd, TCSANOW, &savedTermios);
    termiosChanged = false;
  }

  void ReadInput() {
    char buffer[4096];
    ssize_t n = ::read(inFd, buffer, sizeof buffer);
    if (n > 0) {
      auto now = SteadyClock::now();
      lastByte = now;
      std::string_view bytes(buffer, static_cast<std::size_t>(n));
      std::string filtered;
      if (telnet) {
        telnetFilter.Feed(bytes, filtered);
        bytes = filtered;
      }
      decoder.Feed(bytes, keys);
      if (!bytes.empty()) lastKey = now;  // telnet negotiation alone is no activity
      return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // End of input: the keys that came are still processed, and what they
    // show is still sent; the session ends when a wait finds no key left.
    // EIO of a closed terminal or a reset connection: the line is gone.
    if (n == 0) {
      inputEnded = true;
    } else {
      lost = true;
    }
  }

  // One round of serving: waits at most `wait` for input or a signal, takes
  // in what came, ends a lone ESC whose time is over.
  void PollOnce(Milliseconds wait) {
    auto now = SteadyClock::now();
    if (decoder.pending()) {
      auto expireAt = lastByte + KeyDecoder::kEscapeTimeout;
      if (now >= expireAt) {
        decoder.Expire(keys);
      } else {
        wait = std::min(wait, Until(expireAt, now));
      }
    }
    pollfd fds[2] = {{NoMoreInput() ? -1 : inFd, POLLIN, 0}, {signalFd, POLLIN, 0}};
    int ready = ::poll(fds, 2, PollTimeout(wait));
    if (ready > 0) {
      if (fds[1].revents & POLLIN) TakeSignals();
      if (fds[0].revents & POLLIN) {
        ReadInput();  // data first, even when the line hung up behind it
      } else if (fds[0].revents & POLLHUP) {
        inputEnded = true;
      } else if (fds[0].revents & (POLLERR | POLLNVAL)) {
        lost = true;
      }
    }
    if (decoder.pending() && SteadyClock::now() >= lastByte + KeyDecoder::kEscapeTimeout) {
      decoder.Expire(keys);
    }
  }

  bool NoMoreInput() const { return lost || inputEnded; }

  bool TimeIsUp() const { return timeUpAt && SteadyClock::now() >= *timeUpAt; }

  // Undoes what the session changed on the process and its terminal.
  void Restore() {
    RestoreTerminal();
    if (savedOutFlags >= 0) {
      ::fcntl(outFd, F_SETFL, savedOutFlags);
      savedOutFlags = -1;
    }
    if (signalFd >= 0) {
      // Signals already taken in must not strike once they are unblocked.
      TakeSignals();
      ::close(signalFd);
      signalFd = -1;
    }
    if (maskChanged) {
      ::sigprocmask(SIG_SETMASK, &oldMask, nullptr);
      maskChanged = false;
    }
    if (pipeChanged) {
      ::sigaction(SIGPIPE, &oldPipe, nullptr);
      pipeChanged = false;
    }
  }
};

SessionChannel ChannelFor(const DropInfo& info, const EnvLookup& env) {
  SessionChannel channel;
  // BBS packages write comm type 2 with handle -1 or 0 for doors on standard
  // I/O: the handle itself decides.
  if (info.format == DropFormat::kDoor32 && info.commType == 2 && IsSocket(info.commHandle)) {
    channel.inputFd = channel.outputFd = static_cast<int>(info.commHandle);
    channel.telnet = true;
  } else {
    channel.utf8 =
        info.localLine && !info.avatarFlag && ::isatty(STDOUT_FILENO) == 1 && LocaleIsUtf8(env);
  }
  return channel;
}

Door::Door() : io_(std::make_unique<Io>()), terminal_(io_->sink, Emulation::kAnsi) {
  // The local screen before the door start: UTF-8 when it is a UTF-8 terminal.
  io_->utf8 = ::isatty(STDOUT_FILENO) == 1 && LocaleIsUtf8(ProcessEnvironment());
}

Door::~Door() { Close(); }

Status Door::DoorStart(const EnvLookup& env) {
  DropInfo info;
  Status read = ReadDropFile(env, std::string(), info);
  if (!read.ok()) return read;
  return StartSession(info, ChannelFor(info, env));
}

Status Door::StartSession(const DropInfo& info, const SessionChannel& channel) {
  if (started_) return Status::Damaged("the session has already been taken over");
  Io& io = *io_;
  io.FlushOutput(kWriteStall);  // what was written before goes to the local screen

  io.inFd = channel.inputFd;
  io.outFd = channel.outputFd;
  io.telnet = channel.telnet;
  io.utf8 = channel.utf8 && !channel.telnet && !info.avatarFlag;
  io.lost = false;
  io.inputEnded = false;
  io.closed = false;

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  io.pipeChanged = ::sigaction(SIGPIPE, &ignore, &io.oldPipe) == 0;

  if (channel.watchSignals) {
    sigset_t watched;
    sigemptyset(&watched);
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaddset(&watched, sig);
    if (::sigprocmask(SIG_BLOCK, &watched, &io.oldMask) == 0) {
      io.maskChanged = true;
      io.signalFd = ::signalfd(-1, &watched, SFD_NONBLOCK | SFD_CLOEXEC);
      if (io.signalFd < 0) {
        // Without a signalfd the signals keep their usual effect.
        ::sigprocmask(SIG_SETMASK, &io.oldMask, nullptr);
        io.maskChanged = false;
      }
    }
  }

  if (::isatty(io.inFd) == 1 && ::tcgetattr(io.inFd, &io.savedTermios) == 0) {
    termios raw = io.savedTermios;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    io.termiosChanged = ::tcsetattr(io.inFd, TCSANOW, &raw) == 0;
  }

  // Writes must never block the session: a caller who stops reading is
  // noticed as a stalled line.
  int flags = ::fcntl(io.outFd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0 &&
      ::fcntl(io.outFd, F_SETFL, flags | O_NONBLOCK) == 0) {
    io.savedOutFlags = flags;
  }

  caller_ = info;
  started_ = true;
  ended_ = SessionEnd::kNone;
  io.session = true;
  auto now = SteadyClock::now();
  io.lastByte = io.lastKey = now;
  io.timeUpAt.reset();
  if (info.minutesLeft) io.timeUpAt = now + std::chrono::minutes(*info.minutesLeft);

  terminal_.SetEmulation(info.avatarFlag ? Emulation::kAvatar : Emulation::kAnsi);
  terminal_.Clear();
  return Status::Ok();
}

void Door::SetTimeLeft(std::chrono::milliseconds left) {
  io_->timeUpAt = SteadyClock::now() + left;
}

bool Door::Serve() {
  if (!started_) return true;
  if (ended_ != SessionEnd::kNone || io_->closed) return false;
  io_->PollOnce(Milliseconds(0));
  if (io_->TimeIsUp()) {
    EndWithLine(SessionEnd::kTimeUp, kTimeUpLine);
    return false;
  }
  return !io_->lost;
}

bool Door::TakeStopKey(std::string_view stopKeys) {
  if (!started_ || ended_ != SessionEnd::kNone || io_->closed) return false;
  io_->PollOnce(Milliseconds(0));
  auto& keys = io_->keys;
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    if (!it->special && stopKeys.find(it->ch) != std::string_view::npos) {
      keys.erase(it);
      return true;
    }
  }
  return false;
}

std::optional<char> Door::WaitForKey(std::string_view keys) { return WaitKey(keys, false); }

std::optional<char> Door::WaitAnyKey() { return WaitKey({}, true); }

std::optional<char> Door::WaitKey(std::string_view accepted, bool anyKey) {
  if (!started_ || ended_ != SessionEnd::kNone || io_->closed) return std::nullopt;
  Io& io = *io_;
  io.FlushOutput(kWriteStall);
  auto waitStart = SteadyClock::now();
  for (;;) {
    while (!io.keys.empty()) {
      Key key = io.keys.front();
      io.keys.pop_front();
      if (anyKey) return key.ch;
      if (!key.special && accepted.find(key.ch) != std::string_view::npos) return key.ch;
    }
    if (io.NoMoreInput()) {
      SetEnded(SessionEnd::kHangUp);
      return std::nullopt;
    }
    if (io.TimeIsUp()) {
      EndWithLine(SessionEnd::kTimeUp, kTimeUpLine);
      return std::nullopt;
    }
    auto now = SteadyClock::now();
    auto inactiveAt = std::max(waitStart, io.lastKey) + inactivity_;
    if (now >= inactiveAt) {
      EndWithLine(SessionEnd::kInactivity, kInactivityLine);
      return std::nullopt;
    }
    Milliseconds wait = Until(inactiveAt, now);
    if (io.timeUpAt) wait = std::min(wait, Until(*io.timeUpAt, now));
    io.PollOnce(wait);
  }
}

bool Door::Pause(int milliseconds) {
  Io& io = *io_;
  Milliseconds length(milliseconds < 0 ? 0 : milliseconds);
  if (!started_) {
    io.FlushOutput(kWriteStall);
    SleepFor(length);
    return true;
  }
  if (ended_ != SessionEnd::kNone || io.closed) return false;
  io.FlushOutput(kWriteStall);
  auto end = SteadyClock::now() + length;
  for (;;) {
    if (io.NoMoreInput()) {
      // Keys that came before the loss are still for the program; a pause
      // before them shows nobody anything.
      if (!io.keys.empty()) return true;
      SetEnded(SessionEnd::kHangUp);
      return false;
    }
    if (io.TimeIsUp()) {
      EndWithLine(SessionEnd::kTimeUp, kTimeUpLine);
      return false;
    }
    auto now = SteadyClock::now();
    if (now >= end) return true;
    Milliseconds wait = Until(end, now);
    if (io.timeUpAt) wait = std::min(wait, Until(*io.timeUpAt, now));
    io.PollOnce(wait);
  }
}

void Door::EndWithLine(SessionEnd reason, std::string_view line) {
  terminal_.LineEnd();
  terminal_.Write(line);
  terminal_.LineEnd();
  io_->FlushOutput(kCloseStall);
  SetEnded(reason);
}

void Door::SetEnded(SessionEnd reason) {
  ended_ = reason;
  io_->ended = true;
}

void Door::Close() {
  Io& io = *io_;
  if (io.closed) return;
  io.FlushOutput(io.session ? kCloseStall : kWriteStall);
  if (!io.session) return;  // no session: the local screen stays open
  io.Restore();
  io.closed = true;
  io.pending.clear();
}

}  // namespace korvan::doorkit
