// The listener's sockets on POSIX hosts: TCP listening and accepting, local
// socket pairs and a poll over several sockets. Every descriptor is made
// close-on-exec, so that a child process gets only what it is given.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/platform.h"
#include "host/posix/descriptor.h"

namespace korvan::doorkit {
namespace {

// The numeric address and the port of a socket address.
bool NameOf(const sockaddr* address, socklen_t length, std::string& host, std::uint16_t& port) {
  // The numeric flags keep getnameinfo() from asking a name server, which could hold up the
  // caller. On failure `host` and `port` stay as they were.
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

}  // namespace

HostError ListenOnTcp(const std::string& address, std::uint16_t port, SocketHandle& socket) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    // getaddrinfo() has error codes of its own that are no errno values, so its failures are all
    // reported as EINVAL.
    return HostError(EINVAL);
  }
  // Only the first address found is tried. The listener is non-blocking because a connection can
  // vanish between the poll and the accept, which would then wait for the next one.
  int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  HostError error;
  if (fd < 0) {
    error = LastError();
  } else {
    // A listener that is started again soon after it stopped gets its port
    // back while the old connections linger.
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
      // Read before close(), which may overwrite errno.
      error = LastError();
      ::close(fd);
    } else {
      // Handed over only once it listens. With port 0 the system has chosen a port, which
      // LocalAddressOf can tell.
      socket = SocketHandle(HandleOfDescriptor(fd));
    }
  }
  ::freeaddrinfo(found);
  return error;
}

HostError LocalAddressOf(NativeHandle socket, std::string& address, std::uint16_t& port) {
  // Large enough for the address of either IP family, as the socket may be IPv4 or IPv6.
  sockaddr_storage own{};
  socklen_t length = sizeof own;
  if (::getsockname(DescriptorOf(socket), reinterpret_cast<sockaddr*>(&own), &length) != 0) {
    return LastError();
  }
  return NameOf(reinterpret_cast<sockaddr*>(&own), length, address, port) ? HostError()
                                                                          : HostError(EINVAL);
}

// With a non-blocking listener and no connection waiting this fails with EAGAIN, and `connection`
// and `peer` stay unchanged.
HostError AcceptConnection(NativeHandle listening, SocketHandle& connection, std::string& peer) {
  sockaddr_storage remote{};
  socklen_t length = sizeof remote;
  int fd = Uninterrupted([&] {
    return ::accept4(DescriptorOf(listening), reinterpret_cast<sockaddr*>(&remote), &length,
                     SOCK_NONBLOCK | SOCK_CLOEXEC);
  });
  if (fd < 0) return LastError();
  connection = SocketHandle(HandleOfDescriptor(fd));
  // Small writes go out at once instead of waiting for the acknowledgement of earlier ones.
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  std::string host;
  std::uint16_t port = 0;
  // An IPv6 address has colons itself, so brackets set it off from the port: [address]:port, but
  // address:port for IPv4. A peer that cannot be named becomes "?" and its connection is kept.
  peer = NameOf(reinterpret_cast<sockaddr*>(&remote), length, host, port)
             ? (remote.ss_family == AF_INET6 ? "[" + host + "]" : host) + ":" + std::to_string(port)
             : std::string("?");
  return HostError();
}

// Each end can both send and receive, and neither blocks. The handles are set only when the pair
// was made.
HostError ConnectedSocketPair(SocketHandle& first, SocketHandle& second) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
    return LastError();
  }
  first = SocketHandle(HandleOfDescriptor(fds[0]));
  second = SocketHandle(HandleOfDescriptor(fds[1]));
  return HostError();
}

HostError WaitForSockets(std::span<SocketWait> sockets, std::chrono::milliseconds timeout) {
  std::vector<pollfd> fds(sockets.size());
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    short events = static_cast<short>((sockets[i].forInput ? POLLIN : 0) |
                                      (sockets[i].forOutput ? POLLOUT : 0));
    // poll() skips a negative descriptor and reports nothing for it. A socket waited on for
    // neither direction must be left out this way, since a hangup is reported even unasked and
    // would end the wait at once.
    fds[i] = {events != 0 ? DescriptorOf(sockets[i].socket) : -1, events, 0};
    sockets[i].readable = sockets[i].writable = false;
  }
  // A signal that interrupts the poll does not shorten the wait.
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Computed anew after each interruption: of 50 ms, 20.3 ms after the start, 29.7 are left and
    // become 30. Rounding down would end the wait early, and a negative value would make poll()
    // wait forever, hence the floor of 0.
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    int ready =
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(left.count(), 0)));
    // 0 means that the time ran out: the result is Ok and no socket is marked ready.
    if (ready >= 0) break;
    if (errno != EINTR) return LastError();
  }
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    short got = fds[i].revents;
    // A hangup or an error counts as readable, so that the caller's next read meets the end or the
    // failure instead of the caller waiting on. It is marked only for a direction that was asked
    // for.
    sockets[i].readable =
        sockets[i].forInput && (got & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
    sockets[i].writable = sockets[i].forOutput && (got & (POLLOUT | POLLERR)) != 0;
  }
  return HostError();
}

void NotifyServiceReady() {
  const char* path = std::getenv("NOTIFY_SOCKET");
  // The variable is set by a service manager such as systemd; without it there is nobody to tell.
  // Only a file path or an abstract name, written with a leading '@', is taken.
  if (path == nullptr || (path[0] != '/' && path[0] != '@')) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t length = std::strlen(path);
  // A name that fills sun_path is refused too: one byte stays 0 from the initialization and ends a
  // file path.
  if (length >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, path, length);
  if (path[0] == '@') address.sun_path[0] = '\0';  // an abstract name
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // Sent without its terminator. The address length likewise covers just the name's bytes, because
  // in an abstract name trailing zeros would count as part of it.
  constexpr char kReady[] = "READY=1";
  (void)::sendto(fd, kReady, sizeof kReady - 1, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
                 static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length));
  ::close(fd);
}

}  // namespace korvan::doorkit
