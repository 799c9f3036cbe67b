#pragma once
// The console of a run on Windows, as two guards that undo what they
// changed in Restore or at destruction (windows_transport.cpp uses them).
//
// ConsoleSettings puts the console into the state KORVAN writes in: output
// with virtual-terminal processing (the screens' ANSI sequences), code page
// 437 (their characters) and no carriage return implied by a line feed;
// for a session also raw input: no line editing, no echo, no quick-edit
// selection that would stop the output, Ctrl-C a key like any other. Only
// consoles are changed; Restore may also run on the control handler's
// thread, and the first call does the work.
//
// ControlWatch takes the console's control events (Ctrl-C, Ctrl-Break, the
// window closed, logoff, shutdown) while it lives, in place of the signals
// of POSIX: the console gets its settings back at once; for a session the
// event then waits in event() for the session's waits and ends the session
// as a lost line (a closed window gives the program the few seconds the
// system allows to end it), while for a local run the system's usual end
// of the program follows.

#include <windows.h>

#include <atomic>

namespace korvan::doorkit {

class ConsoleSettings {
 public:
  // Changes `output` when it is a console, and `input` for raw input when
  // it is one (a null input: output only).
  ConsoleSettings(HANDLE input, HANDLE output);
  ~ConsoleSettings() { Restore(); }
  ConsoleSettings(const ConsoleSettings&) = delete;
  ConsoleSettings& operator=(const ConsoleSettings&) = delete;

  // True while something is changed.
  bool changed() const { return changed_; }
  void Restore();

 private:
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  DWORD inputMode_ = 0;
  DWORD outputMode_ = 0;
  UINT inputCodePage_ = 0;
  UINT outputCodePage_ = 0;
  bool inputChanged_ = false;
  bool outputChanged_ = false;
  std::atomic<bool> changed_{false};
};

class ControlWatch {
 public:
  // kOff takes no events; kLocalRun gives the console its settings back and
  // lets the program end; kSession also keeps the event for the session.
  enum class Mode { kOff, kLocalRun, kSession };
  // `console` (may be null) gets its settings back when an event arrives.
  // One watch at a time takes the events; a second one made meanwhile
  // changes nothing.
  ControlWatch(ConsoleSettings* console, Mode mode);
  ~ControlWatch() { Restore(); }
  ControlWatch(const ControlWatch&) = delete;
  ControlWatch& operator=(const ControlWatch&) = delete;

  // Set while a kept event waits; null without a watch.
  HANDLE event() const { return event_; }
  // Takes in a kept event; true when there was one.
  bool Take();
  // Stops taking the events and lets a handler waiting for the program's
  // end go on.
  void Restore();

 private:
  static BOOL WINAPI Handler(DWORD type);
  BOOL Handle(DWORD type);

  ConsoleSettings* console_;
  bool keep_;
  bool registered_ = false;
  HANDLE event_ = nullptr;     // manual reset: a kept event
  HANDLE finished_ = nullptr;  // manual reset: the session has been handed back
  std::atomic<int> handling_{0};
};

}  // namespace korvan::doorkit
