// One connection of korvan LISTEN driven with bytes and times: sessions in
// both encodings of the link, their ends, the refusals and the time-outs.

#include "bridge/link_connection.h"

#include <gtest/gtest.h>

#include <string>

#include "support/hello_frame.h"

namespace korvan {
namespace {

using namespace std::chrono_literals;
using testing::HelloFields;
using testing::kProBoardDorInfo;
using testing::LineMode;
using testing::ProbeAndHello;

// Kept apart from the letter that follows it because a hex escape takes in every hex digit after
// it: "\x10E" in one literal would be read as a single escape. Splitting the literals elsewhere in
// these tests serves the same end.
constexpr std::string_view kDle = "\x10";

// Plays the owner of a LinkConnection without sockets, a child process or a clock: the test passes
// in bytes and time points, and takes output, keys and log lines out. Time moves just when a test
// names a later one, so limits can be checked to the millisecond.
class Connection : public ::testing::Test {
 protected:
  LinkConnection::TimePoint At(std::chrono::milliseconds t) const { return start_ + t; }

  // Everything for the link so far, taken as sent at `t`.
  std::string Sent(std::chrono::milliseconds t) {
    // Copied before LinkSent, which drops the bytes from the connection's output. The time passed
    // with them counts as the last sending, from which the next keep-alive is reckoned.
    std::string out = link_.linkOutput();
    link_.LinkSent(out.size(), At(t));
    return out;
  }
  std::string Keys() {
    std::string keys = link_.sessionInput();
    // Confirms the keys as taken by the session; until then they stay held and count against the
    // limit on reading the link.
    link_.SessionTook(keys.size());
    return keys;
  }
  // A hello from the door at `t`; the session started.
  void Start(std::chrono::milliseconds t, const std::string& raw) {
    link_.FromLink(raw, At(t));
    ASSERT_NE(link_.sessionToStart(), nullptr);
    link_.SessionStarted(At(t));
    ASSERT_TRUE(link_.inSession());
  }
  std::string Log() {
    std::string all;
    // TakeLog empties the log, so a second call shows just the lines added since.
    for (const std::string& line : link_.TakeLog()) all += line + "\n";
    return all;
  }

  // Must stay declared before link_, which is built from it: members are initialised in the order
  // of their declaration.
  const LinkConnection::TimePoint start_{std::chrono::hours(24)};
  LinkConnection link_{start_};
  const std::string hello_ = ProbeAndHello({.drop = std::string(kProBoardDorInfo)});
};

TEST_F(Connection, ASessionRelaysBothWaysAndEndsWithTheRestAndDleE) {
  Start(0ms, hello_);
  // The request is gone once SessionStarted was called, so the owner does not start a second child
  // for the same hello.
  EXPECT_EQ(link_.sessionToStart(), nullptr);
  EXPECT_EQ(Sent(10ms), "KVOK");
  link_.FromLink("N1\x10\x10", At(500ms));
  EXPECT_EQ(Keys(), "N1\x10");
  link_.FromSession("\x1b[2Jscreen\x10\xff");
  EXPECT_EQ(Sent(600ms), "\x1b[2Jscreen\x10\x10\xff");  // transparent: 0xFF as it is

  link_.FromSession("now returning to");
  // The closed line asks for the end, but the log line and DLE E wait for SessionEnded, which
  // brings the child's outcome. What the session wrote last goes out before DLE E.
  link_.SessionLineClosed();
  EXPECT_TRUE(link_.sessionToEnd());
  link_.SessionEnded({0, DoorEnd::kQuit}, At(62000ms));
  EXPECT_EQ(Sent(62000ms), "now returning to" + std::string(kDle) + "E");
  EXPECT_EQ(Log(), "node 2, JEFF REEDER, 1:02, Q\n");
  EXPECT_FALSE(link_.inSession());
  EXPECT_FALSE(link_.finished());  // the emulator's connection stays for the next caller
}

TEST_F(Connection, LineModeIsDecodedFromTheDoorAndEncodedForIt) {
  // DOSBox as the client: its line states, the door's MCR, the probe
  // doubled, a frame whose bytes hold 0xFF (its CRC, here its node).
  const std::string frame =
      testing::HelloFrame({.node = 255, .drop = std::string(kProBoardDorInfo)});
  // The length 8 is given because the literal holds zero bytes, and a string built without it
  // would end at the first one.
  const std::string raw =
      std::string("\xff\x00\xff\x00\xff\x00\xff\x03", 8) + LineMode("\xff\xff") + LineMode(frame);
  Start(0ms, raw);
  EXPECT_EQ(Sent(0ms), "KVOK");
  // FF FF gives one 0xFF and FF 00 is a line state, so six bytes leave three keys.
  link_.FromLink(std::string("a\xff\xff\xff\x00"
                             "b",
                             6),
                 At(100ms));
  EXPECT_EQ(Keys(),
            "a\xff"
            "b");
  link_.FromSession("\xff\x10");
  // Both escapes apply to the output: DLE is doubled for the door, and 0xFF for the emulator.
  EXPECT_EQ(Sent(100ms), "\xff\xff\x10\x10");
  // Stop queues the closing text and DLE E at once, without waiting for the child to end.
  link_.Stop();
  EXPECT_EQ(Sent(200ms), "\r\n" + std::string(LinkConnection::kClosingDown) +
                             "\r\n\x10"
                             "E");
  // The child reports a hang-up, yet the log says stopped: the reason the connection already has
  // for the end outranks the child's report.
  link_.SessionEnded({0, DoorEnd::kHangUp}, At(300ms));
  EXPECT_EQ(Log(), "node 255, JEFF REEDER, 0:00, stopped (korvan LISTEN ends)\n");
  EXPECT_TRUE(link_.finished());
}

TEST_F(Connection, AHangUpEndsTheSessionAndNothingMoreGoesToTheDoor) {
  Start(0ms, hello_);
  Sent(0ms);
  // Left unsent on purpose: the hang-up must discard output that is already queued, and no DLE E
  // may follow it.
  link_.FromSession("screen");
  link_.FromLink(
      "x\x10H"
      "y",
      At(3100ms));
  EXPECT_TRUE(link_.sessionToEnd());
  EXPECT_EQ(Keys(), "");  // the key before the hang-up goes nowhere now
  EXPECT_EQ(link_.linkOutput(), "");
  link_.SessionEnded({0, DoorEnd::kHangUp}, At(3200ms));
  EXPECT_EQ(link_.linkOutput(), "");
  // From 0 to 3200 ms is logged as 0:03, since parts of a second are dropped.
  EXPECT_EQ(Log(), "node 2, JEFF REEDER, 0:03, hang-up\n");
  // The next caller's door on the same connection.
  Start(60000ms, hello_);
  EXPECT_EQ(Sent(60000ms), "KVOK");
}

// Two clocks run apart: one second since the last sending makes a keep-alive due, and five seconds
// since the last bytes from the door mean a lost link. What the host sends does not put off the
// second.
TEST_F(Connection, ASilentLinkIsLostAfterFiveSecondsAndIdleOutputGetsKeepAlives) {
  Start(0ms, hello_);
  Sent(0ms);
  link_.Tick(At(999ms));
  EXPECT_EQ(link_.linkOutput(), "");
  link_.Tick(At(1000ms));
  EXPECT_EQ(Sent(1000ms), std::string(kDle) + "K");
  // Gives no key, but counts as a sign of life and moves the loss from 5000 to 8000 ms.
  link_.FromLink("\x10K", At(3000ms));
  link_.Tick(At(7999ms));
  EXPECT_FALSE(link_.sessionToEnd());
  EXPECT_EQ(link_.linkOutput(), std::string(kDle) + "K");  // due since 2 s, not sent yet
  EXPECT_EQ(link_.NextDeadline(), At(8000ms));             // 5 s after the door's keep-alive
  link_.Tick(At(8000ms));
  EXPECT_TRUE(link_.sessionToEnd());
  link_.SessionEnded({0, DoorEnd::kHangUp}, At(8100ms));
  EXPECT_EQ(Log(), "node 2, JEFF REEDER, 0:08, link lost (nothing from the door for 5 s)\n");
}

// An exit status other than 0 outranks the DoorEnd reported with it, and -1 stands for a killed
// child. With status 0 a missing report reads the same as kOther.
TEST_F(Connection, TheChildsReportNamesTheEnd) {
  struct Case {
    ChildOutcome outcome;
    std::string end;
  } const cases[] = {
      {{0, DoorEnd::kInactivity}, "time-out (no key for 5 minutes)"},
      {{0, DoorEnd::kTimeUp}, "time-out (the caller's time is up)"},
      {{0, DoorEnd::kOther}, "ended by the door session"},
      {{0, std::nullopt}, "ended by the door session"},
      {{2, DoorEnd::kOther}, "failed (exit status 2)"},
      {{-1, std::nullopt}, "failed (the session was killed)"},
  };
  std::chrono::milliseconds t = 0ms;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    Start(t, hello_);
    link_.SessionLineClosed();
    link_.SessionEnded(c.outcome, At(t + 75s));
    EXPECT_EQ(Log(), "node 2, JEFF REEDER, 1:15, " + c.end + "\n");
    // KVOK is still in front because nothing was taken from the output since the start.
    EXPECT_EQ(Sent(t + 75s),
              "KVOK\x10"
              "E");
    // Each session lasts 75 s, so a step of 100 s starts the next one after the last has ended and
    // time does not run backwards.
    t += 100s;
  }
}

// The cases run on one connection, so each refusal must also leave it ready for a new probe. The
// log gives the node where the frame has a usable one, and ? for node 0 and for the caller, whose
// name is not known.
TEST_F(Connection, BadFramesAreRefusedWithALineForTheCaller) {
  std::string badCrc = hello_;
  badCrc.back() = static_cast<char>(badCrc.back() ^ 0x40);
  struct Case {
    std::string raw;
    std::string_view text;
    std::string log;
  } const cases[] = {
      {badCrc, LinkConnection::kRefusedDamaged,
       "node 2, ?, 0:00, refused (the hello's CRC-16 does not match)\n"},
      {ProbeAndHello({.version = 9, .drop = "x"}), LinkConnection::kRefusedVersion,
       "node 2, ?, 0:00, refused (a protocol version korvan LISTEN does not speak)\n"},
      {ProbeAndHello({.node = 0, .drop = std::string(kProBoardDorInfo)}),
       LinkConnection::kRefusedNode, "node ?, ?, 0:00, refused (node 0)\n"},
      {ProbeAndHello({.kind = link::kDropExitInfo, .drop = "short"}),
       LinkConnection::kRefusedDropFile,
       "node 2, ?, 0:00, refused (the drop file cannot be read or names no caller)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    link_.FromLink(c.raw, At(0ms));
    EXPECT_EQ(link_.sessionToStart(), nullptr);
    EXPECT_EQ(Sent(0ms),
              "KVNO" + std::string(1, static_cast<char>(c.text.size())) + std::string(c.text));
    EXPECT_EQ(Log(), c.log);
  }
  // And the next good one is served.
  Start(0ms, hello_);
}

TEST_F(Connection, AFrameThatDoesNotComeWholeInFiveSecondsIsRefused) {
  // Twenty bytes reach past the node field, which is why the log can name node 2 though the frame
  // is not whole.
  link_.FromLink(hello_.substr(0, 20), At(0ms));
  link_.Tick(At(4999ms));
  EXPECT_EQ(link_.linkOutput(), "");
  EXPECT_EQ(link_.NextDeadline(), At(5000ms));
  link_.Tick(At(5000ms));
  EXPECT_EQ(Sent(5000ms).substr(0, 4), "KVNO");
  EXPECT_EQ(Log(), "node 2, ?, 0:00, refused (no whole hello within 5 s of the probe)\n");
  // A probe without a magic is answered the same; line states alone are not.
  link_.FromLink(std::string("\xff\x03\xff\x00", 4), At(6000ms));
  // Line states start no wait, so there is no deadline; the probe at 7000 ms does, and its five
  // seconds end at 12000 ms.
  EXPECT_EQ(link_.NextDeadline(), std::nullopt);
  link_.FromLink("\xff\xff", At(7000ms));
  link_.Tick(At(12000ms));
  EXPECT_EQ(Sent(12000ms).substr(0, 4), "KVNO");
}

TEST_F(Connection, AnOverlongDropFileIsAnsweredOnceTheDoorIsQuiet) {
  // The header claims 60000 bytes, which is refused from the length field, but the answer is held
  // back while the door is still sending its file.
  const std::string header =
      testing::ByteBuilder(13).Chars(0, "KVDR").U8(4, 1).U16(7, 4).U8(10, 2).U16(11, 60000).str();
  link_.FromLink("\xff\xff" + header, At(0ms));
  link_.FromLink(std::string(3000, 'x'), At(200ms));
  // Quiet is 300 ms without bytes, counted from the last ones: 200 + 300 = 500 ms. Counted from
  // the header it would have been over at 300 ms.
  link_.Tick(At(499ms));
  EXPECT_EQ(link_.linkOutput(), "");
  link_.Tick(At(500ms));
  EXPECT_EQ(Sent(500ms).substr(0, 4), "KVNO");
  EXPECT_EQ(Log(), "node 4, ?, 0:00, refused (a drop file over 4096 bytes)\n");
}

TEST_F(Connection, ASessionThatCannotStartIsRefused) {
  link_.FromLink(hello_, At(0ms));
  // Called in place of SessionStarted. The hello was good, so the log names the caller here,
  // unlike the refusals of bad frames.
  link_.SessionNotStarted();
  EXPECT_EQ(Sent(0ms),
            "KVNO" + std::string(1, static_cast<char>(LinkConnection::kRefusedUnavailable.size())) +
                std::string(LinkConnection::kRefusedUnavailable));
  EXPECT_EQ(Log(), "node 2, JEFF REEDER, 0:00, refused (the session could not be started)\n");
}

TEST_F(Connection, TheEmulatorClosingTheConnectionLosesTheLink) {
  Start(0ms, hello_);
  link_.LinkClosed();
  EXPECT_TRUE(link_.sessionToEnd());
  EXPECT_FALSE(link_.finished());  // the child is still to be collected
  link_.SessionEnded({0, DoorEnd::kHangUp}, At(2100ms));
  EXPECT_EQ(Log(), "node 2, JEFF REEDER, 0:02, link lost (the emulator closed the connection)\n");
  EXPECT_TRUE(link_.finished());
  // Between sessions it ends the connection at once; a stop too.
  LinkConnection idle(start_);
  idle.LinkClosed();
  EXPECT_TRUE(idle.finished());
  LinkConnection stopped(start_);
  stopped.Stop();
  EXPECT_TRUE(stopped.finished());
}

TEST_F(Connection, AFullSideStopsTheReadingOfTheOther) {
  Start(0ms, hello_);
  Sent(0ms);
  EXPECT_TRUE(link_.readsSession());
  // Reading stops when the held bytes reach kHeldBytes, not just beyond it, so sending a single
  // byte opens it again.
  link_.FromSession(std::string(LinkConnection::kHeldBytes, 'x'));
  EXPECT_FALSE(link_.readsSession());
  link_.LinkSent(1, At(20ms));
  EXPECT_TRUE(link_.readsSession());
  // These keys are not taken by the session, so the link stays unread up to the Tick, 8970 ms
  // later. That is far over the five seconds, but the silence is the host's own doing and must not
  // count as a lost link.
  link_.FromLink(std::string(LinkConnection::kHeldBytes, 'k'), At(30ms));
  EXPECT_FALSE(link_.readsLink());
  // The door is not silent while it is not read.
  link_.Tick(At(9000ms));
  EXPECT_FALSE(link_.sessionToEnd());
}

}  // namespace
}  // namespace korvan
