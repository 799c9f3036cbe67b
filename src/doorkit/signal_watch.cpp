/*
 * Turns SIGHUP, SIGTERM, SIGINT and SIGQUIT into a pollable descriptor, and separately ignores one
 * signal; each class saves the earlier state, and a repeated Restore does nothing.
 */
#include "doorkit/signal_watch.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <initializer_list>

namespace korvan::doorkit {

SignalWatch::SignalWatch(bool watch) {
  if (!watch) return;
  sigset_t watched;
  sigemptyset(&watched);
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaddset(&watched, sig);
  // Blocking comes first: an unblocked signal would take its normal action instead of waiting for
  // the signalfd.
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
  // Reads until the descriptor is drained; several signals still give one true.
  bool any = false;
  while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) any = true;
  return any;
}

void SignalWatch::Restore() {
  if (fd_ >= 0) {
    // Signals left pending would be delivered once the old mask unblocks them.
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
