// The scans in parts: however a file is cut, its parts merged in file order
// give the tables, the caller's standing and the progress bytes of one pass.

#include "analysis/scan_parts.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/analysis_fixture.h"
#include "analysis/record_builders.h"
#include "analysis/top_list.h"

namespace korvan {
namespace {

using testing::AnalysisFixture;
using testing::Call;
using testing::Date;
using testing::User;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Every way of cutting `records` records into 1 .. `most` parts of nearly
// equal length.
std::vector<std::vector<PartRange>> Cuts(std::uint64_t records, std::uint64_t most) {
  std::vector<std::vector<PartRange>> all;
  for (std::uint64_t parts = 1; parts <= most; ++parts) all.push_back(CutIntoParts(records, parts));
  return all;
}

TEST(CutIntoParts, RunsOfNearlyEqualLengthThatCoverTheFile) {
  const struct {
    std::uint64_t records, parts, made;
  } cases[] = {{10, 3, 3}, {10, 10, 10}, {10, 20, 10}, {0, 4, 1}, {7, 0, 1}, {1000001, 16, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + " records in " + std::to_string(c.parts));
    const std::vector<PartRange> cuts = CutIntoParts(c.records, c.parts);
    ASSERT_EQ(cuts.size(), c.made);
    EXPECT_EQ(cuts.front().from, 0u);
    EXPECT_EQ(cuts.back().to, c.records);
    for (std::size_t p = 1; p < cuts.size(); ++p) EXPECT_EQ(cuts[p].from, cuts[p - 1].to);
    for (const PartRange& cut : cuts) EXPECT_LE(cut.to - cut.from, c.records / c.made + 1);
  }
}

// A sum that reaches a limit and comes back: the parts' sums, applied in
// order, are the sum of SaturatingAdd over all values, wherever it is cut.
TEST(SaturatingSum, PartsGiveTheSumOfOnePass) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int32_t> any(kMin, kMax);
  std::uniform_int_distribution<int> kind(0, 3);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::int32_t> values(40);
    for (std::int32_t& v : values) {
      const int k = kind(random);
      v = k == 0 ? kMax : (k == 1 ? kMin : (k == 2 ? any(random) % 1000 : any(random)));
    }
    std::int32_t expected = 0;
    for (std::int32_t v : values) SaturatingAdd(expected, v);
    for (const auto& cuts : Cuts(values.size(), 6)) {
      std::int32_t sum = 0;
      for (const PartRange& cut : cuts) {
        SaturatingSum<std::int32_t> part;
        for (std::uint64_t i = cut.from; i < cut.to; ++i) part.Add(values[i]);
        sum = part.After(sum);
      }
      ASSERT_EQ(sum, expected) << "round " << round << ", " << cuts.size() << " parts";
    }
  }
}

// Offers of few distinct values (so, many ties), in both directions and for
// every number of parts: the merged list is the list of one pass, entry 0
// (what the last offer left there) included.
TEST(MergeTopCandidates, TheListOfOnePassOverAllOffers) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    const bool descending = round % 2 == 1;
    const std::size_t offers = static_cast<std::size_t>(round % 45);
    std::uniform_int_distribution<std::int32_t> value(round % 3 == 0 ? -2 : 0, 5);
    std::vector<std::pair<std::string, std::int32_t>> all;
    for (std::size_t k = 0; k < offers; ++k) {
      std::int32_t v = value(random);
      if (descending && v == 5) v = kAbsentStartValue;  // equal to the start values
      all.emplace_back("User number " + std::to_string(k) + " with a long name", v);
    }
    TopList start;
    if (descending) {
      for (TopEntry& e : start.entries) e.value = kAbsentStartValue;
    }
    TopList expected = start;
    for (const auto& [name, v] : all) {
      descending ? OfferDescending(expected, name, v) : OfferAscending(expected, name, v);
    }
    for (const auto& cuts : Cuts(all.size(), 7)) {
      std::vector<TopCandidates> parts(cuts.size(), TopCandidates(descending));
      for (std::size_t p = 0; p < cuts.size(); ++p) {
        for (std::uint64_t k = cuts[p].from; k < cuts[p].to; ++k) {
          parts[p].Offer(all[k].first, all[k].second, k);
        }
      }
      std::vector<const TopCandidates*> pointers;
      for (const TopCandidates& part : parts) pointers.push_back(&part);
      TopList merged = start;
      MergeTopCandidates(pointers, merged);
      ASSERT_TRUE(merged == expected) << "round " << round << ", " << cuts.size() << " parts";
    }
  }
}

// --- the call log --------------------------------------------------------

// A log with what a cut can break: a long day, days that take turns around
// midnight (calls logged in the order they end), records without a date
// among them, equal longest calls in different days, two users who reach
// the same most calls on different days, two busiest days of as many calls,
// and last 29 callers over several days; the run date puts the last days
// into the window.
std::vector<Call> AwkwardLog() {
  std::vector<Call> log;
  auto add = [&log](std::uint8_t day, std::string name, std::uint8_t inH, std::uint8_t outH) {
    Call c;
    c.day = day;
    c.name = std::move(name);
    c.inH = inH;
    c.outH = outH;
    c.outM = 0;
    c.speed = 2400 * (1 + static_cast<std::int32_t>(log.size() % 7));
    c.node = static_cast<std::uint16_t>(log.size() % 9);
    log.push_back(c);
  };
  for (int i = 0; i < 120; ++i) add(1, "User " + std::to_string(i * 7 % 60), 9, 10);
  add(1, "Long One", 1, 9);  // 8 hours, the first of the longest
  for (int i = 0; i < 40; ++i) {
    // Around midnight: calls of the 1st that end on the 2nd among the 2nd's.
    add(i % 3 == 0 ? 1 : 2, "Night " + std::to_string(i % 4), 23, 0);
    if (i % 11 == 0) {
      Call undated;
      undated.day = 3;
      undated.month = 0;
      undated.name = "No Date";
      log.push_back(undated);
    }
  }
  add(2, "Long Two", 2, 10);  // 8 hours as well: not the longest
  for (int i = 0; i < 6; ++i) add(2, "Busy Bee", 12, 13);
  for (int i = 0; i < 6; ++i) add(4, "Other Bee", 12, 13);  // as many: the first stays
  // Two busiest days of as many calls: the first stays. Among their calls
  // 97 speeds outside the speed table, more than the 64 that are listed,
  // first met in both days; then calls of other years.
  for (int i = 0; i < 300; ++i) {
    add(i < 150 ? 6 : 7, "Day " + std::to_string(i % 50), 8, 9);
    if (i % 3 != 0) log.back().speed = 1000 + i % 97;
  }
  for (int i = 0; i < 20; ++i) {
    add(static_cast<std::uint8_t>(1 + i % 9), "Old Timer", 8, 9);
    log.back().year = static_cast<std::uint8_t>(90 + i % 5);
  }
  for (int day = 1; day <= 5; ++day) {
    for (int i = 0; i < 9 + day; ++i) {
      add(static_cast<std::uint8_t>(day), "Last " + std::to_string(i % 3), 14, 15);
    }
  }
  return log;
}

struct CallLogRun {
  CallLogTables tables;
  std::string progress;
};

CallLogRun ScanInParts(AnalysisFixture& f, const std::vector<PartRange>& cuts) {
  doorkit::RecordReader file;
  EXPECT_TRUE(OpenCallLog(f.run, file));
  CallLogRun run;
  SetUpDayWindow(f.run, run.tables);
  std::vector<CallLogPart> parts(cuts.size());
  for (std::size_t p = 0; p < cuts.size(); ++p) {
    parts[p].range = cuts[p];
    for (std::size_t e = 0; e < run.tables.recent.size(); ++e) {
      parts[p].tables.recent[e].dayStart = run.tables.recent[e].dayStart;
    }
    doorkit::StringSink sink;
    doorkit::Terminal terminal(sink, doorkit::Emulation::kAnsi);
    EXPECT_TRUE(ScanCallLogPart(file, 0, parts[p], terminal).ok());
    run.progress += sink.bytes();
  }
  EXPECT_TRUE(MergeCallLogParts(file, 0, parts, run.tables).ok());
  return run;
}

TEST(ScanCallLogPart, EveryCutGivesTheTablesOfOnePass) {
  AnalysisFixture f(Date(1997, 3, 5));
  const std::vector<Call> log = AwkwardLog();
  f.WriteProBoard("BINLOG.PB", testing::CallRecords(log));
  SetUpDayWindow(f.run, f.stats.callLog);
  ASSERT_TRUE(ScanCallLog(f.run, f.stats.callLog, f.terminal).ok());
  const CallLogTables& one = f.stats.callLog;
  ASSERT_EQ(one.records.longestCallName, "Long One");
  ASSERT_EQ(one.records.mostCallsName, "Busy Bee");
  ASSERT_EQ(one.records.busiestDay, (CallDate{1997, 3, 6}));
  ASSERT_EQ(one.otherSpeedCalls.size(), kListedOtherSpeeds);
  ASSERT_GT(one.monthDays[3], 0);
  ASSERT_GT(one.yearMonthCalls[92][2], 0);
  ASSERT_GT(one.recent[28].dayCalls, 0);
  // Up to parts of 6 records (days over cuts, days of several parts, cuts
  // among the last 29 records), and a part for each record.
  std::vector<std::vector<PartRange>> all = Cuts(log.size(), log.size() / 6);
  all.push_back(CutIntoParts(log.size(), log.size()));
  for (const auto& cuts : all) {
    CallLogRun parts = ScanInParts(f, cuts);
    ASSERT_TRUE(parts.tables == one) << cuts.size() << " parts";
    ASSERT_EQ(parts.progress, f.sink.bytes()) << cuts.size() << " parts";
  }
}

// A log of one day (no cut can fall inside it), and a log whose dates are
// all none: the first part takes every record, the others none.
TEST(ScanCallLogPart, APartWithoutTheStartOfADayIsEmpty) {
  for (std::uint8_t month : {std::uint8_t{3}, std::uint8_t{0}}) {
    SCOPED_TRACE(month == 0 ? "no dates" : "one day");
    AnalysisFixture f(Date(1997, 3, 5));
    std::string file;
    for (int i = 0; i < 50; ++i) {
      Call c;
      c.month = month;
      c.name = "User " + std::to_string(i % 7);
      file += testing::CallRecord(c);
    }
    f.WriteProBoard("BINLOG.PB", file);
    SetUpDayWindow(f.run, f.stats.callLog);
    ASSERT_TRUE(ScanCallLog(f.run, f.stats.callLog, f.terminal).ok());
    CallLogRun parts = ScanInParts(f, CutIntoParts(50, 6));
    EXPECT_TRUE(parts.tables == f.stats.callLog);
    EXPECT_EQ(parts.progress, f.sink.bytes());
  }
}

// --- the user files --------------------------------------------------------

// 700 users of few distinct values (ties everywhere), most with a birthday
// in the coming week (more than the table's 300, of equal keys), the sysop
// and excluded users among them, sums that reach both limits of 32 bits and
// come back, and the caller twice (the first counts).
std::vector<User> AwkwardUsers() {
  std::vector<User> users;
  std::mt19937 random(5);
  std::uniform_int_distribution<int> small(0, 4);
  const char* birthdays[] = {"03-28-80", "03-30-91", "04-02-77", "04-04-85", "06-01-70"};
  for (int i = 0; i < 700; ++i) {
    User u;
    u.name = i % 97 == 5 ? "Sam Sysop" : (i % 89 == 3 ? "Ex User" : "User " + std::to_string(i));
    u.msgsPosted = static_cast<std::uint16_t>(small(random));
    u.security = static_cast<std::uint16_t>(small(random) == 0 ? 100 : 10);
    u.timesCalled = static_cast<std::uint32_t>(small(random) * 10);
    u.uploads = small(random);
    u.uploadKB = u.uploads / 3;
    u.downloads = i == 100 || i == 101 ? kMax : (i == 400 ? kMin : small(random) - 2);
    u.downloadKB = u.downloads / 3;
    u.lastDate = small(random) == 0 ? ""
                                    : "0" + std::to_string(1 + small(random)) + "-1" +
                                          std::to_string(small(random)) + "-25";
    u.birthDate = birthdays[small(random)];
    u.birthYearLost = i % 5 == 0;
    // First calls in the order of the file, those of the 2020s with their
    // year's last digit lost.
    const int month = 1 + i * 11 / 700;
    u.firstDate =
        (month < 10 ? "0" : "") + std::to_string(month) + "-15-" + (i < 350 ? "19" : "12");
    u.firstYearLost = i >= 350;
    users.push_back(u);
  }
  users[300].name = "Jane Caller";
  users[300].timesCalled = 20;
  users[650].name = "  jane CALLER ";
  users[650].timesCalled = 40;
  return users;
}

struct UserRun {
  UserTables users;
  OnlineTables online;
  CallerStanding standing;
  std::vector<std::string> excluded;
  std::string progress;
};

// The scans of the user files in parts, from the statistics `start`.
UserRun ScanUsersInParts(const AnalysisFixture& f, const Statistics& start,
                         const std::vector<PartRange>& userCuts, std::uint64_t extCuts) {
  UserRun run;
  Statistics stats = start;
  ProBoardSystem system = f.system;
  const AnalysisResults out{system, stats, run.standing, &run.excluded};
  doorkit::StringSink sink;
  doorkit::Terminal terminal(sink, doorkit::Emulation::kAnsi);
  doorkit::RecordReader file;
  EXPECT_TRUE(OpenUsers(f.run, file).ok());
  std::vector<UserPart> parts(userCuts.size());
  for (std::size_t p = 0; p < parts.size(); ++p) {
    parts[p].range = userCuts[p];
    EXPECT_TRUE(ScanUserPart(f.Input(), out, f.run.Now(), file, parts[p], terminal).ok());
  }
  MergeUserParts(f.Input(), parts, file.recordCount(), f.run.Now(), out);
  EndUserProgress(file.recordCount(), terminal);
  doorkit::RecordReader extFile;
  EXPECT_TRUE(OpenExtendedUsers(f.run, extFile).ok());
  std::vector<ExtUserPart> extParts;
  for (const PartRange& cut : CutIntoParts(extFile.recordCount(), extCuts)) {
    extParts.emplace_back().range = cut;
    EXPECT_TRUE(ScanExtendedUserPart(f.Input(), out, extFile, extParts.back(), terminal).ok());
  }
  MergeExtendedUserParts(extParts, out);
  run.users = stats.users;
  run.online = stats.online;
  run.progress = sink.bytes();
  return run;
}

TEST(ScanUserPart, EveryCutGivesTheTablesAndTheStandingOfOnePass) {
  const std::vector<User> users = AwkwardUsers();
  std::string userFile;
  std::string extFile;
  for (std::size_t i = 0; i < users.size(); ++i) {
    userFile += testing::UserRecord(users[i]);
    extFile += testing::ExtUserRecord(users[i].name,
                                      users[i].downloads / 2 + static_cast<std::int32_t>(i % 3));
  }
  // A caller whose counters come from the caller's own record, and a caller
  // (the maintenance run's empty one) whose counters are the drop file's.
  for (const char* caller : {"Jane Caller", ""}) {
    SCOPED_TRACE(std::string("caller \"") + caller + "\"");
    AnalysisFixture f;
    f.WriteUsers("USERS.BBS", userFile);
    f.WriteUsers("USERSPB.BBS", extFile);
    f.run.caller.name = caller;
    f.system.config.sysopName = "Sam Sysop";
    f.settings.excludeSecurity = 100;
    f.exclude.entries[1] = "Ex User";
    f.stats.system.levels[1] = 10;
    f.stats.system.levels[2] = 100;
    const Statistics start = f.stats;
    std::vector<std::string> excluded;
    AnalysisResults out = f.Results();
    out.usersToExclude = &excluded;
    ASSERT_TRUE(ScanUsers(f.Input(), out, f.terminal).ok());
    ASSERT_TRUE(ScanExtendedUsers(f.Input(), out, f.terminal).ok());
    ASSERT_NE(f.stats.users.birthdays[1].daysKey, 0) << "a full table";
    std::int64_t plain = 0;
    for (const User& u : users) plain += u.downloads;
    ASSERT_NE(f.stats.users.totalDownloads, plain) << "a sum that reached a limit";
    ASSERT_GT(f.stats.users.ages.unknown, 0);
    std::int64_t ofThe2020s = 0;
    for (int year = 120; year < 130; ++year) {
      for (std::int32_t n : f.stats.users.yearMonthNewUsers[year]) ofThe2020s += n;
    }
    ASSERT_GT(ofThe2020s, 0) << "years read from the first calls after them";
    for (const auto& cuts : Cuts(users.size(), 24)) {
      UserRun parts = ScanUsersInParts(f, start, cuts, cuts.size() % 5 + 1);
      ASSERT_TRUE(parts.users == f.stats.users) << cuts.size() << " parts";
      ASSERT_TRUE(parts.online == f.stats.online) << cuts.size() << " parts";
      ASSERT_EQ(parts.standing.callerRank, f.standing.callerRank) << cuts.size() << " parts";
      ASSERT_TRUE(parts.standing.callerCounters == f.standing.callerCounters);
      ASSERT_EQ(parts.standing.callerOnlineMinutes, f.standing.callerOnlineMinutes);
      ASSERT_TRUE(parts.standing.placesCounted);
      ASSERT_EQ(parts.excluded, excluded);
      ASSERT_EQ(parts.progress, f.sink.bytes()) << cuts.size() << " parts";
    }
  }
}

}  // namespace
}  // namespace korvan
