#pragma once
// The far end of a test session's line, on every host: a connected pair of
// stream sockets (POSIX: socketpair; Windows, which has no local pairs: a
// loopback TCP connection) and a pipe, as the int handles a SessionChannel
// takes, with the calls that read, write and close them. test_line_posix.cpp
// and test_line_windows.cpp implement them.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace korvan::testing {

// Two connected sockets in fds[0] and fds[1]; 0, or -1 on failure.
int MakeSocketPair(int fds[2]);
// A pipe: fds[0] reads what fds[1] writes; 0, or -1 on failure.
int MakePipe(int fds[2]);

// The calls below take either: a socket, or the right end of a pipe.
// Sends all of `bytes`; false when they could not be sent.
bool SendBytes(int line, std::string_view bytes);
// True when something can be read (data, or the end) within `timeout`.
bool WaitReadable(int line, std::chrono::milliseconds timeout);
// Reads what has arrived, at most `size` bytes: the count, 0 at the end, -1
// on an error.
long long ReceiveBytes(int line, char* buffer, std::size_t size);
void CloseLine(int line);

// Everything that arrives until nothing more has come for `quiet` (or the
// far end closed the line).
inline std::string Drain(int line,
                         std::chrono::milliseconds quiet = std::chrono::milliseconds(100)) {
  std::string out;
  while (WaitReadable(line, quiet)) {
    char buffer[65536];
    long long n = ReceiveBytes(line, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

// A socket's sending direction ends (the far end then reads the end).
void ShutdownSending(int socket);
// Both directions of a socket end, as in a hang-up.
void ShutdownBoth(int socket);

}  // namespace korvan::testing
