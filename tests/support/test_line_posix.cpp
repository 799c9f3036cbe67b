/*
 * Backs the test line with POSIX descriptors, where read, write, poll and close treat sockets and
 * pipes alike, so no call asks which kind it holds. The makers wrap descriptors into handles and
 * the other calls unwrap them again; the caller owns each end until CloseLine.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host/posix/descriptor.h"
#include "support/test_line.h"

namespace korvan::testing {
namespace {

using doorkit::DescriptorOf;
using doorkit::HandleOfDescriptor;

// Takes the result of socketpair or pipe, 0 on success; on failure `ends` is left as it was.
bool TakeEnds(int result, const int fds[2], LineEnd ends[2]) {
  if (result != 0) return false;
  ends[0] = HandleOfDescriptor(fds[0]);
  ends[1] = HandleOfDescriptor(fds[1]);
  return true;
}

}  // namespace

bool MakeSocketPair(LineEnd ends[2]) {
  int fds[2];
  return TakeEnds(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), fds, ends);
}

bool MakePipe(LineEnd ends[2]) {
  int fds[2];
  return TakeEnds(::pipe(fds), fds, ends);
}

bool ConnectTcp(std::uint16_t port, LineEnd& end) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The order matters: connect is not tried without a descriptor, and one that fails to connect is
  // closed here because `end` never receives it.
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  end = HandleOfDescriptor(fd);
  return true;
}

bool SendBytes(LineEnd line, std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part: if 4 bytes of "abcdef" go, the next round sends "ef".
    ssize_t n = ::write(DescriptorOf(line), bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool WaitReadable(LineEnd line, std::chrono::milliseconds timeout) {
  pollfd p{DescriptorOf(line), POLLIN, 0};
  // A hang-up also makes poll return above 0, so the end counts as readable; a timeout gives 0.
  return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}

long long ReceiveBytes(LineEnd line, char* buffer, std::size_t size) {
  return ::read(DescriptorOf(line), buffer, size);
}

void CloseLine(LineEnd line) {
  if (line.valid()) ::close(DescriptorOf(line));
}

void ShutdownSending(LineEnd socket) { ::shutdown(DescriptorOf(socket), SHUT_WR); }

void ShutdownBoth(LineEnd socket) { ::shutdown(DescriptorOf(socket), SHUT_RDWR); }

}  // namespace korvan::testing
