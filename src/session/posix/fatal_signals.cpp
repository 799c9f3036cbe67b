#include "session/posix/fatal_signals.h"

#include <fcntl.h>
#include <signal.h>

#include <array>
#include <csignal>

namespace korvan::doorkit {
namespace {

constexpr std::array<int, 7> kFatalSignals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                              SIGSYS,  SIGTRAP, SIGABRT};

// What the handler restores. A signal handler can reach nothing but static
// storage, so this is the one piece of the session that lives there; only
// the guard of the running session writes it, and always before it arms it.
struct Emergency {
  volatile sig_atomic_t terminalArmed = 0;
  int terminalFd = -1;
  termios terminal{};
  volatile sig_atomic_t flagsArmed = 0;
  int flagsFd = -1;
  int flags = 0;
  std::array<struct sigaction, kFatalSignals.size()> old{};
  int guards = 0;  // guards alive; the first installs the handler, the last removes it
};
Emergency emergency;

void OnFatalSignal(int signal, siginfo_t* info, void*) {
  if (emergency.terminalArmed != 0) ::tcsetattr(emergency.terminalFd, TCSANOW, &emergency.terminal);
  if (emergency.flagsArmed != 0) ::fcntl(emergency.flagsFd, F_SETFL, emergency.flags);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    if (kFatalSignals[i] == signal) ::sigaction(signal, &emergency.old[i], nullptr);
  }
  // A signal that was sent (kill, abort) is sent again, to strike with its
  // old action once this handler returns; a fault strikes again by itself
  // when the faulting instruction runs once more.
  if (info == nullptr || info->si_code <= 0) ::raise(signal);
}

}  // namespace

FatalSignalGuard::FatalSignalGuard(bool install) {
  if (!install) return;
  installed_ = true;
  if (emergency.guards++ > 0) return;
  emergency.terminalArmed = 0;
  emergency.flagsArmed = 0;
  struct sigaction action {};
  action.sa_sigaction = &OnFatalSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    ::sigaction(kFatalSignals[i], &action, &emergency.old[i]);
  }
}

void FatalSignalGuard::KeepTerminal(int fd, const termios& settings) {
  if (!installed_) return;
  emergency.terminalArmed = 0;
  emergency.terminalFd = fd;
  emergency.terminal = settings;
  emergency.terminalArmed = 1;
}

void FatalSignalGuard::KeepFlags(int fd, int flags) {
  if (!installed_) return;
  emergency.flagsArmed = 0;
  emergency.flagsFd = fd;
  emergency.flags = flags;
  emergency.flagsArmed = 1;
}

void FatalSignalGuard::Restore() {
  if (!installed_) return;
  installed_ = false;
  if (--emergency.guards > 0) return;
  emergency.terminalArmed = 0;
  emergency.flagsArmed = 0;
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    ::sigaction(kFatalSignals[i], &emergency.old[i], nullptr);
  }
}

}  // namespace korvan::doorkit
