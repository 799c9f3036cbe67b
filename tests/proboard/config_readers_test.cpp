/*
 * Writes small ProBoard files byte by byte into a fixture's directory, runs the configuration
 * readers on them and compares the decoded fields, then does the same with real files. The readers
 * find their files through the fixture's run and fill a ProBoardConfig or its system data; what
 * they have to say about odd file sizes lands in its diagnostics. Levels take a second step:
 * ReadLimits fills the system data, and TakeLevelsOfLimits then carries them into the statistics,
 * so it has to be called after it. A missing CONFIG.PRO is an error, whereas a missing TIMELOG.PRO
 * reads as zero hours.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/analysis.h"
#include "analysis/analysis_fixture.h"
#include "support/byte_builder.h"
#include "support/config_pro.h"

namespace korvan {
namespace {

using testing::AnalysisFixture;
using testing::ByteBuilder;
using testing::RealData;
using testing::Repeat;

// A record whose bytes outside the texts are 0x44 and whose texts hold more
// after their first NUL.
std::string ConfigRecord(std::string_view sysop, std::string_view bbs) {
  return testing::ConfigProRecord('\x44')
      .Sysop(sysop)
      .UserFileDir(std::string("C:\\PB\\USERS\\") + '\0' + "OLD\\")
      .Nodes(4)
      .BbsName(bbs)
      .Location(std::string("Somewhere, XY") + '\0' + "junk")
      .Phone(std::string("555-0100") + '\0' + "junk");
}

TEST(ReadProBoardConfig, GoldenRecordTextsEndAtTheirFirstNul) {
  AnalysisFixture f;
  // Two NULs with text after each show that the reader stops at the first one, not at the last.
  // The pieces are joined as std::string because a plain literal would itself be cut at its first
  // NUL.
  f.WriteProBoard("CONFIG.PRO", ConfigRecord(std::string("Sysop") + '\0' + "sop" + '\0' + "eybaert",
                                             "The Board"));
  ProBoardConfig config;
  ASSERT_TRUE(ReadProBoardConfig(f.run, config).ok());
  EXPECT_EQ(config.sysopName, "Sysop");
  EXPECT_EQ(config.userFileDir, "C:\\PB\\USERS\\");
  EXPECT_EQ(config.nodeCount, 4);
  EXPECT_EQ(config.bbsName, "The Board");
  EXPECT_EQ(config.locationText, "Somewhere, XY");
  EXPECT_EQ(config.phoneText, "555-0100");
}

TEST(ReadProBoardConfig, LastRecordCountsAndAMissingFileIsAnError) {
  AnalysisFixture f;
  // Two whole records and a tail of 10 bytes: the second record wins, and the tail is reported but
  // does not spoil the result.
  f.WriteProBoard("config.pro", ConfigRecord("First", "One") + ConfigRecord("Second", "Two") +
                                    std::string(10, 'x'));
  ProBoardConfig config;
  ASSERT_TRUE(ReadProBoardConfig(f.run, config).ok());
  EXPECT_EQ(config.sysopName, "Second");
  EXPECT_NE(f.diagnostics.str().find("10 bytes"), std::string::npos);

  // Without CONFIG.PRO the user files would be looked for at the root: one
  // error naming the file, and no diagnostic line besides it.
  AnalysisFixture missing;
  // The config still holds the values of the read above, so the empty texts below prove that a
  // failed read clears it and leaves no old directory to be used.
  config.sysopName = "stale";
  Status status = ReadProBoardConfig(missing.run, config);
  EXPECT_TRUE(status.IsNotFound());
  // The full message carries the directory that was tried, while the shown one names just the
  // file.
  EXPECT_NE(status.message().find(missing.run.proboardDir), std::string::npos);
  EXPECT_EQ(status.shownMessage(), "cannot open CONFIG.PRO: No such file or directory");
  EXPECT_EQ(config.sysopName, "");
  EXPECT_EQ(config.userFileDir, "");
  EXPECT_EQ(missing.diagnostics.str(), "");
}

TEST(ReadLimits, RecordsFillLimitsAndLevels) {
  AnalysisFixture f;
  std::string file;
  // Record i lands in limits[i], so slots count from 1. Levels above 32767 and a percentage above
  // 127 catch a signed reading: 60001 would come out as -5535, and 205 as -51. Record 3 has level
  // 0 to show that such a record still keeps its slot.
  for (int i = 1; i <= 5; ++i) {
    ByteBuilder b(28, '\x11');
    b.U16(0, static_cast<std::uint16_t>(i == 3 ? 0 : 60000 + i))
        .I16(2, static_cast<std::int16_t>(-i));
    // The two bytes after the NUL are leftovers in the text field and must not reach groupText.
    b.I16(4, static_cast<std::int16_t>(100 * i)).Chars(8, std::string("SP-") + '\0' + "\xe8\x01");
    b.U8(16, static_cast<std::uint8_t>(200 + i));
    file += b.str();
  }
  f.WriteProBoard("LIMITS.PRO", file);
  f.stats.users.levelUsers[2] = 9;
  ASSERT_TRUE(ReadLimits(f.run, f.system).ok());
  TakeLevelsOfLimits(f.system, f.stats.system);
  EXPECT_EQ(f.system.limits[1].level, 60001);
  EXPECT_EQ(f.system.limits[1].timeLimit, -1);
  EXPECT_EQ(f.system.limits[5].downloadLimit, 500);
  EXPECT_EQ(f.system.limits[5].groupText, "SP-");
  EXPECT_EQ(f.system.limits[5].uploadPercent, 205);
  EXPECT_EQ(f.stats.system.levels[1], 60001);  // zero-extended
  EXPECT_EQ(f.stats.system.levels[3], 0);
  EXPECT_EQ(f.stats.users.levelUsers[2], 9);  // not touched
  EXPECT_EQ(f.stats.system.levels[6], 0);
}

TEST(ReadLimits, NoMoreThan34Records) {
  AnalysisFixture f;
  ByteBuilder b(28);
  b.U16(0, 7);
  // Forty records are six more than the limit; the read still succeeds, and the 34th record fills
  // slot 34.
  f.WriteProBoard("LIMITS.PRO", Repeat(b.str(), 40));
  ASSERT_TRUE(ReadLimits(f.run, f.system).ok());
  TakeLevelsOfLimits(f.system, f.stats.system);
  EXPECT_EQ(f.stats.system.levels[34], 7);
}

// Builds a record whose numbers fill its first 345 bytes: the hours start at 5, the days at 101,
// the weeks at 129, and the call count takes 341 to 344. The 102 bytes after that keep the filler
// 0x22. Cutting the result to 345 bytes therefore gives a complete shorter record.
std::string TimeLogRecord447(std::int32_t hourValue) {
  ByteBuilder b(447, '\x22');
  b.I16(0, 1234).Chars(2, std::string(3, '\0'));
  // The loops count from 1 like the arrays they are checked against, so hour 1 lies at 1 + 4 = 5
  // and hour 24 at 97, right before day 1 at 101.
  for (int n = 1; n <= 24; ++n) b.I32(static_cast<std::size_t>(1 + 4 * n), hourValue);
  for (int n = 1; n <= 7; ++n) b.I32(static_cast<std::size_t>(97 + 4 * n), 1000 + n);
  for (int n = 1; n <= 53; ++n) b.I32(static_cast<std::size_t>(125 + 4 * n), 2000 + n);
  b.I32(341, 98765);
  return b.str();
}

TEST(ReadTimeLog, ProBoardRecordOf447Bytes) {
  AnalysisFixture f;
  f.WriteProBoard("TIMELOG.PRO", TimeLogRecord447(60));
  ASSERT_TRUE(ReadTimeLog(f.run, f.system).ok());
  EXPECT_EQ(f.system.timeLog.count, 1234);
  EXPECT_EQ(f.system.timeLog.hourMinutes[24], 60);
  EXPECT_EQ(f.system.timeLog.dayMinutes[1], 1001);
  EXPECT_EQ(f.system.timeLog.dayMinutes[7], 1007);
  EXPECT_EQ(f.system.timeLog.weekMinutes[1], 2001);
  EXPECT_EQ(f.system.timeLog.weekMinutes[53], 2053);
  EXPECT_EQ(f.system.timeLog.calls, 98765);
  // 24 hour slots of 60 minutes make 1440 minutes, which is 24 hours.
  EXPECT_DOUBLE_EQ(f.system.onlineHours, 24.0);
  // ProBoard's own record size: no "102 bytes ... ignored" line (there was).
  EXPECT_EQ(f.diagnostics.str(), "");
  EXPECT_EQ(f.sink.bytes(), "");  // a reader writes nothing on the screen
}

// Files of whole 447-byte records are read so; every other size in records
// of 345 as before, a tail shorter than one record said.
TEST(ReadTimeLog, RecordsOf447OrOf345Bytes) {
  // r60 adds up to 24 hours and r120 to 48, so a file with both gives 72, while the hour slots
  // keep the values of the last record read.
  const std::string r60 = TimeLogRecord447(60);
  const std::string r120 = TimeLogRecord447(120);
  const struct {
    const char* what;
    std::string file;
    double hours;
    std::int32_t lastHour;
    const char* said;
  } cases[] = {
      {"one of 447", r60, 24, 60, ""},
      {"two of 447", r60 + r120, 72, 120, ""},
      {"one of 345", r60.substr(0, 345), 24, 60, ""},
      {"two of 345", r60.substr(0, 345) + r120.substr(0, 345), 72, 120, ""},
      {"345 and a tail", r60.substr(0, 345) + r120.substr(0, 155), 24, 60, "155 bytes"},
      {"447 and a tail", r60 + r120.substr(0, 100), 24, 60, "202 bytes"},  // 547: 345 + 202
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AnalysisFixture f;
    f.WriteProBoard("TIMELOG.PRO", c.file);
    ASSERT_TRUE(ReadTimeLog(f.run, f.system).ok());
    EXPECT_DOUBLE_EQ(f.system.onlineHours, c.hours);
    EXPECT_EQ(f.system.timeLog.hourMinutes[24], c.lastHour);
    // An empty `said` demands complete silence, not just the lack of one text; otherwise finding
    // the tail's size in the line is enough.
    if (std::string_view(c.said).empty()) {
      EXPECT_EQ(f.diagnostics.str(), "");
    } else {
      EXPECT_NE(f.diagnostics.str().find(c.said), std::string::npos) << f.diagnostics.str();
    }
  }
}

TEST(ReadTimeLog, HoursOfEveryRecordAddUp) {
  AnalysisFixture f;
  f.WriteProBoard("TIMELOG.PRO",
                  TimeLogRecord447(60).substr(0, 345) + TimeLogRecord447(120).substr(0, 345));
  ASSERT_TRUE(ReadTimeLog(f.run, f.system).ok());
  EXPECT_DOUBLE_EQ(f.system.onlineHours, 72.0);
  // The slot holds the second record's 120, not the sum 180: the total of hours accumulates across
  // records, but the slots are replaced.
  EXPECT_EQ(f.system.timeLog.hourMinutes[1], 120);
  AnalysisFixture missing;
  ASSERT_TRUE(ReadTimeLog(missing.run, missing.system).ok());
  EXPECT_EQ(missing.system.onlineHours, 0);
}

TEST(ReadAkas, AddressesInFileOrder) {
  AnalysisFixture f;
  std::string file;
  for (int i = 1; i <= 3; ++i) {
    // Four signed 16-bit numbers make an address of 8 bytes. Unlike the limits, addresses are
    // stored from index 0, so record 3 is akas[2], and the slot after it keeps zone 0.
    ByteBuilder b(8);
    b.I16(0, static_cast<std::int16_t>(i)).I16(2, static_cast<std::int16_t>(100 + i));
    b.I16(4, static_cast<std::int16_t>(-i)).I16(6, static_cast<std::int16_t>(i * 2));
    file += b.str();
  }
  f.WriteProBoard("AKA.PRO", file);
  ASSERT_TRUE(ReadAkas(f.run, f.system).ok());
  EXPECT_EQ(f.system.akas[2].zone, 3);
  EXPECT_EQ(f.system.akas[2].net, 103);
  EXPECT_EQ(f.system.akas[2].node, -3);
  EXPECT_EQ(f.system.akas[2].point, 6);
  EXPECT_EQ(f.system.akas[3].zone, 0);
}

TEST(ConfigReaders, RealProBoard22Files) {
  // Stops with a plain failure if the real files are not in place, before the readers' own errors
  // can blur the cause.
  ASSERT_TRUE(std::filesystem::exists(RealData("pb22-testbbs/BBS/CONFIG.PRO")));
  AnalysisFixture f;
  f.run.proboardDir = RealData("pb22-testbbs/BBS");
  ProBoardConfig config;
  ASSERT_TRUE(ReadProBoardConfig(f.run, config).ok());
  EXPECT_EQ(config.sysopName, "Sysop");
  EXPECT_EQ(config.userFileDir, "D:\\BBS\\MSGBASE\\");
  EXPECT_EQ(config.nodeCount, 2);
  EXPECT_EQ(config.bbsName, "TeleGrafix BBS");
  // The blank at the end belongs to the stored text; the reader does not trim it.
  EXPECT_EQ(config.locationText, "Winchester, VA ");
  EXPECT_EQ(config.phoneText, "540-678-4053");
  ASSERT_TRUE(ReadLimits(f.run, f.system).ok());
  TakeLevelsOfLimits(f.system, f.stats.system);
  // Index 0 is a placeholder that the loop skips, so that each number stands at its slot; 8 and 9
  // must be zero.
  const int levels[] = {0, 100, 60, 50, 45, 40, 35, 10, 0, 0};
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(f.stats.system.levels[i], levels[i]) << i;
  EXPECT_EQ(f.system.limits[4].groupText, "SP-1");
  EXPECT_EQ(f.system.limits[4].uploadPercent, 10);
  EXPECT_EQ(f.system.limits[1].downloadLimit, 9999);
  ASSERT_TRUE(ReadTimeLog(f.run, f.system).ok());
  EXPECT_EQ(f.system.timeLog.count, 10);
  EXPECT_EQ(f.system.timeLog.calls, 0);
  EXPECT_EQ(f.system.timeLog.hourMinutes[5], 9);
  EXPECT_EQ(f.system.timeLog.dayMinutes[4], 16);
  EXPECT_EQ(f.system.timeLog.weekMinutes[25], 10);
  EXPECT_DOUBLE_EQ(f.system.onlineHours, 24.0 / 60.0);  // 4+9+2+5+2+2 minutes
  ASSERT_TRUE(ReadAkas(f.run, f.system).ok());
  EXPECT_EQ(f.system.akas[0].zone, 1);
  EXPECT_EQ(f.system.akas[0].net, 3);
  EXPECT_EQ(f.system.akas[0].node, 100);
  EXPECT_EQ(f.system.akas[0].point, 50);
  EXPECT_EQ(f.system.akas[1].zone, 2);
  EXPECT_EQ(f.system.akas[2].zone, 0);

  // A fresh fixture keeps the levels and addresses read above out of these checks; with no address
  // in the defaults, the first slot has zone 0.
  AnalysisFixture d;
  d.run.proboardDir = RealData("pb22-defaults");
  ASSERT_TRUE(ReadProBoardConfig(d.run, config).ok());
  ASSERT_TRUE(ReadLimits(d.run, d.system).ok());
  TakeLevelsOfLimits(d.system, d.stats.system);
  ASSERT_TRUE(ReadAkas(d.run, d.system).ok());
  EXPECT_EQ(d.system.akas[0].zone, 0);
  EXPECT_NE(d.stats.system.levels[1], 0);
}

}  // namespace
}  // namespace korvan
