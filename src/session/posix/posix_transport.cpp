// The POSIX transport: the session's line on file descriptors (standard I/O,
// a pipe pair or an inherited socket), polled together with the signalfd
// of the watched signals.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "host/platform.h"
#include "host/posix/descriptor.h"
#include "session/posix/descriptor_flags.h"
#include "session/posix/fatal_signals.h"
#include "session/posix/signal_watch.h"
#include "session/posix/terminal_mode.h"
#include "session/transport.h"

namespace korvan::doorkit {
namespace {

using IoResult = Transport::IoResult;
using Kind = Transport::IoResult::Kind;

bool NothingNow(HostError error) {
  return error.number() == EAGAIN || error.number() == EWOULDBLOCK;
}

IoResult ReadFrom(int fd, char* buffer, std::size_t size) {
  std::size_t got = 0;
  HostError error = ReadFromFile(HandleOfDescriptor(fd), buffer, size, got);
  if (error.ok()) return got > 0 ? IoResult{Kind::kDone, got} : IoResult{Kind::kEnd, 0};
  if (NothingNow(error)) return {Kind::kAgain, 0};
  return {Kind::kLost, 0};  // EIO of a closed terminal, a reset connection
}

// What a write or a send did; a zero-byte one is a lost line.
IoResult Written(HostError error, std::size_t written) {
  if (error.ok() && written > 0) return {Kind::kDone, written};
  if (NothingNow(error)) return {Kind::kAgain, 0};
  return {Kind::kLost, 0};  // EPIPE, EIO, ECONNRESET, a zero-byte write
}

IoResult WriteTo(int fd, std::string_view bytes) {
  std::size_t written = 0;
  HostError error = WriteToFile(HandleOfDescriptor(fd), bytes.data(), bytes.size(), written);
  return Written(error, written);
}

// The line before a session: standard output, written as it is.
class LocalScreen : public Transport {
 public:
  IoResult Read(char*, std::size_t) override { return {Kind::kEnd, 0}; }
  IoResult Write(std::string_view bytes) override { return WriteTo(STDOUT_FILENO, bytes); }
  Wake Wait(Await, std::chrono::milliseconds) override { return {}; }
  bool TakeSignals() override { return false; }
  void Restore() override {}
};

// The session's output, non-blocking without changing a file description
// that the BBS shares (standard output is often the BBS's own descriptor,
// and standard input and error the same file description): a socket is
// written with send(MSG_DONTWAIT); a terminal or a pipe gets a file
// description of its own, opened through /proc/self/fd and non-blocking; a
// regular file never makes a write wait and is written as it is. Only where
// none of that works is the shared description made non-blocking for the
// session (and its flags put back however the session ends, a fatal signal
// included).
class SessionOutput {
 public:
  SessionOutput(int fd, FatalSignalGuard& fatal) : shared_(fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return;
    if (S_ISSOCK(st.st_mode)) {
      socket_ = true;
      return;
    }
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    own_ = FileHandle(
        HandleOfDescriptor(::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)));
    struct stat mine;
    if (own_.valid() && ::fstat(DescriptorOf(own_.get()), &mine) == 0 && mine.st_dev == st.st_dev &&
        mine.st_ino == st.st_ino) {
      return;
    }
    (void)own_.Close();
    flags_.emplace(fd, O_NONBLOCK);
    if (flags_->changed()) fatal.KeepFlags(fd, flags_->saved());
  }

  int fd() const { return own_.valid() ? DescriptorOf(own_.get()) : shared_; }

  IoResult Write(std::string_view bytes) {
    if (!socket_) return WriteTo(fd(), bytes);
    std::size_t sent = 0;
    HostError error = SendToSocket(HandleOfDescriptor(shared_), bytes.data(), bytes.size(), sent);
    return Written(error, sent);
  }

  void Restore() {
    (void)own_.Close();
    if (flags_) flags_->Restore();
  }

 private:
  int shared_;
  bool socket_ = false;
  FileHandle own_;
  std::optional<DescriptorFlags> flags_;
};

// The caller's line. The members are set up in their order (SIGPIPE, the
// signals, the handler of the fatal signals, the terminal, the output) and
// undone by Restore.
class SessionLine : public Transport {
 public:
  explicit SessionLine(const SessionChannel& channel)
      : inFd_(DescriptorOf(channel.input)),
        pipe_(SIGPIPE),
        signals_(channel.watchSignals),
        fatal_(channel.watchSignals),
        terminal_(inFd_),
        output_(DescriptorOf(channel.output), fatal_) {
    if (terminal_.changed()) fatal_.KeepTerminal(inFd_, terminal_.saved());
  }

  IoResult Read(char* buffer, std::size_t size) override { return ReadFrom(inFd_, buffer, size); }
  IoResult Write(std::string_view bytes) override { return output_.Write(bytes); }

  Wake Wait(Await await, std::chrono::milliseconds timeout) override {
    pollfd fds[2] = {{-1, 0, 0}, {signals_.fd(), POLLIN, 0}};
    if (await == Await::kInput) fds[0] = {inFd_, POLLIN, 0};
    if (await == Await::kOutput) fds[0] = {output_.fd(), POLLOUT, 0};
    Wake wake;
    if (::poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return wake;
    wake.signalled = (fds[1].revents & POLLIN) != 0;
    wake.ready = (fds[0].revents & fds[0].events) != 0;
    wake.hungUp = (fds[0].revents & POLLHUP) != 0;
    wake.failed = (fds[0].revents & (POLLERR | POLLNVAL)) != 0;
    return wake;
  }

  bool TakeSignals() override {
    if (!signals_.Take()) return false;
    terminal_.Restore();
    return true;
  }

  void Restore() override {
    terminal_.Restore();
    output_.Restore();
    fatal_.Restore();
    signals_.Restore();
    pipe_.Restore();
  }

 private:
  int inFd_;
  IgnoredSignal pipe_;
  SignalWatch signals_;
  FatalSignalGuard fatal_;
  RawTerminalMode terminal_;
  SessionOutput output_;
};

}  // namespace

std::unique_ptr<Transport> OpenLocalScreen() { return std::make_unique<LocalScreen>(); }

std::unique_ptr<Transport> OpenSessionLine(const SessionChannel& channel) {
  return std::make_unique<SessionLine>(channel);
}

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool StandardOutputIsConsole() { return StandardOutputIsTerminal(); }

unsigned OpenClosedStandardDescriptors() {
  unsigned closed = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is `fd` itself, the lower ones being open.
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
    closed |= 1u << fd;
  }
  return closed;
}

void TakeFileSizeLimitAsWriteError() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

bool SameFile(NativeHandle a, NativeHandle b) {
  struct stat first, second;
  return ::fstat(DescriptorOf(a), &first) == 0 && ::fstat(DescriptorOf(b), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool IsSocketHandle(NativeHandle handle) {
  int fd = DescriptorOf(handle);
  struct stat st;
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace korvan::doorkit
