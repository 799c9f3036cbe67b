// The Windows transport: the session's line on the console, on pipes or a
// file given as standard I/O, or on a socket the BBS hands over (Winsock),
// with the console's control events in place of the signals.
//
// A channel's kStandardInput and kStandardOutput are the standard handles;
// any other value is a handle (a socket, a pipe, a file). The console is read
// as key events and written with virtual-terminal processing in code page
// 437 (windows_console.h), so its bytes are those a caller's terminal gets;
// keys without a character arrive as the DoorWay pair NUL and scan code,
// which the key decoder takes as one cursor or function key.

#include <windows.h>
#include <winsock2.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

#include "host/platform.h"
#include "host/windows/native_handle.h"
#include "session/transport.h"
#include "session/wait_time.h"
#include "session/windows/windows_console.h"

namespace korvan::doorkit {
namespace {

using IoResult = Transport::IoResult;
using Kind = Transport::IoResult::Kind;

// Pipes and sockets cannot be waited for together with the control events:
// their waits look again after this long.
constexpr Milliseconds kPollSlice{20};

// Winsock, started once for the process and never cleaned up: that would
// close every socket of the process, the BBS's line among them.
bool WinsockStarted() {
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

constexpr DWORD kStandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

// The HANDLE of a channel's handle: the standard ones stand for themselves.
HANDLE LineHandleOf(NativeHandle handle) {
  const NativeHandle standard[] = {kStandardInput, kStandardOutput, kStandardError};
  for (int n = 0; n < 3; ++n) {
    if (handle == standard[n]) return ::GetStdHandle(kStandardHandles[n]);
  }
  return HandleOf(handle);
}

// What a recv or a send did.
IoResult SocketResult(HostError error, std::size_t count, bool reading) {
  if (error.ok() && count > 0) return {Kind::kDone, count};
  if (error.ok() && reading) return {Kind::kEnd, 0};
  if (error.number() == EWOULDBLOCK || error.number() == EAGAIN) return {Kind::kAgain, 0};
  return {Kind::kLost, 0};  // a reset or closed connection
}

bool IsSocket(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !WinsockStarted()) return false;
  u_long pending = 0;
  return ::ioctlsocket(SocketOf(NativeHandleOf(handle)), FIONREAD, &pending) == 0;
}

IoResult WriteHandle(HANDLE handle, std::string_view bytes) {
  DWORD written = 0;
  if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written == 0) {
    return {Kind::kLost, 0};  // a closed pipe, a console gone
  }
  return {Kind::kDone, written};
}

// One end of the line: what it is and how it is read or written.
class LineEnd {
 public:
  enum class Type { kNone, kConsole, kPipe, kFile, kSocket };

  // The end that `handle` is. A socket is taken over as a socket of this
  // process's own: one inherited from the BBS is then usable through every
  // Winsock call (not all of them take a socket this process did not make).
  // The BBS's handle stays open: the connection outlives the copy.
  static LineEnd For(HANDLE handle) {
    LineEnd end;
    end.handle_ = handle;
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return end;
    if (::GetConsoleMode(handle, &mode)) {
      end.type_ = Type::kConsole;
    } else if (IsSocket(handle)) {
      end.type_ = Type::kSocket;
      end.socket_ = SocketOf(NativeHandleOf(handle));
      WSAPROTOCOL_INFOW info;
      if (::WSADuplicateSocketW(end.socket_, ::GetCurrentProcessId(), &info) == 0) {
        SOCKET own =
            ::WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0, 0);
        if (own != INVALID_SOCKET) {
          end.socket_ = own;
          end.ownSocket_ = true;
        }
      }
      u_long nonBlocking = 1;
      end.nonBlocking_ = ::ioctlsocket(end.socket_, FIONBIO, &nonBlocking) == 0;
    } else if (::GetFileType(handle) == FILE_TYPE_PIPE) {
      end.type_ = Type::kPipe;
    } else {
      end.type_ = Type::kFile;  // a disk file, NUL
    }
    return end;
  }

  Type type() const { return type_; }
  HANDLE handle() const { return handle_; }
  SOCKET socket() const { return socket_; }
  bool Same(const LineEnd& other) const { return handle_ == other.handle_; }

  // The socket goes back to blocking, as BBS packages hand it over, and the
  // copy is closed.
  void Restore() {
    if (type_ != Type::kSocket) return;
    if (nonBlocking_) {
      u_long blocking = 0;
      ::ioctlsocket(socket_, FIONBIO, &blocking);
      nonBlocking_ = false;
    }
    if (ownSocket_) {
      ::closesocket(socket_);
      ownSocket_ = false;
    }
    type_ = Type::kNone;
  }

 private:
  Type type_ = Type::kNone;
  HANDLE handle_ = nullptr;
  SOCKET socket_ = INVALID_SOCKET;
  bool ownSocket_ = false;
  bool nonBlocking_ = false;
};

// Appends what the console's key events type: the character in code page
// 437, ESC, or for a key without a character (a cursor or function key)
// NUL and its scan code. Key releases, the modifier keys on their own and
// other events type nothing.
void AppendKeys(const INPUT_RECORD& record, std::string& out) {
  if (record.EventType != KEY_EVENT) return;
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  if (!key.bKeyDown) return;
  std::string typed;
  if (key.uChar.AsciiChar != 0) {
    typed.push_back(key.uChar.AsciiChar);
  } else if (key.wVirtualKeyCode == VK_ESCAPE) {
    typed.push_back('\x1b');
  } else {
    switch (key.wVirtualKeyCode) {
      case VK_SHIFT:
      case VK_CONTROL:
      case VK_MENU:
      case VK_CAPITAL:
      case VK_NUMLOCK:
      case VK_SCROLL:
      case VK_LWIN:
      case VK_RWIN:
      case VK_APPS:
        return;
      default:
        if (key.wVirtualScanCode == 0 || key.wVirtualScanCode > 0xff) return;
        typed.push_back('\0');
        typed.push_back(static_cast<char>(key.wVirtualScanCode));
    }
  }
  for (WORD n = std::max<WORD>(key.wRepeatCount, 1); n > 0; --n) out += typed;
}

// The line before a session: standard output, written as it is; a console
// gets the screens' settings while KORVAN runs.
class LocalScreen : public Transport {
 public:
  LocalScreen()
      : output_(::GetStdHandle(STD_OUTPUT_HANDLE)),
        console_(nullptr, output_),
        watch_(&console_,
               console_.changed() ? ControlWatch::Mode::kLocalRun : ControlWatch::Mode::kOff) {}

  IoResult Read(char*, std::size_t) override { return {Kind::kEnd, 0}; }
  IoResult Write(std::string_view bytes) override {
    if (output_ == nullptr || output_ == INVALID_HANDLE_VALUE) return {Kind::kDone, bytes.size()};
    return WriteHandle(output_, bytes);
  }
  Wake Wait(Await, std::chrono::milliseconds) override { return {}; }
  bool TakeSignals() override { return false; }
  void Restore() override {
    watch_.Restore();
    console_.Restore();
  }

 private:
  HANDLE output_;
  ConsoleSettings console_;
  ControlWatch watch_;
};

// The caller's line; the members are set up in their order (the line's
// ends, the console, the control events) and undone by Restore.
class SessionLine : public Transport {
 public:
  explicit SessionLine(const SessionChannel& channel)
      : in_(LineEnd::For(LineHandleOf(channel.input))),
        out_(channel.output == channel.input ? in_ : LineEnd::For(LineHandleOf(channel.output))),
        console_(in_.type() == LineEnd::Type::kConsole ? in_.handle() : nullptr,
                 out_.type() == LineEnd::Type::kConsole ? out_.handle() : nullptr),
        watch_(&console_,
               channel.watchSignals ? ControlWatch::Mode::kSession : ControlWatch::Mode::kOff) {}

  IoResult Read(char* buffer, std::size_t size) override {
    switch (in_.type()) {
      case LineEnd::Type::kConsole:
        return ReadConsoleKeys(buffer, size);
      case LineEnd::Type::kSocket: {
        std::size_t got = 0;
        HostError error = ReceiveFromSocket(NativeHandleOfSocket(in_.socket()), buffer, size, got);
        return SocketResult(error, got, true);
      }
      case LineEnd::Type::kPipe: {
        DWORD available = 0;
        if (!::PeekNamedPipe(in_.handle(), nullptr, 0, nullptr, &available, nullptr)) {
          return {Kind::kEnd, 0};  // the writer closed it
        }
        if (available == 0) return {Kind::kAgain, 0};
        return ReadHandle(buffer, std::min<std::size_t>(size, available));
      }
      case LineEnd::Type::kFile:
        return ReadHandle(buffer, size);
      case LineEnd::Type::kNone:
        break;
    }
    return {Kind::kEnd, 0};
  }

  IoResult Write(std::string_view bytes) override {
    if (out_.type() == LineEnd::Type::kSocket) {
      std::size_t sent = 0;
      HostError error =
          SendToSocket(NativeHandleOfSocket(out_.socket()), bytes.data(), bytes.size(), sent);
      return SocketResult(error, sent, false);
    }
    if (out_.type() == LineEnd::Type::kNone) return {Kind::kLost, 0};
    return WriteHandle(out_.handle(), bytes);
  }

  Wake Wait(Await await, std::chrono::milliseconds timeout) override {
    Wake wake;
    auto end = SteadyClock::now() + timeout;
    for (;;) {
      if (watch_.event() != nullptr && ::WaitForSingleObject(watch_.event(), 0) == WAIT_OBJECT_0) {
        wake.signalled = true;
        return wake;
      }
      Milliseconds left = Until(end, SteadyClock::now());
      if (await == Await::kSignals) return WaitForSignalsOnly(left);
      const LineEnd& line = await == Await::kInput ? in_ : out_;
      switch (line.type()) {
        case LineEnd::Type::kConsole:
          if (await == Await::kOutput) {
            wake.ready = true;
            return wake;
          }
          return WaitForConsole(left);
        case LineEnd::Type::kSocket:
          if (SocketReady(line.socket(), await == Await::kInput, std::min(left, kPollSlice),
                          wake)) {
            return wake;
          }
          break;
        case LineEnd::Type::kPipe:
          if (await == Await::kOutput) {
            wake.ready = true;
            return wake;
          }
          if (PipeReady(wake)) return wake;
          ::Sleep(static_cast<DWORD>(std::min(left, kPollSlice).count()));
          break;
        case LineEnd::Type::kFile:
          wake.ready = true;
          return wake;
        case LineEnd::Type::kNone:
          wake.failed = true;
          return wake;
      }
      if (SteadyClock::now() >= end) return wake;
    }
  }

  bool TakeSignals() override {
    if (!watch_.Take()) return false;
    console_.Restore();
    return true;
  }

  void Restore() override {
    console_.Restore();
    watch_.Restore();
    if (!out_.Same(in_)) out_.Restore();
    in_.Restore();
  }

 private:
  IoResult ReadHandle(char* buffer, std::size_t size) {
    DWORD got = 0;
    if (!::ReadFile(in_.handle(), buffer, static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20)),
                    &got, nullptr)) {
      DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {Kind::kEnd, 0};
      return {Kind::kLost, 0};
    }
    if (got == 0) return {Kind::kEnd, 0};
    return {Kind::kDone, got};
  }

  // Hands out the keys typed so far; what does not fit waits for the next
  // read.
  IoResult ReadConsoleKeys(char* buffer, std::size_t size) {
    DWORD events = 0;
    if (keys_.empty() && ::GetNumberOfConsoleInputEvents(in_.handle(), &events) && events > 0) {
      INPUT_RECORD records[64];
      DWORD got = 0;
      if (!::ReadConsoleInputA(in_.handle(), records, std::min<DWORD>(events, 64), &got)) {
        return {Kind::kLost, 0};
      }
      for (DWORD i = 0; i < got; ++i) AppendKeys(records[i], keys_);
    }
    if (keys_.empty()) return {Kind::kAgain, 0};
    std::size_t n = std::min(size, keys_.size());
    keys_.copy(buffer, n);
    keys_.erase(0, n);
    return {Kind::kDone, n};
  }

  Wake WaitForConsole(Milliseconds timeout) {
    Wake wake;
    if (!keys_.empty()) {
      wake.ready = true;
      return wake;
    }
    HANDLE handles[2] = {in_.handle(), watch_.event()};
    DWORD count = watch_.event() != nullptr ? 2 : 1;
    DWORD result =
        ::WaitForMultipleObjects(count, handles, FALSE, static_cast<DWORD>(timeout.count()));
    if (result == WAIT_OBJECT_0) wake.ready = true;
    if (result == WAIT_OBJECT_0 + 1) wake.signalled = true;
    if (result == WAIT_FAILED) wake.failed = true;
    return wake;
  }

  Wake WaitForSignalsOnly(Milliseconds timeout) {
    Wake wake;
    if (watch_.event() == nullptr) {
      ::Sleep(static_cast<DWORD>(timeout.count()));
    } else if (::WaitForSingleObject(watch_.event(), static_cast<DWORD>(timeout.count())) ==
               WAIT_OBJECT_0) {
      wake.signalled = true;
    }
    return wake;
  }

  static bool SocketReady(SOCKET socket, bool input, Milliseconds timeout, Wake& wake) {
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(socket, &ready);
    FD_SET(socket, &failed);
    timeval wait{0, static_cast<long>(timeout.count() * 1000)};
    int n = ::select(0, input ? &ready : nullptr, input ? nullptr : &ready, &failed, &wait);
    if (n == 0) return false;
    if (n < 0) {
      wake.failed = true;
    } else {
      wake.ready = FD_ISSET(socket, &ready) != 0;
      wake.failed = FD_ISSET(socket, &failed) != 0;
    }
    return true;
  }

  bool PipeReady(Wake& wake) {
    DWORD available = 0;
    if (!::PeekNamedPipe(in_.handle(), nullptr, 0, nullptr, &available, nullptr)) {
      wake.hungUp = true;
      return true;
    }
    if (available == 0) return false;
    wake.ready = true;
    return true;
  }

  LineEnd in_;
  LineEnd out_;
  ConsoleSettings console_;
  ControlWatch watch_;
  std::string keys_;  // console keys read but not handed out yet
};

}  // namespace

std::unique_ptr<Transport> OpenLocalScreen() { return std::make_unique<LocalScreen>(); }

std::unique_ptr<Transport> OpenSessionLine(const SessionChannel& channel) {
  return std::make_unique<SessionLine>(channel);
}

// A Windows console gets no UTF-8: it shows the screens' CP437 bytes
// through its code page, which the line sets to 437.
bool StandardOutputIsTerminal() { return false; }

bool StandardOutputIsConsole() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void TakeFileSizeLimitAsWriteError() {}

unsigned OpenClosedStandardDescriptors() {
  unsigned closed = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    HANDLE handle = ::GetStdHandle(kStandardHandles[fd]);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    HANDLE nul =
        ::CreateFileW(L"NUL", fd == 0 ? GENERIC_READ : GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (nul != INVALID_HANDLE_VALUE) ::SetStdHandle(kStandardHandles[fd], nul);
    closed |= 1u << fd;
  }
  return closed;
}

// True when both handles are of one kernel object (Windows 10's
// CompareObjectHandles, looked up at run time; false without it).
bool SameObject(HANDLE first, HANDLE second) {
  using Compare = BOOL(WINAPI*)(HANDLE, HANDLE);
  static const Compare compare = [] {
    HMODULE base = ::GetModuleHandleW(L"kernelbase.dll");
    return base == nullptr ? nullptr
                           : reinterpret_cast<Compare>(reinterpret_cast<void (*)()>(
                                 ::GetProcAddress(base, "CompareObjectHandles")));
  }();
  return compare != nullptr && compare(first, second);
}

// The same object (two handles of one pipe, socket or file), the same file
// opened twice, or the console (its input and its screen are one terminal).
bool SameFile(NativeHandle a, NativeHandle b) {
  HANDLE first = LineHandleOf(a);
  HANDLE second = LineHandleOf(b);
  for (HANDLE h : {first, second}) {
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  }
  if (first == second || SameObject(first, second)) return true;
  DWORD mode = 0;
  if (::GetConsoleMode(first, &mode) && ::GetConsoleMode(second, &mode)) return true;
  if (::GetFileType(first) != FILE_TYPE_DISK || ::GetFileType(second) != FILE_TYPE_DISK) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION one, other;
  return ::GetFileInformationByHandle(first, &one) &&
         ::GetFileInformationByHandle(second, &other) &&
         one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

bool IsSocketHandle(NativeHandle handle) {
  if (handle.value() <= 0) return false;
  return IsSocket(HandleOf(handle));
}

}  // namespace korvan::doorkit
