#include "session/posix/signal_watch.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <initializer_list>

namespace korvan::doorkit {

namespace {

// The other signals whose default action ends the program and that can be
// blocked: while they keep that action, they end the session like a
// hang-up. (One that the program was started with ignored stays ignored.)
bool EndsTheProgram(int sig) {
  struct sigaction action {};
  return ::sigaction(sig, nullptr, &action) == 0 && (action.sa_flags & SA_SIGINFO) == 0 &&
         action.sa_handler == SIG_DFL;
}

void AddFatalByDefault(sigset_t& set) {
  for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR,
                  SIGSTKFLT}) {
    if (EndsTheProgram(sig)) sigaddset(&set, sig);
  }
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
    if (EndsTheProgram(sig)) sigaddset(&set, sig);
  }
}

}  // namespace

SignalWatch::SignalWatch(bool watch) {
  if (!watch) return;
  sigset_t watched;
  sigemptyset(&watched);
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaddset(&watched, sig);
  AddFatalByDefault(watched);
  if (::sigprocmask(SIG_BLOCK, &watched, &oldMask_) != 0) return;
  maskChanged_ = true;
  fd_ = ::signalfd(-1, &watched, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) {
    ::sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
    maskChanged_ = false;
  }
}

bool SignalWatch::Take() {
  if (fd_ < 0) return false;
  signalfd_siginfo info;
  bool any = false;
  while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) any = true;
  return any;
}

void SignalWatch::Restore() {
  if (fd_ >= 0) {
    Take();
    ::close(fd_);
    fd_ = -1;
  }
  if (maskChanged_) {
    ::sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
    maskChanged_ = false;
  }
}

IgnoredSignal::IgnoredSignal(int signal) : signal_(signal) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  changed_ = ::sigaction(signal_, &ignore, &oldAction_) == 0;
}

void IgnoredSignal::Restore() {
  if (!changed_) return;
  ::sigaction(signal_, &oldAction_, nullptr);
  changed_ = false;
}

}  // namespace korvan::doorkit
