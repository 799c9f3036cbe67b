// Every statistics screen as a caller sees it: build/korvan analyses a real
// ProBoard tree, then a door session with DIRECT shows each menu key's
// screen, and its output is replayed in a virtual terminal.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "support/process.h"
#include "support/real_data.h"
#include "support/temp_dir.h"
#include "terminal/virtual_terminal.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

class MenuRun : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_ = testing::RealData("pb22-testbbs");
    ASSERT_TRUE(fs::exists(tree_ + "/BBS/CONFIG.PRO")) << "no real ProBoard data at " << tree_;
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "node");
    for (const auto& entry :
         fs::directory_iterator(std::string(KORVAN_SOURCE_DIR) + "/assets/screens")) {
      fs::copy_file(entry.path(), root_ / ("home/" + entry.path().filename().string()));
    }
    root_.Write("home/korvan.cfg",
                "TEXTCOLOR=7\r\nBESTVALUECOLOR=14\r\nLOWVALUECOLOR=12\r\nBACKGROUNDCOLOR=0\r\n"
                "DATEBACKGROUNDCOLOR=1\r\nYEAR=99\r\n"
                "ENABLE=1234567fFgGmMcCbBuUaAsStTwWiIdDxXeElLqQ\r\n");
    ASSERT_EQ(Run({"MAINT"}, "").exitCode, 0);
  }

  testing::ProcessResult Run(std::vector<std::string> args, std::string input, int emulation = 1,
                             const std::string& caller = "Covy") {
    root_.Write("node/DOOR32.SYS", "0\r\n0\r\n38400\r\nTestBBS\r\n1\r\n" + caller +
                                       "\r\ncovy\r\n10\r\n60\r\n" + std::to_string(emulation) +
                                       "\r\n1\r\n");
    testing::ProcessOptions options;
    options.args.push_back(KORVAN_BINARY);
    for (auto& a : args) options.args.push_back(a);
    options.env = {{"KORVAN_HOME", root_ / "home"},
                   {"PROBOARD", tree_ + "/BBS"},
                   {"KORVAN_DRIVE_D", tree_},
                   {"PATH", "/usr/bin:/bin"}};
    options.cwd = root_ / "node";
    options.input = std::move(input);
    return RunProcess(options);
  }

  // What the caller sees once the screen of `key` is drawn: the session
  // ends there, since the input ends after the key.
  VirtualTerminal Screen(char key, int emulation = 1) {
    testing::ProcessResult result = Run({"DOOR", "DIRECT"}, std::string(1, key), emulation);
    EXPECT_EQ(result.exitCode, 0);
    VirtualTerminal vt;
    vt.Feed(result.out);
    return vt;
  }

  testing::TempDir root_;
  std::string tree_;
};

TEST_F(MenuRun, MenuListsTheScreens) {
  testing::ProcessResult result = Run({"DOOR", "DIRECT"}, "");
  VirtualTerminal vt;
  vt.Feed(result.out);
  EXPECT_EQ(vt.Text(1, 1, 6), "KORVAN");
  EXPECT_NE(vt.Dump().find("Q"), std::string::npos);
}

TEST_F(MenuRun, EveryScreenShowsTheFiguresOfTheRealTree) {
  struct Expect {
    char key;
    int row, column;
    const char* text;
  };
  // Figures of the test BBS as its files hold them: seven users, Jeff Reeder
  // with 21 calls first; two network addresses; BBS name TeleGrafix BBS.
  const Expect cases[] = {
      {'1', 5, 25, "Jeff Reeder                       21"},
      {'2', 5, 25, "Blow                          0h  5m"},
      {'I', 7, 33, "TeleGrafix BBS"},
      {'I', 15, 33, "     7"},
      {'E', 12, 39, "1:3/100.50"},
      {'E', 13, 39, "2:5/50.32"},
      {'X', 5, 23, "    1 14.3"},
      {'L', 5, 4, "  100"},
      {'D', 8, 37, "        16"},
  };
  for (const Expect& e : cases) {
    SCOPED_TRACE(std::string(1, e.key) + " row " + std::to_string(e.row));
    VirtualTerminal vt = Screen(e.key);
    EXPECT_EQ(vt.Text(e.row, e.column, static_cast<int>(std::string_view(e.text).size())), e.text)
        << vt.Dump();
    EXPECT_EQ(vt.Text(1, 1, 6), "KORVAN");  // the banner over the top line
  }
}

// A DOOR32.SYS carries no counters: in a session that did not analyse
// (DIRECT) the caller's own row takes them from the caller's USERS.BBS record
// (the name in capitals, as DORINFOn.DEF writes it, matches), the place is
// counted over USERS.BBS, the online minutes come from USERSPB.BBS. The row
// read "You    0 ... 0" and "0h  0m" before. Blah, with the one message
// posted, is first of the messages; Jeff Reeder first of the calls, the
// place the list shows him in (the sysop's 31 calls are not in the list).
TEST_F(MenuRun, ACallerWithoutCountersInTheDropFileSeesTheOwnRow) {
  const struct {
    const char* caller;
    char key;
    const char* place;
    const char* row;
  } cases[] = {
      {"BLAH", '7', "   1", "BLAH                               1"},
      {"JEFF REEDER", '1', "   1", "JEFF REEDER                       21"},
      {"blow", '2', "", "blow                          0h  5m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caller);
    testing::ProcessResult result = Run({"DOOR", "DIRECT"}, std::string(1, c.key), 1, c.caller);
    EXPECT_EQ(result.exitCode, 0);
    VirtualTerminal vt;
    vt.Feed(result.out);
    if (*c.place != '\0') {
      EXPECT_EQ(vt.Text(21, 19, 4), c.place) << vt.Dump();
    }
    EXPECT_EQ(vt.Text(21, 25, 36), c.row) << vt.Dump();
  }
}

TEST_F(MenuRun, EveryKeyDrawsItsScreenInBothEmulations) {
  for (char key : std::string("1234567FGMCBUASTWIDXEL")) {
    SCOPED_TRACE(std::string(1, key));
    VirtualTerminal ansi = Screen(key, 1);
    VirtualTerminal avatar = Screen(key, 2);
    EXPECT_EQ(ansi.Dump(), avatar.Dump());
    EXPECT_NE(ansi.Dump().find_first_not_of(" \n"), std::string::npos);
    EXPECT_FALSE(std::regex_search(ansi.Dump(), std::regex(R"(\b-?(nan|inf)\b)")));
  }
}

}  // namespace
}  // namespace korvan
