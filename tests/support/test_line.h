#pragma once
// The far end of a test session's line, on every host: a connected pair of
// stream sockets (POSIX: socketpair; Windows, which has no local pairs: a
// loopback TCP connection) and a pipe, as the handles a SessionChannel
// takes, with the calls that read, write and close them. test_line_posix.cpp
// and test_line_windows.cpp implement them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/platform.h"

namespace korvan::testing {

// One end of a test line: a socket or an end of a pipe; none by default.
using LineEnd = doorkit::NativeHandle;

// Two connected sockets in ends[0] and ends[1]; false on failure.
bool MakeSocketPair(LineEnd ends[2]);
// A pipe: ends[0] reads what ends[1] writes; false on failure.
bool MakePipe(LineEnd ends[2]);
// A TCP connection to `port` of 127.0.0.1 (a listener's far end); false on
// failure.
bool ConnectTcp(std::uint16_t port, LineEnd& end);

// The calls below take either: a socket, or the right end of a pipe.
// Sends all of `bytes`; false when they could not be sent.
bool SendBytes(LineEnd line, std::string_view bytes);
// True when something can be read (data, or the end) within `timeout`.
bool WaitReadable(LineEnd line, std::chrono::milliseconds timeout);
// Reads what has arrived, at most `size` bytes: the count, 0 at the end, -1
// on an error.
long long ReceiveBytes(LineEnd line, char* buffer, std::size_t size);
// Closes the end (nothing for none).
void CloseLine(LineEnd line);

// Everything that arrives until nothing more has come for `quiet` (or the
// far end closed the line).
inline std::string Drain(LineEnd line,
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
void ShutdownSending(LineEnd socket);
// Both directions of a socket end, as in a hang-up.
void ShutdownBoth(LineEnd socket);

}  // namespace korvan::testing
