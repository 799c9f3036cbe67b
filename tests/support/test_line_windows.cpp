/*
 * Backs the test line with Winsock sockets and anonymous pipes, which need different calls to
 * read, write, wait and close. The shared calls therefore ask IsSocket first and branch on the
 * answer, while the makers wrap both kinds into the same handle type. Winsock has to be started
 * before a socket is made or recognised. The caller owns each end until CloseLine.
 */
#include <windows.h>
#include <winsock2.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "host/windows/native_handle.h"
#include "host/windows/win32.h"
#include "support/test_line.h"

namespace korvan::testing {
namespace {

using doorkit::HandleOf;
using doorkit::NativeHandleOf;
using doorkit::NativeHandleOfSocket;
using doorkit::SocketOf;
using doorkit::WinsockStarted;

// Tells the kinds apart by asking for the count of unread bytes, a request that fails on a pipe
// handle and consumes nothing on a socket. Winsock is checked first, since without it a socket
// would fail too and pass for a pipe.
bool IsSocket(LineEnd line) {
  u_long pending = 0;
  return WinsockStarted() && ::ioctlsocket(SocketOf(line), FIONREAD, &pending) == 0;
}

}  // namespace

bool MakeSocketPair(LineEnd ends[2]) {
  if (!WinsockStarted()) return false;
  SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is left 0, so bind picks a free one and getsockname writes it back into `address` for
  // the connect below.
  int length = sizeof address;
  SOCKET client = INVALID_SOCKET;
  SOCKET server = INVALID_SOCKET;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
      ::listen(listener, 1) == 0) {
    client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // One thread can do both sides: the listener's backlog completes the connect before accept is
    // called.
    if (client != INVALID_SOCKET &&
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      server = ::accept(listener, nullptr, nullptr);
    }
  }
  ::closesocket(listener);
  // No server end means that some step above failed; the client may still exist by then and is
  // closed here.
  if (server == INVALID_SOCKET) {
    if (client != INVALID_SOCKET) ::closesocket(client);
    return false;
  }
  // Small writes go out at once, as on a local socket pair.
  BOOL noDelay = TRUE;
  for (SOCKET s : {server, client}) {
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                 sizeof noDelay);
  }
  ends[0] = NativeHandleOfSocket(server);
  ends[1] = NativeHandleOfSocket(client);
  return true;
}

bool ConnectTcp(std::uint16_t port, LineEnd& end) {
  if (!WinsockStarted()) return false;
  // The handle is not inheritable, so a child process gets no copy that would hold the connection
  // open after CloseLine.
  SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s == INVALID_SOCKET ||
      ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (s != INVALID_SOCKET) ::closesocket(s);
    return false;
  }
  end = NativeHandleOfSocket(s);
  return true;
}

bool MakePipe(LineEnd ends[2]) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, nullptr, 0)) return false;
  ends[0] = NativeHandleOf(read);
  ends[1] = NativeHandleOf(write);
  return true;
}

// The kind is asked once, before the loop; a failed WriteFile leaves `n` at 0 and so ends in
// false, as a failed send does.
bool SendBytes(LineEnd line, std::string_view bytes) {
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

bool WaitReadable(LineEnd line, std::chrono::milliseconds timeout) {
  if (IsSocket(line)) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(SocketOf(line), &readable);
    // Splits the timeout into seconds and microseconds: 1500 ms becomes 1 and 500000.
    timeval wait{static_cast<long>(timeout.count() / 1000),
                 static_cast<long>(timeout.count() % 1000 * 1000)};
    return ::select(0, &readable, nullptr, nullptr, &wait) > 0;
  }
  // A pipe has nothing to wait on: it is looked at every few milliseconds.
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    DWORD available = 0;
    // A failed peek, as when the writing end is closed, counts as readable, so that the caller
    // goes on to ReceiveBytes and learns of the end or error there.
    if (!::PeekNamedPipe(HandleOf(line), nullptr, 0, nullptr, &available, nullptr)) return true;
    if (available > 0) return true;
    // The deadline is checked after the peek, so even a zero timeout looks once.
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

long long ReceiveBytes(LineEnd line, char* buffer, std::size_t size) {
  if (IsSocket(line)) return ::recv(SocketOf(line), buffer, static_cast<int>(size), 0);
  DWORD got = 0;
  if (!::ReadFile(HandleOf(line), buffer, static_cast<DWORD>(size), &got, nullptr)) {
    // A pipe whose writer has closed fails with this error, which is turned into the 0 that recv
    // gives at a socket's end.
    return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return got;
}

void CloseLine(LineEnd line) {
  if (!line.valid()) return;
  if (IsSocket(line)) {
    ::closesocket(SocketOf(line));
  } else {
    ::CloseHandle(HandleOf(line));
  }
}

void ShutdownSending(LineEnd socket) { ::shutdown(SocketOf(socket), SD_SEND); }

void ShutdownBoth(LineEnd socket) { ::shutdown(SocketOf(socket), SD_BOTH); }

}  // namespace korvan::testing
