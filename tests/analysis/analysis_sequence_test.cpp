#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/analysis.h"
#include "analysis/analysis_fixture.h"
#include "calendar/date_time.h"
#include "store/snapshot_records.h"
#include "support/byte_builder.h"

namespace korvan {
namespace {

using testing::AnalysisFixture;
using testing::ByteBuilder;
using testing::Date;
using testing::RealData;

std::int32_t Count(std::uint16_t y, std::uint16_t m, std::uint16_t d) {
  std::int32_t count = 0;
  EXPECT_TRUE(DateToCount(0, y, m, d, 0, 0, 0, count));
  return count;
}

// The test BBS of ProBoard 2.2 as its files stand, analysed on 30 January
// 2026 with YEAR 96. The expected figures were read off the files by hand.
TEST(RunAnalysisSequence, ProBoard22TestBbs) {
  ASSERT_TRUE(std::filesystem::exists(RealData("pb22-testbbs/BBS/CONFIG.PRO")));
  AnalysisFixture f(Date(2026, 1, 30));
  f.run.proboardDir = RealData("pb22-testbbs/BBS");
  f.run.paths = doorkit::DosPaths::FromEnvironment([](const std::string& name) {
    return name == "KORVAN_DRIVE_D" ? std::optional(RealData("pb22-testbbs")) : std::nullopt;
  });
  f.settings.yearSetting = 96;
  f.run.caller.name = "Covy";
  f.run.caller.counters.calls = 5;
  f.run.caller.counters.messagesPosted = 1;
  f.run.caller.hasCounters = true;  // as DOOR.SYS or EXITINFO.BBS give them
  ASSERT_TRUE(ReadProBoardConfig(f.run, f.system.config).ok());
  f.run.userFileDir = f.system.config.userFileDir;
  ASSERT_TRUE(RunAnalysisSequence(f.Input(), f.Results(), f.terminal).ok());
  const SystemTotals t = TotalsOf(f.stats);
  EXPECT_EQ(t.fileGroupCount, 0);     // FGROUPS.PB is empty
  EXPECT_EQ(t.fileAreaCount, 16);     // 17 records, the first without a file-list path
  EXPECT_EQ(t.indexedFileCount, 0);   // no FILESIDX.PB
  EXPECT_EQ(t.messageGroupCount, 2);  // YOWZA, HOOYA
  EXPECT_EQ(t.messageAreaCount, 2);   // MESSAGES.PB: two named areas of three
  EXPECT_EQ(t.userCount, 7);
  EXPECT_EQ(t.systemCalls, 0);
  EXPECT_EQ(t.totalMessages, 1);
  EXPECT_EQ(t.totalDownloads, 0);
  EXPECT_EQ(t.usersByCalls[0], 1);
  EXPECT_EQ(t.usersByCalls[1], 4);
  EXPECT_EQ(t.usersByCalls[3], 1);
  EXPECT_EQ(t.usersByCalls[4], 1);
  EXPECT_EQ(t.totalOnlineMinutes, 24);
  EXPECT_EQ(t.firstCallDateText, "");  // no BINLOG.PB
  EXPECT_EQ(f.stats.system.levels[7], 10);
  EXPECT_EQ(f.stats.users.levelUsers[7], 7);
  EXPECT_EQ(f.stats.users.levelUsers[1], 0);
  EXPECT_EQ(f.stats.users.newUsers[12], 3);
  EXPECT_EQ(f.stats.users.newUsers[6], 2);
  EXPECT_EQ(f.stats.users.newUsers[7], 2);
  EXPECT_EQ(f.stats.users.ages.users, 7);
  EXPECT_EQ(f.stats.users.ages.ageCount[29], 1);
  EXPECT_EQ(f.stats.users.ages.ageCount[30], 2);
  EXPECT_EQ(f.stats.users.ages.ageSum, 29 + 30 + 30 - 4 - 14 * 3);
  // The sysop "Sysop" (old bytes after the NUL in CONFIG.PRO) stays out.
  const std::pair<const char*, int> calls[] = {{"Jeff Reeder", 21}, {"Joe Sysop", 5}, {"Blow", 2},
                                               {"New", 2},          {"Blah", 2},      {"Covy", 1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(f.stats.users.topCalls.entries[15 - i].name, calls[i].first);
    EXPECT_EQ(f.stats.users.topCalls.entries[15 - i].value, calls[i].second);
  }
  EXPECT_EQ(f.stats.users.topMessages.entries[15].name, "Blah");
  EXPECT_EQ(f.stats.users.topMessages.entries[14].name, "");
  const std::pair<const char*, std::int32_t> absent[] = {
      {"Joe Sysop", Count(1998, 12, 17)}, {"Jeff Reeder", Count(1999, 6, 17)},
      {"Covy", Count(1999, 6, 17)},       {"New", Count(1999, 7, 31)},
      {"Blow", Count(1999, 8, 5)},        {"Blah", Count(1999, 8, 5)}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(f.stats.users.topAbsent.entries[15 - i].name, absent[i].first);
    EXPECT_EQ(f.stats.users.topAbsent.entries[15 - i].value, absent[i].second);
  }
  EXPECT_EQ(f.stats.users.topAbsent.entries[9].value, kAbsentStartValue);
  // Birthdays on 2 and 3 February, seen from 30 January (day numbers 62, 63
  // against 60).
  const struct {
    const char* name;
    const char* date;
    int key;
    int age;
  } birthdays[] = {{"Blah", "02.02.2010", 3, 15},       {"New", "02.02.2010", 3, 15},
                   {"Blow", "02.02.2010", 3, 15},       {"Covy", "03.02.2000", 4, 25},
                   {"Sysop", "03.02.1966", 4, 59},      {"Joe Sysop", "03.02.1966", 4, 59},
                   {"Jeff Reeder", "03.02.1967", 4, 58}};
  for (int i = 0; i < 7; ++i) {
    const BirthdayEntry& b = f.stats.users.birthdays[294 + i];
    SCOPED_TRACE(b.name);
    EXPECT_EQ(b.name, birthdays[i].name);
    EXPECT_EQ(b.dateText, birthdays[i].date);
    EXPECT_EQ(b.daysKey, birthdays[i].key);
    EXPECT_EQ(b.age, birthdays[i].age);
  }
  EXPECT_EQ(f.stats.users.birthdays[293].daysKey, 0);
  const std::pair<const char*, int> online[] = {{"Blow", 5}, {"Covy", 4}, {"Jeff Reeder", 3},
                                                {"Blah", 3}, {"New", 2},  {"Joe Sysop", 1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(f.stats.online.topOnlineTime.entries[15 - i].name, online[i].first);
    EXPECT_EQ(f.stats.online.topOnlineTime.entries[15 - i].value, online[i].second);
  }
  EXPECT_EQ(f.standing.callerOnlineMinutes, 4);
  EXPECT_EQ(f.standing.callerRank[CallerStanding::kCalls], 3);
  EXPECT_EQ(f.standing.callerRank[CallerStanding::kMessages], 1);
  EXPECT_EQ(f.standing.callerRank[CallerStanding::kDownloads], 1);  // no one has downloaded
  // Without counters in the drop file (DOOR32.SYS, DORINFOn.DEF) they are
  // Covy's own: 1 call (place 7 of 7 with the ties), no messages.
  AnalysisFixture g(Date(2026, 1, 30));
  g.run = f.run;
  g.run.diagnostics = &g.diagnostics;
  g.run.caller = Caller{"COVY", {}, false};
  ASSERT_TRUE(RunAnalysisSequence(g.Input(), g.Results(), g.terminal).ok());
  EXPECT_EQ(g.standing.callerCounters.calls, 1);
  EXPECT_EQ(g.standing.callerRank[CallerStanding::kCalls], 7);
  EXPECT_EQ(g.standing.callerOnlineMinutes, 4);
  EXPECT_TRUE(g.standing.placesCounted);
  EXPECT_DOUBLE_EQ(f.system.onlineHours, 0.4);
  EXPECT_EQ(f.system.akas[1].zone, 2);
  EXPECT_EQ(f.stats.callLog.recent[28].dayStart, Count(2026, 1, 30));
  const std::string diagnostics = f.diagnostics.str();
  EXPECT_NE(diagnostics.find("binlog.pb"), std::string::npos);
  EXPECT_NE(diagnostics.find("filesIdx.pb"), std::string::npos);
  EXPECT_EQ(diagnostics.find("TIMELOG.PRO"), std::string::npos);  // ProBoard's 447 bytes
  EXPECT_EQ(diagnostics.find("msgareas.pb"), std::string::npos);
  EXPECT_NE(f.sink.bytes().find("analysing Userdata - [     7]->"), std::string::npos);
  EXPECT_NE(f.sink.bytes().find("analysing Ext.data - [     7]->"), std::string::npos);
}

// A maintenance run scans the call log beside the user files; a door
// session's fresh analysis one after the other. Both give the same tables,
// the same progress on the terminal and the same notes for the sysop (a
// table that TakeCallLogTables forgets shows here).
// The screens after the time log write in the text colour, whether or not
// TIMELOG.PRO was there (the reader itself writes nothing on the screen).
TEST(RunAnalysisSequence, TheTextColourFollowsTheTimeLog) {
  for (bool timeLog : {true, false}) {
    AnalysisFixture f;
    f.settings.textColor = 14;
    if (timeLog) f.WriteProBoard("TIMELOG.PRO", std::string(345, '\0'));
    (void)RunAnalysisSequence(f.Input(), f.Results(), f.terminal);  // no USERS.BBS: it fails
    EXPECT_EQ(f.sink.bytes().substr(0, 12), "\x1b[0;1;33;40m") << timeLog;  // yellow
  }
}

// The system tables take TIMELOG.PRO's calls and LIMITS.PRO's levels.
TEST(RunAnalysisSequence, TheSystemTablesTakeTheCallsAndLevelsOfTheSystemFiles) {
  AnalysisFixture f;
  ByteBuilder log(345);
  log.I32(341, 4321);
  f.WriteProBoard("TIMELOG.PRO", log.str());
  ByteBuilder limits(28);
  limits.U16(0, 250);
  f.WriteProBoard("LIMITS.PRO", limits.str());
  (void)RunAnalysisSequence(f.Input(), f.Results(), f.terminal);  // no USERS.BBS: it fails
  EXPECT_EQ(f.stats.system.systemCalls, 4321);
  EXPECT_EQ(f.stats.system.levels[1], 250);
}

TEST(RunAnalysisSequence, AMaintenanceRunGivesWhatTheScansOneAfterTheOtherGive) {
  auto analyse = [](RunMode mode, AnalysisFixture& f) {
    f.run.mode = mode;
    f.run.proboardDir = RealData("pb22-testbbs/BBS");
    f.run.paths = doorkit::DosPaths::FromEnvironment([](const std::string& name) {
      return name == "KORVAN_DRIVE_D" ? std::optional(RealData("pb22-testbbs")) : std::nullopt;
    });
    f.settings.yearSetting = 96;
    f.run.caller.name = "Blow";
    f.run.caller.counters.calls = 2;
    ASSERT_TRUE(ReadProBoardConfig(f.run, f.system.config).ok());
    f.run.userFileDir = f.system.config.userFileDir;
    // A call log of its own beside ProBoard's files: 600 calls over the 40
    // days before the run, on three nodes and four speeds, and a short tail.
    std::string log;
    for (int i = 0; i < 600; ++i) {
      std::int32_t day = Count(2026, 1, 30) - (i % 40) * 86400;
      CalendarTime date;
      ASSERT_TRUE(CountToDate(0, day, date));
      log += ByteBuilder(200)
                 .U8(0, static_cast<std::uint8_t>(date.day))
                 .U8(1, static_cast<std::uint8_t>(date.month))
                 .U8(2, static_cast<std::uint8_t>(date.year - 1900))
                 .Raw(3, {static_cast<std::uint8_t>(i % 24), 10, 0})
                 .Raw(6, {static_cast<std::uint8_t>(i % 24), static_cast<std::uint8_t>(20 + i % 30),
                          5})
                 .Chars(9, i % 3 == 0 ? "Blow" : "Jeff Reeder")
                 .Chars(45, "Ghent")
                 .I32(97, i % 4 == 0 ? 2400 : (i % 4 == 1 ? 28800 : 33600 + i % 2))
                 .U16(101, static_cast<std::uint16_t>(1 + i % 3))
                 .str();
    }
    f.dir.Write("pb/BINLOG.PB", log + "tail");
    f.run.proboardDir = f.dir.path() + "/pb";
    for (const char* name : {"CONFIG.PRO", "LIMITS.PRO", "TIMELOG.PRO", "AKA.PRO", "MESSAGES.PB",
                             "MGROUPS.PB", "FILECFG.PRO"}) {
      std::filesystem::copy_file(RealData(std::string("pb22-testbbs/BBS/") + name),
                                 f.dir.path() + "/pb/" + name);
    }
    ASSERT_TRUE(RunAnalysisSequence(f.Input(), f.Results(), f.terminal).ok());
  };
  AnalysisFixture atOnce(Date(2026, 1, 30));
  analyse(RunMode::kMaint, atOnce);
  AnalysisFixture inTurn(Date(2026, 1, 30));
  analyse(RunMode::kDoor, inTurn);
  EXPECT_GT(inTurn.stats.callLog.callsBySpeed[14], 0);
  EXPECT_GT(inTurn.stats.callLog.recent[28].dayCalls, 0);
  EXPECT_GT(inTurn.stats.users.userCount, 0);
  EXPECT_TRUE(atOnce.stats == inTurn.stats);
  EXPECT_EQ(atOnce.standing.callerRank, inTurn.standing.callerRank);
  EXPECT_EQ(atOnce.standing.callerOnlineMinutes, inTurn.standing.callerOnlineMinutes);
  EXPECT_EQ(atOnce.system.onlineHours, inTurn.system.onlineHours);
  EXPECT_EQ(atOnce.sink.bytes(), inTurn.sink.bytes());
  // The notes name the files of each fixture's own directory.
  auto notesOf = [](AnalysisFixture& f) {
    std::string notes = f.diagnostics.str();
    for (std::size_t at; (at = notes.find(f.dir.path())) != std::string::npos;) {
      notes.replace(at, f.dir.path().size(), "DIR");
    }
    return notes;
  };
  const std::string notes = notesOf(inTurn);
  EXPECT_NE(notes.find("DIR/pb/BINLOG.PB: 4 bytes"), std::string::npos) << notes;
  EXPECT_EQ(notesOf(atOnce), notes);
}

}  // namespace
}  // namespace korvan
