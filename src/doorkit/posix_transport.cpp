// The POSIX transport: the session's line on file descriptors (standard I/O,
// a pipe pair or an inherited socket), polled together with the signalfd
// of the watched signals.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "doorkit/descriptor_flags.h"
#include "doorkit/signal_watch.h"
#include "doorkit/terminal_mode.h"
#include "doorkit/transport.h"

namespace korvan::doorkit {
namespace {

using IoResult = Transport::IoResult;
using Kind = Transport::IoResult::Kind;

IoResult ReadFrom(int fd, char* buffer, std::size_t size) {
  ssize_t n = ::read(fd, buffer, size);
  if (n > 0) return {Kind::kDone, static_cast<std::size_t>(n)};
  if (n == 0) return {Kind::kEnd, 0};
  if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return {Kind::kAgain, 0};
  return {Kind::kLost, 0};  // EIO of a closed terminal, a reset connection
}

IoResult WriteTo(int fd, std::string_view bytes) {
  for (;;) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) return {Kind::kDone, static_cast<std::size_t>(n)};
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {Kind::kAgain, 0};
    return {Kind::kLost, 0};  // EPIPE, EIO, ECONNRESET, a zero-byte write
  }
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

// The caller's line. The members are set up in their order (SIGPIPE, the
// signals, the terminal, the output's flags) and undone by Restore.
class SessionLine : public Transport {
 public:
  explicit SessionLine(const SessionChannel& channel)
      : inFd_(channel.inputFd),
        outFd_(channel.outputFd),
        pipe_(SIGPIPE),
        signals_(channel.watchSignals),
        terminal_(inFd_),
        outputFlags_(outFd_, O_NONBLOCK) {}

  IoResult Read(char* buffer, std::size_t size) override { return ReadFrom(inFd_, buffer, size); }
  IoResult Write(std::string_view bytes) override { return WriteTo(outFd_, bytes); }

  Wake Wait(Await await, std::chrono::milliseconds timeout) override {
    pollfd fds[2] = {{-1, 0, 0}, {signals_.fd(), POLLIN, 0}};
    if (await == Await::kInput) fds[0] = {inFd_, POLLIN, 0};
    if (await == Await::kOutput) fds[0] = {outFd_, POLLOUT, 0};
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
    outputFlags_.Restore();
    signals_.Restore();
    pipe_.Restore();
  }

 private:
  int inFd_;
  int outFd_;
  IgnoredSignal pipe_;
  SignalWatch signals_;
  RawTerminalMode terminal_;
  DescriptorFlags outputFlags_;
};

}  // namespace

std::unique_ptr<Transport> OpenLocalScreen() { return std::make_unique<LocalScreen>(); }

std::unique_ptr<Transport> OpenSessionLine(const SessionChannel& channel) {
  return std::make_unique<SessionLine>(channel);
}

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool IsSocketHandle(long handle) {
  if (handle < 0 || handle > INT_MAX) return false;
  struct stat st;
  return ::fstat(static_cast<int>(handle), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace korvan::doorkit
