/*
 * Gives the tests on Windows sockets and pipes behind one int, although the two need different
 * system calls. The send, wait, receive and close functions first ask IsSocket which kind they
 * hold and then take the Winsock or the Win32 file path. MakeSocketPair builds its pair from a
 * loopback TCP connection. The shutdown functions work on sockets only, and a line belongs to the
 * caller until CloseLine.
 */
#include <windows.h>
#include <winsock2.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "support/test_line.h"

namespace korvan::testing {
namespace {

// The static is set once, on the first call; a failed start is remembered and not tried again.
bool WinsockStarted() {
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

SOCKET SocketOf(int line) { return static_cast<SOCKET>(static_cast<std::uintptr_t>(line)); }
HANDLE HandleOf(int line) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(line)); }
// Windows handles carry no more than 32 significant bits, so they survive the trip through int;
// HandleOf extends the sign on the way back.
int IntOf(std::uintptr_t value) { return static_cast<int>(value); }

// The byte count is not used: the call succeeds on a socket and fails on a pipe handle, which
// tells the two apart.
bool IsSocket(int line) {
  u_long pending = 0;
  return WinsockStarted() && ::ioctlsocket(SocketOf(line), FIONREAD, &pending) == 0;
}

}  // namespace

int MakeSocketPair(int fds[2]) {
  if (!WinsockStarted()) return -1;
  SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return -1;
  // Port 0 in the zeroed address lets the system choose a free port; getsockname then writes it
  // back into address for connect to use.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  SOCKET client = INVALID_SOCKET;
  SOCKET server = INVALID_SOCKET;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
      ::listen(listener, 1) == 0) {
    client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (client != INVALID_SOCKET &&
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      server = ::accept(listener, nullptr, nullptr);
    }
  }
  ::closesocket(listener);
  if (server == INVALID_SOCKET) {
    if (client != INVALID_SOCKET) ::closesocket(client);
    return -1;
  }
  // Small writes go out at once, as on a local socket pair.
  BOOL noDelay = TRUE;
  for (SOCKET s : {server, client}) {
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                 sizeof noDelay);
  }
  fds[0] = IntOf(server);
  fds[1] = IntOf(client);
  return 0;
}

int MakePipe(int fds[2]) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, nullptr, 0)) return -1;
  fds[0] = IntOf(reinterpret_cast<std::uintptr_t>(read));
  fds[1] = IntOf(reinterpret_cast<std::uintptr_t>(write));
  return 0;
}

bool SendBytes(int line, std::string_view bytes) {
  const bool socket = IsSocket(line);
  while (!bytes.empty()) {
    long long n = 0;
    if (socket) {
      n = ::send(SocketOf(line), bytes.data(), static_cast<int>(bytes.size()), 0);
    } else {
      DWORD written = 0;
      if (::WriteFile(HandleOf(line), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                      nullptr)) {
        n = written;
      }
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool WaitReadable(int line, std::chrono::milliseconds timeout) {
  if (IsSocket(line)) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(SocketOf(line), &readable);
    timeval wait{static_cast<long>(timeout.count() / 1000),
                 static_cast<long>(timeout.count() % 1000 * 1000)};
    return ::select(0, &readable, nullptr, nullptr, &wait) > 0;
  }
  // A pipe has nothing to wait on: it is looked at every few milliseconds.
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    DWORD available = 0;
    // A failed peek, as when the writer has closed its end, counts as readable, so that the caller
    // goes on to ReceiveBytes and gets the result there.
    if (!::PeekNamedPipe(HandleOf(line), nullptr, 0, nullptr, &available, nullptr)) return true;
    if (available > 0) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

long long ReceiveBytes(int line, char* buffer, std::size_t size) {
  if (IsSocket(line)) return ::recv(SocketOf(line), buffer, static_cast<int>(size), 0);
  DWORD got = 0;
  if (!::ReadFile(HandleOf(line), buffer, static_cast<DWORD>(size), &got, nullptr)) {
    // A closed writer is the end of the data, reported as 0 like read on POSIX; other errors give
    // -1.
    return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return got;
}

void CloseLine(int line) {
  if (IsSocket(line)) {
    ::closesocket(SocketOf(line));
  } else {
    ::CloseHandle(HandleOf(line));
  }
}

void ShutdownSending(int socket) { ::shutdown(SocketOf(socket), SD_SEND); }

void ShutdownBoth(int socket) { ::shutdown(SocketOf(socket), SD_BOTH); }

}  // namespace korvan::testing
