/*
 * Tests saving and loading whole snapshots in real temporary directories. The tables come from
 * seeded builders, so the expected state can be built again from the seed and compared as a whole.
 * Tests then compare files at literal offsets, damage them by hand, or make a save fail at a named
 * file and step. A save writes temporaries and then a journal, whose rename is the commit: before
 * it the old snapshot has to survive, after it the new one has to be seen. Outside Windows, forked
 * savers are also killed at random moments or run beside a loader.
 */
#include "store/snapshot.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "host/platform.h"
#include "store/snapshot_records.h"
#include "support/byte_builder.h"
#include "support/temp_dir.h"

namespace korvan {
namespace {

using doorkit::NamedWriteFault;
using doorkit::WriteStep;
using testing::ByteBuilder;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The first sixteen names stand in the order of the snapshot file index, so kAllNames[i],
// kSizes[i] and EncodeSnapshotFile(i, ...) speak of the same file. Loops that stop at 16 leave out
// the stamp and the two files with a header.
const char* const kAllNames[] = {"KORVAN.$$1", "KORVAN.$$2", "KORVAN.$$3", "KORVAN.$$4",
                                 "KORVAN.$$5", "KORVAN.$$6", "KORVAN.$$7", "KORVAN.$$8",
                                 "KORVAN.$$9", "KORVAN.$10", "KORVAN.$11", "KORVAN.$12",
                                 "KORVAN.$13", "KORVAN.$14", "KORVAN.$15", "KORVAN.$16",
                                 "KORVAN.$$$", "KORVAN.$17", "KORVAN.$18"};
// Record counts times record sizes: 924 is 7 groups of 12 cells of 11 bytes, 2449 is 31 * 79, 448
// is 16 * 28, 272 is 34 * 8 and 12642 is 301 * 42.
const std::size_t kSizes[] = {924, 28,  2449, 596, 448, 448,   448,  448,
                              448, 448, 448,  272, 105, 12642, 2449, 448};

doorkit::DateTime Date(int day, int month, int year, int hour, int minute) {
  doorkit::DateTime d;
  d.day = static_cast<std::uint16_t>(day);
  d.month = static_cast<std::uint16_t>(month);
  d.year = static_cast<std::uint16_t>(year);
  d.hour = static_cast<std::uint16_t>(hour);
  d.minute = static_cast<std::uint16_t>(minute);
  return d;
}

RunContext RunIn(const TempDir& dir, std::ostream* diagnostics = nullptr) {
  RunContext run;
  run.programDir = dir.path() + "/";
  // The fixed date makes the stamp known in advance; a test that needs to tell two saves apart
  // sets another one.
  run.runDate = Date(5, 3, 1996, 9, 7);
  run.diagnostics = diagnostics;
  return run;
}

// Every field of every table a different value (texts with NULs and
// blanks; reals that the 6-byte format holds exactly).
Statistics DistinctStatistics(std::int32_t seed) {
  std::int32_t n = seed;
  // `next` and `text` advance the same counter, so a statement added, removed or moved below
  // shifts the values after it. Equal seeds give equal tables, which lets a test build its
  // expected state a second time.
  auto next = [&n] { return ++n; };
  auto text = [&n](std::size_t length) {
    std::string s;
    // The counter picks one of blank, 'A', NUL and 'z', and the position adds 0 to 2, so the
    // pattern repeats only after 12 characters.
    for (std::size_t i = 0; i < length; ++i) s += static_cast<char>(" A\0z"[++n % 4] + i % 3);
    return s;
  };
  Statistics s;
  CallLogTables& calls = s.callLog;
  UserTables& users = s.users;
  SystemTables& system = s.system;
  for (auto& group : calls.monthCalls) {
    // Months run from 1 to 12. Index 0 has no cell in the file, so it has to keep its start value
    // or the loaded copy would not compare equal.
    for (std::size_t m = 1; m <= 12; ++m) group[m] = next();
  }
  for (std::size_t m = 1; m <= 12; ++m) users.newUsers[m] = 40000 + next();  // beyond 16 bits
  for (std::size_t e = 1; e < calls.callsBySpeed.size(); ++e) calls.callsBySpeed[e] = next();
  calls.callsBySpeed[kSpeedAll] = 40000 + next();  // beyond the 16 bits of KORVAN.$$2
  users.ages.users = 100000 + next();
  for (std::size_t a = 1; a <= 99; ++a) users.ages.ageCount[a] = next();
  // More than 32 bits hold. KORVAN.$$4 can only show it saturated, so the exact value comes back
  // only through KORVAN.$17.
  calls.onlineSeconds = 5'000'000'000 + next();
  CallLogRecords& log = calls.records;
  for (auto& day : log.callsByWeekdayHour) {
    for (std::int32_t& count : day) count = next();
  }
  log.busiestDay = {static_cast<std::uint16_t>(next()), 2, 3};
  log.busiestDayCalls = next();
  // 35 characters fill the name field of KORVAN.$17, which has 36 bytes with its length. A longer
  // text would be cut and the loaded copy would differ.
  log.longestCallName = text(35);
  log.longestCallDate = {static_cast<std::uint16_t>(next()), 4, 5};
  log.longestCallLogin = {static_cast<std::uint8_t>(next()), 7, 8};
  log.longestCallSeconds = next();
  log.longestCallNode = static_cast<std::uint16_t>(next());
  // The remainder gives lengths from 0 to 35, so the text always fits its field.
  log.mostCallsName = text(static_cast<std::size_t>(n % 36));
  log.mostCallsDate = {static_cast<std::uint16_t>(next()), 9, 10};
  log.mostCalls = next();
  for (std::size_t e = 0; e < calls.recent.size(); ++e) {
    RecentEntry& r = calls.recent[e];
    r.dayStart = next();
    r.daySeconds = next();
    // Days 1..28 beyond 16 bits (KORVAN.$17 keeps them); the spare entries
    // within them.
    r.dayCalls = e >= 1 && e <= 28 ? 33000 + next() : next() % 30000;
    // Lengths stay within the record: 0 to 23 for the 24 bytes of the name, 0 to 21 for the 22
    // bytes of the city.
    r.recentName = text(static_cast<std::size_t>(n % 24));
    r.recentCity = text(static_cast<std::size_t>(n % 22));
    r.recentDay = static_cast<std::uint8_t>(next());
    r.recentMonth = static_cast<std::uint8_t>(next());
    // The counter goes into the first part of the login and the second of the logout, so that
    // exchanged times or parts would show.
    r.recentLogin = {static_cast<std::uint8_t>(next()), 2, 3};
    r.recentLogout = {4, static_cast<std::uint8_t>(next()), 6};
    r.recentNode = next();
    r.recentSpeed = next();
  }
  // These 32-bit totals are spread over four parts of Statistics, while the SystemTotals record
  // holds them together.
  for (std::int32_t* f :
       {&users.totalDownloads, &users.totalDownloadKB, &users.totalUploads, &users.totalUploadKB,
        &users.totalMessages, &s.online.totalOnlineMinutes, &users.userCount, &system.systemCalls,
        &system.indexedFileCount, &calls.firstCallDate, &calls.lastCallDate}) {
    *f = next();
  }
  for (std::int32_t& bucket : users.usersByCalls) bucket = next();
  for (std::int16_t* f : {&system.fileGroupCount, &system.fileAreaCount, &system.messageGroupCount,
                          &system.messageAreaCount}) {
    *f = static_cast<std::int16_t>(next());
  }
  calls.firstCallDateText = text(200);
  calls.lastCallDateText = text(255);
  for (TopList* list :
       {&users.topMessages, &users.topDownloads, &users.topUploads, &users.topDownloadKB,
        &users.topUploadKB, &users.topCalls, &s.online.topOnlineTime, &users.topAbsent}) {
    for (TopEntry& e : list->entries) {
      e.name = text(static_cast<std::size_t>(n % 24));
      e.value = next();
    }
  }
  // Levels are stored from 1 to 34; index 0 is left alone because no file keeps it.
  for (std::size_t k = 1; k <= 34; ++k) {
    system.levels[k] = next();
    users.levelUsers[k] = next();
  }
  users.ages.ageSum = next();
  for (BirthdayEntry& b : users.birthdays) {
    b.name = text(static_cast<std::size_t>(n % 24));
    // Ten characters are what the 11-byte date field of a birthday record can hold.
    b.dateText = text(10);
    b.daysKey = next();
    b.age = static_cast<std::int16_t>(next());
    b.isToday = static_cast<std::uint8_t>(next() & 1);
    // About a third of the birthdays get an unknown age. The flag travels in KORVAN.$18, not in
    // the birthday record.
    b.ageKnown = next() % 3 != 0;
  }
  // KORVAN.$18's: years of 1985 to 2030 and 1990 to 2027, 64 other speeds.
  for (std::size_t y = 85; y <= 130; ++y) {
    // The index is the year less 1900: 85 is 1985 and 130 is 2030, which makes 46 years with
    // counts.
    for (std::int32_t& count : calls.yearMonthCalls[y]) count = next();
  }
  // 38 years, a span other than that of the calls, so that the two ranges cannot be exchanged
  // unnoticed.
  for (std::size_t y = 90; y <= 127; ++y) {
    for (std::int32_t& count : users.yearMonthNewUsers[y]) count = next();
  }
  for (std::size_t m = 1; m <= 12; ++m) calls.monthDays[m] = next();
  for (std::size_t e = 0; e < kListedOtherSpeeds; ++e) {
    // Speeds from -2400 up to 63 * 1200 - 2400 = 73200. The negative ones show that the order in
    // the file is a signed one. The cast comes before the subtraction, since unsigned arithmetic
    // would wrap for the first two.
    calls.otherSpeedCalls[static_cast<std::int32_t>(e * 1200) - 2400] = next();
  }
  users.ages.unknown = next();
  return s;
}

// `stats` as the sixteen files give it back without KORVAN.$17: every count
// at the width of its field there.
Statistics ThroughTheSixteenFiles(const Statistics& stats) {
  Statistics back;
  // Whatever the sixteen files do not hold, such as the history tables, stays at its start value
  // in the result.
  SetStartValues(back);
  for (std::size_t i = 0; i < kSnapshotFileCount; ++i) {
    // Encoding saturates and decoding widens again, so a speed count of 41000 comes back as 32767.
    DecodeSnapshotFile(i, EncodeSnapshotFile(i, stats), back);
  }
  // No file of the sixteen holds the records, so they are taken over unchanged. A test that
  // expects them not to be loaded has to put the earlier ones back.
  back.callLog.records = stats.callLog.records;
  return back;
}

TEST(SaveSnapshot, WritesItsFilesOfTheirSizesAndLoadsBackEqual) {
  TempDir dir;
  RunContext run = RunIn(dir);
  Statistics saved = DistinctStatistics(1000);
  ASSERT_TRUE(SaveSnapshot(run, saved).ok());
  for (std::size_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(kAllNames[i]);
    EXPECT_EQ(ReadFile(dir.File(kAllNames[i])).size(), kSizes[i]);
  }
  EXPECT_EQ(ReadFile(dir.File("KORVAN.$$$")), "date: 05.03.1996 clock : 09:07\r\n");
  // The table of recent entries is written twice, and both copies have to be the same bytes.
  EXPECT_EQ(ReadFile(dir.File("KORVAN.$$3")), ReadFile(dir.File("KORVAN.$15")));
  EXPECT_EQ(ReadFile(dir.File("KORVAN.$17")).size(), 1420u);
  // A fixed part of 388 bytes, then 48 for each year (twelve counts of 4 bytes), 46 years of calls
  // and 38 of new users, then 8 for each speed and its count.
  EXPECT_EQ(ReadFile(dir.File("KORVAN.$18")).size(), 388u + 48 * (46 + 38) + 8 * 64);
  // Nothing but the snapshot and the lock file is left behind.
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++entries;
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.rfind("KORVAN.$", 0) == 0 || name == "KORVAN.LCK") << name;
  }
  // The nineteen names of kAllNames and the lock file.
  EXPECT_EQ(entries, 20u);

  Statistics loaded;
  SetStartValues(loaded);
  ASSERT_TRUE(LoadSnapshot(run, loaded).ok());
  // Compares the counts beyond 16 bits and the history as well, so it holds only if KORVAN.$17 and
  // KORVAN.$18 were both accepted.
  EXPECT_TRUE(loaded == saved);
}

TEST(SaveSnapshot, FieldsAtKnownOffsets) {
  // `set` changes a few fields of empty tables and `expect` puts the same values into a zeroed
  // buffer of `size` bytes. The two have to be changed together.
  struct Case {
    const char* name;
    std::size_t size;
    std::function<void(Statistics&)> set;
    std::function<void(ByteBuilder&)> expect;
  };
  const Case cases[] = {
      {"KORVAN.$$1", 924,
       [](Statistics& s) {
         s.callLog.monthCalls[0][1] = 0x01020304;
         // Group 1 begins at 132, twelve cells of 11 bytes, and month 3 is its third cell: 132 + 2
         // * 11 = 154.
         s.callLog.monthCalls[1][3] = 7;
         s.users.newUsers[2] = 70000;  // group 0: saturated to its 16 bits
         s.users.newUsers[12] = -2;
       },
       [](ByteBuilder& b) {
         // The groups of the nodes have no new users: 0 in their field.
         b.I32(0, 0x01020304).I32(132 + 22, 7).I16(11 * 11 + 9, -2).I16(11 + 9, 32767);
       }},
      {"KORVAN.$$2", 28,
       [](Statistics& s) {
         s.callLog.callsBySpeed[1] = 0x0102;
         s.callLog.callsBySpeed[13] = 5;
         // Entry 14 is the last one, at 26, and its 40000 has to be stored as 32767.
         s.callLog.callsBySpeed[14] = 40000;
       },
       [](ByteBuilder& b) { b.I16(0, 0x0102).I16(24, 5).I16(26, 32767); }},
      {"KORVAN.$$3", 2449,
       [](Statistics& s) {
         s.callLog.recent[0].dayStart = 11;
         // Entry 29 begins at 29 * 79 = 2291, and its name stands 16 bytes further on.
         s.callLog.recent[29].recentName = "SYSOP";
         s.callLog.recent[30].recentSpeed = 28800;
         s.callLog.recent[28].dayCalls = 33000;
       },
       [](ByteBuilder& b) {
         // The minutes per call at 10 of each entry are 0 (the day screen's
         // own figure).
         b.I32(0, 11).Pascal(29 * 79 + 16, "SYSOP");
         b.I32(30 * 79 + 75, 28800).I16(28 * 79 + 8, 32767);
       }},
      {"KORVAN.$$4", 596,
       [](Statistics& s) {
         s.users.totalDownloads = 0x0A0B0C0D;
         s.system.fileGroupCount = 1;
         s.callLog.firstCallDateText = "5.3.97";
         // Just within 32 bits, so KORVAN.$$4 has to store it unchanged.
         s.callLog.onlineSeconds = 0x7F000001;
       },
       [](ByteBuilder& b) {
         b.I32(0, 0x0A0B0C0D).I16(60, 1).Pascal(72, "5.3.97").I32(592, 0x7F000001);
       }},
      {"KORVAN.$$5", 448,
       [](Statistics& s) {
         // The last of sixteen entries: it begins at 15 * 28 = 420 and its value stands at 444.
         s.users.topMessages.entries[15] = {"Top", 5};
       },
       [](ByteBuilder& b) { b.Pascal(15 * 28, "Top").I32(15 * 28 + 24, 5); }},
      {"KORVAN.$$6", 448,
       [](Statistics& s) {
         // The list cases differ in the entry or the value they set, so a list written to the file
         // of another would show.
         s.users.topDownloads.entries[0] = {"Scratch", 6};
       },
       [](ByteBuilder& b) { b.Pascal(0, "Scratch").I32(24, 6); }},
      {"KORVAN.$$7", 448, [](Statistics& s) { s.users.topUploads.entries[1].value = 7; },
       [](ByteBuilder& b) { b.I32(28 + 24, 7); }},
      {"KORVAN.$$8", 448, [](Statistics& s) { s.users.topDownloadKB.entries[2].value = 8; },
       [](ByteBuilder& b) { b.I32(2 * 28 + 24, 8); }},
      {"KORVAN.$$9", 448, [](Statistics& s) { s.users.topUploadKB.entries[3].value = 9; },
       [](ByteBuilder& b) { b.I32(3 * 28 + 24, 9); }},
      {"KORVAN.$10", 448, [](Statistics& s) { s.users.topCalls.entries[4].value = 10; },
       [](ByteBuilder& b) { b.I32(4 * 28 + 24, 10); }},
      {"KORVAN.$11", 448, [](Statistics& s) { s.online.topOnlineTime.entries[5].value = 11; },
       [](ByteBuilder& b) { b.I32(5 * 28 + 24, 11); }},
      {"KORVAN.$12", 272,
       [](Statistics& s) {
         s.system.levels[0] = 99;  // not stored
         s.users.levelUsers[0] = 99;
         // Level k takes 8 bytes from 8 * (k - 1): the level's own value, then its users. The
         // users of level 34 stand at 33 * 8 + 4 = 268, the last field of the file.
         s.system.levels[1] = 10;
         s.users.levelUsers[1] = 1;
         s.users.levelUsers[34] = 3;
       },
       [](ByteBuilder& b) { b.I32(0, 10).I32(4, 1).I32(33 * 8 + 4, 3); }},
      {"KORVAN.$13", 105,
       [](Statistics& s) {
         s.users.ages.users = 300;
         s.users.ages.ageCount[0] = 77;  // not stored
         s.users.ages.ageCount[1] = 1;
         // A count has one byte here, so 300 is stored as 255, while the 300 users above fit their
         // 16 bits.
         s.users.ages.ageCount[99] = 300;
         s.users.ages.ageSum = 12345;
       },
       [](ByteBuilder& b) { b.I16(0, 300).U8(2, 1).U8(100, 255).I32(101, 12345); }},
      {"KORVAN.$14", 12642,
       [](Statistics& s) {
         // Entry 300 is the last of 301 and begins at 12600, 42 bytes before the end of the file.
         s.users.birthdays[300] = {"Last", "31.12.1999", 8, 26, 1};
       },
       [](ByteBuilder& b) {
         b.Pascal(300 * 42, "Last").Pascal(300 * 42 + 24, "31.12.1999").I32(300 * 42 + 35, 8);
         b.I16(300 * 42 + 39, 26).U8(300 * 42 + 41, 1);
       }},
      {"KORVAN.$15", 2449,
       [](Statistics& s) {
         s.callLog.recent[2].recentLogin = {23, 59, 58};
       },
       [](ByteBuilder& b) {
         b.Raw(2 * 79 + 65, {23, 59, 58});
       }},
      {"KORVAN.$16", 448, [](Statistics& s) { s.users.topAbsent.entries[15].value = 2147483647; },
       [](ByteBuilder& b) { b.I32(15 * 28 + 24, 2147483647); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Statistics stats;
    c.set(stats);
    ASSERT_TRUE(SaveSnapshot(RunIn(dir), stats).ok());
    // The buffer starts zeroed and the whole file is compared, so a case also demands that every
    // byte it does not mention is zero.
    ByteBuilder expected(c.size);
    c.expect(expected);
    EXPECT_EQ(ReadFile(dir.File(c.name)), expected.str());
  }
}

// KORVAN.$17 at the offsets of its table, its CRC that of the sixteen files
// written beside it.
TEST(SaveSnapshot, WideFileAtKnownOffsets) {
  TempDir dir;
  Statistics s;
  s.callLog.callsBySpeed[1] = 40001;
  s.callLog.callsBySpeed[14] = 1000000;
  s.callLog.recent[1].dayCalls = 33000;
  s.callLog.recent[28].dayCalls = 70000;
  s.users.newUsers[12] = 41234;
  s.users.ages.users = 100000;
  s.users.ages.ageCount[1] = 256;
  s.users.ages.ageCount[99] = 1000;
  // Needs 33 bits. The file holds it as two words, the low one, 0x23456789, at 636 and the high
  // one, 1, at 640.
  s.callLog.onlineSeconds = 0x123456789;
  s.callLog.records.callsByWeekdayHour[0][0] = 11;
  s.callLog.records.callsByWeekdayHour[6][23] = 12;
  s.callLog.records.busiestDay = {2026, 12, 24};
  s.callLog.records.busiestDayCalls = 1370;
  s.callLog.records.longestCallName = "Longest Caller";
  s.callLog.records.longestCallDate = {2025, 1, 2};
  s.callLog.records.longestCallLogin = {23, 58, 59};
  s.callLog.records.longestCallSeconds = 86399;
  s.callLog.records.longestCallNode = 258;
  s.callLog.records.mostCallsName = "Busy Bee";
  s.callLog.records.mostCallsDate = {2024, 2, 29};
  s.callLog.records.mostCalls = 42;
  ASSERT_TRUE(SaveSnapshot(RunIn(dir), s).ok());
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    const std::string bytes = ReadFile(dir.File(kAllNames[i]));
    // Each result is the start of the next call, so this is one CRC over the sixteen files joined
    // in index order. Another order would give another value.
    crc = Crc32(crc, Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  ByteBuilder b(1420);
  // The header has the name of the format, its version at 8, the CRC of the sixteen files at 12
  // and the file's own size at 16.
  b.Chars(0, "KORVAN17").U16(8, 1).U32(12, crc).U32(16, 1420);
  // The 14 speeds take 56 bytes from 20, which puts the calls of days 1 to 28 at 76. These take
  // 112 bytes and end at 188.
  b.I32(20, 40001).I32(20 + 13 * 4, 1000000).I32(76, 33000).I32(76 + 27 * 4, 70000);
  // Twelve months of new users from 188, the user count at 236, then 99 ages from 240 up to the
  // seconds at 636.
  b.I32(188 + 11 * 4, 41234).I32(236, 100000).I32(240, 256).I32(240 + 98 * 4, 1000);
  b.U32(636, 0x23456789).U32(640, 0x1);
  // Weekday 6, hour 23 is number 24 * 6 + 23 = 167, the last of 168 counts. It stands at 1312, so
  // the records begin at 1316.
  b.I32(644, 11).I32(644 + 4 * (24 * 6 + 23), 12);
  b.U16(1316, 2026).U8(1318, 12).U8(1319, 24).I32(1320, 1370);
  b.Pascal(1324, "Longest Caller").U16(1360, 2025).U8(1362, 1).U8(1363, 2);
  b.U8(1364, 23).U8(1365, 58).U8(1366, 59).I32(1368, 86399).U16(1372, 258);
  b.Pascal(1376, "Busy Bee").U16(1412, 2024).U8(1414, 2).U8(1415, 29).I32(1416, 42);
  EXPECT_EQ(ReadFile(dir.File("KORVAN.$17")), b.str());
  // The sixteen files keep their 16-bit (and 8-bit) fields, saturated.
  const std::string speeds = ReadFile(dir.File("KORVAN.$$2"));
  // The bytes ff 7f are 32767 with the low byte first. Entry 1 was 40001 and entry 14 was 1000000;
  // both end at the same limit.
  EXPECT_EQ(speeds.substr(0, 2), "\xff\x7f");
  EXPECT_EQ(speeds.substr(26, 2), "\xff\x7f");
  // Age 1 had a count of 256, whose low byte is 0; the file has to show 255 instead.
  EXPECT_EQ(ReadFile(dir.File("KORVAN.$13"))[2], '\xff');
  // Crc32 is the CRC-32 of zip and PNG.
  const std::string check = "123456789";
  // The well-known check value of this CRC for the nine digits.
  EXPECT_EQ(Crc32(0, Bytes(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())),
            0xCBF43926u);
}

// A snapshot without KORVAN.$17 (written by an earlier version), or with
// one that does not belong to its sixteen files, loads with the counts of
// the sixteen files: 16 bits wide.
TEST(LoadSnapshot, WithoutItsWideFileTheSixteenFilesCountsAreShown) {
  // One count beyond 16 bits, one beyond 8 bits and one record that only KORVAN.$17 keeps:
  // together they tell which source a load used.
  Statistics wide;
  wide.callLog.callsBySpeed[14] = 40000;
  wide.users.ages.ageCount[30] = 300;
  wide.callLog.records.mostCalls = 9;
  struct Case {
    const char* what;
    std::function<void(const TempDir&, const std::string& wideFile)> damage;
    const char* said;  // on the diagnostics
  };
  const Case cases[] = {
      {"missing",
       [](const TempDir& dir, const std::string&) {
         std::filesystem::remove(dir.File("KORVAN.$17"));
       },
       "KORVAN.$17: cannot open"},
      {"of an earlier save",  // a later save by a version that writes no KORVAN.$17
       [](const TempDir& dir, const std::string& wideFile) {
         // The second save replaces all the files, and then the first save's KORVAN.$17 is put
         // back. That file is whole in itself, so only the CRC in its header can show that it
         // belongs to others.
         Statistics other;
         other.callLog.callsBySpeed[14] = 40000;
         other.users.userCount = 5;
         ASSERT_TRUE(SaveSnapshot(RunIn(dir), other).ok());
         ASSERT_TRUE(WriteFile(dir.File("KORVAN.$17"), wideFile));
       },
       "their CRC differs"},
      {"another version",
       [](const TempDir& dir, const std::string& wideFile) {
         std::string changed = wideFile;
         // The low byte of the version; the name before it and the size after it stay right, so
         // the version alone is the reason.
         changed[8] = 2;
         ASSERT_TRUE(WriteFile(dir.File("KORVAN.$17"), changed));
       },
       "version 2, this program reads version 1"},
      {"short",
       [](const TempDir& dir, const std::string& wideFile) {
         ASSERT_TRUE(WriteFile(dir.File("KORVAN.$17"), wideFile.substr(0, 1000)));
       },
       "holds 1000 of 1420 bytes"},
      {"not one",
       [](const TempDir& dir, const std::string& wideFile) {
         ASSERT_TRUE(WriteFile(dir.File("KORVAN.$17"), "KORVAN18" + wideFile.substr(8)));
       },
       "not a KORVAN.$17 file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_TRUE(SaveSnapshot(RunIn(dir), wide).ok());
    c.damage(dir, ReadFile(dir.File("KORVAN.$17")));
    std::ostringstream diagnostics;
    Statistics loaded;
    // A refused KORVAN.$17 is not an error of the load; the reason goes to the diagnostics.
    ASSERT_TRUE(LoadSnapshot(RunIn(dir, &diagnostics), loaded).ok());
    EXPECT_EQ(loaded.callLog.callsBySpeed[14], 32767);
    // The other save in that case had no user aged 30, so its own files give 0. Elsewhere 300
    // comes back as the byte limit.
    EXPECT_EQ(loaded.users.ages.ageCount[30],
              std::string_view(c.what) == "of an earlier save" ? 0 : 255);
    EXPECT_EQ(loaded.callLog.records.mostCalls, 0);
    EXPECT_NE(diagnostics.str().find(c.said), std::string::npos) << diagnostics.str();
  }
  // The same tables without damage: the exact counts come back, so the narrow ones above are due
  // to the damage alone.
  TempDir dir;
  ASSERT_TRUE(SaveSnapshot(RunIn(dir), wide).ok());
  Statistics loaded;
  ASSERT_TRUE(LoadSnapshot(RunIn(dir), loaded).ok());
  EXPECT_EQ(loaded.callLog.callsBySpeed[14], 40000);
  EXPECT_EQ(loaded.users.ages.ageCount[30], 300);
  EXPECT_EQ(loaded.callLog.records.mostCalls, 9);
}

// KORVAN.$18 at the offsets of its table: the years from the first with a
// count to the last, the speeds ascending, its CRC that of the sixteen.
TEST(SaveSnapshot, HistoryFileAtKnownOffsets) {
  TempDir dir;
  Statistics s;
  s.users.ages.unknown = 9254;
  s.callLog.monthDays[1] = 62;
  s.callLog.monthDays[12] = 31;
  // The second index counts months from 0, so 11 is December, whereas monthDays counts them from
  // 1.
  s.callLog.yearMonthCalls[125][11] = 40000;  // December 2025
  s.callLog.yearMonthCalls[127][0] = 7;       // January 2027, 2026 between without calls
  s.users.yearMonthNewUsers[99][2] = 3;       // March 1999
  // Given out of order on purpose; the file has to list 0, 33600, 115200.
  s.callLog.otherSpeedCalls = {{115200, 5}, {0, 12}, {33600, 1}};
  // The file marks an unknown age with 1, the reverse of this flag, so birthdays with known ages
  // leave only zeros.
  s.users.birthdays[1].ageKnown = false;
  s.users.birthdays[300].ageKnown = false;
  ASSERT_TRUE(SaveSnapshot(RunIn(dir), s).ok());
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    const std::string bytes = ReadFile(dir.File(kAllNames[i]));
    crc = Crc32(crc, Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  // Three years of calls, since 2026 gets a row of zeros between 2025 and 2027, one year of new
  // users and three speeds: 388 + 144 + 48 + 24 = 604 bytes.
  const std::size_t size = 388 + 48 * 3 + 48 * 1 + 8 * 3;
  ByteBuilder b(size);
  b.Chars(0, "KORVAN18").U16(8, 1).U32(12, crc).U32(16, static_cast<std::uint32_t>(size));
  b.I32(20, 9254).I32(24, 62).I32(24 + 11 * 4, 31);
  // The first year and number of years of the calls, the same pair for the new users, then the
  // number of speeds. A reader can work out the file's size from these counts.
  b.U16(72, 2025).U16(74, 3).U16(76, 1999).U16(78, 1).U16(80, 3);
  // One byte for each of 301 birthdays from 84 on. They end at 385, and three zero bytes fill up
  // to 388.
  b.U8(84 + 1, 1).U8(84 + 300, 1);
  // A count stands at 388 + 48 * row + 4 * month. January 2027 is row 2, month 0, so its 7 is at
  // 484.
  b.I32(388 + 11 * 4, 40000).I32(388 + 2 * 48, 7);
  b.I32(388 + 3 * 48 + 2 * 4, 3);
  // Pairs of speed and count follow the rows of both year tables.
  b.I32(388 + 4 * 48, 0).I32(388 + 4 * 48 + 4, 12);
  b.I32(388 + 4 * 48 + 8, 33600).I32(388 + 4 * 48 + 12, 1);
  b.I32(388 + 4 * 48 + 16, 115200).I32(388 + 4 * 48 + 20, 5);
  EXPECT_EQ(ReadFile(dir.File("KORVAN.$18")), b.str());
  // Nothing to keep but the header.
  ASSERT_TRUE(SaveSnapshot(RunIn(dir), Statistics{}).ok());
  // Saved over the longer file of before, so this also shows that nothing of the old contents
  // stays behind the header.
  EXPECT_EQ(ReadFile(dir.File("KORVAN.$18")).size(), 388u);
}

// A snapshot without KORVAN.$18 (of an earlier version), or with one that
// does not belong to its sixteen files or is damaged, loads as before: its
// tables keep their start values, said on the diagnostics.
TEST(LoadSnapshot, WithoutItsHistoryFileItsTablesStayAtTheirStart) {
  const Statistics saved = DistinctStatistics(7);
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;  // of the file's bytes; null: removed
    const char* said;
  };
  // The CRC in the header is that of the sixteen files, not of this file's own bytes. Damage
  // inside the file therefore has to be found by its name, version, size, ranges and order, and
  // each case breaks one of them.
  const Case cases[] = {
      {"missing", nullptr, "KORVAN.$18: cannot open"},
      {"another version", [](std::string& f) { f[8] = 2; }, "version 2, this program reads"},
      {"not one", [](std::string& f) { f[7] = '7'; }, "not a KORVAN.$18 file"},
      {"short", [](std::string& f) { f.resize(f.size() - 8); }, "not the size its counts give"},
      {"a byte more", [](std::string& f) { f += '\0'; }, "not the size its counts give"},
      {"years past 2155",  // from 2150, 46 years
       [](std::string& f) { f.replace(72, 2, std::string("\x66\x08")); }, "years or speeds beyond"},
      {"65 speeds", [](std::string& f) { f[80] = 65; }, "years or speeds beyond"},
      {"speeds out of order",
       [](std::string& f) {
         // A speed and its count take 8 bytes, so 16 before the end is the last speed but one. The
         // value put there is greater than the last speed, 73200, while the size and the counts
         // stay right.
         const std::size_t at = f.size() - 16;  // the last but one
         f.replace(at, 4, std::string("\x7f\x7f\x7f\x7f"));
       },
       "speeds out of order"},
      {"of other files", [](std::string& f) { f[12] ^= 1; }, "their CRC differs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_TRUE(SaveSnapshot(RunIn(dir), saved).ok());
    std::string file = ReadFile(dir.File("KORVAN.$18"));
    // An empty function stands for the case in which the file is removed.
    if (c.damage) {
      c.damage(file);
      ASSERT_TRUE(WriteFile(dir.File("KORVAN.$18"), file));
    } else {
      std::filesystem::remove(dir.File("KORVAN.$18"));
    }
    std::ostringstream diagnostics;
    Statistics loaded;
    SetStartValues(loaded);
    const RunContext run = RunIn(dir, &diagnostics);
    // The two steps of a load are called one by one because ApplyStoredSnapshot returns which
    // optional parts were taken.
    const LoadedParts parts = ApplyStoredSnapshot(run, ReadStoredSnapshot(run), loaded);
    // KORVAN.$17 and KORVAN.$18 are judged separately: refusing the history must not cost the
    // records.
    EXPECT_TRUE(parts.callLogRecords);
    EXPECT_FALSE(parts.history);
    Statistics expected = saved;
    // The saved tables with everything that only KORVAN.$18 keeps set back to its start, which for
    // the birthdays means a known age.
    expected.callLog.yearMonthCalls = {};
    expected.callLog.monthDays = {};
    expected.callLog.otherSpeedCalls.clear();
    expected.users.yearMonthNewUsers = {};
    expected.users.ages.unknown = 0;
    for (BirthdayEntry& b : expected.users.birthdays) b.ageKnown = true;
    EXPECT_TRUE(loaded == expected);
    EXPECT_NE(diagnostics.str().find(c.said), std::string::npos) << diagnostics.str();
  }
}

TEST(SaveSnapshot, ReplacesFilesThatExistUnderAnotherCase) {
  TempDir dir;
  // Present before the first save, so the save has to find these names without regard to case and
  // keep their spelling.
  ASSERT_TRUE(WriteFile(dir.File("korvan.$$4"), "old"));
  ASSERT_TRUE(WriteFile(dir.File("Korvan.$$$"), "old"));
  ASSERT_TRUE(SaveSnapshot(RunIn(dir), Statistics{}).ok());
  EXPECT_EQ(ReadFile(dir.File("korvan.$$4")).size(), 596u);
  EXPECT_EQ(ReadFile(dir.File("Korvan.$$$")), "date: 05.03.1996 clock : 09:07\r\n");
  // The names as they were (a file system that ignores case finds the
  // upper-case names as well, so the directory itself is asked).
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  // One name each: the old spelling is still there and no second file in upper case stands beside
  // it.
  EXPECT_EQ(names.count("korvan.$$4"), 1u);
  EXPECT_EQ(names.count("Korvan.$$$"), 1u);
  EXPECT_EQ(names.count("KORVAN.$$4"), 0u);
  EXPECT_EQ(names.count("KORVAN.$$$"), 0u);
}

// A directory with a complete snapshot of DistinctStatistics(1).
struct SavedSnapshot {
  TempDir dir;
  Statistics saved = DistinctStatistics(1);
  std::map<std::string, std::string> files;
  SavedSnapshot() {
    // EXPECT, not ASSERT: the fatal macros of GoogleTest return from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(SaveSnapshot(RunIn(dir), saved).ok());
    // Kept as bytes, so a test can see whether a later save changed a file and can build damaged
    // copies from whole ones.
    for (const char* name : kAllNames) files[name] = ReadFile(dir.File(name));
  }
  // Covers the stamp as well as the tables, since `files` holds every name of kAllNames.
  void ExpectUnchanged() const {
    for (const auto& [name, contents] : files) {
      SCOPED_TRACE(name);
      EXPECT_EQ(ReadFile(dir.File(name)), contents);
    }
  }
  void ExpectOnlySnapshotFiles() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      std::string name = entry.path().filename().string();
      // A temporary or a journal is not in `files`, so either one left behind fails here. The lock
      // file is allowed to stay.
      EXPECT_TRUE(files.count(name) == 1 || name == "KORVAN.LCK") << name << " left behind";
    }
  }
};

TEST(LoadSnapshot, MissingShortAndLongFiles) {
  SavedSnapshot snapshot;
  const TempDir& dir = snapshot.dir;
  std::filesystem::remove(dir.File("KORVAN.$$4"));
  // Without KORVAN.$15 the recent entries have to come from KORVAN.$$3, which the next step cuts
  // short.
  std::filesystem::remove(dir.File("KORVAN.$15"));
  // Two whole records of RecentTable and part of a third.
  ASSERT_TRUE(
      WriteFile(dir.File("KORVAN.$$3"), snapshot.files["KORVAN.$$3"].substr(0, 2 * 79 + 40)));
  // One byte short of its only record, so no speed may be taken from it.
  ASSERT_TRUE(WriteFile(dir.File("KORVAN.$$2"), snapshot.files["KORVAN.$$2"].substr(0, 27)));
  // Bytes behind the last record are passed over: the levels still load, and the diagnostics do
  // not mention this file.
  ASSERT_TRUE(WriteFile(dir.File("KORVAN.$12"), snapshot.files["KORVAN.$12"] + "extra bytes"));
  ASSERT_TRUE(WriteFile(dir.File("KORVAN.$14"), ""));

  Statistics before;
  SetStartValues(before);
  // Values other than those in KORVAN.$12, so that equal levels at the end prove they came from
  // the file.
  for (std::size_t k = 1; k <= 5; ++k) before.system.levels[k] = static_cast<std::int32_t>(k * 10);
  before.callLog.callsBySpeed[0] = 99;  // not in the file: never touched
  Statistics loaded = before;
  std::ostringstream diagnostics;
  ASSERT_TRUE(LoadSnapshot(RunIn(dir, &diagnostics), loaded).ok());

  // KORVAN.$17 belongs to other files now: the counts are those of the
  // sixteen files' narrower fields, the records keep their values.
  Statistics expected = ThroughTheSixteenFiles(snapshot.saved);
  // KORVAN.$$4 is gone, so all its totals stay as they were before the load.
  PutTotals(TotalsOf(before), expected);
  expected.callLog.callsBySpeed = before.callLog.callsBySpeed;
  // Entries 0 and 1 were whole in the cut file. The partly present third one and those after it
  // keep their earlier values.
  for (std::size_t i = 2; i < expected.callLog.recent.size(); ++i) {
    expected.callLog.recent[i] = before.callLog.recent[i];
  }
  expected.users.birthdays = before.users.birthdays;
  expected.callLog.records = before.callLog.records;
  // The parts are compared before the whole, so that a failure tells which table is wrong.
  EXPECT_TRUE(TotalsOf(loaded) == TotalsOf(expected));
  EXPECT_TRUE(loaded.callLog.recent == expected.callLog.recent);
  EXPECT_TRUE(loaded.system.levels == snapshot.saved.system.levels);
  EXPECT_TRUE(loaded == expected);
  for (const char* name :
       {"KORVAN.$$2", "KORVAN.$$3", "KORVAN.$$4", "KORVAN.$14", "KORVAN.$15", "KORVAN.$17"}) {
    EXPECT_NE(diagnostics.str().find(name), std::string::npos) << name;
  }
  EXPECT_EQ(diagnostics.str().find("KORVAN.$12"), std::string::npos);
}

TEST(LoadSnapshot, NoSnapshotLeavesTheStartValues) {
  TempDir dir;
  Statistics loaded;
  SetStartValues(loaded);
  // A level set before the load has to survive it when there is no file to replace it.
  loaded.system.levels[1] = 10;  // as LIMITS.PRO gave it
  Statistics before = loaded;
  ASSERT_TRUE(LoadSnapshot(RunIn(dir), loaded).ok());
  EXPECT_TRUE(loaded == before);
  EXPECT_EQ(ReadUpdateStamp(RunIn(dir)), "No old data found - press Y ");
}

TEST(LoadSnapshot, FifteenWinsOverThree) {
  SavedSnapshot snapshot;
  // Index 14 is KORVAN.$15. The file is whole and of the right size but comes from other tables
  // than the KORVAN.$$3 beside it.
  std::vector<std::uint8_t> other = EncodeSnapshotFile(14, DistinctStatistics(5000));
  ASSERT_TRUE(WriteFile(snapshot.dir.File("KORVAN.$15"), std::string(other.begin(), other.end())));
  Statistics loaded;
  ASSERT_TRUE(LoadSnapshot(RunIn(snapshot.dir), loaded).ok());
  // KORVAN.$17 belongs to the files saved, not to this KORVAN.$15: the
  // counts are those of the sixteen files.
  EXPECT_TRUE(loaded.callLog.recent ==
              ThroughTheSixteenFiles(DistinctStatistics(5000)).callLog.recent);
  // Only the recent entries follow the exchanged file; the totals are still those of the saved
  // snapshot.
  EXPECT_TRUE(TotalsOf(loaded) == TotalsOf(ThroughTheSixteenFiles(snapshot.saved)));
}

TEST(LoadSnapshot, DirectoryInPlaceOfAFileIsSkipped) {
  SavedSnapshot snapshot;
  std::filesystem::remove(snapshot.dir.File("KORVAN.$$5"));
  // A name that exists but cannot be read as a file. Only its own list stays empty, and the next
  // list still loads.
  std::filesystem::create_directory(snapshot.dir.File("KORVAN.$$5"));
  Statistics loaded;
  std::ostringstream diagnostics;
  ASSERT_TRUE(LoadSnapshot(RunIn(snapshot.dir, &diagnostics), loaded).ok());
  EXPECT_TRUE(loaded.users.topMessages == TopList{});
  EXPECT_TRUE(loaded.users.topDownloads == snapshot.saved.users.topDownloads);
  EXPECT_NE(diagnostics.str().find("KORVAN.$$5"), std::string::npos);
}

// A file that exists but cannot be read is said on the alerts (standard
// error in every mode), naming it and the reason.
TEST(LoadSnapshot, AFileThatCannotBeOpenedIsSaidOnTheAlerts) {
  SavedSnapshot snapshot;
  for (const char* name : {"KORVAN.$$4", "KORVAN.$$$"}) {
    std::filesystem::remove(snapshot.dir.File(name));
    std::filesystem::create_directory(snapshot.dir.File(name));
  }
  // A missing file is no alert: the text expected below names only the two directories.
  std::filesystem::remove(snapshot.dir.File("KORVAN.$$6"));
  RunContext run = RunIn(snapshot.dir);
  std::ostringstream alerts;
  run.alerts = &alerts;
  StoredSnapshot stored = ReadStoredSnapshot(run);
  EXPECT_EQ(stored.updateText, "No old data found - press Y ");
  // Compared whole, so the order counts too: the stamp is reported before the sixteen files.
  EXPECT_EQ(alerts.str(), "KORVAN: KORVAN.$$$: cannot open " + snapshot.dir.File("KORVAN.$$$") +
                              ": not a regular file\n"
                              "KORVAN: KORVAN.$$4: cannot open " +
                              snapshot.dir.File("KORVAN.$$4") + ": not a regular file\n");
}

// The stamp and the files come from one look under the lock: a save between
// the read and the use changes neither.
TEST(StoredSnapshot, TheStampBelongsToTheFiguresRead) {
  SavedSnapshot snapshot;
  RunContext run = RunIn(snapshot.dir);
  StoredSnapshot stored = ReadStoredSnapshot(run);
  // A copy with another date, so that the stamp of the second save differs from the one already
  // read.
  RunContext later = run;
  later.runDate = Date(1, 1, 2001, 0, 5);
  ASSERT_TRUE(SaveSnapshot(later, DistinctStatistics(7)).ok());
  Statistics loaded;
  SetStartValues(loaded);
  // Works from what was read before the second save; going back to the disk here would give the
  // tables of seed 7.
  ApplyStoredSnapshot(run, stored, loaded);
  EXPECT_EQ(stored.updateText, "date: 05.03.1996 clock : 09:07");
  EXPECT_TRUE(loaded == snapshot.saved);
  EXPECT_EQ(ReadUpdateStamp(run), "date: 01.01.2001 clock : 00:05");
}

// KORVAN.LCK and the temporaries of a save are never opened through a
// symbolic link: nothing is created or truncated where a planted link
// points.
TEST(SaveSnapshot, SymbolicLinksAreNotFollowed) {
  for (const char* name : {"KORVAN.LCK", "KORVAN.$$1.tmp", "KORVAN.$$$.tmp", "KORVAN.JNL.tmp"}) {
    SCOPED_TRACE(name);
    SavedSnapshot snapshot;
    TempDir elsewhere;
    ASSERT_TRUE(WriteFile(elsewhere.File("victim"), "keep me"));
    const std::string absent = elsewhere.File("absent");
    // The lock file exists from the first save and would be in the way of the link. For the
    // temporaries there is nothing to remove, which is no error.
    std::filesystem::remove(snapshot.dir.File(name));
    std::error_code linked;
    testing::MakeSymlink(elsewhere.File("victim"), snapshot.dir.File(name), linked);
    // Some systems or accounts may not create symbolic links; without one the test has nothing to
    // show.
    if (linked) GTEST_SKIP() << "no symbolic link here: " << linked.message();
    Status saved = SaveSnapshot(RunIn(snapshot.dir), DistinctStatistics(2));
    EXPECT_EQ(ReadFile(elsewhere.File("victim")), "keep me");
    // The second round uses a link to a name that does not exist. Here a file opened for creation
    // through the link would appear at its target.
    std::filesystem::remove(snapshot.dir.File(name));
    testing::MakeSymlink(absent, snapshot.dir.File(name), linked);
    ASSERT_FALSE(linked) << linked.message();
    Statistics loaded;
    (void)LoadSnapshot(RunIn(snapshot.dir), loaded);
    (void)SaveSnapshot(RunIn(snapshot.dir), DistinctStatistics(3));
    EXPECT_FALSE(std::filesystem::exists(absent));
    // A planted lock file makes the save give up with access denied, and the later save has to be
    // refused as well, or the files would have changed. A planted temporary is only removed and
    // costs the save nothing.
    if (std::string_view(name) == "KORVAN.LCK") {
      EXPECT_FALSE(saved.ok());
      EXPECT_EQ(saved.errorNumber(), kErrAccessDenied);
      snapshot.ExpectUnchanged();
    } else {
      EXPECT_TRUE(saved.ok()) << saved.message();  // a stale temporary is removed first
    }
  }
}

TEST(UpdateStamp, WrittenWithTheRunsDateAndTime) {
  struct Case {
    doorkit::DateTime date;
    const char* line;
  };
  // Day, month, hour and minute take two digits each, so the line has the same length for these
  // dates.
  const Case cases[] = {
      {Date(5, 3, 1996, 9, 7), "date: 05.03.1996 clock : 09:07\r\n"},
      {Date(31, 12, 1999, 23, 59), "date: 31.12.1999 clock : 23:59\r\n"},
      {Date(1, 1, 2001, 0, 5), "date: 01.01.2001 clock : 00:05\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    RunContext run = RunIn(dir);
    run.runDate = c.date;
    ASSERT_TRUE(SaveSnapshot(run, Statistics{}).ok());
    EXPECT_EQ(ReadFile(dir.File("KORVAN.$$$")), c.line);
  }
}

TEST(UpdateStamp, ReadsTheFirstLineUpToThirtyCharacters) {
  struct Case {
    const char* contents;
    const char* text;
  };
  // The full stamp is exactly 30 characters, so text behind it on the same line is cut off. A line
  // also ends at LF, at a lone CR or at the DOS end-of-file character 0x1A.
  const Case cases[] = {
      {"date: 31.12.1999 clock : 23:59\r\n", "date: 31.12.1999 clock : 23:59"},
      {"date: 31.12.1999 clock : 23:59 and more\r\nsecond", "date: 31.12.1999 clock : 23:59"},
      {"short\nsecond line\r\n", "short"},
      {"lone CR\rsecond", "lone CR"},
      {"no line end", "no line end"},
      {"dos end\x1a", "dos end"},
      {"", ""},
      {"\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("KORVAN.$$$"), c.contents));
    // An empty file gives an empty text, not the message for missing data; that one needs a file
    // that is absent or cannot be read.
    EXPECT_EQ(ReadUpdateStamp(RunIn(dir)), c.text);
  }
}

TEST(UpdateStamp, FoundUnderAnotherCaseOrMissing) {
  TempDir dir;
  EXPECT_EQ(ReadUpdateStamp(RunIn(dir)), "No old data found - press Y ");
  ASSERT_TRUE(WriteFile(dir.File("korvan.$$$"), "date: 01.01.2001 clock : 00:05\r\n"));
  EXPECT_EQ(ReadUpdateStamp(RunIn(dir)), "date: 01.01.2001 clock : 00:05");
  std::filesystem::remove(dir.File("korvan.$$$"));
  std::filesystem::create_directory(dir.File("KORVAN.$$$"));
  EXPECT_EQ(ReadUpdateStamp(RunIn(dir)), "No old data found - press Y ");
}

// Does what the next save does first, and nothing more: a save whose first
// step (creating the temporary of KORVAN.$$1) fails has completed an
// interrupted save, or removed its temporaries, before it fails.
void RecoverAsTheNextSaveDoes(const RunContext& run) {
  // The fault answers EIO to whatever it is asked, so the new save stops at its first step and
  // writes none of the empty tables.
  NamedWriteFault failAtOnce = [](std::string_view, WriteStep) { return EIO; };
  Status status = SaveSnapshot(run, Statistics{}, failAtOnce);
  // A failing ASSERT returns only from this helper. A caller that must not go on has to ask
  // HasFatalFailure.
  ASSERT_FALSE(status.ok());
  // The text shows where the save stopped: at creating the first temporary, and so after any
  // recovery was done.
  EXPECT_EQ(status.message().find("cannot create"), 0u) << status.message();
  EXPECT_NE(status.message().find("KORVAN.$$1.tmp"), std::string::npos) << status.message();
}

TEST(SaveSnapshot, FailureBeforeTheCommitKeepsTheOldSnapshot) {
  struct Case {
    const char* file;
    WriteStep step;
    int err;
    int errorNumber;
  };
  // Failures in the order of a save, from the first temporary to the journal. The last one is the
  // rename of the journal itself, the final moment at which the old snapshot still counts. EACCES
  // has to be reported as access denied, a full disk or an I/O error as a failed disk write.
  const Case cases[] = {
      {"KORVAN.$$1", WriteStep::kCreate, EACCES, kErrAccessDenied},
      {"KORVAN.$$7", WriteStep::kWrite, ENOSPC, kErrDiskWrite},
      {"KORVAN.$16", WriteStep::kSync, EIO, kErrDiskWrite},
      {"KORVAN.$17", WriteStep::kWrite, ENOSPC, kErrDiskWrite},
      {"KORVAN.$$$", WriteStep::kWrite, ENOSPC, kErrDiskWrite},
      {"KORVAN.JNL", WriteStep::kCreate, ENOSPC, kErrDiskWrite},
      {"KORVAN.JNL", WriteStep::kSync, EIO, kErrDiskWrite},
      {"KORVAN.JNL", WriteStep::kRename, EIO, kErrDiskWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " step " + std::to_string(static_cast<int>(c.step)));
    SavedSnapshot snapshot;
    RunContext run = RunIn(snapshot.dir);
    // Another date than that of the saved snapshot, so that a new stamp could not pass for the old
    // one.
    run.runDate = Date(1, 1, 2001, 0, 5);
    NamedWriteFault fault = [&c](std::string_view file, WriteStep step) {
      // Files are named by their final names even while the temporary is written. 0 lets the step
      // go ahead.
      return file == c.file && step == c.step ? c.err : 0;
    };
    Status status = SaveSnapshot(run, DistinctStatistics(777), fault);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.code(), Status::Code::kIoError);
    EXPECT_EQ(status.errorNumber(), c.errorNumber);
    EXPECT_NE(status.message().find(c.file), std::string::npos) << status.message();
    snapshot.ExpectUnchanged();
    // Checked without a further save: the failed one has to clear away its own temporaries.
    snapshot.ExpectOnlySnapshotFiles();
    Statistics loaded;
    ASSERT_TRUE(LoadSnapshot(run, loaded).ok());
    EXPECT_TRUE(loaded == snapshot.saved);
    EXPECT_EQ(ReadUpdateStamp(run), "date: 05.03.1996 clock : 09:07");
  }
}

TEST(SaveSnapshot, DirectoryInTheWayOfATemporaryKeepsTheOldSnapshot) {
  SavedSnapshot snapshot;
  // A directory cannot be opened for writing like a stale temporary file, so the save fails at the
  // fourth file with three temporaries already made.
  std::filesystem::create_directory(snapshot.dir.File("KORVAN.$$4.tmp"));
  Status status = SaveSnapshot(RunIn(snapshot.dir), DistinctStatistics(777));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.errorNumber(), kErrDiskWrite);
  EXPECT_NE(status.message().find("KORVAN.$$4"), std::string::npos) << status.message();
  // Put there by the test, so it has to go before the directory is checked for leftovers.
  std::filesystem::remove(snapshot.dir.File("KORVAN.$$4.tmp"));
  snapshot.ExpectUnchanged();
  snapshot.ExpectOnlySnapshotFiles();
}

TEST(SaveSnapshot, UnmappedDriveIsAnError) {
  TempDir dir;
  RunContext run = RunIn(dir);
  // A drive that is not mapped. Without drive letters on the host, the message has to name
  // KORVAN_DRIVE_Q.
  run.programDir = "Q:\\KORVAN\\";
  Status status = SaveSnapshot(run, Statistics{});
  EXPECT_FALSE(status.ok());
  // Where the host has drive letters, Q: is its own (missing) drive.
  const std::string said = doorkit::HostHasDriveLetters() ? "Q:/KORVAN/" : "KORVAN_DRIVE_Q";
  EXPECT_NE(status.message().find(said), std::string::npos) << status.message();
}

TEST(SaveSnapshot, FailureAfterTheCommitShowsTheNewSnapshotAndIsCompletedLater) {
  SavedSnapshot snapshot;
  RunContext run = RunIn(snapshot.dir);
  run.runDate = Date(1, 1, 2001, 0, 5);
  Statistics fresh = DistinctStatistics(777);
  // The renames come after the commit, so this failure can no longer bring the old snapshot back.
  NamedWriteFault fault = [](std::string_view file, WriteStep step) {
    return file == "KORVAN.$$7" && step == WriteStep::kRename ? EIO : 0;
  };
  Status status = SaveSnapshot(run, fresh, fault);
  // The save reports the failure although its data is already committed: a failed status does not
  // always mean that the old figures remain.
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("KORVAN.$$7"), std::string::npos) << status.message();
  // Six files renamed, twelve still waiting under their temporary names.
  EXPECT_TRUE(std::filesystem::exists(snapshot.dir.File("KORVAN.JNL")));
  // The file under its final name is still the old one, so the load below can be right only if it
  // follows the journal to the temporaries.
  EXPECT_EQ(ReadFile(snapshot.dir.File("KORVAN.$$7")), snapshot.files["KORVAN.$$7"]);

  Statistics loaded;
  ASSERT_TRUE(LoadSnapshot(run, loaded).ok());
  // No mixture: tables from files already renamed and from files still waiting all belong to the
  // new save.
  EXPECT_TRUE(loaded == fresh);
  EXPECT_EQ(ReadUpdateStamp(run), "date: 01.01.2001 clock : 00:05");

  RecoverAsTheNextSaveDoes(run);
  EXPECT_FALSE(std::filesystem::exists(snapshot.dir.File("KORVAN.JNL")));
  for (std::size_t i = 0; i < 16; ++i) {
    // The recovering save is given empty tables, so these bytes can only come from the interrupted
    // one.
    std::vector<std::uint8_t> bytes = EncodeSnapshotFile(i, fresh);
    EXPECT_EQ(ReadFile(snapshot.dir.File(kAllNames[i])), std::string(bytes.begin(), bytes.end()));
  }
  EXPECT_EQ(ReadFile(snapshot.dir.File("KORVAN.$$$")), "date: 01.01.2001 clock : 00:05\r\n");
  snapshot.ExpectOnlySnapshotFiles();
}

TEST(SaveSnapshot, DamagedJournalIsIgnored) {
  SavedSnapshot snapshot;
  // A journal that breaks off after its first name. It proves no commit, so the temporary beside
  // it must not be used.
  ASSERT_TRUE(WriteFile(snapshot.dir.File("KORVAN.JNL"), "KORVAN snapshot journal\nKORVAN.$$4"));
  ASSERT_TRUE(WriteFile(snapshot.dir.File("KORVAN.$$4.tmp"), "torn"));
  Statistics loaded;
  ASSERT_TRUE(LoadSnapshot(RunIn(snapshot.dir), loaded).ok());
  EXPECT_TRUE(loaded == snapshot.saved);
  RecoverAsTheNextSaveDoes(RunIn(snapshot.dir));
  // Recovery has to throw the torn temporary away instead of renaming it over KORVAN.$$4.
  snapshot.ExpectUnchanged();
  snapshot.ExpectOnlySnapshotFiles();
}

// The kill loop and the concurrent loader need processes that share the
// snapshot and die at any moment: fork() and SIGKILL.
#ifndef _WIN32

// The kill loop and the concurrent loader: every save is a generation whose
// number stands in the first and the last record of every file (and in the
// stamp's date), so a torn or mixed snapshot shows at once.
constexpr std::int32_t kGenerationMask = 0x3FFF;

// The stamp line a save writes for the run date `d`.
std::string Stamp(const doorkit::DateTime& d) {
  char text[64];
  // Without the line end, as ReadUpdateStamp returns it; a comparison with the file's bytes adds
  // CR and LF.
  std::snprintf(text, sizeof text, "date: %02d.%02d.%d clock : %02d:%02d", d.day, d.month, d.year,
                d.hour, d.minute);
  return text;
}

doorkit::DateTime DateOf(std::int32_t generation) {
  // Day, month and year alone tell generations apart: the day turns over after 28, the month after
  // 12 such turns, the year after 336. Days up to 28 exist in every month. Generation 337 gives
  // 02.01.2001, 00:37.
  return Date(1 + generation % 28, 1 + (generation / 28) % 12, 2000 + generation / 336,
              (generation / 7) % 24, generation % 60);
}

Statistics GenerationStatistics(std::int32_t g) {
  Statistics s = DistinctStatistics(g);
  // Fourteen bits, at most 16383, so the number fits a 16-bit field without being saturated.
  auto g16 = static_cast<std::int16_t>(g & kGenerationMask);
  s.callLog.monthCalls[0][1] = g;
  s.callLog.monthCalls[6][12] = g;
  s.callLog.callsBySpeed[1] = g16;
  s.callLog.callsBySpeed[14] = g16;
  s.callLog.recent[0].dayStart = g;
  s.callLog.recent[30].recentSpeed = g;
  s.users.totalDownloads = g;
  // Replaces the seconds beyond 32 bits, which KORVAN.$$4 could show only at their limit and not
  // as a generation.
  s.callLog.onlineSeconds = g;
  s.callLog.records.mostCalls = g;
  for (TopList* list :
       {&s.users.topMessages, &s.users.topDownloads, &s.users.topUploads, &s.users.topDownloadKB,
        &s.users.topUploadKB, &s.users.topCalls, &s.online.topOnlineTime, &s.users.topAbsent}) {
    list->entries[0].value = g;
    list->entries[15].value = g;
  }
  s.system.levels[1] = g;
  s.users.levelUsers[34] = g;
  s.users.ages.users = g16;
  s.users.ages.ageSum = g;
  s.users.birthdays[0].daysKey = g;
  s.users.birthdays[300].daysKey = g;
  return s;
}

// The generation of the files on disk, read at literal offsets; nullopt
// (with the reason in `why`) unless all eighteen are whole and agree.
std::optional<std::int32_t> GenerationOnDisk(const TempDir& dir, std::string& why) {
  // `first` and `last` are the offsets of the generation near both ends of a file, so a file put
  // together from two saves shows two numbers. `narrow` marks 16-bit fields, which hold the masked
  // number.
  struct Marker {
    const char* file;
    std::size_t first;
    std::size_t last;
    bool narrow;
  };
  const Marker markers[] = {
      {"KORVAN.$$1", 0, 6 * 132 + 11 * 11, false},
      {"KORVAN.$$2", 0, 26, true},
      {"KORVAN.$$3", 0, 30 * 79 + 75, false},
      {"KORVAN.$$4", 0, 592, false},
      {"KORVAN.$$5", 24, 15 * 28 + 24, false},
      {"KORVAN.$$6", 24, 15 * 28 + 24, false},
      {"KORVAN.$$7", 24, 15 * 28 + 24, false},
      {"KORVAN.$$8", 24, 15 * 28 + 24, false},
      {"KORVAN.$$9", 24, 15 * 28 + 24, false},
      {"KORVAN.$10", 24, 15 * 28 + 24, false},
      {"KORVAN.$11", 24, 15 * 28 + 24, false},
      {"KORVAN.$12", 0, 33 * 8 + 4, false},
      {"KORVAN.$13", 101, 101, false},
      {"KORVAN.$14", 35, 300 * 42 + 35, false},
      {"KORVAN.$15", 0, 30 * 79 + 75, false},
      {"KORVAN.$16", 24, 15 * 28 + 24, false},
  };
  // Puts the bytes together low one first, without the program's own decoder, so an error there
  // cannot hide here. The caller has to check the size before, since the offset is not checked.
  auto at = [](const std::string& bytes, std::size_t offset, bool narrow) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < (narrow ? 2u : 4u); ++i) {
      v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[offset + i])) << (8 * i);
    }
    return static_cast<std::int32_t>(v);
  };
  std::optional<std::int32_t> generation;
  for (std::size_t i = 0; i < 16; ++i) {
    const Marker& m = markers[i];
    std::string bytes = ReadFile(dir.File(m.file));
    // Has to come before the reads below, whose offsets are valid only in a whole file.
    if (bytes.size() != kSizes[i]) {
      why = std::string(m.file) + " has " + std::to_string(bytes.size()) + " bytes";
      return std::nullopt;
    }
    std::int32_t first = at(bytes, m.first, m.narrow);
    std::int32_t last = at(bytes, m.last, m.narrow);
    // KORVAN.$$1 comes first and sets the generation that the others have to match.
    if (!generation) generation = first;
    std::int32_t expected = m.narrow ? (*generation & kGenerationMask) : *generation;
    if (first != expected || last != expected) {
      why = std::string(m.file) + " holds " + std::to_string(first) + "/" + std::to_string(last) +
            ", KORVAN.$$1 " + std::to_string(*generation);
      return std::nullopt;
    }
  }
  // KORVAN.$17: speed entry 1 and the most calls of one user, and the CRC
  // of the sixteen files.
  std::string wide = ReadFile(dir.File("KORVAN.$17"));
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    const std::string bytes = ReadFile(dir.File(markers[i].file));
    crc = Crc32(crc, Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }
  // The size is tested first, and the || then keeps the reads of a short file from happening. 20
  // is speed entry 1, 1416 the most calls, 12 the CRC.
  if (wide.size() != 1420 || at(wide, 20, false) != (*generation & kGenerationMask) ||
      at(wide, 1416, false) != *generation ||
      static_cast<std::uint32_t>(at(wide, 12, false)) != crc) {
    why = "KORVAN.$17 of " + std::to_string(wide.size()) + " bytes is not of generation " +
          std::to_string(*generation);
    return std::nullopt;
  }
  std::string stamp = ReadFile(dir.File("KORVAN.$$$"));
  if (stamp != Stamp(DateOf(*generation)) + "\r\n") {
    why = "stamp \"" + stamp + "\" for generation " + std::to_string(*generation);
    return std::nullopt;
  }
  return generation;
}

// The generation that LoadSnapshot gives; nullopt unless every table and
// the stamp agree. The stamp is read after the tables, under a lock of its
// own (as a door session reads it before its question and loads after), so
// while another node saves it may belong to a later whole snapshot; with
// `sameStamp` false that is allowed.
std::optional<std::int32_t> GenerationLoaded(const RunContext& run, std::string& why,
                                             bool sameStamp = true) {
  Statistics s;
  (void)LoadSnapshot(run, s);
  // One value names the generation; the comparison below builds all its tables again, so a single
  // table from another save is found. The load's own status is not needed: tables left empty do
  // not match either.
  std::int32_t g = s.callLog.monthCalls[0][1];
  std::string stamp = ReadUpdateStamp(run);
  if (!(s == GenerationStatistics(g))) {
    why = "loaded tables are not all of generation " + std::to_string(g);
    return std::nullopt;
  }
  bool stampFits = stamp == Stamp(DateOf(g));
  // Tries only later generations, fewer than 2000 of them, and only if the caller allows it. A
  // stamp older than the tables is refused in both modes.
  for (std::int32_t later = g + 1; !sameStamp && !stampFits && later < g + 2000; ++later) {
    stampFits = stamp == Stamp(DateOf(later));
  }
  if (!stampFits) {
    why = "stamp \"" + stamp + "\" loaded with generation " + std::to_string(g);
    return std::nullopt;
  }
  return g;
}

RunContext GenerationRun(const TempDir& dir, std::int32_t g) {
  RunContext run = RunIn(dir);
  // The date follows from the generation, so the stamp of a save can be checked against its
  // tables.
  run.runDate = DateOf(g);
  return run;
}

// Forks a child that saves generations from..., one after another, until
// it is killed.
pid_t StartSaver(const TempDir& dir, std::int32_t from) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // The loop has no end, so the child never returns into the test code or runs the destructors
    // of the parent's objects. The caller has to end it with Stop and check for a failed fork,
    // which gives -1.
    for (std::int32_t g = from;; ++g)
      (void)SaveSnapshot(GenerationRun(dir, g), GenerationStatistics(g));
  }
  return pid;
}

void Stop(pid_t pid) {
  ::kill(pid, SIGKILL);
  // Waiting makes sure that the saver is gone before anyone looks at its files, and leaves no
  // zombie. SIGKILL cannot be caught, so the save gets no chance to tidy up.
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// The kill loop runs in memory where there is a tmpfs: a killed process
// loses nothing that fsync would have saved, and the loop then takes a
// fraction of the time that syncing to a disk costs.
void KillLoop(const TempDir& dir, int kills) {
  std::int32_t generation = 1;
  auto started = std::chrono::steady_clock::now();
  // The first save makes sure there is a snapshot to fall back on, and its duration sets the range
  // of the delays below.
  ASSERT_TRUE(SaveSnapshot(GenerationRun(dir, 1), GenerationStatistics(1)).ok());
  auto saveTime = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - started)
                      .count();
  // A fixed seed, so the draws repeat from run to run; the moments they hit still depend on the
  // machine.
  std::mt19937 random(2024);
  // From 0 to one and a half saves and 200 microseconds: a save of 1000 gives delays up to 1700.
  // The kills thus fall before, during and shortly after the first save of the child.
  std::uniform_int_distribution<long> delay(0, 3 * saveTime / 2 + 200);
  int interruptedAfterCommit = 0;
  int newGenerations = 0;
  started = std::chrono::steady_clock::now();
  for (int kill = 0; kill < kills; ++kill) {
    pid_t pid = StartSaver(dir, generation + 1);
    ASSERT_GT(pid, 0);
    // Every fifth kill, beginning with the fifth.
    if (kill % 5 == 4) {
      // Now and then the saver is let through one whole save before the
      // kill, however slow the machine is at the moment, so that the loop
      // also sees new snapshots land.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      std::string ignored;
      while (std::chrono::steady_clock::now() < deadline) {
        std::optional<std::int32_t> now = GenerationLoaded(GenerationRun(dir, 0), ignored);
        // A load whose stamp belongs to a later save gives nullopt and is simply tried again.
        // After five seconds the kill comes anyway.
        if (now && *now > generation) break;
        ::usleep(1000);
      }
    } else {
      ::usleep(static_cast<useconds_t>(delay(random)));
    }
    Stop(pid);
    // Asked before the recovery below, which removes the journal. One that is still there means
    // that the kill came between the commit and the end of the renames.
    if (std::filesystem::exists(dir.File("KORVAN.JNL"))) ++interruptedAfterCommit;

    std::string why;
    // Loads before any recovery, so the loader itself has to cope with what the killed save left.
    std::optional<std::int32_t> loaded = GenerationLoaded(GenerationRun(dir, 0), why);
    ASSERT_TRUE(loaded) << "after kill " << kill << ": " << why;
    ASSERT_GE(*loaded, generation) << "after kill " << kill << ": an older snapshot came back";
    if (*loaded > generation) ++newGenerations;
    // The next child starts above what was found, so anything older would be noticed in the next
    // round.
    generation = *loaded;
    RecoverAsTheNextSaveDoes(GenerationRun(dir, 0));
    // A failed ASSERT in the helper only left the helper, so the loop has to stop here itself.
    if (::testing::Test::HasFatalFailure()) return;
    // After recovery the files under their final names have to be whole too, without a journal to
    // explain them.
    std::optional<std::int32_t> onDisk = GenerationOnDisk(dir, why);
    ASSERT_TRUE(onDisk) << "after kill " << kill << ": " << why;
    ASSERT_EQ(*onDisk, generation) << "after kill " << kill;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      std::string name = entry.path().filename().string();
      // The names of the snapshot files and of the lock all have ten characters, while a temporary
      // has fourteen. The journal has ten as well and is therefore excluded by name.
      ASSERT_TRUE(name.size() == 10 && name.rfind("KORVAN.", 0) == 0 && name != "KORVAN.JNL")
          << "after kill " << kill << ": " << name << " left behind";
    }
  }
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - started)
                     .count();
  std::printf(
      "%d kills in %lld ms (one save %lld us): %d with a new snapshot, %d after the "
      "commit, before the last rename\n",
      kills, static_cast<long long>(elapsed), static_cast<long long>(saveTime), newGenerations,
      interruptedAfterCommit);
  // Without a new snapshot the loop would only have proved that the first one stays readable.
  EXPECT_GT(newGenerations, 0);
}

TEST(SnapshotCrashSafety, KilledSaveLeavesOneWholeSnapshot) {
  TempDir dir("/dev/shm");
  KillLoop(dir, 250);
}

TEST(SnapshotCrashSafety, KilledSaveOnDiskLeavesOneWholeSnapshot) {
  TempDir dir;
  // Far fewer kills than in memory, since each save here waits for the disk.
  KillLoop(dir, 20);
}

TEST(SnapshotCrashSafety, LoaderSeesOneWholeSnapshotWhileAnotherNodeSaves) {
  TempDir dir("/dev/shm");
  // Saved before the child starts, so even the first load has a whole snapshot to find.
  ASSERT_TRUE(SaveSnapshot(GenerationRun(dir, 1), GenerationStatistics(1)).ok());
  pid_t pid = StartSaver(dir, 2);
  ASSERT_GT(pid, 0);
  std::int32_t last = 1;
  int changes = 0;
  for (int load = 0; load < 300; ++load) {
    std::string why;
    // The saver may finish between reading the tables and reading the stamp, so a later stamp is
    // allowed.
    std::optional<std::int32_t> loaded = GenerationLoaded(GenerationRun(dir, 0), why, false);
    // The child has to be stopped before the ASSERT, which returns from the test and would leave
    // it saving for ever. The check of the order below does the same.
    if (!loaded) Stop(pid);
    ASSERT_TRUE(loaded) << "load " << load << ": " << why;
    if (*loaded < last) Stop(pid);
    // A later load may find the same snapshot again but never an older one.
    ASSERT_GE(*loaded, last);
    if (*loaded != last) ++changes;
    last = *loaded;
  }
  Stop(pid);
  // Only printed, not checked: how many saves land between the loads depends on the speed of the
  // machine.
  std::printf("300 loads during saves saw %d new snapshots\n", changes);
}

#endif

}  // namespace
}  // namespace korvan
