#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "analysis/analysis_fixture.h"
#include "analysis/record_builders.h"

namespace korvan {
namespace {

using testing::AnalysisFixture;

std::string Record(std::string_view name36, std::int32_t minutes) {
  return testing::ExtUserRecord(name36, minutes, '\x66');
}

class ScanExtendedUsersTest : public ::testing::Test {
 protected:
  // Settings in the fixture must be made before this call, as the scan runs at once.
  Status Scan(const std::string& file) {
    f.WriteUsers("USERSPB.BBS", file);
    return ScanExtendedUsers(f.Input(), f.Results(), f.terminal);
  }
  AnalysisFixture f;
};

TEST_F(ScanExtendedUsersTest, OnlineTimeListTotalAndCaller) {
  f.run.caller.name = "Carl";
  f.system.config.sysopName = "Sysop";
  f.exclude.entries[1] = "Hidden";
  const std::string full36(36, 'L');
  ASSERT_TRUE(Scan(Record("Carl", 10) + Record("Sysop", 99) + Record("Hidden", 50) +
                   Record(full36, 30) + Record(std::string("Carl") + '\0' + "old", 7) +
                   Record("Carl", 12))
                  .ok());
  EXPECT_EQ(f.stats.online.totalOnlineMinutes, 10 + 99 + 50 + 30 + 7 + 12);
  EXPECT_EQ(f.standing.callerOnlineMinutes, 12);  // the later record
  const auto& e = f.stats.online.topOnlineTime.entries;
  EXPECT_EQ(e[15].name, full36.substr(0, 23));
  EXPECT_EQ(e[15].value, 30);
  EXPECT_EQ(e[14].name, "Carl");
  EXPECT_EQ(e[14].value, 12);
  EXPECT_EQ(e[13].value, 10);
  // The name ends at its NUL, so old bytes after it do not keep the record
  // from its user.
  EXPECT_EQ(e[12].name, "Carl");
  EXPECT_EQ(e[12].value, 7);
  EXPECT_EQ(e[11].name, "");
  EXPECT_EQ(f.sink.bytes(),
            "\x1b[3;1Hanalysing Ext.data - [     6]->\x1b[3;30H     0\x1b[3;30H     6");
}

TEST_F(ScanExtendedUsersTest, TheCallersOwnMinutesAreFoundWithoutRegardToCase) {
  f.run.caller.name = "JAN VAN DER BERG";
  ASSERT_TRUE(Scan(Record("Jan van der Berg", 42) + Record("Jan van der Bergh", 7)).ok());
  EXPECT_EQ(f.standing.callerOnlineMinutes, 42);
}

// A session that did not scan (DIRECT, "N") reads the caller's minutes in a
// pass of their own, as the scan finds them; nothing on the screen. They
// read 0h 0m before.
TEST_F(ScanExtendedUsersTest, TheCallersMinutesWithoutAScan) {
  f.run.caller.name = " carl ";
  f.WriteUsers("USERSPB.BBS", Record("Carl", 10) + Record("Other", 99) +
                                  Record(std::string("CARL") + '\0' + "old", 12));
  CallerStanding standing;
  ASSERT_TRUE(ReadCallerOnlineMinutes(f.run, standing).ok());
  EXPECT_EQ(standing.callerOnlineMinutes, 12);  // the later record, as the scan takes it
  EXPECT_TRUE(standing.onlineMinutesRead);
  EXPECT_EQ(f.sink.bytes(), "");
  AnalysisFixture missing;
  CallerStanding none;
  EXPECT_FALSE(ReadCallerOnlineMinutes(missing.run, none).ok());
  EXPECT_EQ(none.callerOnlineMinutes, 0);
  EXPECT_TRUE(none.onlineMinutesRead);  // tried once: not again for every screen
}

TEST_F(ScanExtendedUsersTest, MissingFileIsSkippedAndShortTailIgnored) {
  ASSERT_TRUE(ScanExtendedUsers(f.Input(), f.Results(), f.terminal).ok());
  EXPECT_EQ(f.sink.bytes(), "");
  EXPECT_NE(f.diagnostics.str().find("userspb.bbs"), std::string::npos);
  ASSERT_TRUE(Scan(Record("A", 5) + "xyz").ok());
  EXPECT_EQ(f.stats.online.totalOnlineMinutes, 5);
  EXPECT_NE(f.diagnostics.str().find("3 bytes"), std::string::npos);
}

}  // namespace
}  // namespace korvan
