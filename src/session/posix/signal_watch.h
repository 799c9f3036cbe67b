#pragma once
// The signal handling of a session (POSIX), as two guards that undo what
// they changed in Restore or at destruction.
//
// SignalWatch blocks SIGHUP, SIGTERM, SIGINT and SIGQUIT, and every other
// signal that would end the program and can be blocked (SIGUSR1, SIGALRM,
// SIGXCPU, SIGXFSZ, the real-time signals ...) while it has its default
// action, and takes them through a non-blocking signalfd instead, so that a
// hang-up or a kill by the BBS ends the session through the Door's own waits
// rather than at a random point of the program, with the terminal given its
// settings back. Without a signalfd the signals keep their usual effect. The
// signals that cannot wait (a fault, an abort) are fatal_signals.h's.
//
// IgnoredSignal ignores one signal: SIGPIPE, so that a write to a closed
// line fails with EPIPE instead of ending the program.

#include <signal.h>

namespace korvan::doorkit {

class SignalWatch {
 public:
  // Watches the signals when `watch`; otherwise changes nothing.
  explicit SignalWatch(bool watch);
  ~SignalWatch() { Restore(); }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // The descriptor to poll for the signals; -1 when none are watched.
  int fd() const { return fd_; }
  // Reads every signal that has arrived; true when there was one.
  bool Take();
  // Drops the signals already taken in (they must not strike once they are
  // unblocked), closes the signalfd and puts the old signal mask back.
  void Restore();

 private:
  int fd_ = -1;
  sigset_t oldMask_{};
  bool maskChanged_ = false;
};

class IgnoredSignal {
 public:
  explicit IgnoredSignal(int signal);
  ~IgnoredSignal() { Restore(); }
  IgnoredSignal(const IgnoredSignal&) = delete;
  IgnoredSignal& operator=(const IgnoredSignal&) = delete;

  // Puts the signal's old action back.
  void Restore();

 private:
  int signal_;
  struct sigaction oldAction_ {};
  bool changed_ = false;
};

}  // namespace korvan::doorkit
