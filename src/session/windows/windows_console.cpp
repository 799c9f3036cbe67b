#include "session/windows/windows_console.h"

#include <mutex>

namespace korvan::doorkit {
namespace {

constexpr UINT kScreenCodePage = 437;
// How long the handler of a closed window holds the system off while the
// program hands the session back; the system allows about five seconds.
constexpr DWORD kCloseGrace = 4500;

// The system calls the control handler on a thread of its own and without
// any context, so the watch that takes the events has to be known to it
// process-wide: this is that one slot, with the mutex that keeps a watch
// from going while its handler runs.
struct ActiveWatch {
  std::mutex mutex;
  ControlWatch* watch = nullptr;
};

ActiveWatch& Active() {
  static ActiveWatch active;
  return active;
}

bool IsConsole(HANDLE handle, DWORD& mode) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

}  // namespace

ConsoleSettings::ConsoleSettings(HANDLE input, HANDLE output) : input_(input), output_(output) {
  if (IsConsole(output_, outputMode_)) {
    outputCodePage_ = ::GetConsoleOutputCP();
    DWORD screen = outputMode_ | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                   DISABLE_NEWLINE_AUTO_RETURN;
    // A console without virtual-terminal processing shows the sequences as
    // they are; it still gets the code page.
    if (!::SetConsoleMode(output_, screen))
      ::SetConsoleMode(output_, outputMode_ | ENABLE_PROCESSED_OUTPUT);
    ::SetConsoleOutputCP(kScreenCodePage);
    outputChanged_ = true;
  }
  if (IsConsole(input_, inputMode_)) {
    inputCodePage_ = ::GetConsoleCP();
    DWORD raw = (inputMode_ & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                  ENABLE_PROCESSED_INPUT | ENABLE_QUICK_EDIT_MODE |
                                                  ENABLE_MOUSE_INPUT)) |
                ENABLE_EXTENDED_FLAGS;
    ::SetConsoleMode(input_, raw);
    ::SetConsoleCP(kScreenCodePage);
    inputChanged_ = true;
  }
  changed_ = inputChanged_ || outputChanged_;
}

void ConsoleSettings::Restore() {
  if (!changed_.exchange(false)) return;
  if (outputChanged_) {
    ::SetConsoleMode(output_, outputMode_);
    ::SetConsoleOutputCP(outputCodePage_);
  }
  if (inputChanged_) {
    ::SetConsoleMode(input_, inputMode_);
    ::SetConsoleCP(inputCodePage_);
  }
}

ControlWatch::ControlWatch(ConsoleSettings* console, Mode mode)
    : console_(console), keep_(mode == Mode::kSession) {
  if (mode == Mode::kOff) return;
  ActiveWatch& active = Active();
  std::lock_guard<std::mutex> lock(active.mutex);
  if (active.watch != nullptr) return;
  event_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  finished_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event_ == nullptr || finished_ == nullptr || !::SetConsoleCtrlHandler(&Handler, TRUE)) {
    if (event_ != nullptr) ::CloseHandle(event_);
    if (finished_ != nullptr) ::CloseHandle(finished_);
    event_ = finished_ = nullptr;
    return;
  }
  active.watch = this;
  registered_ = true;
}

bool ControlWatch::Take() {
  if (event_ == nullptr || ::WaitForSingleObject(event_, 0) != WAIT_OBJECT_0) return false;
  ::ResetEvent(event_);
  return true;
}

void ControlWatch::Restore() {
  if (!registered_) return;
  {
    ActiveWatch& active = Active();
    std::lock_guard<std::mutex> lock(active.mutex);
    active.watch = nullptr;
  }
  ::SetConsoleCtrlHandler(&Handler, FALSE);
  ::SetEvent(finished_);
  while (handling_.load() > 0) ::Sleep(1);
  ::CloseHandle(event_);
  ::CloseHandle(finished_);
  event_ = finished_ = nullptr;
  registered_ = false;
}

BOOL WINAPI ControlWatch::Handler(DWORD type) {
  ControlWatch* watch = nullptr;
  {
    ActiveWatch& active = Active();
    std::lock_guard<std::mutex> lock(active.mutex);
    watch = active.watch;
    if (watch != nullptr) ++watch->handling_;
  }
  if (watch == nullptr) return FALSE;
  BOOL handled = watch->Handle(type);
  --watch->handling_;
  return handled;
}

BOOL ControlWatch::Handle(DWORD type) {
  if (console_ != nullptr) console_->Restore();
  if (!keep_) return FALSE;  // the system's own handler ends the program
  ::SetEvent(event_);
  // The system ends the program as soon as the handler returns from these.
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
    ::WaitForSingleObject(finished_, kCloseGrace);
  }
  return TRUE;
}

}  // namespace korvan::doorkit
