/*
 * Runs the statistics screens by menu key and checks what a caller would see. Most tests fill the
 * fixture's tables, let Show draw one screen onto an empty virtual terminal, and read back single
 * fields or the whole grid. The tables belong to the fixture and keep their contents between Show
 * calls within a test, so a test that needs identical input twice has to assign them again. The
 * cases run from empty tables over very large counts to equality between emulations and between
 * repeated draws.
 */
#include "screens/screens.h"

#include <gtest/gtest.h>

#include "screens/screen_fixture.h"
#include "tools/support/sample_tables.h"

namespace korvan::testing {

using support::FillSampleBbs;
using support::SampleBbs;

namespace {

// Loops wrap this in std::string, because iterating over the array itself would also visit the
// terminating NUL as a key.
constexpr char kScreenKeys[] = "1234567FGMCBUASTWIDXEL";

using StatisticsScreen = ScreenTest;

// The list includes lower-case a and m, whose capitals do have screens, so keys are
// case-sensitive. The terminal is built here because Show expects the call to succeed.
TEST_F(StatisticsScreen, KeysWithoutARoutineDrawNothing) {
  for (char key : std::string("QHJKNOPRVYZ890 am")) {
    SCOPED_TRACE(key);
    doorkit::StringSink sink;
    doorkit::Terminal terminal(sink, doorkit::Emulation::kAnsi);
    const RunContext run = Run();
    const ScreenContext context{settings_, stats_, system_, standing_, &run.caller, run};
    EXPECT_FALSE(ShowStatisticsScreen(key, context, terminal));
    EXPECT_TRUE(sink.bytes().empty());
  }
}

// An empty BBS: every table zero (and, the second time, the start values).
TEST_F(StatisticsScreen, EmptyBbsDrawsEveryScreenWithoutNanOrInf) {
  for (bool startValues : {false, true}) {
    for (char key : std::string(kScreenKeys)) {
      SCOPED_TRACE(std::string(1, key) + (startValues ? " start values" : " all zero"));
      // The fixture's constructor has already put the start values in, so the tables are cleared
      // first to get the all-zero round.
      stats_ = Statistics{};
      if (startValues) SetStartValues(stats_);
      system_ = ProBoardSystem{};
      VirtualTerminal vt = Show(key);
      std::string dump = vt.Dump();
      // "-0.0" catches a tiny negative or a negative zero that keeps its sign after rounding.
      for (const char* bad : {"nan", "NaN", "inf", "INF", "-0.0"}) {
        EXPECT_EQ(dump.find(bad), std::string::npos) << bad << "\n" << dump;
      }
      if (key != 'G') {  // no birthday: nothing to write
        EXPECT_FALSE(bytes_.empty());
      }
    }
  }
}

TEST_F(StatisticsScreen, EmptyBbsShowsZeroInTheColumnFormat) {
  stats_ = Statistics{};
  system_ = ProBoardSystem{};
  // Text takes row, column and width. These 13 cells are two adjoining fields, a count in 5 and a
  // real in 8 with two decimals, so the leading blanks are checked along with the zeros.
  EXPECT_EQ(Show('B').Text(8, 64, 13), "    0    0.00");
  EXPECT_EQ(Show('U').Text(3, 63, 4), "0.00");
  EXPECT_EQ(Show('S').Text(9, 18, 18), "    0.00      0.00");
  EXPECT_EQ(Show('W').Text(9, 9, 11), "  0.00  0.0");
  VirtualTerminal info = Show('I');
  EXPECT_EQ(info.Text(16, 33, 6), "     0");
  EXPECT_EQ(info.Text(19, 33, 6), "   0.0");
  EXPECT_EQ(info.Text(20, 33, 6), "  0.00");
  EXPECT_EQ(info.Text(21, 33, 6), "  0.00");
  VirtualTerminal files = Show('D');
  EXPECT_EQ(files.Text(15, 66, 4), " 0.0");
  EXPECT_EQ(files.Text(17, 37, 5), "  0.0");
  EXPECT_EQ(files.Text(20, 54, 7), "    0.0");
  EXPECT_EQ(Show('X').Text(13, 23, 5), " 0.00");
  EXPECT_EQ(Show('E').Text(11, 39, 5), " 0.00");
  EXPECT_EQ(Show('A').Text(7, 71, 6), "   0.0");
}

// The counts of a busy BBS (a million calls, 100,000 users) in the
// screens' fields: whole where they fit, shortened to the field where they
// do not. `was` is what the screens wrote from the 16-bit fields (32767,
// saturated) or, for wider values, in full over the field beside them.
TEST_F(StatisticsScreen, ABusyBbsFitsItsFields) {
  stats_.callLog.callsBySpeed[10] = 124000;
  stats_.callLog.callsBySpeed[11] = 40000;
  // Entry 14 serves as the total for the shares: entry 10 shows 124000 / 1000000 = 12.40 percent
  // on screen B.
  stats_.callLog.callsBySpeed[14] = 1000000;
  stats_.callLog.recent[1].dayCalls = 2037;
  stats_.users.newUsers[1] = 41234;
  stats_.users.ages.users = 100000;
  stats_.users.ages.ageCount[30] = 3000;
  // Shown in hours on screen I: 5000000000 / 3600 = 1388888.9, with one decimal because two would
  // need ten columns.
  stats_.callLog.onlineSeconds = 5'000'000'000;
  stats_.callLog.monthCalls[0][1] = 96312;
  stats_.callLog.recent[29].recentSpeed = 115200;
  stats_.users.userCount = 100000;
  // 730 days in seconds. Screen A divides the million calls by these days: 1000000 / 730 = 1369.9.
  stats_.callLog.lastCallDate = 730 * 86400;
  const struct {
    char key;
    int row, column;
    const char* shown;
    const char* was;
  } cases[] = {
      {'B', 3, 52, "  1.0M", " 32767"},
      {'B', 17, 64, " 124k", "32767"},
      {'B', 18, 64, "40000", "32767"},
      {'B', 17, 71, " 12.40", "100.00"},
      {'A', 6, 11, " 96k", "96312"},
      {'A', 6, 71, "  1.0M", " 32767"},
      {'A', 7, 71, "1369.9", "  44.9"},
      {'A', 21, 11, " 41k", "32767"},
      {'A', 21, 71, " 41234", " 32767"},
      {'I', 17, 33, "  1.0M", " 32767"},
      {'I', 18, 33, "1388888.9", " 596523.23"},
      {'M', 7, 18, " 2k", "2037"},
      {'C', 8, 72, " 115k", "115200"},
      {'U', 3, 43, " 100k", "32767"},
      {'U', 15, 28, "3000", " 255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.key) + " row " + std::to_string(c.row));
    VirtualTerminal vt = Show(c.key);
    // The width read is the length of the expected text, so its leading blanks must match too.
    EXPECT_EQ(vt.Text(c.row, c.column, static_cast<int>(std::string_view(c.shown).size())), c.shown)
        << vt.Dump();
  }
}

TEST_F(StatisticsScreen, AnsiAndAvatarShowTheSameGrid) {
  SampleBbs bbs;
  FillSampleBbs(bbs);
  for (char key : std::string(kScreenKeys)) {
    SCOPED_TRACE(key);
    stats_ = bbs.stats;
    system_ = bbs.system;
    standing_ = bbs.standing;
    callerName_ = bbs.callerName;
    // Has to follow the assignment of standing_, which would overwrite it.
    standing_.callerCounters = bbs.callerCounters;
    settings_.textColor = 23;  // blinking light grey, to carry blink through both
    VirtualTerminal ansi = Show(key, doorkit::Emulation::kAnsi);
    // Both emulations must start from the same tables, so whatever the first draw changed is
    // undone.
    stats_ = bbs.stats;
    VirtualTerminal avatar = Show(key, doorkit::Emulation::kAvatar);
    EXPECT_TRUE(ansi == avatar) << "ANSI:\n" << ansi.Dump() << "AVATAR:\n" << avatar.Dump();
    // Two empty grids would also be equal, so the screen must have drawn something.
    EXPECT_NE(ansi.Dump(), VirtualTerminal().Dump());
  }
}

TEST_F(StatisticsScreen, AScreenShownTwiceShowsTheSame) {
  SampleBbs bbs;
  FillSampleBbs(bbs);
  stats_ = bbs.stats;
  // The explicit length of 9 keeps the three NULs after the six letters; without it the string
  // would end at the first one.
  stats_.callLog.recent[29].recentName = std::string("Padded\0\0\0", 9);
  for (char key : std::string("MC")) {
    SCOPED_TRACE(key);
    VirtualTerminal first = Show(key);
    // Unlike the emulation test, stats_ is deliberately not restored here: a change the first draw
    // leaves in the tables would show up in the second.
    VirtualTerminal second = Show(key);
    EXPECT_TRUE(first == second);
  }
}

}  // namespace
}  // namespace korvan::testing
