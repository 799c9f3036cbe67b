#pragma once
// The last resort of a session (POSIX): the signals that end the program at
// once and that no signalfd can take in (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGSYS, SIGTRAP, and SIGABRT, which std::terminate raises) get, for the
// time of a session, a handler that gives the terminal its settings back
// (and the output's file status flags, where the session had to change
// them) and then lets the signal take its course: the action it had before
// the session, the default one (a core dump) as a rule.

#include <termios.h>

namespace korvan::doorkit {

class FatalSignalGuard {
 public:
  // Installs the handlers when `install`; otherwise changes nothing.
  explicit FatalSignalGuard(bool install);
  ~FatalSignalGuard() { Restore(); }
  FatalSignalGuard(const FatalSignalGuard&) = delete;
  FatalSignalGuard& operator=(const FatalSignalGuard&) = delete;

  // What the handler puts back: the settings of terminal `fd`, and the file
  // status flags of descriptor `fd`.
  void KeepTerminal(int fd, const termios& settings);
  void KeepFlags(int fd, int flags);
  // Puts the old actions back; the handler puts nothing back from then on.
  void Restore();

 private:
  bool installed_ = false;
};

}  // namespace korvan::doorkit
