#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/analysis_fixture.h"
#include "analysis/record_builders.h"
#include "store/snapshot.h"
#include "support/byte_builder.h"

namespace korvan {
namespace {

using testing::AnalysisFixture;
using testing::ByteBuilder;
using testing::Call;
using testing::Date;

class CallLogTest : public ::testing::Test {
 protected:
  CallLogTest() : f(Date(1997, 3, 5)) { SetUpDayWindow(f.run, f.stats.callLog); }
  Status Scan(const std::vector<Call>& calls) {
    f.WriteProBoard("BINLOG.PB", testing::CallRecords(calls));
    return ScanCallLog(f.run, f.stats.callLog, f.terminal);
  }
  AnalysisFixture f;
};

TEST(SetUpDayWindow, DayStartsOfTheLast28Days) {
  AnalysisFixture f(Date(1997, 3, 5));
  SetUpDayWindow(f.run, f.stats.callLog);
  EXPECT_EQ(f.stats.callLog.recent[1].dayStart, 855187200);
  EXPECT_EQ(f.stats.callLog.recent[28].dayStart, 857520000);
  EXPECT_EQ(f.stats.callLog.recent[29].dayStart, 857606400);
  EXPECT_EQ(f.stats.callLog.recent[0].dayStart, 0);
  EXPECT_EQ(f.stats.callLog.recent[30].dayStart, 0);
  AnalysisFixture bad(Date(1969, 12, 31));
  SetUpDayWindow(bad.run, bad.stats.callLog);
  EXPECT_EQ(bad.stats.callLog.recent[29].dayStart, 86400);
  EXPECT_EQ(bad.stats.callLog.recent[1].dayStart, -27 * 86400);
}

TEST_F(CallLogTest, GoldenRecord) {
  Call c;
  c.name = "A caller with a name of 26";
  c.city = "A city name of 24 chars.";
  c.node = 3;
  c.speed = 14400;
  ASSERT_TRUE(Scan({c}).ok());
  EXPECT_EQ(f.stats.callLog.monthCalls[0][3], 1);
  EXPECT_EQ(f.stats.callLog.monthCalls[3][3], 1);
  EXPECT_EQ(f.stats.callLog.callsBySpeed[4], 1);
  EXPECT_EQ(f.stats.callLog.callsBySpeed[14], 1);
  const RecentEntry& r = f.stats.callLog.recent[1];
  EXPECT_EQ(r.recentName, "A caller with a name of");
  EXPECT_EQ(r.recentCity, "A city name of 24 cha");
  EXPECT_EQ(r.recentDay, 5);
  EXPECT_EQ(r.recentMonth, 3);
  EXPECT_EQ(r.recentLogin, (std::array<std::uint8_t, 3>{10, 0, 0}));
  EXPECT_EQ(r.recentLogout, (std::array<std::uint8_t, 3>{10, 30, 0}));
  EXPECT_EQ(r.recentNode, 3);  // 16 bits; the KB counter after it is not part of it
  EXPECT_EQ(r.recentSpeed, 14400);
  EXPECT_EQ(f.stats.callLog.recent[28].dayCalls, 1);
  EXPECT_EQ(f.stats.callLog.recent[28].daySeconds, 1800);
  EXPECT_EQ(f.stats.callLog.onlineSeconds, 1800);
  // 5 March 1997 was a Wednesday.
  const CallLogRecords& records = f.stats.callLog.records;
  EXPECT_EQ(records.callsByWeekdayHour[2][10], 1);
  EXPECT_EQ(records.busiestDay, (CallDate{1997, 3, 5}));
  EXPECT_EQ(records.busiestDayCalls, 1);
  EXPECT_EQ(records.longestCallName, "A caller with a name of 26");
  EXPECT_EQ(records.longestCallSeconds, 1800);
  EXPECT_EQ(records.longestCallNode, 3);
  EXPECT_EQ(records.mostCalls, 1);
  EXPECT_EQ(f.stats.callLog.firstCallDateText, "5.3.97");
  EXPECT_EQ(f.stats.callLog.lastCallDateText, "5.3.97");
  EXPECT_EQ(f.stats.callLog.firstCallDate, 857520000);
  EXPECT_EQ(f.sink.bytes(), "\x1b[1;1Hanalysing BBS data - [     1]\x1b[1;30H     1");
}

TEST_F(CallLogTest, ShortNameKeepsItsNuls) {
  ASSERT_TRUE(Scan({Call{}}).ok());
  EXPECT_EQ(f.stats.callLog.recent[1].recentName, std::string("Caller") + std::string(17, '\0'));
}

TEST_F(CallLogTest, SpeedTable) {
  const std::pair<std::int32_t, int> cases[] = {
      {2400, 1},   {9600, 2},   {12000, 3},   {14400, 4},  {16800, 5},  {19200, 6},
      {21600, 7},  {24000, 8},  {26400, 9},   {28800, 10}, {38400, 11}, {64000, 12},
      {33600, 13}, {57600, 13}, {115200, 13}, {0, 13},     {300, 13},   {1200, 13}};
  std::vector<Call> calls;
  for (const auto& [speed, entry] : cases) {
    Call c;
    c.speed = speed;
    calls.push_back(c);
  }
  ASSERT_TRUE(Scan(calls).ok());
  std::array<std::int32_t, 15> expected{};
  for (const auto& [speed, entry] : cases) ++expected[static_cast<std::size_t>(entry)];
  expected[14] = static_cast<std::int32_t>(std::size(cases));
  EXPECT_EQ(f.stats.callLog.callsBySpeed, expected);
}

// Every speed outside the screen's twelve is counted on its own, 0 (a local
// or telnet call) among them; the twelve stay in their entries. Of more
// distinct speeds than the tables list, the first ones the log holds are.
TEST_F(CallLogTest, OtherSpeedsOneByOne) {
  std::vector<Call> calls;
  for (std::int32_t speed : {0, 33600, 28800, 0, 115200, 33600, 0, 2400}) {
    Call c;
    c.speed = speed;
    calls.push_back(c);
  }
  ASSERT_TRUE(Scan(calls).ok());
  EXPECT_EQ(f.stats.callLog.otherSpeedCalls,
            (std::map<std::int32_t, std::int32_t>{{0, 3}, {33600, 2}, {115200, 1}}));
  EXPECT_EQ(f.stats.callLog.callsBySpeed[kSpeedOther], 6);

  AnalysisFixture g(Date(1997, 3, 5));
  std::string file;
  for (std::int32_t n = 0; n < 100; ++n) {
    Call c;
    c.speed = 100000 + n % 70;  // 70 speeds, the first 30 twice
    file += testing::CallRecord(c);
  }
  g.WriteProBoard("BINLOG.PB", file);
  ASSERT_TRUE(ScanCallLog(g.run, g.stats.callLog, g.terminal).ok());
  const auto& listed = g.stats.callLog.otherSpeedCalls;
  ASSERT_EQ(listed.size(), kListedOtherSpeeds);
  EXPECT_EQ(listed.begin()->first, 100000);
  EXPECT_EQ(listed.rbegin()->first, 100000 + static_cast<int>(kListedOtherSpeeds) - 1);
  EXPECT_EQ(listed.at(100000), 2);
  EXPECT_EQ(g.stats.callLog.callsBySpeed[kSpeedOther], 100);
}

// The calls of each month of each year, and the days of each calendar
// month from the first record to the last: what screen A divides a month's
// calls by (two Januaries of calls spread over 62 days, not over 31).
TEST_F(CallLogTest, MonthsOfEveryYearAndTheDaysEachMonthCovers) {
  const struct {
    const char* what;
    Call first, last;
    std::array<std::int32_t, 13> days;
  } cases[] = {
      {"two years less a few days",
       Call{20, 1, 125},
       Call{15, 1, 127},
       {0, 12 + 31 + 15, 56, 62, 60, 62, 60, 62, 62, 60, 62, 60, 62}},
      {"one day", Call{5, 3, 126}, Call{5, 3, 126}, {0, 0, 0, 1}},
      {"a leap February", Call{1, 2, 124}, Call{29, 2, 124}, {0, 0, 29}},
      {"the last before the first", Call{5, 3, 126}, Call{4, 3, 126}, {}},
      {"the first without a date", Call{31, 4, 126}, Call{4, 5, 126}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AnalysisFixture g(Date(2027, 1, 15));
    g.WriteProBoard("BINLOG.PB", testing::CallRecord(c.first) +
                                     testing::CallRecord(Call{7, 6, 126}) +
                                     testing::CallRecord(c.last));
    ASSERT_TRUE(ScanCallLog(g.run, g.stats.callLog, g.terminal).ok());
    EXPECT_EQ(g.stats.callLog.monthDays, c.days);
  }
  ASSERT_TRUE(Scan({Call{20, 1, 125}, Call{2, 1, 126}, Call{3, 1, 126}, Call{9, 9, 0},
                    Call{9, 9, 255}, Call{1, 13, 126}})
                  .ok());
  const MonthsOfYears& months = f.stats.callLog.yearMonthCalls;
  EXPECT_EQ(months[125][0], 1);
  EXPECT_EQ(months[126][0], 2);
  EXPECT_EQ(months[0][8], 1);    // 1900
  EXPECT_EQ(months[255][8], 1);  // 2155
  std::int32_t all = 0;
  for (const auto& year : months) {
    for (std::int32_t count : year) all += count;
  }
  EXPECT_EQ(all, 5);  // month 13 in none
}

TEST_F(CallLogTest, NodeGroupsAndMonths) {
  std::vector<Call> calls;
  for (const auto& [node, month] :
       {std::pair<int, int>{3, 3}, {9, 3}, {6, 12}, {0, 1}, {1, 0}, {1, 13}, {0x0101, 4}}) {
    Call c;
    c.node = static_cast<std::uint16_t>(node);
    c.month = static_cast<std::uint8_t>(month);
    calls.push_back(c);
  }
  ASSERT_TRUE(Scan(calls).ok());
  const auto& m = f.stats.callLog.monthCalls;
  EXPECT_EQ(m[0][3], 2);
  EXPECT_EQ(m[3][3], 1);
  EXPECT_EQ(m[6][12], 1);
  EXPECT_EQ(m[0][12], 1);
  EXPECT_EQ(m[0][1], 1);
  EXPECT_EQ(m[0][4], 1);
  EXPECT_EQ(m[1][4], 0);  // node 257
  int all = 0;
  for (int g = 0; g < kMonthGroups; ++g)
    for (int month = 1; month <= 12; ++month) all += m[g][month];
  EXPECT_EQ(all, 5 + 2);  // months 0 and 13 count nowhere
  EXPECT_EQ(f.stats.callLog.callsBySpeed[14], 7);
}

TEST_F(CallLogTest, LastTwentyNineCallers) {
  for (int count : {10, 100}) {
    SCOPED_TRACE(count);
    AnalysisFixture g(Date(1997, 3, 5));
    std::string file;
    for (int i = 1; i <= count; ++i) {
      Call c;
      c.name = "c" + std::to_string(i);
      file += testing::CallRecord(c);
    }
    g.WriteProBoard("binlog.pb", file);
    ASSERT_TRUE(ScanCallLog(g.run, g.stats.callLog, g.terminal).ok());
    const int first = count > 29 ? count - 28 : 1;
    for (int k = 1; k <= 29; ++k) {
      const std::string& name = g.stats.callLog.recent[k].recentName;
      int record = first + k - 1;
      if (record <= count) {
        EXPECT_EQ(name.substr(0, name.find('\0')), "c" + std::to_string(record));
      } else {
        EXPECT_EQ(name, "");
      }
    }
    EXPECT_EQ(g.stats.callLog.recent[30].recentName, "");
  }
}

TEST_F(CallLogTest, DaysOfTheWindowAndSessionLengths) {
  Call today;  // 5 March 1997, 10:00 to 10:30
  Call oldest = today;
  oldest.day = 6;
  oldest.month = 2;  // 27 days before 5 March
  Call tooOld = oldest;
  tooOld.day = 5;
  Call tomorrow = today;
  tomorrow.day = 6;
  Call overMidnight = today;
  overMidnight.inH = 23, overMidnight.inM = 59, overMidnight.inS = 30;
  overMidnight.outH = 0, overMidnight.outM = 0, overMidnight.outS = 30;
  Call badTime = today;
  badTime.outH = 24;
  Call badDate = today;
  badDate.day = 31;
  badDate.month = 4;
  ASSERT_TRUE(Scan({badDate, today, oldest, tooOld, tomorrow, overMidnight, badTime}).ok());
  EXPECT_EQ(f.stats.callLog.recent[28].dayCalls, 3);
  EXPECT_EQ(f.stats.callLog.recent[28].daySeconds, 1800 + 60 + 0);
  EXPECT_EQ(f.stats.callLog.recent[1].dayCalls, 1);
  int inWindow = 0;
  for (int d = 1; d <= 28; ++d)
    inWindow += f.stats.callLog.recent[static_cast<std::size_t>(d)].dayCalls;
  EXPECT_EQ(inWindow, 4);
  EXPECT_EQ(f.stats.callLog.onlineSeconds, 5 * 1800 + 60);
  EXPECT_EQ(f.stats.callLog.firstCallDateText, "31.4.97");
  EXPECT_EQ(f.stats.callLog.firstCallDate, 0);
  EXPECT_EQ(f.stats.callLog.lastCallDateText, "5.3.97");
  EXPECT_EQ(f.stats.callLog.lastCallDate, 857520000);
}

TEST_F(CallLogTest, YearByte100IsTheYear2000) {
  Call c;
  c.year = 100;
  ASSERT_TRUE(Scan({c}).ok());
  EXPECT_EQ(f.stats.callLog.firstCallDateText, "5.3.100");
  EXPECT_EQ(f.stats.callLog.firstCallDate, 952214400);
}

TEST_F(CallLogTest, ProgressEveryTenthAndLast) {
  ASSERT_TRUE(Scan(std::vector<Call>(21)).ok());
  EXPECT_EQ(f.sink.bytes(),
            "\x1b[1;1Hanalysing BBS data - [    21]"
            "\x1b[1;30H    10\x1b[1;30H    20\x1b[1;30H    21");
}

TEST_F(CallLogTest, EmptyAndMissingFiles) {
  ASSERT_TRUE(Scan({}).ok());
  EXPECT_EQ(f.sink.bytes(), "\x1b[1;1Hanalysing BBS data - [     0]");
  EXPECT_EQ(f.stats.callLog.firstCallDateText, "");
  AnalysisFixture missing;
  ASSERT_TRUE(ScanCallLog(missing.run, missing.stats.callLog, missing.terminal).ok());
  EXPECT_EQ(missing.sink.bytes(), "");
  EXPECT_NE(missing.diagnostics.str().find("binlog.pb"), std::string::npos);
}

// Random speeds (the table's, their neighbours, others) and session lengths,
// with counters that start near their maximum: each call counts in the entry
// of the table that holds its speed (13 for any other speed) and in entry
// 14, its length in the day and the total; every sum stops at the largest
// value of its field, 32 bits for the counts.
TEST_F(CallLogTest, RandomSpeedsAndSessionsNearTheMaximum) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  std::mt19937 random(23);
  std::array<std::int32_t, 15> start{};
  for (std::size_t e = 1; e < start.size(); ++e) {
    start[e] = kMax - static_cast<std::int32_t>(random() % 3000);
  }
  const std::int64_t onlineStart = std::int64_t{kMax} - 40'000'000;
  const std::int32_t daySecondsStart = kMax - 20'000'000;
  const std::int32_t dayCallsStart = kMax - 1000;
  f.stats.callLog.callsBySpeed = start;
  f.stats.callLog.onlineSeconds = onlineStart;
  f.stats.callLog.recent[28].daySeconds = daySecondsStart;
  f.stats.callLog.recent[28].dayCalls = dayCallsStart;
  std::array<std::int64_t, 15> calls{};
  std::int64_t seconds = 0;
  std::vector<Call> log;
  for (int n = 0; n < 3000; ++n) {
    Call c;
    switch (random() % 4) {
      case 0:
        c.speed = static_cast<std::int32_t>(random());
        break;
      case 1:
        c.speed = static_cast<std::int32_t>(random() % 70000) - 100;
        break;
      default:
        c.speed = kSpeedTable[random() % kSpeedTable.size()] +
                  static_cast<std::int32_t>(random() % 3) - 1;
    }
    c.inH = static_cast<std::uint8_t>(random() % 24);
    c.inM = static_cast<std::uint8_t>(random() % 60);
    c.outH = static_cast<std::uint8_t>(random() % 24);
    c.outS = static_cast<std::uint8_t>(random() % 60);
    log.push_back(c);
    const auto table = std::find(kSpeedTable.begin() + 1, kSpeedTable.end(), c.speed);
    ++calls[table == kSpeedTable.end() ? 13
                                       : static_cast<std::size_t>(table - kSpeedTable.begin())];
    const std::int32_t length =
        (c.outH * 3600 + c.outM * 60 + c.outS) - (c.inH * 3600 + c.inM * 60 + c.inS);
    seconds += length < 0 ? length + 86400 : length;
  }
  ASSERT_TRUE(Scan(log).ok());
  auto capped = [](std::int64_t sum, std::int64_t max) { return sum < max ? sum : max; };
  for (std::size_t e = 1; e <= 13; ++e) {
    EXPECT_EQ(f.stats.callLog.callsBySpeed[e], capped(start[e] + calls[e], kMax)) << e;
  }
  EXPECT_EQ(f.stats.callLog.callsBySpeed[14], kMax);
  // The online seconds of all calls have 64 bits: they pass the 32 of the
  // totals record.
  EXPECT_EQ(f.stats.callLog.onlineSeconds, onlineStart + seconds);
  EXPECT_GT(f.stats.callLog.onlineSeconds, kMax);
  EXPECT_EQ(f.stats.callLog.recent[28].daySeconds, capped(daySecondsStart + seconds, kMax));
  EXPECT_EQ(f.stats.callLog.recent[28].dayCalls, kMax);
  EXPECT_EQ(f.stats.callLog.monthCalls[0][3], 3000);
}

// A call log of 40,000 calls, all of today at 28800 bps: each count is
// whole, where its 16-bit field of the snapshot (and the screens before)
// stopped at 32767; the sixteen files keep that field saturated.
TEST_F(CallLogTest, FortyThousandCallsAreCountedWhole) {
  ASSERT_TRUE(Scan(std::vector<Call>(40000)).ok());
  EXPECT_EQ(f.stats.callLog.callsBySpeed[14], 40000);
  EXPECT_EQ(f.stats.callLog.callsBySpeed[10], 40000);
  EXPECT_EQ(f.stats.callLog.recent[28].dayCalls, 40000);
  EXPECT_EQ(f.stats.callLog.onlineSeconds, std::int64_t{40000} * 1800);
  const std::vector<std::uint8_t> speeds = EncodeSnapshotFile(1, f.stats);  // KORVAN.$$2
  EXPECT_EQ(DecodeI16(speeds, 26), 32767);
  EXPECT_EQ(DecodeI16(speeds, 18), 32767);
  const std::vector<std::uint8_t> recent = EncodeSnapshotFile(2, f.stats);  // KORVAN.$$3
  EXPECT_EQ(DecodeI16(recent, 28 * 79 + 8), 32767);
  const std::vector<std::uint8_t> totals = EncodeSnapshotFile(3, f.stats);  // KORVAN.$$4
  EXPECT_EQ(DecodeI32(totals, 592), 40000 * 1800);                          // fits 32 bits
}

// The records of the call log and its calls by weekday and hour.
TEST_F(CallLogTest, RecordsOfTheCallLog) {
  auto call = [](std::uint8_t day, std::uint8_t inH, std::uint8_t outH, std::string name) {
    Call c;
    c.day = day;
    c.month = 3;
    c.inH = inH;
    c.outH = outH;
    c.outM = 0;
    c.name = std::move(name);
    return c;
  };
  Call undated = call(3, 1, 23, "Undated");
  undated.month = 13;  // takes no part: no date
  Call badHour = call(4, 25, 1, "Bad Hour");
  const std::vector<Call> log = {
      call(3, 9, 10, "Ann"),     // Monday 3 March 1997
      call(3, 9, 11, "  Bob "),  // 2 hours
      call(3, 20, 21, "Ann"),    //
      undated,                   //
      call(4, 22, 2, "Cy"),      // Tuesday, over midnight: 4 hours
      call(4, 8, 12, "Dee"),     // 4 hours too: the first stays the longest
      badHour,                   // its length is 0; no hour slot
      call(4, 9, 10, "Bob"),     //
      call(4, 10, 11, "Bob"),    //
      call(4, 11, 12, "Bob"),    // three of Bob on Tuesday: the most of one user
      call(5, 9, 10, "Ann"),     // Wednesday: one day's run of one call
      call(3, 9, 10, "Ann"),     // a new run of 3 March: counted apart
  };
  ASSERT_TRUE(Scan(log).ok());
  const CallLogRecords& r = f.stats.callLog.records;
  EXPECT_EQ(r.callsByWeekdayHour[0][9], 3);  // Monday 9:00 (the new run of the 3rd too)
  EXPECT_EQ(r.callsByWeekdayHour[0][20], 1);
  EXPECT_EQ(r.callsByWeekdayHour[0][1], 0);  // the undated call
  EXPECT_EQ(r.callsByWeekdayHour[1][22], 1);
  EXPECT_EQ(r.callsByWeekdayHour[1][9], 1);
  EXPECT_EQ(r.callsByWeekdayHour[2][9], 1);
  std::int64_t all = 0;
  for (const auto& day : r.callsByWeekdayHour) {
    for (std::int32_t calls : day) all += calls;
  }
  EXPECT_EQ(all, 10);  // twelve calls less the undated one and the bad hour
  EXPECT_EQ(r.busiestDay, (CallDate{1997, 3, 4}));
  EXPECT_EQ(r.busiestDayCalls, 6);
  EXPECT_EQ(r.longestCallName, "Cy");
  EXPECT_EQ(r.longestCallDate, (CallDate{1997, 3, 4}));
  EXPECT_EQ(r.longestCallLogin, (std::array<std::uint8_t, 3>{22, 0, 0}));
  EXPECT_EQ(r.longestCallSeconds, 4 * 3600);
  EXPECT_EQ(r.longestCallNode, 1);
  // "  Bob " and "Bob" are one user; the name as stored is that of the call
  // that reached the most.
  EXPECT_EQ(r.mostCallsName, "Bob");
  EXPECT_EQ(r.mostCallsDate, (CallDate{1997, 3, 4}));
  EXPECT_EQ(r.mostCalls, 3);
}

// Many callers of one day, whose names share their first and last eight
// characters: the count of each stays its own, and a new day starts from 0.
TEST_F(CallLogTest, MostCallsOfOneUserAmongManyCallersOfADay) {
  std::vector<Call> log;
  auto add = [&](std::uint8_t day, std::string name) {
    Call c;
    c.day = day;
    c.name = std::move(name);
    log.push_back(c);
  };
  for (int i = 0; i < 300; ++i) add(3, "Aaaaaaaa " + std::to_string(i) + " Bbbbbbbb");
  for (int i = 0; i < 2; ++i) add(3, "Aaaaaaaa 7 Bbbbbbbb");    // 3 calls on the 3rd
  for (int i = 0; i < 3; ++i) add(4, "Aaaaaaaa 250 Bbbbbbbb");  // 3 on the 4th: not more
  for (int i = 0; i < 2; ++i) add(5, "Aaaaaaaa 7 Bbbbbbbb");    // the 3rd's count is gone
  ASSERT_TRUE(Scan(log).ok());
  const CallLogRecords& r = f.stats.callLog.records;
  EXPECT_EQ(r.mostCallsName, "Aaaaaaaa 7 Bbbbbbbb");
  EXPECT_EQ(r.mostCallsDate, (CallDate{1997, 3, 3}));
  EXPECT_EQ(r.mostCalls, 3);
  EXPECT_EQ(r.busiestDayCalls, 302);
}

}  // namespace
}  // namespace korvan
