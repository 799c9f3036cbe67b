#include "session/door.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <chrono>
#include <climits>
#include <thread>

#include "support/kit_test_support.h"

namespace korvan::doorkit {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
using testing::LineEnd;

// Everything the far end has received within `wait` (of real time: the
// line's own, not the door's).
std::string Drain(LineEnd fd, std::chrono::milliseconds wait = 100ms) {
  std::string out;
  auto end = SteadyClock::now() + wait;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now());
    if (left.count() <= 0) break;
    if (!testing::WaitReadable(fd, left)) break;
    char buffer[4096];
    long long n = testing::ReceiveBytes(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

void Send(LineEnd fd, std::string_view bytes) { ASSERT_TRUE(testing::SendBytes(fd, bytes)); }

DropInfo Caller(bool avatar = false) {
  DropInfo info;
  info.callerName = "Joe McCaller";
  info.ansiFlag = true;
  info.avatarFlag = avatar;
  return info;
}

// A Door on one end of a socketpair, the test playing the caller's terminal
// on the other end; the door's time is the test's.
class SocketDoorTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing::MakeSocketPair(fds_)); }
  void TearDown() override {
    door.Close();
    for (LineEnd fd : fds_) testing::CloseLine(fd);
  }
  void Start(DropInfo info = Caller(), bool telnet = true) {
    ASSERT_TRUE(door.StartSession(info, testing::LineOn(fds_[0], telnet)).ok());
    door.terminal().Flush();
    EXPECT_EQ(Drain(peer()), info.avatarFlag ? "\x0c" : "\x1b[2J\x1b[H");
  }
  LineEnd peer() const { return fds_[1]; }
  void HangUp() {
    testing::CloseLine(fds_[1]);
    fds_[1] = LineEnd();
  }

  testing::FakeTime time;
  Door door{time};
  LineEnd fds_[2];
};

TEST_F(SocketDoorTest, WaitForKeyTakesOnlyItsKeysAndNoSequenceLetters) {
  Start();
  // The cursor key ESC [ A must not count as its "A".
  Send(peer(), "x\x1b[AA");
  EXPECT_EQ(door.WaitForKey("A["), 'A');
  Send(peer(), "q");
  EXPECT_EQ(door.WaitAnyKey(), 'q');
}

TEST_F(SocketDoorTest, TelnetCommandsDroppedAnd255Doubled) {
  Start();
  Send(peer(),
       "\xff\xfb\x01\xff\xfa\x18\x01\xff\xf0\xff\xff"
       "q");
  EXPECT_EQ(door.WaitAnyKey(), '\xff');
  EXPECT_EQ(door.WaitAnyKey(), 'q');
  door.terminal().Write(
      "a\xff"
      "b");
  door.terminal().Flush();
  EXPECT_EQ(Drain(peer()),
            "a\xff\xff"
            "b");
}

TEST_F(SocketDoorTest, NoTelnetHandlingWhenTheLineIsNoTelnet) {
  Start(Caller(), false);
  Send(peer(), "\xff\xfbq");
  EXPECT_EQ(door.WaitAnyKey(), '\xff');
  door.terminal().Write("\xff");
  door.terminal().Flush();
  EXPECT_EQ(Drain(peer()), "\xff");
}

TEST_F(SocketDoorTest, AvatarCallerGetsAvatar) {
  Start(Caller(true));
  EXPECT_EQ(door.terminal().emulation(), Emulation::kAvatar);
}

TEST_F(SocketDoorTest, KeysBeforeAHangUpAreStillTaken) {
  Start();
  Send(peer(), "ab");
  HangUp();
  EXPECT_EQ(door.WaitAnyKey(), 'a');
  EXPECT_EQ(door.WaitForKey("b"), 'b');
  EXPECT_EQ(door.WaitAnyKey(), std::nullopt);
  EXPECT_EQ(door.ended(), SessionEnd::kHangUp);
  EXPECT_FALSE(door.Pause(10));
  EXPECT_FALSE(door.Serve());
  // Writing after the end goes nowhere and does not kill the program.
  door.terminal().Write(std::string(100000, 'x'));
  door.terminal().Flush();
}

TEST_F(SocketDoorTest, PeerClosingEndsAWaitAtOnce) {
  Start();
  time.After(100ms, [this] { testing::ShutdownBoth(peer()); });
  EXPECT_EQ(door.WaitForKey("q"), std::nullopt);
  EXPECT_EQ(door.ended(), SessionEnd::kHangUp);
  EXPECT_EQ(time.Elapsed(), 100ms);
}

TEST_F(SocketDoorTest, WriteToAClosedLineEndsTheSession) {
  Start();
  HangUp();
  door.terminal().Write(std::string(200000, 'x'));  // more than the socket buffers
  door.terminal().Flush();
  // A TCP line (Windows has no other) takes the first write still and
  // answers it with a reset, which the next write meets: a real wait, for
  // the reset to come back over the loopback.
  std::this_thread::sleep_for(20ms);
  door.terminal().Write("x");
  door.terminal().Flush();
  EXPECT_FALSE(door.Serve());
  EXPECT_EQ(door.WaitAnyKey(), std::nullopt);
  EXPECT_EQ(door.ended(), SessionEnd::kHangUp);
}

TEST_F(SocketDoorTest, InactivityEndsTheSessionWithOneLine) {
  Start();
  EXPECT_EQ(door.WaitAnyKey(), std::nullopt);
  EXPECT_EQ(door.ended(), SessionEnd::kInactivity);
  EXPECT_EQ(time.Elapsed(), 300s);  // the limit of a door that sets none
  EXPECT_EQ(Drain(peer()), "\r\n" + std::string(kInactivityLine) + "\r\n");
  // Nothing more after the end.
  door.terminal().Write("more");
  door.Close();
  EXPECT_EQ(Drain(peer()), "");
}

TEST_F(SocketDoorTest, KeysThatMatchNothingStillCountAsActivity) {
  Start();
  door.SetInactivityLimit(1s);
  for (int i = 1; i <= 4; ++i) time.After(i * 400ms, [this] { Send(peer(), "x"); });
  // Long after the limit counted from the wait's start, not from the last x.
  time.After(2400ms, [this] { Send(peer(), "q"); });
  EXPECT_EQ(door.WaitForKey("q"), 'q');
  EXPECT_EQ(time.Elapsed(), 2400ms);
  EXPECT_EQ(door.ended(), SessionEnd::kNone);
}

TEST_F(SocketDoorTest, EndOfTheCallersTime) {
  Start();
  door.SetTimeLeft(200ms);
  EXPECT_FALSE(door.Pause(5000));
  EXPECT_EQ(time.Elapsed(), 200ms);
  EXPECT_EQ(door.ended(), SessionEnd::kTimeUp);
  EXPECT_EQ(Drain(peer()), "\r\n" + std::string(kTimeUpLine) + "\r\n");
  EXPECT_EQ(door.WaitAnyKey(), std::nullopt);
}

TEST_F(SocketDoorTest, DropFileMinutesSetTheTimeLeft) {
  DropInfo info = Caller();
  info.minutesLeft = 0;
  Start(info);
  EXPECT_EQ(door.WaitAnyKey(), std::nullopt);
  EXPECT_EQ(door.ended(), SessionEnd::kTimeUp);
}

TEST_F(SocketDoorTest, LoneEscapeIsAKeyAfterItsTimeout) {
  Start();
  Send(peer(), "\x1b");
  EXPECT_EQ(door.WaitAnyKey(), '\x1b');
  EXPECT_EQ(time.Elapsed(), KeyDecoder::kEscapeTimeout);
  // A byte within the timeout makes it a sequence: ESC [ A is the up key.
  Send(peer(), "\x1b");
  time.After(KeyDecoder::kEscapeTimeout - 1ms, [this] { Send(peer(), "[A"); });
  EXPECT_EQ(door.WaitForKey("[A"), std::nullopt);
  EXPECT_EQ(door.ended(), SessionEnd::kInactivity);
}

TEST_F(SocketDoorTest, TakeStopKeyLeavesOtherKeysQueued) {
  Start();
  Send(peer(), "xsy");
  Drain(peer(), 20ms);
  EXPECT_FALSE(door.TakeStopKey("q"));
  EXPECT_TRUE(door.TakeStopKey("sS"));
  EXPECT_FALSE(door.TakeStopKey("sS"));
  EXPECT_EQ(door.WaitAnyKey(), 'x');
  EXPECT_EQ(door.WaitAnyKey(), 'y');
}

// Long work (a fresh analysis) keeps the session served: what it writes
// reaches the caller, and a hang-up or the end of the caller's time makes
// KeepAlive false within its period.
TEST_F(SocketDoorTest, KeepAliveServesTheSessionDuringLongWork) {
  Start();
  door.terminal().Write("progress");
  ASSERT_TRUE(door.KeepAlive());
  EXPECT_EQ(Drain(peer()), "progress");
  HangUp();
  EXPECT_TRUE(door.KeepAlive());  // within the period it looks at nothing
  time.Advance(Door::kKeepAliveEvery);
  EXPECT_FALSE(door.KeepAlive());
  EXPECT_EQ(door.ended(), SessionEnd::kHangUp);
  EXPECT_FALSE(door.KeepAlive());
}

TEST_F(SocketDoorTest, KeepAliveEndsTheSessionWhenTheCallersTimeIsUp) {
  Start();
  door.SetTimeLeft(150ms);
  ASSERT_TRUE(door.KeepAlive());
  time.Advance(Door::kKeepAliveEvery);
  EXPECT_TRUE(door.KeepAlive());
  time.Advance(Door::kKeepAliveEvery);
  EXPECT_FALSE(door.KeepAlive());
  EXPECT_EQ(door.ended(), SessionEnd::kTimeUp);
  EXPECT_EQ(Drain(peer()), "\r\n" + std::string(kTimeUpLine) + "\r\n");
}

TEST(Door, KeepAliveWithoutASessionIsAlwaysTrue) {
  Door door;
  EXPECT_TRUE(door.KeepAlive());
  EXPECT_TRUE(door.terminal().KeepAlive());
}

TEST_F(SocketDoorTest, OutputIsBufferedUntilAWait) {
  Start();
  door.terminal().Write("hello");
  EXPECT_EQ(Drain(peer(), 20ms), "");
  door.Pause(1);
  EXPECT_EQ(Drain(peer()), "hello");
}

TEST_F(SocketDoorTest, CloseIsSafeTwice) {
  Start();
  door.terminal().Write("bye");
  door.Close();
  door.Close();
  EXPECT_EQ(Drain(peer()), "bye");
  EXPECT_EQ(door.WaitAnyKey(), std::nullopt);
}

TEST(Door, BeforeTheDoorStartPauseSleepsAndWaitsReadNothing) {
  testing::FakeTime time;
  Door door(time);
  EXPECT_FALSE(door.started());
  EXPECT_EQ(door.terminal().emulation(), Emulation::kAnsi);
  EXPECT_TRUE(door.Pause(50));
  EXPECT_EQ(time.Elapsed(), 50ms);
  EXPECT_EQ(door.WaitAnyKey(), std::nullopt);
  EXPECT_FALSE(door.TakeStopKey("s"));
  EXPECT_TRUE(door.Serve());
}

// Standard I/O as pipes: the caller's keys on one, the screen on the other.
class PipeDoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::MakePipe(in_));
    ASSERT_TRUE(testing::MakePipe(out_));
  }
  void TearDown() override {
    door.Close();
    for (LineEnd fd : {in_[0], in_[1], out_[0], out_[1]}) testing::CloseLine(fd);
  }
  void Start(bool utf8, bool avatar = false) {
    SessionChannel channel;
    channel.input = in_[0];
    channel.output = out_[1];
    channel.watchSignals = false;
    channel.utf8 = utf8;
    ASSERT_TRUE(door.StartSession(Caller(avatar), channel).ok());
    door.terminal().Flush();
    Drain(out_[0], 20ms);
  }
  void CloseKeys() {
    testing::CloseLine(in_[1]);
    in_[1] = LineEnd();
  }

  testing::FakeTime time;
  Door door{time};
  LineEnd in_[2];
  LineEnd out_[2];
};

TEST_F(PipeDoorTest, PipedKeysThenEndOfInput) {
  Start(false);
  Send(in_[1], "xN");
  CloseKeys();
  EXPECT_EQ(door.WaitForKey("YN"), 'N');
  // The program still reaches the screen until it learns of the end.
  door.terminal().Write("after");
  door.terminal().Flush();
  EXPECT_EQ(Drain(out_[0]), "after");
  EXPECT_EQ(door.WaitAnyKey(), std::nullopt);
  EXPECT_EQ(time.Elapsed(), 0ms);
  EXPECT_EQ(door.ended(), SessionEnd::kHangUp);
}

TEST_F(PipeDoorTest, LocalUtf8TranslatesHighBytesOnly) {
  Start(true);
  door.terminal().Write(
      "\x1b[1;1H\xc4\xb3"
      "A\xe1");
  door.terminal().Flush();
  EXPECT_EQ(Drain(out_[0]), "\x1b[1;1H\u2500\u2502A\u00df");
}

TEST_F(PipeDoorTest, NoTranslationForAvatar) {
  Start(true, true);
  door.terminal().GotoXY(200, 5);
  door.terminal().Write("\xc4");
  door.terminal().Flush();
  EXPECT_EQ(Drain(out_[0]), "\x16\x08\x05\xc8\xc4");
}

// The signals and the terminal of a POSIX session (windows_console_test.cpp
// has the console's).
#ifndef _WIN32
TEST(DoorSignals, HangUpSignalEndsTheSessionAndTheMaskIsRestored) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  {
    testing::FakeTime time;
    Door door(time);
    ASSERT_TRUE(
        door.StartSession(Caller(), testing::LineOn(NativeHandle(fds[0]), true, true)).ok());
    ::kill(::getpid(), SIGHUP);  // blocked: it waits in the signalfd
    EXPECT_EQ(door.WaitAnyKey(), std::nullopt);
    EXPECT_EQ(door.ended(), SessionEnd::kHangUp);
    EXPECT_EQ(time.Elapsed(), 0ms);
  }
  sigset_t now;
  ::sigprocmask(SIG_BLOCK, nullptr, &now);
  EXPECT_EQ(sigismember(&now, SIGHUP), 0);
  struct sigaction pipeAction {};
  ::sigaction(SIGPIPE, nullptr, &pipeAction);
  EXPECT_EQ(pipeAction.sa_handler, SIG_DFL);
  ::close(fds[0]);
  ::close(fds[1]);
}

// A pseudo-terminal: the test types on `master`, the session runs on
// `slave`.
struct PseudoTerminal {
  PseudoTerminal() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    for (int fd : {slave, master}) {
      if (fd >= 0) ::close(fd);
    }
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master = -1;
  int slave = -1;
};

TEST(DoorTerminal, RawModeWhileTheSessionRunsOnATerminal) {
  PseudoTerminal pty;
  ASSERT_GE(pty.slave, 0);
  const int slave = pty.slave;
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  {
    Door door;
    ASSERT_TRUE(door.StartSession(Caller(), testing::LineOn(NativeHandle(slave))).ok());
    termios raw{};
    ::tcgetattr(slave, &raw);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(raw.c_iflag & ICRNL, 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    // A CR typed on the terminal arrives as CR, not turned into LF.
    Send(NativeHandle(pty.master), "\r");
    EXPECT_EQ(door.WaitForKey("\r"), '\r');
  }  // the destructor restores
  termios after{};
  ::tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST(DoorSignals, TerminationSignalRestoresTheTerminalAtOnce) {
  PseudoTerminal pty;
  ASSERT_GE(pty.slave, 0);
  const int slave = pty.slave;
  Door door;
  ASSERT_TRUE(door.StartSession(Caller(), testing::LineOn(NativeHandle(slave), false, true)).ok());
  ::kill(::getpid(), SIGTERM);
  EXPECT_FALSE(door.Serve());
  termios now{};
  ::tcgetattr(slave, &now);
  EXPECT_NE(now.c_lflag & ICANON, 0u);  // before the hand-back
  EXPECT_EQ(door.WaitAnyKey(), std::nullopt);
  EXPECT_EQ(door.ended(), SessionEnd::kHangUp);
  door.Close();
}

// The session's output is non-blocking (a caller who reads nothing makes a
// stalled line, which a signal or the stall limit ends) without touching the
// flags of the file description that the BBS shares: on a socket, a pipe and
// a terminal alike. The BBS's signal comes while the output waits, long
// before the stall limit.
TEST(DoorOutput, NonBlockingWithoutChangingTheSharedDescriptionsFlags) {
  struct Line {
    const char* what;
    int session = -1;  // the door's end
    int far = -1;      // the caller's end, which reads nothing
  };
  int sockets[2], pipeFds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  ASSERT_EQ(::pipe(pipeFds), 0);
  PseudoTerminal pty;
  ASSERT_GE(pty.slave, 0);
  const Line lines[] = {{"socket", sockets[0], sockets[1]},
                        {"pipe", pipeFds[1], pipeFds[0]},
                        {"terminal", pty.slave, pty.master}};
  for (const Line& line : lines) {
    SCOPED_TRACE(line.what);
    const int before = ::fcntl(line.session, F_GETFL);
    ASSERT_EQ(before & O_NONBLOCK, 0);
    testing::FakeTime time;
    Door door(time);
    SessionChannel channel = testing::LineOn(NativeHandle(line.session), false, true);
    if (std::string_view(line.what) == "pipe") channel.input = NativeHandle(pty.slave);
    ASSERT_TRUE(door.StartSession(Caller(), channel).ok());
    EXPECT_EQ(::fcntl(line.session, F_GETFL), before);
    time.After(200ms, [] { ::kill(::getpid(), SIGTERM); });  // the BBS ends the door
    door.terminal().Write(std::string(4 << 20, 'x'));        // far more than the line buffers
    door.terminal().Flush();
    EXPECT_EQ(time.Elapsed(), 200ms);
    EXPECT_FALSE(door.Serve());
    EXPECT_EQ(::fcntl(line.session, F_GETFL), before);
    door.Close();
    EXPECT_EQ(::fcntl(line.session, F_GETFL), before);
    Drain(NativeHandle(line.far), 10ms);
  }
  for (int fd : {sockets[0], sockets[1], pipeFds[0], pipeFds[1]}) ::close(fd);
}
#endif

TEST(DoorStart, Door32SocketHandleFromTheDropFile) {
  LineEnd fds[2];
  ASSERT_TRUE(testing::MakeSocketPair(fds));
  testing::TempDir dir;
  testing::WriteFile(dir / "door32.sys",
                     "2\r\n" + std::to_string(fds[0].value()) +
                         "\r\n38400\r\nBBS 1.0\r\n7\r\nAnn Bee\r\nAnn\r\n10\r\n60\r\n2\r\n1\r\n");
  {
    Door door;
    ASSERT_TRUE(
        door.DoorStart(testing::FakeEnvironment({{"KORVAN_DROPFILE", dir / "door32.sys"}})).ok());
    EXPECT_TRUE(door.started());
    EXPECT_EQ(door.caller().callerName, "Ann Bee");
    EXPECT_EQ(door.terminal().emulation(), Emulation::kAvatar);
    Send(fds[1], "\xff\xfd\x01y");
    EXPECT_EQ(door.WaitForKey("y"), 'y');
    EXPECT_EQ(Drain(fds[1]), "\x0c");
  }
  testing::CloseLine(fds[0]);
  testing::CloseLine(fds[1]);
}

TEST(DoorStart, WithoutADropFileNothingIsTakenOver) {
  testing::TempDir dir;
  Door door;
  Status status = door.DoorStart(testing::FakeEnvironment({{"KORVAN_DROPFILE", dir / "DOOR.SYS"}}));
  EXPECT_FALSE(status.ok());
  EXPECT_FALSE(door.started());
  EXPECT_NE(status.message().find(dir / "DOOR.SYS"), std::string::npos);
}

TEST(ChannelFor, Door32HandleDecidesTheLine) {
  LineEnd sockets[2];
  ASSERT_TRUE(testing::MakeSocketPair(sockets));
  LineEnd pipeFds[2];
  ASSERT_TRUE(testing::MakePipe(pipeFds));
  const long socket = static_cast<long>(sockets[0].value());
  struct Case {
    const char* what;
    DropFormat format;
    int commType;
    long handle;
    bool socketLine;  // else standard I/O
  } cases[] = {
      {"telnet with a socket handle", DropFormat::kDoor32, 2, socket, true},
      {"telnet with handle -1", DropFormat::kDoor32, 2, -1, false},
      {"telnet with a pipe handle", DropFormat::kDoor32, 2, static_cast<long>(pipeFds[0].value()),
       false},
      {"telnet with a closed handle", DropFormat::kDoor32, 2, 999, false},
      {"telnet with a huge handle", DropFormat::kDoor32, 2, LONG_MAX, false},
      {"serial with a socket handle", DropFormat::kDoor32, 1, socket, false},
      {"local", DropFormat::kDoor32, 0, 0, false},
      {"DOOR.SYS", DropFormat::kDoorSys, 2, socket, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropInfo info;
    info.format = c.format;
    info.commType = c.commType;
    info.commHandle = c.handle;
    SessionChannel channel = ChannelFor(info, ProcessEnvironment());
    if (!c.socketLine) {
      EXPECT_EQ(channel.input.value(), kStandardInput.value());
      EXPECT_EQ(channel.output.value(), kStandardOutput.value());
      EXPECT_FALSE(channel.telnet);
    } else {
      EXPECT_EQ(channel.input.value(), sockets[0].value());
      EXPECT_EQ(channel.output.value(), sockets[0].value());
      EXPECT_TRUE(channel.telnet);
      EXPECT_FALSE(channel.utf8);
    }
  }
  for (LineEnd fd : {sockets[0], sockets[1], pipeFds[0], pipeFds[1]}) testing::CloseLine(fd);
}

}  // namespace
}  // namespace korvan::doorkit
