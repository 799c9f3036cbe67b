#include "frame/menu.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "session/screen_file.h"
#include "store/statistics.h"
#include "support/temp_dir.h"
#include "support/test_line.h"

namespace korvan {
namespace {

// The menu over a socketpair: the keys are typed before it runs, then the
// caller's side stops sending, so a menu that waits for more ends the
// session.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::MakeSocketPair(fds_));
    run_.programDir = dir_.dir();
    SetStartValues(stats_);
    for (const char* name : {"Korvan", "korvan-1", "korvan-5", "korvan-A", "korvan-b"}) {
      dir_.Write(std::string(name) + ".ANS", std::string("<") + name + ">");
    }
  }
  void TearDown() override {
    door_.Close();
    for (testing::LineEnd fd : fds_) testing::CloseLine(fd);
  }

  // Runs the menu for `caller` with the keys typed; returns what was sent.
  std::string RunMenu(const std::string& caller, std::string_view keys) {
    doorkit::DropInfo info;
    info.callerName = caller;
    info.ansiFlag = true;
    doorkit::SessionChannel channel;
    channel.input = channel.output = fds_[0];
    channel.watchSignals = false;
    EXPECT_TRUE(door_.StartSession(info, channel).ok());
    EXPECT_TRUE(testing::SendBytes(fds_[1], keys));
    testing::ShutdownSending(fds_[1]);
    run_.caller = {caller, {}, true};
    run_.clock = &clock_;
    const ScreenContext screens{settings_, stats_, system_, standing_, &run_.caller, run_};
    RunStatisticsMenu(run_, settings_, "Sam Sysop", screens, standing_, door_);
    door_.terminal().Flush();
    return testing::Drain(fds_[1]);
  }

  static int Count(const std::string& haystack, std::string_view needle) {
    int count = 0;
    for (auto at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1)) {
      ++count;
    }
    return count;
  }

  testing::TempDir dir_;
  RunContext run_ = [] {
    RunContext run;
    run.screenExt = ".ANS";
    return run;
  }();
  Settings settings_;
  Statistics stats_;
  ProBoardSystem system_;
  CallerStanding standing_;
  doorkit::FixedClock clock_{doorkit::DateTime{2026, 12, 22, 2, 12, 0, 0, 0}};
  doorkit::Door door_;
  testing::LineEnd fds_[2];
};

TEST_F(MenuTest, OnlyTheEnabledKeysWorkForACaller) {
  settings_.enabledKeys = "1234qQ";
  std::string out = RunMenu("Jane Caller", "5x1 q");
  EXPECT_EQ(Count(out, "<korvan-1>"), 1);
  EXPECT_EQ(Count(out, "<korvan-5>"), 0);
  EXPECT_EQ(Count(out, "<Korvan>"), 2);                  // before 1 and after it
  EXPECT_EQ(door_.ended(), doorkit::SessionEnd::kNone);  // q left the menu
  EXPECT_EQ(settings_.enabledKeys, "1234qQ");
}

// Q and q leave whatever ENABLE holds (an empty one among them: a mistyped
// key in KORVAN.CFG stops its reading before ENABLE). Before, such a caller
// could only wait for the inactivity time-out.
struct QuitCase {
  const char* name;
  const char* enable;
  const char* keys;
};
// What the test's name and ctest show of a case: what it holds, not its bytes.
void PrintTo(const QuitCase& c, std::ostream* os) {
  *os << "ENABLE=\"" << c.enable << "\" keys \"" << c.keys << "\"";
}
class MenuQuit : public MenuTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(MenuQuit, QLeavesWhateverEnableHolds) {
  settings_.enabledKeys = GetParam().enable;
  std::string out = RunMenu("Jane Caller", GetParam().keys);
  EXPECT_EQ(door_.ended(), doorkit::SessionEnd::kNone);  // left with Q, not hung up
  EXPECT_EQ(Count(out, "<Korvan>"), 1);
  EXPECT_EQ(settings_.enabledKeys, GetParam().enable);
}

INSTANTIATE_TEST_SUITE_P(Enable, MenuQuit,
                         ::testing::Values(QuitCase{"SmallQ", "1", "q"},
                                           QuitCase{"CapitalQ", "1", "Q"},
                                           QuitCase{"EmptyEnableSmallQ", "", "q"},
                                           QuitCase{"EmptyEnableCapitalQ", "", "Q"},
                                           QuitCase{"AfterOtherKeys", "234", "x1 Q"}),
                         [](const ::testing::TestParamInfo<QuitCase>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(MenuTest, TheSysopGetsEveryKeyWhateverEnableSays) {
  settings_.enabledKeys = "";
  std::string out = RunMenu("  sam SYSOP ", "5 b Q");
  EXPECT_EQ(Count(out, "<korvan-5>"), 1);
  EXPECT_EQ(Count(out, "<korvan-b>"), 1);
  EXPECT_EQ(door_.ended(), doorkit::SessionEnd::kNone);
  EXPECT_EQ(settings_.enabledKeys, kFullKeySet);
}

TEST_F(MenuTest, ALowerCaseKeyAloneSelectsTheSameScreen) {
  settings_.enabledKeys = "aq";
  std::string out = RunMenu("Jane Caller", "Aa q");
  EXPECT_EQ(Count(out, "<korvan-A>"), 1);
  EXPECT_EQ(door_.ended(), doorkit::SessionEnd::kNone);
}

TEST_F(MenuTest, SysopDefinedScreensPageUnlessMoreIsNo) {
  std::string lines;
  for (int i = 1; i <= 40; ++i) lines += "line " + std::to_string(i) + "\r\n";
  settings_.enabledKeys = "yzq";
  settings_.sysopScreen[0] = dir_.Write("NEWS.ANS", lines);
  settings_.sysopScreen[1] = dir_.Write("RULES.ANS", lines);
  settings_.moreSetting[0] = "no";
  std::string out = RunMenu("Jane Caller", "y");
  EXPECT_EQ(Count(out, "line 40"), 1);
  EXPECT_EQ(Count(out, doorkit::kMorePrompt), 0);
  // The screen stays until a key; none came (the menu replaced it at once
  // before, and a second "<Korvan>" followed).
  EXPECT_EQ(Count(out, "<Korvan>"), 1);
  EXPECT_EQ(door_.ended(), doorkit::SessionEnd::kHangUp);
}

TEST_F(MenuTest, ASysopDefinedScreenWaitsForAKeyBeforeTheMenu) {
  settings_.enabledKeys = "89";
  settings_.sysopScreen[2] = dir_.Write("NEWS.ANS", "<news>");
  settings_.moreSetting[2] = "NO";
  settings_.sysopScreen[3] = dir_.File("MISSING.ANS");  // key 9: nothing to wait over
  std::string out = RunMenu("Jane Caller", "8x9");
  // The menu before 8, after the key x that ended the news, and at once
  // after 9; then it waits.
  ASSERT_NE(out.find("<news>"), std::string::npos);
  EXPECT_LT(out.find("<news>"), out.find("<Korvan>", out.find("<Korvan>") + 1));
  EXPECT_EQ(Count(out, "<Korvan>"), 3);
  EXPECT_EQ(door_.ended(), doorkit::SessionEnd::kHangUp);
}

TEST_F(MenuTest, SysopDefinedScreenWithPaging) {
  std::string lines;
  for (int i = 1; i <= 40; ++i) lines += "line " + std::to_string(i) + "\r\n";
  settings_.enabledKeys = "zq";
  settings_.sysopScreen[1] = dir_.Write("RULES.ANS", lines);
  settings_.moreSetting[1] = "N";  // only NO switches paging off
  std::string out = RunMenu("Jane Caller", "z  q");
  EXPECT_EQ(Count(out, doorkit::kMorePrompt), 1);  // 23 lines a page on a 24-row screen
  EXPECT_EQ(Count(out, "line 40"), 1);
}

}  // namespace
}  // namespace korvan
