/*
 * Gives the tests POSIX pipes and connected local sockets as plain int descriptors, with helpers
 * to send, wait, read and close that work on either kind.
 */
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/test_line.h"

namespace korvan::testing {

int MakeSocketPair(int fds[2]) { return ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds); }

int MakePipe(int fds[2]) { return ::pipe(fds); }

bool SendBytes(int line, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(line, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// End of stream wakes the poll too, so true means that a read returns at once, not that bytes are
// there.
bool WaitReadable(int line, std::chrono::milliseconds timeout) {
  pollfd p{line, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
}

long long ReceiveBytes(int line, char* buffer, std::size_t size) {
  return ::read(line, buffer, size);
}

void CloseLine(int line) { ::close(line); }

void ShutdownSending(int socket) { ::shutdown(socket, SHUT_WR); }

void ShutdownBoth(int socket) { ::shutdown(socket, SHUT_RDWR); }

}  // namespace korvan::testing
