/*
 * Shows screen files to a caller at the far end of a socket pair and compares the exact bytes that
 * arrive. The door runs on fds_[0]; the test types into and reads from fds_[1]. Each test writes
 * its files into a temporary directory, calls ShowScreenFile, mostly through Show, and checks both
 * the result and the output. Keys can be sent before the display starts or, through the fake
 * clock, while a prompt waits.
 */
#include "session/screen_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/kit_test_support.h"
#include "support/test_line.h"

namespace korvan::doorkit {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using testing::WriteFile;

std::string Drain(testing::LineEnd fd) { return korvan::testing::Drain(fd, 50ms); }

// The working directory belongs to the whole process, so it is put back when the object goes out
// of scope, also when a test returns early.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& dir) {
    std::error_code ec;
    // The error_code overloads report failure without throwing, which matters most in the
    // destructor. If either step fails, changed_ stays false and the destructor leaves the
    // directory alone.
    saved_ = std::filesystem::current_path(ec);
    if (!ec) std::filesystem::current_path(dir, ec);
    changed_ = !ec;
  }
  ~CurrentDirectory() {
    std::error_code ignored;
    if (changed_) std::filesystem::current_path(saved_, ignored);
  }

 private:
  std::filesystem::path saved_;
  bool changed_ = false;
};

// A door over a socketpair (no telnet, so the bytes arrive as sent) with a
// caller whose screen is five lines long.
class ScreenFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(korvan::testing::MakeSocketPair(fds_));
    DropInfo caller;
    caller.ansiFlag = true;
    caller.screenLength = 5;
    ASSERT_TRUE(door.StartSession(caller, testing::LineOn(fds_[0])).ok());
    // What the session start sends is flushed and thrown away, so that Received() later holds the
    // output of the display alone.
    door.terminal().Flush();
    Drain(fds_[1]);
  }
  void TearDown() override {
    // The door gives up the session while its line is still open; the ends are closed after that.
    door.Close();
    for (testing::LineEnd fd : fds_) korvan::testing::CloseLine(fd);
  }
  ScreenFileResult Show(std::string_view name, bool paging = false, std::string_view stop = "sS") {
    return ShowScreenFile(door, paths, name, ".ANS", stop, paging);
  }
  void Type(std::string_view keys) { ASSERT_TRUE(korvan::testing::SendBytes(fds_[1], keys)); }
  std::string Received() { return Drain(fds_[1]); }

  TempDir dir;
  DosPaths paths;
  // Declared before `door`, which is built from it, and so also destroyed after it.
  testing::FakeTime time;
  Door door{time};
  testing::LineEnd fds_[2];
};

// A bare name without an extension gets .ANS: "news" looks for NEWS.ANS and fails although
// NEWS.TXT is there. A name with a directory part gets nothing added, so "./korvan" opens KORVAN
// and not KORVAN.ANS. Case does not matter in any of them.
TEST_F(ScreenFileTest, BareNameGetsTheExtensionOthersAreTakenAsTheyStand) {
  WriteFile(dir / "KORVAN.ANS", "menu");
  WriteFile(dir / "KORVAN", "bare");
  WriteFile(dir / "NEWS.TXT", "news");
  // Bare names are looked up here. As a local it is undone before the fixture's `dir` goes away.
  CurrentDirectory here(dir.path());
  struct Case {
    std::string name;
    ScreenFileResult result;
    std::string shown;
  } cases[] = {
      {"korvan", ScreenFileResult::kShown, "menu"},
      {"Korvan.ans", ScreenFileResult::kShown, "menu"},
      {"news.txt", ScreenFileResult::kShown, "news"},
      {"./korvan", ScreenFileResult::kShown, "bare"},
      {dir / "korvan", ScreenFileResult::kShown, "bare"},
      {"news", ScreenFileResult::kNotOpened, ""},
      {"missing", ScreenFileResult::kNotOpened, ""},
      {dir.path(), ScreenFileResult::kNotOpened, ""},  // a directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Show(c.name), c.result);
    EXPECT_EQ(Received(), c.shown);
  }
}

TEST_F(ScreenFileTest, DosPathThroughTheDriveMapping) {
  testing::MakeDir(dir / "SCREENS");
  WriteFile(dir / "SCREENS/INFO.ANS", "info");
  // Only drive D is mapped, so the same path on E: cannot be opened.
  paths = DosPaths::FromEnvironment(testing::FakeEnvironment({{"KORVAN_DRIVE_D", dir.path()}}));
  EXPECT_EQ(Show("D:\\screens\\info.ans"), ScreenFileResult::kShown);
  EXPECT_EQ(Received(), "info");
  EXPECT_EQ(Show("E:\\screens\\info.ans"), ScreenFileResult::kNotOpened);
}

TEST_F(ScreenFileTest, ControlZEndsTheFile) {
  // The nine bytes are ESC [ 1 m, the four letters and ^Z. Neither the ^Z nor what follows it may
  // reach the caller.
  WriteFile(dir / "S.ANS", std::string("\x1b[1mtext\x1a", 9) + "SAUCE00 title");
  EXPECT_EQ(Show(dir / "S.ANS"), ScreenFileResult::kShown);
  EXPECT_EQ(Received(), "\x1b[1mtext");
}

// In an AVATAR file a command's binary arguments may be 26 (^Z) or 10 (a
// line feed): a cursor at column 26, a character repeated 26 times, a cursor
// on row 10. They neither end the file nor count as lines.
TEST_F(ScreenFileTest, AvatarArgumentsAreNoEndOfFileAndNoLines) {
  door.terminal().SetEmulation(Emulation::kAvatar);
  Received();
  // In order: cursor to row 5, column 26; character 0xCD 26 times; cursor to row 10; attribute 26;
  // a two-byte pattern of 26 and 10, repeated 26 times. The one real line feed is the one after e.
  const std::string avatar = std::string(
                                 "\x16\x08\x05\x1a"
                                 "a\x19\xcd\x1a"
                                 "b\x16\x08\x0a\x01",
                                 13) +
                             "c\x16\x01\x1a"
                             "d\x16\x19\x02\x1a\x0a\x1a"
                             "e\r\n";
  // Four more bytes of value 10, all cursor rows. Counted as lines they would fill a page of four
  // and bring up the prompt.
  const std::string rows = std::string("\x16\x08\x0a\x01") + "\x16\x08\x0a\x02" +
                           "\x16\x08\x0a\x03" + "\x16\x08\x0a\x04";
  WriteFile(dir / "A.AVT", avatar + rows + std::string("\x1a") + "SAUCE00");
  EXPECT_EQ(ShowScreenFile(door, paths, dir / "A.AVT", ".AVT", "sS", true),
            ScreenFileResult::kShown);
  EXPECT_EQ(Received(), avatar + rows);  // one text line: no more-prompt on a five-row screen
}

TEST_F(ScreenFileTest, StopKeyEndsTheDisplayOtherKeysStayQueued) {
  WriteFile(dir / "BIG.ANS", std::string(20000, 'x'));
  // Both keys are waiting before the display starts. The s is found behind the 7, which must stay
  // for the next read.
  Type("7s");
  EXPECT_EQ(Show(dir / "BIG.ANS"), ScreenFileResult::kStopped);
  EXPECT_LT(Received().size(), 20000u);
  EXPECT_EQ(door.WaitAnyKey(), '7');
}

TEST_F(ScreenFileTest, KeysThatAreNoStopKeysDoNotStopIt) {
  WriteFile(dir / "BIG.ANS", std::string(5000, 'x'));
  // The cursor key must stay one key; its bytes must neither stop the display nor hold it up.
  Type("q\x1b[A");
  EXPECT_EQ(Show(dir / "BIG.ANS"), ScreenFileResult::kShown);
  EXPECT_EQ(Received().size(), 5000u);
  EXPECT_EQ(door.WaitAnyKey(), 'q');
}

// Both ends are included: Lines(1, 2) is L1 and L2, each with its CR LF.
std::string Lines(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += "L" + std::to_string(i) + "\r\n";
  return out;
}

// Ten blanks, as many as "-- more --" has characters, between two returns to the first column.
const std::string kErase = "\r          \r";

// Ten lines make pages of 4, 4 and 2. The short last page is followed by no prompt, so two keys
// are enough.
TEST_F(ScreenFileTest, PagingPromptsAfterEachFullScreen) {
  WriteFile(dir / "LONG.ANS", Lines(1, 10));
  Type("xy");  // one key for each prompt
  EXPECT_EQ(Show(dir / "LONG.ANS", true), ScreenFileResult::kShown);
  // Four lines a page: the fifth row of the caller's screen holds the prompt.
  EXPECT_EQ(Received(), Lines(1, 4) + "-- more --" + kErase + Lines(5, 8) + "-- more --" + kErase +
                            Lines(9, 10));
}

TEST_F(ScreenFileTest, WithoutPagingNoPrompt) {
  WriteFile(dir / "LONG.ANS", Lines(1, 10));
  // The same ten lines overrun the five-row screen; only the paging argument keeps the prompt
  // away.
  EXPECT_EQ(Show(dir / "LONG.ANS", false), ScreenFileResult::kShown);
  EXPECT_EQ(Received(), Lines(1, 10));
}

TEST_F(ScreenFileTest, StopKeyAtThePromptEndsTheDisplay) {
  WriteFile(dir / "LONG.ANS", Lines(1, 10));
  // The key comes while the prompt waits, not before it.
  time.After(100ms, [this] { Type("S"); });
  EXPECT_EQ(Show(dir / "LONG.ANS", true), ScreenFileResult::kStopped);
  // The display ends at the moment the key arrives, with no further wait.
  EXPECT_EQ(time.Elapsed(), 100ms);
  // The prompt is wiped even when the answer to it is a stop key.
  EXPECT_EQ(Received(), Lines(1, 4) + "-- more --" + kErase);
}

TEST_F(ScreenFileTest, HangUpEndsTheDisplay) {
  WriteFile(dir / "BIG.ANS", std::string(20000, 'x'));
  korvan::testing::CloseLine(fds_[1]);
  // An empty end takes the place of the closed one, so TearDown does not close the same line
  // twice.
  fds_[1] = testing::LineEnd();
  EXPECT_EQ(Show(dir / "BIG.ANS"), ScreenFileResult::kEnded);
}

TEST_F(ScreenFileTest, HangUpAtThePrompt) {
  WriteFile(dir / "LONG.ANS", Lines(1, 10));
  // Shutting the line down, not closing it, leaves fds_[1] valid for TearDown.
  time.After(100ms, [this] { korvan::testing::ShutdownBoth(fds_[1]); });
  EXPECT_EQ(Show(dir / "LONG.ANS", true), ScreenFileResult::kEnded);
  EXPECT_EQ(time.Elapsed(), 100ms);
  // kEnded tells only that the session is over; the reason is kept by the door.
  EXPECT_EQ(door.ended(), SessionEnd::kHangUp);
}

}  // namespace
}  // namespace korvan::doorkit
