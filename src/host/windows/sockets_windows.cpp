// The listener's sockets on Windows (Winsock): TCP listening and accepting,
// a loopback pair in place of a local socket pair, and select over several
// sockets. No socket made here is inherited by a child process: each is
// made without the flag, under the lock that StartChildProcess holds while
// it hands handles to a child.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#include "host/platform.h"
#include "host/windows/native_handle.h"
#include "host/windows/win32.h"

namespace korvan::doorkit {
namespace {

// Turns Winsock calls into the layer's sockets and error numbers. A listening socket is made
// non-blocking, so AcceptConnection can be called after WaitForSockets reports it readable and
// returns at once if nobody is there. ConnectedSocketPair builds its two ends by connecting to a
// listener of its own on the loopback address, and StopRequests uses such a pair to turn a console
// event into a readable socket. Functions that make sockets hold InheritanceLock, which is not
// recursive, so no caller may hold it already.
HostError LastSocketError() { return HostError(ErrnoOfSocketError(::WSAGetLastError())); }

// A new TCP socket of `family` that no child inherits.
SOCKET NewSocket(int family) {
  SOCKET s = ::WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s != INVALID_SOCKET) {
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  }
  return s;
}

// The socket made non-blocking and, for a connection, without Nagle's delay.
void Prepare(SOCKET s, bool connection) {
  u_long nonBlocking = 1;
  ::ioctlsocket(s, FIONBIO, &nonBlocking);
  if (!connection) return;
  BOOL noDelay = TRUE;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
               sizeof noDelay);
}

bool NameOf(const sockaddr* address, int length, std::string& host, std::uint16_t& port) {
  char text[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (::getnameinfo(address, length, text, sizeof text, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return false;
  }
  host = text;
  port = static_cast<std::uint16_t>(std::atoi(service));
  return true;
}

// Ports and addresses are compared in network byte order as they stand. Comparing the whole
// structures would also take in their padding.
bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_family == b.sin_family && a.sin_port == b.sin_port &&
         a.sin_addr.s_addr == b.sin_addr.s_addr;
}

}  // namespace

// A SOCKET is released with closesocket, not with CloseHandle as files are.
HostError SocketKind::Close(NativeHandle handle) {
  return ::closesocket(SocketOf(handle)) == 0 ? HostError() : LastSocketError();
}

// Only the first address found is tried. `socket` is set only once bind and listen have both
// succeeded. With port 0 the system picks a free port, which LocalAddressOf then tells.
HostError ListenOnTcp(const std::string& address, std::uint16_t port, SocketHandle& socket) {
  if (!WinsockStarted()) return HostError(EIO);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    // The resolver's own error codes have no entry in ErrnoOfSocketError, so each failure here
    // becomes EINVAL.
    return HostError(EINVAL);
  }
  std::lock_guard<std::mutex> lock(InheritanceLock());
  SOCKET s = NewSocket(found->ai_family);
  HostError error;
  if (s == INVALID_SOCKET) {
    error = LastSocketError();
  } else {
    // No other program may take the port over while it is ours.
    BOOL exclusive = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                 sizeof exclusive);
    if (::bind(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0 ||
        ::listen(s, SOMAXCONN) != 0) {
      // The error is read before closesocket, which may overwrite it.
      error = LastSocketError();
      ::closesocket(s);
    } else {
      Prepare(s, false);
      socket = SocketHandle(NativeHandleOfSocket(s));
    }
  }
  ::freeaddrinfo(found);
  return error;
}

HostError LocalAddressOf(NativeHandle socket, std::string& address, std::uint16_t& port) {
  // Large enough for an IPv4 or an IPv6 address.
  sockaddr_storage own{};
  int length = sizeof own;
  if (::getsockname(SocketOf(socket), reinterpret_cast<sockaddr*>(&own), &length) != 0) {
    return LastSocketError();
  }
  return NameOf(reinterpret_cast<sockaddr*>(&own), length, address, port) ? HostError()
                                                                          : HostError(EINVAL);
}

HostError AcceptConnection(NativeHandle listening, SocketHandle& connection, std::string& peer) {
  sockaddr_storage remote{};
  int length = sizeof remote;
  SOCKET s = INVALID_SOCKET;
  {
    // An accepted socket may start out inheritable, so the lock covers the time until the flag is
    // cleared. The wait for the lock stays short only because a listener from ListenOnTcp is
    // non-blocking.
    std::lock_guard<std::mutex> lock(InheritanceLock());
    s = ::accept(SocketOf(listening), reinterpret_cast<sockaddr*>(&remote), &length);
    // With no connection pending this is EWOULDBLOCK, which means try later rather than a broken
    // listener.
    if (s == INVALID_SOCKET) return LastSocketError();
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
  }
  Prepare(s, true);
  connection = SocketHandle(NativeHandleOfSocket(s));
  std::string host;
  std::uint16_t port = 0;
  peer = NameOf(reinterpret_cast<sockaddr*>(&remote), length, host, port)
             ? (remote.ss_family == AF_INET6 ? "[" + host + "]" : host) + ":" + std::to_string(port)
             : std::string("?");
  return HostError();
}

HostError ConnectedSocketPair(SocketHandle& first, SocketHandle& second) {
  if (!WinsockStarted()) return HostError(EIO);
  std::lock_guard<std::mutex> lock(InheritanceLock());
  SocketHandle listener(NativeHandleOfSocket(NewSocket(AF_INET)));
  SocketHandle client(NativeHandleOfSocket(NewSocket(AF_INET)));
  if (!listener.valid() || !client.valid()) return LastSocketError();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  SOCKET l = SocketOf(listener.get());
  // The port in `address` is 0, so bind picks a free one and getsockname writes it back for
  // connect to use. The connect completes against the listen queue, before accept is called on
  // this same thread.
  if (::bind(l, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(l, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::listen(l, 1) != 0 ||
      ::connect(SocketOf(client.get()), reinterpret_cast<sockaddr*>(&address), sizeof address) !=
          0) {
    return LastSocketError();
  }
  // The client's own address and port are what accept reports for its connection, so they identify
  // it.
  sockaddr_in clientEnd{};
  length = sizeof clientEnd;
  if (::getsockname(SocketOf(client.get()), reinterpret_cast<sockaddr*>(&clientEnd), &length) !=
      0) {
    return LastSocketError();
  }
  // Another program on this machine may connect to the port first: only the
  // connection from our own client is taken.
  for (int tries = 0; tries < 8; ++tries) {
    sockaddr_in from{};
    length = sizeof from;
    SOCKET s = ::accept(l, reinterpret_cast<sockaddr*>(&from), &length);
    if (s == INVALID_SOCKET) return LastSocketError();
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    if (!SameAddress(from, clientEnd)) {
      ::closesocket(s);
      continue;
    }
    // Both ends become non-blocking only now, since the connect and accept above rely on waiting.
    Prepare(s, true);
    Prepare(SocketOf(client.get()), true);
    first = SocketHandle(NativeHandleOfSocket(s));
    second = std::move(client);
    return HostError();
  }
  // Eight connections came and none was the client's.
  return HostError(EACCES);
}

HostError WaitForSockets(std::span<SocketWait> sockets, std::chrono::milliseconds timeout) {
  fd_set readable, writable, failed;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  bool any = false;
  for (SocketWait& wait : sockets) {
    // Cleared first, so a failed select leaves no result of an earlier call.
    wait.readable = wait.writable = false;
    SOCKET s = SocketOf(wait.socket);
    if (wait.forInput) FD_SET(s, &readable);
    if (wait.forOutput) FD_SET(s, &writable);
    if (wait.forInput || wait.forOutput) {
      // Winsock reports a failed connect in this set, not in the writable one.
      FD_SET(s, &failed);
      any = true;
    }
  }
  // Winsock's select fails with WSAEINVAL when all its sets are empty, so the timeout is slept
  // instead.
  if (!any) {
    ::Sleep(static_cast<DWORD>(timeout.count()));
    return HostError();
  }
  // Whole seconds and the rest in microseconds: 1500 ms becomes 1 and 500000.
  timeval wait{static_cast<long>(timeout.count() / 1000),
               static_cast<long>((timeout.count() % 1000) * 1000)};
  // Winsock ignores the first argument. A timeout is no error: select empties the sets and each
  // flag ends up false.
  if (::select(0, &readable, &writable, &failed, &wait) == SOCKET_ERROR) return LastSocketError();
  for (SocketWait& socket : sockets) {
    SOCKET s = SocketOf(socket.socket);
    // A fault counts as ready for whatever was asked, so the caller goes on to use the socket and
    // meets the error there.
    bool fault = FD_ISSET(s, &failed) != 0;
    socket.readable = socket.forInput && (FD_ISSET(s, &readable) != 0 || fault);
    socket.writable = socket.forOutput && (FD_ISSET(s, &writable) != 0 || fault);
  }
  return HostError();
}

// No service manager of that kind: the Task Scheduler starts korvan.exe.
void NotifyServiceReady() {}

}  // namespace korvan::doorkit
