#include "terminal/terminal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/platform.h"

namespace korvan::doorkit {
namespace {

std::string Bytes(Emulation emulation, const std::function<void(Terminal&)>& draw) {
  StringSink sink;
  Terminal terminal(sink, emulation);
  draw(terminal);
  return sink.bytes();
}

TEST(Terminal, PositioningAndClearing) {
  struct Case {
    const char* what;
    std::function<void(Terminal&)> draw;
    std::string ansi, avatar;
  } cases[] = {
      {"goto", [](Terminal& t) { t.GotoXY(10, 5); }, "\x1b[5;10H", "\x16\x08\x05\x0a"},
      {"goto below 1", [](Terminal& t) { t.GotoXY(0, -3); }, "\x1b[1;1H", "\x16\x08\x01\x01"},
      {"goto beyond a byte", [](Terminal& t) { t.GotoXY(300, 2); }, "\x1b[2;300H",
       "\x16\x08\x02\xff"},
      {"clear", [](Terminal& t) { t.Clear(); }, "\x1b[2J\x1b[H", "\x0c"},
      {"line end", [](Terminal& t) { t.LineEnd(); }, "\r\n", "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Bytes(Emulation::kAnsi, c.draw), c.ansi);
    EXPECT_EQ(Bytes(Emulation::kAvatar, c.draw), c.avatar);
  }
}

TEST(Terminal, ColoursInBothEmulations) {
  struct Case {
    std::uint8_t foreground, background;
    std::string ansi, avatar;
  } cases[] = {
      {7, 0, "\x1b[0;37;40m", "\x16\x01\x07"},
      {1, 4, "\x1b[0;34;41m", "\x16\x01\x41"},
      {6, 3, "\x1b[0;33;46m", "\x16\x01\x36"},
      {14, 1, "\x1b[0;1;33;44m", "\x16\x01\x1e"},
      {8, 0, "\x1b[0;1;30;40m", "\x16\x01\x08"},
      // Above 15: colour mod 16, blinking; AVATAR keeps to 7 bits and sends ^V^B.
      {28, 0, "\x1b[0;1;5;31;40m", "\x16\x01\x0c\x16\x02"},
      {16, 7, "\x1b[0;5;30;47m", "\x16\x01\x70\x16\x02"},
      {255, 15, "\x1b[0;1;5;37;47m", "\x16\x01\x7f\x16\x02"},
      // The background takes its code mod 8.
      {15, 9, "\x1b[0;1;37;44m", "\x16\x01\x1f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
    auto draw = [&](Terminal& t) {
      t.SetBackground(c.background);
      t.WriteRaw("");  // forget, so that the foreground call sends the whole attribute
      t.SetForeground(c.foreground);
    };
    std::string ansi = Bytes(Emulation::kAnsi, draw);
    std::string avatar = Bytes(Emulation::kAvatar, draw);
    // Only the attribute after the second call counts.
    EXPECT_EQ(ansi.substr(ansi.rfind('\x1b')), c.ansi);
    EXPECT_EQ(avatar.substr(avatar.rfind("\x16\x01")), c.avatar);
  }
}

TEST(Terminal, SendsOnlyChangesUntilTheStateIsUnknown) {
  StringSink sink;
  Terminal terminal(sink, Emulation::kAnsi);
  terminal.SetForeground(14);
  terminal.SetForeground(14);
  terminal.SetBackground(8);  // mod 8: black, as it was
  EXPECT_EQ(sink.bytes(), "\x1b[0;1;33;40m");
  sink.Clear();
  terminal.WriteRaw("\x1b[0m");
  terminal.SetForeground(14);
  EXPECT_EQ(sink.bytes(), "\x1b[0m\x1b[0;1;33;40m");
  sink.Clear();
  terminal.Write("\x1b[31m");  // the program's own sequence
  terminal.SetForeground(14);
  EXPECT_EQ(sink.bytes(), "\x1b[31m\x1b[0;1;33;40m");
}

TEST(Terminal, AvatarClearResetsTheAttributeToCyan) {
  StringSink sink;
  Terminal terminal(sink, Emulation::kAvatar);
  terminal.SetForeground(14);
  terminal.Clear();
  terminal.SetForeground(3);
  EXPECT_EQ(sink.bytes(), "\x16\x01\x0e\x0c");
}

TEST(Terminal, DataTextCannotCarryControls) {
  std::string ansi =
      Bytes(Emulation::kAnsi, [](Terminal& t) { t.WriteData("Bob\x1b[2J\x16\x01\x19x\x7f"); });
  EXPECT_EQ(ansi, "Bob [2J   x ");
}

// A plain terminal writes the text alone: no positions, colours or
// clearing, and the host's line ends (LF; CR LF on Windows, for a LF of the
// text too, but not twice for a CR LF).
TEST(Terminal, PlainIsTheTextAlone) {
  const std::string end(HostLineEnd());
  EXPECT_EQ(Bytes(Emulation::kPlain,
                  [](Terminal& t) {
                    t.Clear();
                    t.GotoXY(30, 2);
                    t.SetForeground(14);
                    t.SetBackground(1);
                    t.Write("USERS.BBS: 2 records");
                    t.LineEnd();
                    t.LineEnd();
                    t.Write("usage\nend\r\n");
                  }),
            "USERS.BBS: 2 records" + end + end + "usage" + end + "end\r\n");
}

// A stamped plain terminal (a log) starts every line with the stamp, the
// lines that Pass sends on included, leaves out empty lines and sends each
// line at its end.
TEST(Terminal, StampedLinesOfALog) {
  class CountingSink : public StringSink {
   public:
    void Flush() override { flushedAt.push_back(bytes().size()); }
    std::vector<std::size_t> flushedAt;
  } sink;
  Terminal terminal(sink, Emulation::kPlain);
  int n = 0;
  terminal.StampLines([&n] { return "[" + std::to_string(++n) + "] "; });
  terminal.LineEnd();
  terminal.Write("first");
  terminal.Write(" step");
  terminal.LineEnd();
  terminal.LineEnd();
  terminal.Pass("aside one\naside two\n");
  terminal.WriteData("data\x1b[2J");
  const std::string end(HostLineEnd());
  const std::string expected =
      "[1] first step" + end + "[2] aside one" + end + "[3] aside two" + end + "[4] data [2J";
  EXPECT_EQ(sink.bytes(), expected);
  std::vector<std::size_t> lineEnds;
  for (std::size_t at = expected.find('\n'); at != std::string::npos;
       at = expected.find('\n', at + 1)) {
    lineEnds.push_back(at + 1);
  }
  EXPECT_EQ(sink.flushedAt, lineEnds);
}

}  // namespace
}  // namespace korvan::doorkit
