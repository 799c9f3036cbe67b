#include "analysis/user_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <random>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/analysis_fixture.h"
#include "calendar/date_time.h"
#include "store/snapshot.h"
#include "store/snapshot_records.h"
#include "support/byte_builder.h"

namespace korvan {
namespace {

using testing::AnalysisFixture;
using testing::ByteBuilder;
using testing::Date;

// Tests fill these fields by position, so their order must not change: User{"u", "01-01-26", 0,
// 10, calls} relies on messages and security standing before the calls.
struct User {
  std::string name;
  std::string lastDate = "03-01-26";
  std::uint16_t msgsPosted = 0;
  std::uint16_t security = 10;
  std::uint32_t timesCalled = 0;
  std::int32_t uploads = 0;
  std::int32_t downloads = 0;
  std::int32_t uploadKB = 0;
  std::int32_t downloadKB = 0;
  std::string firstDate = "01-15-20";
  std::string birthDate = "07-01-80";
};

std::string Record(const User& u) {
  ByteBuilder b(1016, '\x5a');  // filler where the scan must not look
  // Each field has a fixed offset. The birth date starts at 896, so byte 905 is the place of its
  // possible third year digit; the blank there is no digit.
  b.Pascal(0, u.name)
      .Pascal(425, u.lastDate)
      .U16(448, u.msgsPosted)
      .U16(450, u.security)
      .U32(456, u.timesCalled)
      .I32(460, u.uploads)
      .I32(464, u.downloads)
      .I32(468, u.uploadKB)
      .I32(472, u.downloadKB)
      .Pascal(887, u.firstDate)
      .Pascal(896, u.birthDate)
      .U8(905, ' ');
  return b.str();
}

std::string Records(const std::vector<User>& users) {
  std::string out;
  for (const User& u : users) out += Record(u);
  return out;
}

class ScanUsersTest : public ::testing::Test {
 protected:
  Status Scan(const std::vector<User>& users) {
    // Each call replaces the user file, but the fixture's statistics are not reset in between.
    f.WriteUsers("USERS.BBS", Records(users));
    return ScanUsers(f.Input(), f.Results(), f.terminal);
  }
  AnalysisFixture f;
};

TEST_F(ScanUsersTest, GoldenRecordFillsTotalsListsAndCounters) {
  f.stats.system.levels[1] = 20;
  f.settings.yearSetting = 26;
  User u{"Anna Berg", "02-14-26", 7, 20, 0x00030009, 11, 13, 17, 19, "03-02-26", "04-01-90"};
  ASSERT_TRUE(Scan({u}).ok());
  const SystemTotals t = TotalsOf(f.stats);
  EXPECT_EQ(t.totalMessages, 7);
  EXPECT_EQ(t.totalUploads, 11);
  EXPECT_EQ(t.totalDownloads, 13);
  EXPECT_EQ(t.totalUploadKB, 17);
  EXPECT_EQ(t.totalDownloadKB, 19);
  EXPECT_EQ(t.userCount, 1);
  // All 32 bits of 0x00030009 (its low 16 bits, 9, were taken before).
  EXPECT_EQ(t.usersByCalls[2], 0);
  EXPECT_EQ(t.usersByCalls[6], 1);
  EXPECT_EQ(f.stats.users.levelUsers[1], 1);
  EXPECT_EQ(f.stats.users.newUsers[3], 1);
  EXPECT_EQ(f.stats.users.ages.users, 1);
  EXPECT_EQ(f.stats.users.ages.ageCount[36], 1);
  EXPECT_EQ(f.stats.users.ages.ageSum, 36);
  EXPECT_EQ(f.stats.users.topCalls.entries[15].value, 0x00030009);
  EXPECT_EQ(f.stats.users.topMessages.entries[15].value, 7);
  EXPECT_EQ(f.stats.users.topUploads.entries[15].value, 11);
  EXPECT_EQ(f.stats.users.topDownloads.entries[15].value, 13);
  EXPECT_EQ(f.stats.users.topUploadKB.entries[15].value, 17);
  EXPECT_EQ(f.stats.users.topDownloadKB.entries[15].value, 19);
  std::int32_t lastCall = 0;
  ASSERT_TRUE(DateToCount(0, 2026, 2, 14, 0, 0, 0, lastCall));
  EXPECT_EQ(f.stats.users.topAbsent.entries[15].value, lastCall);
  EXPECT_EQ(f.stats.users.topAbsent.entries[15].name, "Anna Berg");
  EXPECT_EQ(f.stats.users.topAbsent.entries[14].value, kAbsentStartValue);
  // 1 April is three days after 28 March in months of 30 days.
  EXPECT_EQ(f.stats.users.birthdays[300].name, "Anna Berg");
  EXPECT_EQ(f.stats.users.birthdays[300].dateText, "01.04.1990");
  EXPECT_EQ(f.stats.users.birthdays[300].daysKey, 4);
  EXPECT_EQ(f.stats.users.birthdays[300].age, 35);
}

TEST_F(ScanUsersTest, ProgressLineAndCursor) {
  // Eleven users show both kinds of progress update: 10 as a round number and 11 as the last
  // record. The cursor then goes to the top left corner.
  std::vector<User> users(11, User{"x"});
  ASSERT_TRUE(Scan(users).ok());
  const std::string expected =
      "\x1b[2;1Hanalysing Userdata - [    11]->"
      "\x1b[2;30H     0\x1b[2;30H    10\x1b[2;30H    11\x1b[1;1H";
  EXPECT_EQ(f.sink.bytes(), expected);
}

TEST_F(ScanUsersTest, EmptyFileLeavesStartValues) {
  ASSERT_TRUE(Scan({}).ok());
  EXPECT_EQ(f.sink.bytes(), "\x1b[2;1Hanalysing Userdata - [     0]->");
  EXPECT_EQ(f.stats.users.userCount, 0);
  EXPECT_EQ(f.stats.users.ages.users, 0);
  EXPECT_EQ(f.stats.users.topAbsent.entries[15].value, kAbsentStartValue);
}

TEST_F(ScanUsersTest, MissingFileIsAnErrorNamingIt) {
  // The main user file is required, so the scan fails here, whereas a missing extended file is
  // skipped.
  Status status = ScanUsers(f.Input(), f.Results(), f.terminal);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.errorNumber(), kErrFileNotFound);
  EXPECT_NE(status.message().find("USERS.BBS"), std::string::npos);
  EXPECT_NE(f.diagnostics.str().find(f.dir.path() + "/users/USERS.BBS"), std::string::npos);
}

TEST_F(ScanUsersTest, ShortTailIsIgnoredAndReported) {
  f.WriteUsers("USERS.BBS", Record(User{"a"}) + std::string(100, 'x'));
  ASSERT_TRUE(ScanUsers(f.Input(), f.Results(), f.terminal).ok());
  EXPECT_EQ(f.stats.users.userCount, 1);
  EXPECT_NE(f.diagnostics.str().find("100 bytes"), std::string::npos);
}

// Times called with all its 32 bits, in the buckets and in TopCalls; `was`
// is what the low 16 bits gave (the bucket, and the value ranked).
TEST_F(ScanUsersTest, CallBucketsAndTopCallsTakeAllOfTimesCalled) {
  const struct {
    std::uint32_t calls;
    int bucket;  // 0: none, 1..7 the buckets from "once" to "over 100"
    int wasBucket;
    std::int32_t ranked;
    std::int32_t wasRanked;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {1, 1, 1, 1, 1},
      {2, 2, 2, 2, 2},
      {5, 2, 2, 5, 5},
      {6, 3, 3, 6, 6},
      {10, 3, 3, 10, 10},
      {11, 4, 4, 11, 11},
      {25, 4, 4, 25, 25},
      {26, 5, 5, 26, 26},
      {50, 5, 5, 50, 50},
      {51, 6, 6, 51, 51},
      {100, 6, 6, 100, 100},
      {101, 7, 7, 101, 101},
      {65536, 7, 0, 65536, 0},
      {65537, 7, 1, 65537, 1},
      {70000, 7, 7, 70000, 4464},
      {0xFFFFFFFF, 0, 7, 0, 65535},  // -1, as ProBoard's signed field holds it: no calls
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.calls);
    AnalysisFixture g;
    g.WriteUsers("USERS.BBS", Record(User{"u", "01-01-26", 0, 10, c.calls}));
    ASSERT_TRUE(ScanUsers(g.Input(), g.Results(), g.terminal).ok());
    const SystemTotals t = TotalsOf(g.stats);
    const std::int32_t buckets[] = {t.usersByCalls[0], t.usersByCalls[1], t.usersByCalls[2],
                                    t.usersByCalls[3], t.usersByCalls[4], t.usersByCalls[5],
                                    t.usersByCalls[6]};
    for (int b = 1; b <= 7; ++b) EXPECT_EQ(buckets[b - 1], b == c.bucket ? 1 : 0) << b;
    EXPECT_EQ(g.stats.users.topCalls.entries[15].value, c.ranked);
    EXPECT_EQ(t.userCount, 1);
  }
}

TEST_F(ScanUsersTest, EveryEntryOfALevelCounts) {
  f.stats.system.levels[1] = 10;
  f.stats.system.levels[2] = 20;
  f.stats.system.levels[3] = 10;
  ASSERT_TRUE(
      Scan({User{"a", "", 0, 10}, User{"b", "", 0, 20}, User{"c", "", 0, 30}, User{"d", "", 0, 10}})
          .ok());
  EXPECT_EQ(f.stats.users.levelUsers[1], 2);
  EXPECT_EQ(f.stats.users.levelUsers[2], 1);
  EXPECT_EQ(f.stats.users.levelUsers[3], 2);
  EXPECT_EQ(f.stats.users.levelUsers[4], 0);  // level 0: no user has security 0
}

// Random levels (repeated ones, level 0, values no security can have) and
// random securities: every entry counts the users whose security equals its
// level, a count near its maximum stopping there.
TEST_F(ScanUsersTest, RandomLevelsCountTheirUsers) {
  std::mt19937 random(29);
  const std::int32_t levels[] = {0, 10, 20, 30, 100, 65535, -1, 65536, 70000};
  for (int k = 1; k <= kLevels; ++k) {
    f.stats.system.levels[k] = levels[random() % std::size(levels)];
  }
  f.stats.system.levels[7] = 20;
  f.stats.users.levelUsers[7] = std::numeric_limits<std::int32_t>::max() - 3;
  const SystemTables startLevels = f.stats.system;
  const UserTables startUsers = f.stats.users;
  std::vector<User> users;
  for (int n = 0; n < 400; ++n) {
    User u;
    u.name = "u" + std::to_string(n);
    u.security = static_cast<std::uint16_t>(random() % 3 == 0 ? random() : levels[random() % 6]);
    users.push_back(u);
  }
  ASSERT_TRUE(Scan(users).ok());
  for (int k = 1; k <= kLevels; ++k) {
    const std::int64_t count = std::count_if(users.begin(), users.end(), [&](const User& u) {
      return u.security == startLevels.levels[k];
    });
    const std::int64_t expected = std::min<std::int64_t>(startUsers.levelUsers[k] + count,
                                                         std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(f.stats.system.levels[k], startLevels.levels[k]) << k;
    EXPECT_EQ(f.stats.users.levelUsers[k], expected) << k;
  }
  EXPECT_EQ(f.stats.users.levelUsers[7], std::numeric_limits<std::int32_t>::max());
}

// A birth date whose year lost its last digit (length byte 9, no digit
// after the field) gives no age: before, it was taken as the decade's last
// year not after today, and the 2000s' births all stood at one age (17 in
// 2026, none of 18 to 26), the 2010s' at 7. An empty date gave the age
// YEAR - 1900 (126), summed into the average. Both count as unknown now,
// in none of the table's users, slots and sum.
TEST_F(ScanUsersTest, AgesOnlyOfBirthDatesThatGiveThem) {
  f.settings.yearSetting = 26;  // 2026
  auto born = [](std::string date, std::uint8_t length = 0, char ninth = ' ') {
    User u{"u"};
    u.birthDate = std::move(date);
    std::string record = Record(u);
    if (length != 0) record[896] = static_cast<char>(length);
    record[905] = ninth;
    return record;
  };
  const struct {
    std::string record;
    int age;  // 0: not in a slot
    bool known;
  } users[] = {
      {born("01-01-96"), 30, true},
      {born("01-01-27"), 99, true},
      {born("05-05-26"), 0, true},              // age 0: no slot, summed
      {born("09-09-11", 9, '0'), 16, true},     // 2010, the ninth character kept
      {born("09-09-11", 9, '~'), 0, false},     // 201?, was 2019: age 7
      {born("03-04-10", 9, '\x08'), 0, false},  // 200?, was 2009: age 17
      {born("12-31-10", 9, 'N'), 0, false},     // 200?, was 2009: age 17
      {born(""), 0, false},                     // was age 126
      {born("13-40-80"), 0, false},             // no day of a year
  };
  std::string all;
  for (const auto& u : users) all += u.record;
  f.WriteUsers("USERS.BBS", all);
  ASSERT_TRUE(ScanUsers(f.Input(), f.Results(), f.terminal).ok());
  const AgeStats& ages = f.stats.users.ages;
  std::array<std::int32_t, 100> slots{};
  std::int32_t sum = 0, known = 0, unknown = 0;
  for (const auto& u : users) {
    if (u.age > 0) ++slots[static_cast<std::size_t>(u.age)];
    if (u.known) sum += u.age, ++known;
    if (!u.known) ++unknown;
  }
  EXPECT_EQ(ages.ageCount, slots);
  EXPECT_EQ(ages.ageCount[7] + ages.ageCount[17], 0);
  EXPECT_EQ(ages.ageSum, sum);
  EXPECT_EQ(ages.users, known);
  EXPECT_EQ(ages.unknown, unknown);
  EXPECT_EQ(f.stats.users.userCount, known + unknown);
}

// 300 users of one age: the age table counts them all (its 8-bit field in
// KORVAN.$13, and the screen before, stopped at 255), and the users beyond
// 32767 (a 16-bit field there).
TEST_F(ScanUsersTest, AgeCountsAndUsersAreWide) {
  f.settings.yearSetting = 96;
  User u{"u"};
  u.birthDate = "01-01-66";
  ASSERT_TRUE(Scan(std::vector<User>(300, u)).ok());
  EXPECT_EQ(f.stats.users.ages.ageCount[30], 300);
  EXPECT_EQ(f.stats.users.ages.ageSum, 300 * 30);
  const std::vector<std::uint8_t> ages = EncodeSnapshotFile(12, f.stats);  // KORVAN.$13
  EXPECT_EQ(DecodeU8(ages, 31), 255);
  EXPECT_EQ(DecodeI16(ages, 0), 300);

  AnalysisFixture big;
  big.WriteUsers("USERS.BBS", testing::Repeat(Record(User{"v"}), 40000));
  ASSERT_TRUE(ScanUsers(big.Input(), big.Results(), big.terminal).ok());
  EXPECT_EQ(big.stats.users.ages.users, 40000);
  EXPECT_EQ(big.stats.users.userCount, 40000);
  EXPECT_EQ(DecodeI16(EncodeSnapshotFile(12, big.stats), 0), 32767);
}

TEST_F(ScanUsersTest, NewUsersFromYearOn) {
  const struct {
    std::int16_t year;
    const char* first;
    int march;
  } cases[] = {{96, "03-15-97", 1},  {96, "03-15-95", 0},   {26, "03-15-26", 1},
               {126, "03-15-25", 0}, {2025, "03-15-25", 1}, {26, "13-15-26", 0},
               {26, "", 0},          {0, "03-15-26", 1},    {0, "03-15-25", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    AnalysisFixture g;
    g.settings.yearSetting = c.year;
    User u{"u"};
    u.firstDate = c.first;
    g.WriteUsers("USERS.BBS", Record(u));
    ASSERT_TRUE(ScanUsers(g.Input(), g.Results(), g.terminal).ok());
    EXPECT_EQ(g.stats.users.newUsers[3], c.march);
  }
}

// The new users of every month by their first call. USERS.BBS holds the
// users in the order of their first calls, so a year whose last digit is
// lost is the latest of its decade not after the first calls after it: a
// BBS of 2019 to 2026 keeps its years. Read on its own (the decade's latest
// year not after today), every first call of the 2020s fell into 2026.
TEST_F(ScanUsersTest, NewUsersOfEveryMonthKeepTheirYearsInFileOrder) {
  f.settings.yearSetting = 26;  // today 28 March 2026
  auto firstCall = [](std::string date, bool lost) {
    User u{"u"};
    u.firstDate = std::move(date);
    std::string record = Record(u);
    if (lost) record[887] = 9;  // "MM-DD-1Y" of 9 characters, the ninth taken
    return record;
  };
  const struct {
    const char* first;
    bool lost;
    int year;  // where it counts; 0: nowhere
  } users[] = {
      {"05-01-99", false, 1999}, {"11-30-11", true, 2019}, {"02-14-12", true, 2020},
      {"10-01-12", true, 2020},  {"03-03-12", true, 2021}, {"13-01-12", true, 0},
      {"12-01-12", true, 2021},  {"06-06-12", true, 2022}, {"01-01-12", true, 2023},
      {"07-07-12", true, 2023},  {"02-02-12", true, 2024}, {"08-08-12", true, 2024},
      {"04-04-12", true, 2025},  {"12-24-12", true, 2025}, {"02-02-26", false, 2026},
      {"03-28-12", true, 2026},  // today
  };
  std::string all;
  for (const auto& u : users) all += firstCall(u.first, u.lost);
  f.WriteUsers("USERS.BBS", all);
  ASSERT_TRUE(ScanUsers(f.Input(), f.Results(), f.terminal).ok());
  MonthsOfYears expected{};
  for (const auto& u : users) {
    const int month = (u.first[0] - '0') * 10 + (u.first[1] - '0');
    if (u.year != 0) ++expected[static_cast<std::size_t>(u.year - 1900)][month - 1u];
  }
  for (std::size_t y = 0; y < expected.size(); ++y) {
    for (std::size_t m = 0; m < 12; ++m) {
      EXPECT_EQ(f.stats.users.yearMonthNewUsers[y][m], expected[y][m]) << 1900 + y << "-" << m + 1;
    }
  }
  // Screen A's new users of YEAR on keep the dates' own reading: the
  // February first calls of 2020, 2024 and 2026.
  EXPECT_EQ(f.stats.users.newUsers[2], 3);
}

// Dates of 2026 as ProBoard writes them: "03-15-126" into the eight
// characters of the field, the next field's write over the "6". The two
// digits "12" read 2012 before: a user who called today was absent 14 years
// and no new user of 2026.
TEST_F(ScanUsersTest, DatesWithTheirLastDigitLostReadAsTheYearsOfToday) {
  f.settings.yearSetting = 26;
  User u{"Today Caller"};
  u.lastDate = "03-15-126";
  u.firstDate = "03-02-126";
  std::string record = Record(u);
  record[434] = 'N';  // the attribute byte over the last call's "6"
  ASSERT_EQ(record[425], 9);
  ASSERT_EQ(record[896], 8);  // the birth date's length over the first call's "6"
  f.WriteUsers("USERS.BBS", record);
  ASSERT_TRUE(ScanUsers(f.Input(), f.Results(), f.terminal).ok());
  std::int32_t lastCall = 0;
  ASSERT_TRUE(DateToCount(0, 2026, 3, 15, 0, 0, 0, lastCall));
  EXPECT_EQ(f.stats.users.topAbsent.entries[15].value, lastCall);
  EXPECT_EQ(f.stats.users.newUsers[3], 1);
}

// A drop file without counters (DOOR32.SYS, DORINFOn.DEF): the caller's
// own counters come from the caller's record, matched as the sysop is
// (trimmed, without regard to case), wherever it stands in the file; the
// places count the records before it too. Before, the caller's counters
// were 0 and every place the number of all users.
TEST_F(ScanUsersTest, WithoutCountersTheCallersOwnRecordGivesThem) {
  const std::vector<User> users = {
      User{"Ann", "", 3, 10, 50, 1, 2, 3, 4},  //
      User{"Bob", "", 9, 10, 20, 9, 9, 9, 9},  //
      User{"  jane CALLER ", "", 5, 10, 30, 2, 8, 4, 6},
      User{"Dan", "", 1, 10, 10, 0, 0, 0, 0},          //
      User{"Jane Caller", "", 7, 10, 99, 0, 0, 0, 0},  // a second match: the first counts
  };
  struct Case {
    const char* caller;
    std::int32_t calls;
    std::array<std::int32_t, 6> rank;  // calls, downloads, down KB, uploads, up KB, messages
  };
  const Case cases[] = {
      {"Jane Caller", 30, {3, 2, 2, 2, 2, 3}},
      {"Ann", 50, {2, 3, 3, 3, 3, 4}},
      // Not in USERS.BBS: the drop file's zeros, tied with Dan's and the
      // second Jane's zeros.
      {"Nobody", 0, {6, 4, 4, 4, 4, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    AnalysisFixture g;
    g.run.caller.name = c.caller;
    g.WriteUsers("USERS.BBS", Records(users));
    ASSERT_TRUE(ScanUsers(g.Input(), g.Results(), g.terminal).ok());
    EXPECT_EQ(g.standing.callerCounters.calls, c.calls);
    EXPECT_EQ(g.standing.callerRank, c.rank);
    EXPECT_TRUE(g.standing.placesCounted);
    // One pass of its own gives the same, for a session that did not scan.
    CallerStanding alone;
    ASSERT_TRUE(CountCallerPlaces(g.run, alone).ok());
    EXPECT_EQ(alone.callerRank, c.rank);
    EXPECT_TRUE(alone.callerCounters == g.standing.callerCounters);
    EXPECT_TRUE(alone.placesCounted);
  }
  AnalysisFixture g;
  g.run.caller.name = "Jane Caller";
  g.WriteUsers("USERS.BBS", Records(users));
  ASSERT_TRUE(ScanUsers(g.Input(), g.Results(), g.terminal).ok());
  const doorkit::CallerCounters own = g.standing.callerCounters;
  EXPECT_EQ(own.messagesPosted, 5);
  EXPECT_EQ(own.uploads, 2);
  EXPECT_EQ(own.downloads, 8);
  EXPECT_EQ(own.uploadKB, 4);
  EXPECT_EQ(own.downloadKB, 6);
  // With counters in the drop file they are the caller's, as before.
  g.run.caller.hasCounters = true;
  g.run.caller.counters = {0, 10, 0, 0, 0, 0};
  CallerStanding given;
  ASSERT_TRUE(CountCallerPlaces(g.run, given).ok());
  EXPECT_EQ(given.callerCounters.calls, 10);
  EXPECT_EQ(given.callerRank[CallerStanding::kCalls], 5);
}

// The caller's place is one more than the users with a greater value:
// users tied with the caller share the best place they can have. Before, it
// counted every user of at least the caller's value, the worst place of the
// tie ("14. Vikram Pacheco 25" in the list, "You 20" in the own row).
TEST_F(ScanUsersTest, CallerPlacesGiveTiesTheirBestPlace) {
  const struct {
    const char* what;
    std::vector<std::uint32_t> calls;  // of the users in file order
    std::int32_t mine;
    std::int32_t place;
  } cases[] = {
      {"tied with two, one above", {25, 30, 25, 25}, 25, 2},
      {"tied with all", {7, 7, 7}, 7, 1},
      {"alone on top", {3, 9, 1}, 9, 1},
      {"last, below everyone", {3, 9, 1}, 0, 4},
      {"between, no tie", {3, 9, 1}, 5, 2},
      {"no users", {}, 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AnalysisFixture g;
    g.run.caller.counters.calls = c.mine;
    std::vector<User> users;
    for (std::uint32_t calls : c.calls) users.push_back(User{"u", "", 0, 10, calls});
    g.WriteUsers("USERS.BBS", Records(users));
    ASSERT_TRUE(ScanUsers(g.Input(), g.Results(), g.terminal).ok());
    EXPECT_EQ(g.standing.callerRank[CallerStanding::kCalls], c.place);
    CallerStanding alone;
    alone.callerRank.fill(99);
    ASSERT_TRUE(CountCallerPlaces(g.run, alone).ok());
    EXPECT_EQ(alone.callerRank[CallerStanding::kCalls], c.place);
  }
  // Each category by its own counter: a ties with the caller in each, b or
  // c is above.
  f.run.caller.counters = {5, 3, 2, 10, 100, 0};  // messages, calls, up, down, upKB, downKB
  ASSERT_TRUE(Scan({User{"a", "", 5, 10, 3, 2, 10, 100, 0}, User{"b", "", 4, 10, 9, 1, 11, 99, 1},
                    User{"c", "", 9, 10, 1, 3, 9, 200, -1}})
                  .ok());
  EXPECT_EQ(f.standing.callerRank, (std::array<std::int32_t, 6>{2, 2, 2, 2, 2, 2}));
}

TEST_F(ScanUsersTest, SysopAndExcludedUsersStayOutOfTheLists) {
  f.system.config.sysopName = "Sysop";
  f.exclude.entries[0] = "*** TOP 15 Excluded Users ***";
  f.exclude.entries[1] = "  Ex User  ";
  for (std::size_t i = 2; i < f.exclude.entries.size(); ++i) f.exclude.entries[i] = "filler";
  const std::string longName = "A Name Longer Than Twenty-Three";
  User sysop{" Sysop", "", 1, 10, 50, 0, 50};
  User excluded{"Ex User", "", 1, 10, 40, 0, 40};
  User upper{"EX USER", "", 1, 10, 30, 0, 30};
  User other{longName, "", 1, 10, 20, 0, 20};
  sysop.birthDate = excluded.birthDate = upper.birthDate = "03-30-80";
  ASSERT_TRUE(Scan({sysop, excluded, upper, other}).ok());
  EXPECT_EQ(f.stats.users.topCalls.entries[15].name, "EX USER");
  EXPECT_EQ(f.stats.users.topCalls.entries[14].name, longName.substr(0, 23));
  EXPECT_EQ(f.stats.users.topCalls.entries[13].name, "");
  EXPECT_EQ(f.stats.users.totalDownloads, 140);
  // The sysop has a birthday, the excluded user none; of equal keys the
  // user read later stands first.
  EXPECT_EQ(f.stats.users.birthdays[299].name, "EX USER");
  EXPECT_EQ(f.stats.users.birthdays[300].name, " Sysop");
  EXPECT_EQ(f.stats.users.birthdays[298].daysKey, 0);
}

TEST_F(ScanUsersTest, EmptyNameIsExcludedWhileTheTableHasAnEmptyEntry) {
  ASSERT_TRUE(Scan({User{"   ", "", 0, 10, 5}}).ok());
  EXPECT_EQ(f.stats.users.topCalls.entries[15].value, 0);
  EXPECT_EQ(f.stats.users.usersByCalls[1], 1);  // 2 to 5 calls
}

TEST_F(ScanUsersTest, AbsenceListNeedsADateWithACount) {
  const struct {
    const char* last;
    bool enters;
  } cases[] = {{"12-31-69", false}, {"01-01-70", true}, {"06-17-99", true},
               {"02-30-20", false}, {"", false},        {"03-01-10", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    AnalysisFixture g;
    g.WriteUsers("USERS.BBS", Record(User{"u", c.last}));
    ASSERT_TRUE(ScanUsers(g.Input(), g.Results(), g.terminal).ok());
    EXPECT_EQ(g.stats.users.topAbsent.entries[15].name == "u", c.enters);
  }
}

// The users whose level is at least EXCLUDESECURITY, names as stored, in
// file order (EXCLUDE writes them to KORVAN.EXC); 0 takes every user.
TEST_F(ScanUsersTest, UsersAtOrAboveTheLevelAreListedToExclude) {
  const struct {
    std::int32_t excludeSecurity;
    std::vector<std::string> listed;
  } cases[] = {{50, {" High ", "Equal"}}, {0, {" High ", "Low", "Equal"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.excludeSecurity);
    AnalysisFixture g;
    g.settings.excludeSecurity = c.excludeSecurity;
    g.WriteUsers("USERS.BBS", Records({User{" High ", "", 0, 100}, User{"Low", "", 0, 49},
                                       User{"Equal", "", 0, 50}}));
    std::vector<std::string> listed;
    AnalysisResults out = g.Results();
    out.usersToExclude = &listed;
    ASSERT_TRUE(ScanUsers(g.Input(), out, g.terminal).ok());
    EXPECT_EQ(listed, c.listed);
  }
  // Without a list to fill nothing is listed (nor written).
  ASSERT_TRUE(Scan({User{"a", "", 0, 0}}).ok());
  EXPECT_FALSE(std::filesystem::exists(f.dir.File("KORVAN.EXC")));
}

// One person's birth date seen from one day. The age is compared just when the key is not 0,
// because a birthday that is not filed has none.
struct BirthdayCase {
  const char* what;
  doorkit::DateTime today;
  const char* birth;
  std::int32_t daysKey;  // 0: not filed
  std::int16_t age;
};

TEST(AddBirthday, WindowOfThirtyDayMonths) {
  using testing::Date;
  const BirthdayCase cases[] = {
      {"3 April from 28 March", Date(2026, 3, 28), "04-03-90", 6, 35},
      {"5 April from 28 March", Date(2026, 3, 28), "04-05-90", 8, 35},
      {"6 April from 28 March", Date(2026, 3, 28), "04-06-90", 0, 0},
      {"27 March from 28 March", Date(2026, 3, 28), "03-27-90", 0, 0},
      {"today", Date(2026, 3, 28), "03-28-90", 1, 36},
      {"1 February on 31 January", Date(2026, 1, 31), "02-01-00", 1, 26},
      {"2 January from 28 December", Date(2026, 12, 28), "01-02-90", 0, 0},
      {"empty date", Date(2026, 1, 1), "", 0, 0},
  };
  for (const BirthdayCase& c : cases) {
    SCOPED_TRACE(c.what);
    BirthdayTable table{};
    ByteBuilder b(20);
    b.Pascal(0, c.birth);
    const std::string& s = b.str();
    UserDate date = DecodeUserDate(Bytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()),
                                   0, c.today);
    AddBirthday("Name", date, false, c.today, table);
    EXPECT_EQ(table[300].daysKey, c.daysKey);
    if (c.daysKey != 0) {
      EXPECT_EQ(table[300].age, c.age);
      EXPECT_EQ(table[300].isToday, c.daysKey == 1 ? 1 : 0);
    }
  }
}

// A birth year that lost its last digit: the birthday is filed (day and
// month are whole) with its age marked as not known.
TEST(AddBirthday, ABirthYearWithoutItsLastDigitHasNoKnownAge) {
  BirthdayTable table{};
  UserDate date;
  date.month = 3;
  date.day = 30;
  date.year = 109;  // the decade's guess
  date.yearLost = true;
  date.monthText = "03";
  date.dayText = "30";
  AddBirthday("Guess", date, false, Date(2026, 3, 28), table);
  date.yearLost = false;
  AddBirthday("Known", date, false, Date(2026, 3, 28), table);
  EXPECT_EQ(table[299].name, "Known");
  EXPECT_TRUE(table[299].ageKnown);
  EXPECT_EQ(table[300].name, "Guess");
  EXPECT_FALSE(table[300].ageKnown);
  EXPECT_EQ(table[300].dateText, "30.03.2009");
}

TEST(AddBirthday, DateTextAndTieOrder) {
  BirthdayTable table{};
  UserDate first;
  first.month = 4;
  first.day = 1;
  first.year = 100;
  first.monthText = "04";
  first.dayText = "01";
  AddBirthday("First user with a long name", first, false, Date(2026, 3, 28), table);
  AddBirthday("Second", first, false, Date(2026, 3, 28), table);
  AddBirthday("Excluded", first, true, Date(2026, 3, 28), table);
  EXPECT_EQ(table[299].name, "Second");
  // Cut after 23 characters, which keeps the blank behind "long".
  EXPECT_EQ(table[300].name, "First user with a long ");
  // The day is put before the month, and 100 is written as the full year 2000.
  EXPECT_EQ(table[300].dateText, "01.04.2000");
  EXPECT_EQ(table[300].age, 25);
  // The excluded third user adds no entry, so the place below the other two is still unused.
  EXPECT_EQ(table[298].daysKey, 0);
}

}  // namespace
}  // namespace korvan
