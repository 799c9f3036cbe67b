// The listener's sockets on every host: listening, accepting, a local pair,
// and the wait on several sockets. Real sockets on the loopback; the waits
// take real time, a few milliseconds each.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "host/platform.h"
#include "support/kit_test_support.h"

namespace korvan::doorkit {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Receives `count` bytes, or what arrives within two seconds.
std::string Receive(NativeHandle socket, std::size_t count) {
  std::string got;
  // The deadline covers the whole call, while each wait lasts at most 20 ms, so the loop looks at
  // the clock again soon even if nothing arrives.
  auto end = Clock::now() + 2000ms;
  while (got.size() < count && Clock::now() < end) {
    SocketWait wait{socket, true, false};
    if (!WaitForSockets(std::span(&wait, 1), 20ms).ok()) break;
    if (!wait.readable) continue;
    char buffer[256];
    std::size_t n = 0;
    // A readable socket that yields zero bytes has been closed by its peer; the bytes gathered so
    // far are returned and the caller's comparison shows what is lacking.
    if (!ReceiveFromSocket(socket, buffer, sizeof buffer, n).ok() || n == 0) break;
    // One receive may bring more than is still needed, so the result can be longer than `count`;
    // surplus bytes then fail the caller's comparison.
    got.append(buffer, n);
  }
  return got;
}

TEST(Sockets, APairCarriesBytesBothWaysAndTellsTheOtherEndOfAClose) {
  SocketHandle first, second;
  ASSERT_TRUE(ConnectedSocketPair(first, second).ok());
  char buffer[16];
  std::size_t n = 0;
  // Nothing there: the receive does not wait.
  EXPECT_EQ(ReceiveFromSocket(first.get(), buffer, sizeof buffer, n).number(), EWOULDBLOCK);
  std::size_t sent = 0;
  ASSERT_TRUE(SendToSocket(first.get(), "keys", 4, sent).ok());
  EXPECT_EQ(Receive(second.get(), 4), "keys");
  ASSERT_TRUE(SendToSocket(second.get(), "screen", 6, sent).ok());
  EXPECT_EQ(Receive(first.get(), 6), "screen");

  // A close makes the other end readable, and the receive then succeeds with zero bytes. That
  // tells the end of the stream from mere silence, which gave EWOULDBLOCK above.
  EXPECT_TRUE(second.Close().ok());
  SocketWait wait{first.get(), true, false};
  ASSERT_TRUE(WaitForSockets(std::span(&wait, 1), 2000ms).ok());
  EXPECT_TRUE(wait.readable);
  EXPECT_TRUE(ReceiveFromSocket(first.get(), buffer, sizeof buffer, n).ok());
  EXPECT_EQ(n, 0u);  // the end
}

TEST(Sockets, AListenerTakesConnectionsOnThePortItReports) {
  SocketHandle listening;
  // Port 0 lets the system choose a free port, so the real number has to be asked for before a
  // client can connect.
  ASSERT_TRUE(ListenOnTcp("127.0.0.1", 0, listening).ok());
  std::string address;
  std::uint16_t port = 0;
  ASSERT_TRUE(LocalAddressOf(listening.get(), address, port).ok());
  EXPECT_EQ(address, "127.0.0.1");
  EXPECT_NE(port, 0);

  SocketHandle connection;
  std::string peer;
  // No client has connected yet, so accepting must return at once instead of blocking; this is why
  // the wait below comes before the second accept.
  EXPECT_EQ(AcceptConnection(listening.get(), connection, peer).number(), EWOULDBLOCK);

  testing::LineEnd client;
  ASSERT_TRUE(testing::ConnectTcp(port, client));
  SocketWait wait{listening.get(), true, false};
  ASSERT_TRUE(WaitForSockets(std::span(&wait, 1), 2000ms).ok());
  ASSERT_TRUE(wait.readable);
  ASSERT_TRUE(AcceptConnection(listening.get(), connection, peer).ok());
  // rfind with position 0 matches only at the start; the client's own port after the colon differs
  // from run to run.
  EXPECT_EQ(peer.rfind("127.0.0.1:", 0), 0u) << peer;
  EXPECT_TRUE(testing::SendBytes(client, "KVDR"));
  EXPECT_EQ(Receive(connection.get(), 4), "KVDR");
  testing::CloseLine(client);
}

TEST(Sockets, ListeningFailsWithTheSameNumbersOnEveryHost) {
  SocketHandle first;
  ASSERT_TRUE(ListenOnTcp("127.0.0.1", 0, first).ok());
  std::string address;
  std::uint16_t port = 0;
  ASSERT_TRUE(LocalAddressOf(first.get(), address, port).ok());
  SocketHandle second;
  // The first handle is still listening, which keeps its port taken for this second attempt.
  EXPECT_EQ(ListenOnTcp("127.0.0.1", port, second).number(), EADDRINUSE);
  // Names under .invalid are reserved never to resolve, so this fails without depending on the
  // network's names.
  EXPECT_EQ(ListenOnTcp("no.such.host.invalid", 5150, second).number(), EINVAL);
  EXPECT_FALSE(second.valid());
}

TEST(Sockets, AWaitEndsWhenASocketIsReadyOrItsTimeIsOver) {
  SocketHandle a1, a2, b1, b2;
  ASSERT_TRUE(ConnectedSocketPair(a1, a2).ok());
  ASSERT_TRUE(ConnectedSocketPair(b1, b2).ok());
  SocketWait waits[2] = {{a1.get(), true, false}, {b1.get(), true, false}};
  auto start = Clock::now();
  ASSERT_TRUE(WaitForSockets(waits, 150ms).ok());
  // The lower bound lies 10 ms under the time asked for, which tolerates a timer that ends
  // slightly early.
  EXPECT_GE(Clock::now() - start, 140ms);
  EXPECT_FALSE(waits[0].readable || waits[1].readable);

  std::size_t sent = 0;
  ASSERT_TRUE(SendToSocket(b2.get(), "x", 1, sent).ok());
  // The same array goes in again without being refilled, so the first wait must have left the
  // sockets and what was asked of them in place.
  ASSERT_TRUE(WaitForSockets(waits, 2000ms).ok());
  EXPECT_FALSE(waits[0].readable);
  EXPECT_TRUE(waits[1].readable);
  // Room to send is there at once; a socket asked for nothing is not looked at.
  SocketWait output[2] = {{a1.get(), false, true}, {b1.get(), false, false}};
  ASSERT_TRUE(WaitForSockets(output, 2000ms).ok());
  EXPECT_TRUE(output[0].writable);
  EXPECT_FALSE(output[1].writable || output[1].readable);
}

}  // namespace
}  // namespace korvan::doorkit
