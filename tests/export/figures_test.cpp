#include "export/figures.h"

#include <gtest/gtest.h>

#include "calendar/date_time.h"
#include "tools/support/sample_tables.h"

namespace korvan::testing {
namespace {

// Gives a calendar date as the day count that the statistics store. A date that fails to convert
// marks the test as failed, but the caller still gets a count and runs on.
std::int32_t Count(int year, int month, int day) {
  std::int32_t count = 0;
  EXPECT_TRUE(DateToCount(0, static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                          static_cast<std::uint16_t>(day), 0, 0, 0, count));
  return count;
}

// The export's today is 2 January 2025, 04:31:05, a day after New Year, so that dates just before
// it fall into another year. The expected absences, ages and birthdays below all rest on this day.
class Figures : public ::testing::Test {
 protected:
  Figures() { SetStartValues(stats_); }
  ExportFigures Collect() { return CollectFigures(stats_, system_, sources_); }

  Statistics stats_;
  ProBoardSystem system_;
  FigureSources sources_{"date: 02.01.2025 clock : 04:30\r\n",
                         doorkit::DateTime{2025, 1, 2, 4, 4, 31, 5, 0}, 0};
};

TEST(FigureTimes, AnalysisTimeFromTheStamp) {
  EXPECT_EQ(AnalysisTimeOf("date: 05.03.1996 clock : 09:07\r\n"), "1996-03-05T09:07");
  EXPECT_EQ(AnalysisTimeOf("date: 31.12.2026 clock : 23:59"), "2026-12-31T23:59");
  EXPECT_EQ(AnalysisTimeOf("No old data found - press Y "), "");
  // This stamp and the next have the right form but name no real time: February has no 31st and
  // the hours end at 23. Both give an empty text, as a missing stamp does.
  EXPECT_EQ(AnalysisTimeOf("date: 31.02.2026 clock : 23:59"), "");
  EXPECT_EQ(AnalysisTimeOf("date: 01.02.2026 clock : 24:00"), "");
}

// The recent callers keep day and month only; the newest is the call log's
// last record, whose date the totals hold. The log is written as calls end:
// a call listed before another began before that one ended, so its day is
// the latest not after that end. Before, the year turned back whenever a day
// lay after the one listed after it: after a call over midnight at the end
// of the log, every caller before it got the year before ("2 Jan 2026" for
// the callers of 2 January 2027).
TEST_F(Figures, RecentCallersGetTheirDaysAcrossMidnightAndNewYear) {
  struct Call {
    int day, month;
    std::array<std::uint8_t, 3> login, logout;
    const char* date;  // expected; the newest first
  };
  const struct {
    const char* what;
    CalendarTime lastDay;
    std::vector<Call> calls;  // the newest first
  } cases[] = {
      {"a call over midnight at the end",
       {2027, 1, 1},
       {{1, 1, {23, 50, 0}, {0, 20, 0}, "2027-01-01"},
        {2, 1, {0, 5, 0}, {0, 10, 0}, "2027-01-02"},
        {1, 1, {23, 30, 0}, {23, 55, 0}, "2027-01-01"},
        {1, 1, {22, 0, 0}, {22, 30, 0}, "2027-01-01"}}},
      {"New Year",
       {2027, 1, 1},
       {{1, 1, {0, 30, 0}, {0, 40, 0}, "2027-01-01"},
        {31, 12, {23, 40, 0}, {23, 59, 0}, "2026-12-31"},
        {30, 12, {12, 0, 0}, {13, 0, 0}, "2026-12-30"}}},
      {"New Year in a call over midnight",
       {2026, 12, 31},
       {{31, 12, {23, 50, 0}, {0, 20, 0}, "2026-12-31"},
        {1, 1, {0, 5, 0}, {0, 10, 0}, "2027-01-01"},
        {31, 12, {23, 0, 0}, {23, 20, 0}, "2026-12-31"}}},
      {"a year without calls",
       {2027, 1, 1},
       {{1, 1, {10, 0, 0}, {10, 30, 0}, "2027-01-01"},
        {2, 1, {9, 0, 0}, {9, 10, 0}, "2026-01-02"}}},
      {"a 29 February",
       {2025, 3, 1},
       {{1, 3, {10, 0, 0}, {10, 30, 0}, "2025-03-01"},
        {29, 2, {9, 0, 0}, {9, 10, 0}, "2024-02-29"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetStartValues(stats_);
    stats_.callLog.lastCallDate = Count(c.lastDay.year, c.lastDay.month, c.lastDay.day);
    int entry = 29;
    for (const Call& call : c.calls) {
      RecentEntry& e = stats_.callLog.recent[static_cast<std::size_t>(entry--)];
      e.recentName = "Caller";
      e.recentDay = static_cast<std::uint8_t>(call.day);
      e.recentMonth = static_cast<std::uint8_t>(call.month);
      e.recentLogin = call.login;
      e.recentLogout = call.logout;
    }
    ExportFigures f = Collect();
    ASSERT_EQ(f.recentCallers.size(), c.calls.size());  // the unfilled entries are left out
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
      EXPECT_EQ(f.recentCallers[i].date, c.calls[i].date) << i;
    }
  }
  // A last record without a date (or another than the newest entry's) gives
  // no years at all.
  stats_.callLog.lastCallDate = Count(2027, 1, 3);
  EXPECT_EQ(Collect().recentCallers[0].date, "");
  // The rest of an entry as it stands.
  stats_.callLog.recent[29].recentLogin = {23, 58, 7};
  stats_.callLog.recent[29].recentNode = 0x10002;  // other bytes above the 16-bit node
  ExportFigures f = Collect();
  EXPECT_EQ(f.recentCallers[0].name, "Caller");
  EXPECT_EQ(f.recentCallers[0].login, "23:58:07");
  EXPECT_EQ(f.recentCallers[0].node, 2);
}

TEST_F(Figures, TopListsAbsenceAndBirthdays) {
  stats_.users.topCalls.entries[15] = {"Ann Able  ", 90};
  stats_.users.topCalls.entries[14] = {"B\x94rje", 80};
  stats_.users.topAbsent.entries[15] = {"Old Timer", Count(2024, 12, 23)};
  system_.config.sysopName = "Sam Sysop";
  stats_.users.birthdays[0] = {"Sam Sysop", "03.01.1970", 2, 54, 0};  // the sysop's is left out
  stats_.users.birthdays[1] = {"Nia New", "02.01.2000", 1, 25, 1};
  stats_.users.birthdays[2] = {"Ola Old", "05.01.1950", 4, 74, 0};
  ExportFigures f = Collect();
  const ExportTopList& calls = f.topLists[0];
  ASSERT_EQ(calls.places.size(), 2u);  // the empty places are left out
  EXPECT_EQ(calls.places[0].name, "Ann Able");
  EXPECT_EQ(calls.places[1].name, "B\u00f6rje");
  EXPECT_EQ(calls.places[1].rank, 2);
  const ExportTopList& absent = f.topLists[7];
  ASSERT_EQ(absent.kind->screen->key, 'F');
  ASSERT_EQ(absent.places.size(), 1u);
  EXPECT_EQ(absent.places[0].lastCall, "2024-12-23");
  EXPECT_EQ(absent.places[0].value, 10);  // days up to the export's today
  ASSERT_EQ(f.birthdays.size(), 2u);
  EXPECT_EQ(f.birthdays[0].birthday, "2025-01-02");
  EXPECT_TRUE(f.birthdays[0].today);
  EXPECT_EQ(f.birthdays[0].age, 25);
  EXPECT_EQ(f.birthdays[1].birthday, "2025-01-05");
  EXPECT_EQ(f.birthdays[1].age, 75);  // the age reached on the birthday
}

// Every connect speed, not only the screen's twelve; the calls of each
// month of the BBS's life; the days of each month; the users of unknown age
// and the birthdays without an age. A snapshot without its KORVAN.$18 has
// none of them: the figures say so instead of showing zeros.
TEST_F(Figures, WhatTheSnapshotsHistoryHolds) {
  CallLogTables& calls = stats_.callLog;
  calls.callsBySpeed[1] = 5;     // 2400
  calls.callsBySpeed[10] = 700;  // 28800
  calls.callsBySpeed[kSpeedOther] = 40 + 3 + 9;
  calls.otherSpeedCalls = {{0, 40}, {33600, 3}};  // 9 calls at speeds not listed
  calls.monthDays[1] = 62;
  calls.yearMonthCalls[124][11] = 10;  // December 2024
  calls.yearMonthCalls[125][1] = 4;    // February 2025, January without calls
  stats_.users.yearMonthNewUsers[99][0] = 2;
  stats_.users.ages.unknown = 17;
  stats_.users.birthdays[299] = {"No Age", "02.01.2009", 1, 17, 1, false};
  stats_.users.birthdays[300] = {"Age", "03.01.2000", 2, 24, 0, true};
  ExportFigures f = Collect();
  ASSERT_TRUE(f.everySpeed);
  const std::vector<std::pair<std::int64_t, std::int64_t>> speeds = {
      {0, 40}, {2400, 5}, {28800, 700}, {33600, 3}};
  ASSERT_EQ(f.everySpeed->bySpeed.size(), speeds.size());
  for (std::size_t i = 0; i < speeds.size(); ++i) {
    EXPECT_EQ(f.everySpeed->bySpeed[i].speed, speeds[i].first);
    EXPECT_EQ(f.everySpeed->bySpeed[i].calls, speeds[i].second);
  }
  EXPECT_EQ(f.everySpeed->unlistedCalls, 9);
  ASSERT_EQ(f.speeds.size(), 13u);  // the screen's twelve and the others stay
  EXPECT_EQ(f.months[0].days, 62);
  EXPECT_EQ(f.months[1].days, 0);
  ASSERT_TRUE(f.history);
  ASSERT_EQ(f.history->calls.size(), 3u);
  EXPECT_EQ(f.history->calls[0].year, 2024);
  EXPECT_EQ(f.history->calls[0].month, 12);
  EXPECT_EQ(f.history->calls[1].count, 0);  // January 2025
  EXPECT_EQ(f.history->calls[2].count, 4);
  ASSERT_EQ(f.history->newUsers.size(), 1u);
  EXPECT_EQ(f.history->newUsers[0].year, 1999);
  EXPECT_EQ(f.unknownAges, 17);
  ASSERT_EQ(f.birthdays.size(), 2u);
  EXPECT_EQ(f.birthdays[0].name, "No Age");
  EXPECT_EQ(f.birthdays[0].age, std::nullopt);
  EXPECT_EQ(f.birthdays[1].age, 25);

  sources_.history = false;
  f = Collect();
  EXPECT_FALSE(f.everySpeed);
  EXPECT_FALSE(f.history);
  EXPECT_FALSE(f.unknownAges);
  EXPECT_EQ(f.months[0].days, std::nullopt);
}

TEST_F(Figures, TimeLogSlotsInCalendarOrder) {
  // Each slot holds ten times its own number, so a value tells which slot it came from: 530 can
  // only be slot 53.
  for (std::size_t s = 1; s <= 53; ++s) system_.timeLog.weekMinutes[s] = static_cast<int>(s * 10);
  system_.timeLog.hourMinutes[1] = 7;  // 00:00-00:59
  system_.timeLog.dayMinutes[7] = 70;  // Sunday
  ExportFigures f = Collect();
  EXPECT_EQ(f.weekMinutes[0], 20);    // week 1 is slot 2
  EXPECT_EQ(f.weekMinutes[51], 530);  // week 52 is slot 53
  EXPECT_EQ(f.weekMinutes[52], 10);   // week 53 is slot 1
  EXPECT_EQ(f.hourMinutes[0], 7);
  EXPECT_EQ(f.weekdayMinutes[6], 70);
}

TEST_F(Figures, PreviousRanksMarkTheMovement) {
  for (int e = 15; e >= 12; --e) {
    stats_.users.topCalls.entries[static_cast<std::size_t>(e)] = {"User " + std::to_string(e), e};
  }
  ExportFigures f = Collect();
  ApplyPreviousRanks({{"calls", {{"User 15", 2}, {"User 14", 1}, {"User 13", 3}}}}, f);
  const ExportTopList& calls = f.topLists[0];
  EXPECT_TRUE(calls.compared);
  EXPECT_EQ(calls.places[0].previousRank, 2);
  EXPECT_EQ(calls.places[1].previousRank, 1);
  EXPECT_EQ(calls.places[2].previousRank, 3);
  EXPECT_EQ(calls.places[3].previousRank, std::nullopt);  // new in the list
  EXPECT_FALSE(f.topLists[1].compared);                   // no previous list
}

// A place is known by its name as the list keeps it, cut to 23 characters:
// two callers whose names share their first 23 are one name to the lists.
// Twice in a list, they match the previous places of that name in order,
// the first with the first; before, both took the first one's move.
TEST_F(Figures, TwoPlacesOfOneCutNameKeepTheirOwnMoves) {
  const std::string cut = "Alexander Maximilian Va";  // 23 characters of two callers
  const struct {
    const char* what;
    std::vector<PreviousPlace> before;
    std::optional<int> first, second;  // the previous ranks of places 2 and 4
  } cases[] = {
      {"both were there", {{cut, 5}, {"Other", 1}, {cut, 3}}, 3, 5},
      {"one was there", {{cut, 6}}, 6, std::nullopt},
      {"neither", {{"Other", 1}}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    stats_.users.topCalls.entries[15] = {"Leader", 90};
    stats_.users.topCalls.entries[14] = {cut, 80};
    stats_.users.topCalls.entries[13] = {"Middle", 70};
    stats_.users.topCalls.entries[12] = {cut, 60};
    ExportFigures f = Collect();
    ApplyPreviousRanks({{"calls", c.before}}, f);
    const std::vector<ExportPlace>& places = f.topLists[0].places;
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[1].previousRank, c.first);
    EXPECT_EQ(places[3].previousRank, c.second);
  }
}

// A user whose name shows blank (NULs, blanks, control characters) holds
// a place like any other: it keeps its rank, and the ranks run on without a
// gap, as the bulletin shows them. Before, the place was left out (ranks 12,
// 14, 15). The places after the last that a user holds are left out.
TEST_F(Figures, APlaceOfABlankNameIsKept) {
  for (int e = 15; e >= 1; --e) {
    stats_.users.topCalls.entries[static_cast<std::size_t>(e)] = {"User " + std::to_string(e),
                                                                  e * 10};
  }
  stats_.users.topCalls.entries[3] = {std::string("\0\0\0", 3), 30};  // place 13
  stats_.users.topCalls.entries[2] = {"  \x01\x1b  ", 20};
  stats_.users.topAbsent.entries[15] = {"", Count(2024, 12, 1)};
  stats_.users.topAbsent.entries[14] = {"Gone", Count(2024, 11, 1)};
  ExportFigures f = Collect();
  const std::vector<ExportPlace>& calls = f.topLists[0].places;
  ASSERT_EQ(calls.size(), 15u);
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].rank, i + 1);
  EXPECT_EQ(calls[12].name, "");
  EXPECT_EQ(calls[12].value, 30);
  EXPECT_EQ(calls[13].name, "");
  const std::vector<ExportPlace>& absent = f.topLists[7].places;
  ASSERT_EQ(absent.size(), 2u);
  EXPECT_EQ(absent[0].name, "");
  EXPECT_EQ(absent[0].lastCall, "2024-12-01");
  EXPECT_EQ(absent[1].name, "Gone");
}

// What no field of its kind can hold is not known: times of day out of
// range (the call log's bytes 3-8 as 6E 10 19 FF C8 63), counts below zero
// (bit flips in a snapshot), an age that no one has, a day that no month
// has; and so is what is computed from them. Before, the figures carried
// "110:16:25" and the negative counts as they stood.
TEST_F(Figures, ValuesOutOfRangeAreNotKnown) {
  stats_.callLog.lastCallDate = Count(2025, 1, 2);
  RecentEntry& newest = stats_.callLog.recent[29];
  newest.recentName = "Night Owl";
  newest.recentDay = 2;
  newest.recentMonth = 1;
  newest.recentLogin = {0x6E, 0x10, 0x19};
  newest.recentLogout = {0xFF, 0xC8, 0x63};
  newest.recentSpeed = -9600;
  RecentEntry& before = stats_.callLog.recent[28];
  before.recentName = "No Day";
  before.recentDay = 31;
  before.recentMonth = 4;
  before.recentLogin = {10, 0, 0};
  stats_.callLog.recent[27].recentName = "Earlier";
  stats_.callLog.recent[27].recentDay = 1;
  stats_.callLog.recent[27].recentMonth = 1;
  stats_.callLog.recent[3].dayCalls = -5;
  stats_.callLog.monthCalls[0][2] = -1;
  stats_.callLog.callsBySpeed[kSpeedAll] = -3;
  stats_.callLog.records.callsByWeekdayHour[2][5] = -40;
  stats_.callLog.records.callsByWeekdayHour[3][7] = 12;
  stats_.callLog.records.longestCallDate = {2024, 12, 31};
  stats_.callLog.records.longestCallLogin = {24, 0, 0};
  stats_.callLog.records.busiestDay = {65535, 1, 1};  // no year of a call log
  stats_.callLog.records.mostCallsDate = {2024, 5, 5};
  stats_.callLog.records.mostCalls = 0;  // a record of no calls is none
  stats_.users.topCalls.entries[15] = {"Flipped", -2};
  stats_.users.topAbsent.entries[15] = {"Early", Count(2025, 2, 1)};  // after today
  stats_.users.ages.users = 4;
  stats_.users.ages.ageSum = -400;  // an average below 0 is no age
  stats_.users.userCount = -1;
  stats_.users.birthdays[300] = {"Unborn", "03.01.2030", 2, -6, 0};
  system_.timeLog.hourMinutes[1] = -60;
  system_.onlineHours = -1;
  system_.config.nodeCount = -2;
  ExportFigures f = Collect();
  ASSERT_EQ(f.recentCallers.size(), 3u);
  EXPECT_EQ(f.recentCallers[0].date, "2025-01-02");
  EXPECT_EQ(f.recentCallers[0].login, "");
  EXPECT_EQ(f.recentCallers[0].logout, "");
  EXPECT_EQ(f.recentCallers[0].speed, std::nullopt);
  EXPECT_EQ(f.recentCallers[1].name, "No Day");  // listed, without a date
  EXPECT_EQ(f.recentCallers[1].date, "");
  EXPECT_EQ(f.recentCallers[1].login, "10:00:00");
  EXPECT_EQ(f.recentCallers[2].date, "2025-01-01");
  EXPECT_EQ(f.days[2].calls, std::nullopt);
  EXPECT_EQ(f.months[1].calls, std::nullopt);
  EXPECT_EQ(f.allCalls, std::nullopt);
  ASSERT_TRUE(f.callLog);
  EXPECT_EQ(f.callLog->callsByWeekdayHour[2][5], std::nullopt);
  EXPECT_EQ(f.callLog->busiestWeekday, 3);  // the busiest of the known cells
  EXPECT_EQ(f.callLog->busiestHourCalls, 12);
  EXPECT_EQ(f.callLog->longestCallLogin, "");
  EXPECT_EQ(f.callLog->busiestDay, "");
  EXPECT_EQ(f.callLog->mostCalls, std::nullopt);
  EXPECT_EQ(f.topLists[0].places[0].value, std::nullopt);
  EXPECT_EQ(f.topLists[7].places[0].lastCall, "2025-02-01");
  EXPECT_EQ(f.topLists[7].places[0].value, std::nullopt);
  EXPECT_EQ(f.averageAge, std::nullopt);
  EXPECT_EQ(f.users, std::nullopt);
  ASSERT_EQ(f.birthdays.size(), 1u);
  EXPECT_EQ(f.birthdays[0].age, std::nullopt);
  EXPECT_EQ(f.hourMinutes[0], std::nullopt);
  EXPECT_EQ(f.onlineHours, std::nullopt);
  EXPECT_EQ(f.nodes, std::nullopt);
  EXPECT_EQ(f.shownNodes, 0);
}

}  // namespace
}  // namespace korvan::testing
