#include <gtest/gtest.h>

#include <algorithm>

#include "calendar/date_time.h"
#include "screens/number_format.h"
#include "screens/screen_fixture.h"

namespace korvan::testing {

namespace {

using ActivityScreen = ScreenTest;

class DayScreen : public ScreenTest {
 protected:
  DayScreen() {
    // Window ending today, 10 March 2024.
    std::int32_t today = 0;
    EXPECT_TRUE(DateToCount(0, 2024, 3, 10, 0, 0, 0, today));
    for (int i = 1; i <= 29; ++i) {
      stats_.callLog.recent[static_cast<std::size_t>(i)].dayStart = today + (i - 28) * 86400;
    }
  }
  void SetDay(int i, std::int32_t calls, std::int32_t seconds) {
    stats_.callLog.recent[static_cast<std::size_t>(i)].dayCalls = calls;
    stats_.callLog.recent[static_cast<std::size_t>(i)].daySeconds = seconds;
  }
};

// Best and low marks come from days 1 to 27 alone, while the averages in the bottom line take in
// today too.
TEST_F(DayScreen, DatesValuesAndBestAndLowMarks) {
  for (int i = 1; i <= 27; ++i) SetDay(i, 2, 1200);  // 0.33 h, 10.00 min per call
  SetDay(1, 3, 5400);  // 1.50 h, 30.00 min per call: best in all three
  SetDay(15, 1, 60);   // lowest calls, seconds and minutes per call
  // Today beats day 1 with 50 calls and 25 hours, and ties it at 90000 / 60 / 50 = 30 minutes per
  // call. Day 1 can only be marked best in calls and hours if today is left out of the maximum.
  SetDay(28, 50, 90000);
  VirtualTerminal vt = Show('M');
  // Day 1 is 12 February 2024, 27 days before today.
  EXPECT_EQ(vt.Text(7, 4, 10), "12. 2.2024");
  EXPECT_EQ(vt.Background(7, 4), kDateBack);
  EXPECT_EQ(vt.Foreground(7, 4), kText);
  EXPECT_EQ(vt.Text(7, 18, 19), "  3    1.50   30.00");
  EXPECT_EQ(vt.Foreground(7, 20), kBest);
  EXPECT_EQ(vt.Foreground(7, 27), kBest);
  EXPECT_EQ(vt.Foreground(7, 36), kBest);
  EXPECT_EQ(vt.Background(7, 18), kBack);
  EXPECT_EQ(vt.Text(8, 18, 19), "  2    0.33   10.00");
  EXPECT_EQ(vt.Foreground(8, 20), kText);
  // Day 14 on row 20 of the left column, day 15 on row 7 of the right.
  EXPECT_EQ(vt.Text(20, 4, 10), "25. 2.2024");
  EXPECT_EQ(vt.Text(7, 44, 10), "26. 2.2024");
  EXPECT_EQ(vt.Text(7, 58, 19), "  1    0.02    1.00");
  EXPECT_EQ(vt.Foreground(7, 60), kLow);
  EXPECT_EQ(vt.Foreground(7, 67), kLow);
  EXPECT_EQ(vt.Foreground(7, 76), kLow);
  EXPECT_EQ(vt.Text(19, 44, 10), " 9. 3.2024");  // day 27, yesterday
  // Today: never marked, even above every other day; no date.
  EXPECT_EQ(vt.Text(20, 58, 19), " 50   25.00   30.00");
  EXPECT_EQ(vt.Foreground(20, 59), kText);
  EXPECT_EQ(vt.Text(20, 44, 10), std::string(10, ' '));
  // Averages over 28 days.
  const double calls = 3 + 25 * 2 + 1 + 50;
  const double seconds = 5400 + 25 * 1200 + 60 + 90000;
  // The three fields are 4, 8 and 8 wide. The 125460 seconds give 1.24 hours a day; the last value
  // divides by calls instead of days, giving 20.11 minutes per call.
  EXPECT_EQ(vt.Text(22, 57, 20), FormatReal(calls / 28, 4, 1) +
                                     FormatReal(seconds / 3600 / 28, 8, 2) +
                                     FormatReal(seconds / 60 / calls, 8, 2));
  EXPECT_EQ(vt.Background(22, 57), kDateBack);
}

// The minutes per call and the marks are the screen's own: the table (its
// spare entries 0 and 30 too) stays as it was, so a second showing is the
// same as the first.
TEST_F(DayScreen, ComputesWhatItShowsAndLeavesTheTableAsItWas) {
  SetDay(3, 3, 5400);
  SetDay(28, 4, 600);
  const Statistics before = stats_;
  VirtualTerminal first = Show('M');
  EXPECT_EQ(first.Text(9, 18, 19), "  3    1.50   30.00");
  EXPECT_EQ(first.Foreground(9, 36), kBest);
  EXPECT_TRUE(stats_ == before);
  EXPECT_EQ(Show('M').Dump(), first.Dump());
}

// With equal days each value is both the highest and the lowest. Testing for the lowest first
// would turn the whole table to the low colour.
TEST_F(DayScreen, EqualDaysAreAllBestBecauseTheMaximumTestComesFirst) {
  for (int i = 1; i <= 27; ++i) SetDay(i, 4, 2400);
  VirtualTerminal vt = Show('M');
  for (int row : {7, 13, 20}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(vt.Foreground(row, 20), kBest);
    EXPECT_EQ(vt.Foreground(row, 36), kBest);
  }
  // Day 27, the last one that can be marked; row 20 below it is today.
  EXPECT_EQ(vt.Foreground(19, 60), kBest);
}

// Minutes per call would be 0 / 0 here, both in today's line and in the averages, and must come
// out as zero.
TEST_F(DayScreen, NoCallsAtAllShowZeroAverages) {
  VirtualTerminal vt = Show('M');
  EXPECT_EQ(vt.Text(22, 57, 20), " 0.0    0.00    0.00");
  EXPECT_EQ(vt.Text(20, 58, 19), "  0    0.00    0.00");
}

TEST_F(ActivityScreen, RecentCallersNewestFirstAndTrimmedOnTheScreenOnly) {
  RecentEntry& newest = stats_.callLog.recent[29];
  newest.recentName = std::string("Ann Able\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 23);
  newest.recentCity = "  Gent  ";
  newest.recentDay = 5;
  newest.recentMonth = 3;
  newest.recentLogin = {9, 5, 59};
  newest.recentLogout = {23, 59, 1};
  newest.recentNode = 0x00120003;  // a stored 32-bit field with bytes above the node
  newest.recentSpeed = 28800;
  stats_.callLog.recent[15].recentName = "Oldest Shown";
  stats_.callLog.recent[14].recentName = "Not Shown";
  const Statistics before = stats_;
  VirtualTerminal vt = Show('C');
  EXPECT_EQ(vt.Text(8, 4, 23), "Ann Able" + std::string(15, ' '));
  EXPECT_EQ(vt.Text(8, 28, 21), "Gent" + std::string(17, ' '));
  EXPECT_EQ(vt.Text(8, 50, 6), "05.Mar");
  EXPECT_EQ(vt.Text(8, 57, 5), "09:05");
  EXPECT_EQ(vt.Text(8, 63, 5), "23:59");
  EXPECT_EQ(vt.Text(8, 69, 2), " 3");
  EXPECT_EQ(vt.Text(8, 72, 5), "28800");
  EXPECT_EQ(vt.Foreground(8, 4), kText);
  EXPECT_EQ(vt.Background(8, 4), kBack);
  EXPECT_TRUE(stats_ == before);  // the names and cities as stored
  EXPECT_EQ(vt.Text(22, 4, 12), "Oldest Shown");
  EXPECT_EQ(vt.Dump().find("Not Shown"), std::string::npos);
  // An entry the call log did not fill: blank month name.
  EXPECT_EQ(vt.Text(9, 4, 73), std::string(46, ' ') + "00.    00:00 00:00  0     0");
}

TEST_F(ActivityScreen, SpeedsCountsSharesAndBars) {
  stats_.callLog.callsBySpeed[1] = 9;    // 0.9 percent: at least one block
  stats_.callLog.callsBySpeed[2] = 250;  // 25 percent: 12.5 rounds up to 13 blocks
  stats_.callLog.callsBySpeed[10] = 741;
  stats_.callLog.callsBySpeed[14] = 1000;
  VirtualTerminal vt = Show('B');
  EXPECT_EQ(vt.Text(3, 52, 6), "  1000");
  EXPECT_EQ(vt.Text(8, 64, 13), "    9    0.90");
  EXPECT_EQ(vt.Text(9, 64, 13), "  250   25.00");
  EXPECT_EQ(vt.Text(8, 11, 2), "\xdb ");
  EXPECT_EQ(vt.Text(9, 11, 14), std::string(13, '\xdb') + " ");
  EXPECT_EQ(vt.Text(17, 11, 38), std::string(37, '\xdb') + " ");  // 37.05 -> 37
  // Every row draws a bar, an empty speed too.
  EXPECT_EQ(vt.Text(20, 11, 2), "\xdb ");
  EXPECT_EQ(vt.Foreground(20, 64), kText);
  EXPECT_EQ(vt.Background(20, 64), kBack);
}

TEST_F(ActivityScreen, SpeedBarBands) {
  stats_.callLog.callsBySpeed[1] = 100;
  stats_.callLog.callsBySpeed[14] = 100;
  VirtualTerminal vt = Show('B');
  EXPECT_EQ(vt.Text(8, 11, 51), std::string(50, '\xdb') + " ");
  // Dark blue, bright blue, dark cyan, bright cyan, dark green, bright green,
  // yellow, bright magenta, bright red.
  const int expected[] = {1, 9, 3, 11, 2, 10, 14, 13, 12};
  for (int band = 0; band < 9; ++band) {
    SCOPED_TRACE(band);
    EXPECT_EQ(vt.Foreground(8, 11 + band * 6), expected[band]);
    EXPECT_EQ(vt.Foreground(8, 11 + band * 6 + 5 - (band == 8 ? 4 : 0)), expected[band]);
  }
  EXPECT_NE(bytes_.find("\x1b[1;31m\xdb\x1b[1;31m\xdb"), std::string::npos);
}

TEST_F(ActivityScreen, SpeedBarIsAtMostSixtyBlocks) {
  stats_.callLog.callsBySpeed[13] = 500;  // a damaged table: more than all calls
  stats_.callLog.callsBySpeed[14] = 100;
  VirtualTerminal vt = Show('B');
  // The bar runs over the count; the share from column 71 stays.
  EXPECT_EQ(vt.Text(20, 11, 61), std::string(60, '\xdb') + "5");
  EXPECT_EQ(std::count(bytes_.begin(), bytes_.end(), '\xdb'), 60 + 12);
  EXPECT_EQ(vt.Foreground(20, 11 + 59), 4);  // the last band, dark red
}

TEST_F(ActivityScreen, AgesGroupsSharesAndMaximum) {
  AgeStats& ages = stats_.users.ages;
  ages.users = 40;
  ages.ageCount[5] = 2;
  ages.ageCount[9] = 1;
  ages.ageCount[10] = 4;
  ages.ageCount[23] = 10;  // the maximum
  ages.ageCount[36] = 10;  // equal: also marked
  ages.ageCount[37] = 3;
  ages.ageCount[63] = 1;
  ages.ageCount[64] = 5;
  ages.ageCount[99] = 4;
  ages.ageSum = 1234;
  VirtualTerminal vt = Show('U');
  EXPECT_EQ(vt.Text(3, 43, 5), "   40");
  EXPECT_EQ(vt.Text(3, 63, 5), "30.85");
  EXPECT_EQ(vt.Text(8, 9, 11), "   3   7.50");
  EXPECT_EQ(vt.Text(9, 9, 11), "   4  10.00");
  EXPECT_EQ(vt.Text(8, 28, 11), "  10  25.00");
  EXPECT_EQ(vt.Foreground(8, 28), kBest);
  EXPECT_EQ(vt.Text(21, 28, 11), "  10  25.00");
  EXPECT_EQ(vt.Foreground(21, 28), kBest);
  EXPECT_EQ(vt.Text(8, 47, 11), "   3   7.50");
  EXPECT_EQ(vt.Foreground(8, 47), kText);
  EXPECT_EQ(vt.Text(20, 66, 11), "   1   2.50");  // age 63
  EXPECT_EQ(vt.Text(21, 66, 11), "   9  22.50");  // ages 64..99
  EXPECT_EQ(vt.Foreground(21, 66), kText);
}

TEST_F(ActivityScreen, AgeMaximumOutsideTheLinesMarksNoLineButGroupFollowsAge63) {
  stats_.users.ages.users = 10;
  stats_.users.ages.ageCount[5] = 7;  // the maximum, below 10
  stats_.users.ages.ageCount[63] = 0;
  stats_.users.ages.ageCount[30] = 3;
  VirtualTerminal vt = Show('U');
  EXPECT_EQ(vt.Foreground(15, 28), kText);  // age 30
  EXPECT_EQ(vt.Foreground(20, 66), kText);  // age 63
  EXPECT_EQ(vt.Foreground(21, 66), kText);
  stats_.users.ages.ageCount[5] = 0;
  stats_.users.ages.ageCount[30] = 0;
  stats_.users.ages.ageCount[63] = 2;
  stats_.users.ages.ageCount[70] = 2;
  vt = Show('U');
  EXPECT_EQ(vt.Foreground(20, 66), kBest);
  EXPECT_EQ(vt.Foreground(21, 66), kBest);  // in the colour of age 63
}

TEST_F(ActivityScreen, MonthsAllNodesPerNodeAndNewUsers) {
  auto& months = stats_.callLog.monthCalls;
  months[0][1] = 100;
  months[0][2] = 56;
  months[1][1] = 100;
  months[2][2] = 28;
  stats_.users.newUsers[3] = 7;
  stats_.users.newUsers[12] = 2;
  stats_.callLog.callsBySpeed[14] = 156;
  stats_.callLog.firstCallDate = 0;
  stats_.callLog.lastCallDate = 10 * 86400;
  system_.config.nodeCount = 10;  // only nodes 1..6 are listed
  VirtualTerminal vt = Show('A');
  EXPECT_EQ(vt.Text(6, 11, 9), " 100   56");
  EXPECT_EQ(vt.Text(6, 71, 6), "   156");
  EXPECT_EQ(vt.Text(7, 11, 9), " 3.2  2.0");  // February over 28 days
  EXPECT_EQ(vt.Text(7, 71, 6), "  15.6");
  EXPECT_EQ(vt.Text(8, 11, 4), " 100");
  EXPECT_EQ(vt.Text(9, 11, 4), "99.0");  // 100 / 101 x 100
  EXPECT_EQ(vt.Text(8, 71, 6), "   100");
  EXPECT_EQ(vt.Text(9, 71, 6), "  64.1");
  EXPECT_EQ(vt.Text(10, 16, 4), "  28");
  EXPECT_EQ(vt.Text(11, 16, 4), "49.1");
  EXPECT_EQ(vt.Text(18, 66, 4), "   0");  // node 6
  EXPECT_EQ(vt.Text(19, 71, 6), "   0.0");
  EXPECT_EQ(vt.Text(20, 11, 4), "    ");
  EXPECT_EQ(vt.Text(21, 21, 4), "   7");
  EXPECT_EQ(vt.Text(21, 66, 4), "   2");
  EXPECT_EQ(vt.Text(21, 71, 6), "     9");
  EXPECT_EQ(vt.Foreground(21, 71), kText);
  EXPECT_EQ(system_.config.nodeCount, 10);
}

// A month's calls per day are over the days of that month the call log
// covers: 1,700 calls of two Januaries (62 days) are 27.4 a day, not the
// 54.8 of one January's 31 days. A snapshot without those days (one saved
// by an earlier version) divides by the month's length, as before.
TEST_F(ActivityScreen, MonthsPerDayOverTheDaysTheCallLogCovers) {
  const struct {
    std::int32_t days;  // of January in the call log; 0: not known
    const char* shown;
  } cases[] = {{62, "27.4"}, {12, " 142"}, {0, "54.8"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    stats_.callLog.monthCalls[0][1] = 1700;
    stats_.callLog.monthDays[1] = c.days;
    VirtualTerminal vt = Show('A');
    EXPECT_EQ(vt.Text(7, 11, 4), c.shown);
  }
}

TEST_F(ActivityScreen, MonthsWithoutNodesOrLogDays) {
  system_.config.nodeCount = 0;
  stats_.callLog.callsBySpeed[14] = 5;
  stats_.callLog.firstCallDate = 1000;
  stats_.callLog.lastCallDate = 1000;
  VirtualTerminal vt = Show('A');
  EXPECT_EQ(vt.Text(7, 71, 6), "   0.0");
  EXPECT_EQ(vt.Row(8), "");
  EXPECT_EQ(vt.Text(21, 71, 6), "     0");
}

// Values that no field of their kind can hold (a damaged snapshot: times
// out of range, bit flips into negative counts) show as unknown: "--:--"
// for a time of day, blanks for a date, a count and what is computed from
// it, no bar; the marks and the other rows stay as they were. Before, the
// caller's row read "01.Jan 110:16255:20" and the counts their negative
// digits.
TEST_F(ActivityScreen, RecentCallersShowTimesAndDatesOutOfRangeAsUnknown) {
  const struct {
    std::uint8_t day, month;
    std::array<std::uint8_t, 3> login, logout;
    std::int32_t speed;
    const char* shown;  // from column 50 to the speed's end
  } cases[] = {
      {1, 1, {110, 16, 25}, {255, 200, 99}, 28800, "01.Jan --:-- --:--  1 28800"},
      {5, 3, {23, 60, 0}, {24, 0, 0}, 2400, "05.Mar --:-- --:--  1  2400"},
      {5, 3, {9, 5, 60}, {23, 59, 59}, -1, "05.Mar --:-- 23:59  1      "},
      {31, 4, {0, 0, 0}, {0, 0, 0}, 0, "       00:00 00:00  1     0"},  // no 31 April
      {29, 2, {1, 2, 3}, {4, 5, 6}, 0, "29.Feb 01:02 04:05  1     0"},
      {5, 0, {1, 2, 3}, {4, 5, 6}, 0, "       01:02 04:05  1     0"},
      {0, 13, {1, 2, 3}, {4, 5, 6}, 0, "       01:02 04:05  1     0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    RecentEntry& newest = stats_.callLog.recent[29];
    newest.recentName = "Night Owl";
    newest.recentDay = c.day;
    newest.recentMonth = c.month;
    newest.recentLogin = c.login;
    newest.recentLogout = c.logout;
    newest.recentNode = 1;
    newest.recentSpeed = c.speed;
    VirtualTerminal vt = Show('C');
    EXPECT_EQ(vt.Text(8, 50, 27), c.shown);
    // An entry that no record filled keeps its start values.
    EXPECT_EQ(vt.Text(9, 50, 27), "00.    00:00 00:00  0     0");
  }
}

TEST_F(DayScreen, CountsBelowZeroAreUnknownAndLeaveTheMarksToTheOthers) {
  for (int i = 1; i <= 28; ++i) SetDay(i, 2, 1200);
  SetDay(3, -4, 1200);    // calls not known: so are the minutes per call
  SetDay(4, 2, -86400);   // seconds not known
  SetDay(5, 9, 9 * 600);  // the best of the known
  VirtualTerminal vt = Show('M');
  EXPECT_EQ(vt.Text(9, 18, 19), "       0.33        ");
  EXPECT_EQ(vt.Text(10, 18, 19), "  2                ");
  EXPECT_EQ(vt.Text(11, 18, 19), "  9    1.50   10.00");
  EXPECT_EQ(vt.Foreground(11, 20), kBest);
  EXPECT_EQ(vt.Foreground(8, 20), kLow);  // 2 calls: the lowest of the known
  // The averages take every day: with one not known, they are not known.
  EXPECT_EQ(vt.Text(22, 57, 20), std::string(20, ' '));
  SetDay(28, -1, -1);
  vt = Show('M');
  EXPECT_EQ(vt.Text(20, 58, 19), std::string(19, ' '));
}

TEST_F(ActivityScreen, SpeedsAgesAndMonthsBelowZeroAreUnknown) {
  stats_.callLog.callsBySpeed[1] = -7;
  stats_.callLog.callsBySpeed[2] = 50;
  stats_.callLog.callsBySpeed[14] = 100;
  VirtualTerminal vt = Show('B');
  EXPECT_EQ(vt.Text(8, 11, 66), std::string(66, ' '));  // no count, share or bar
  EXPECT_EQ(vt.Text(9, 64, 13), "   50   50.00");
  stats_.callLog.callsBySpeed[14] = -100;
  vt = Show('B');
  EXPECT_EQ(vt.Text(3, 52, 6), "      ");
  EXPECT_EQ(vt.Text(9, 11, 66), std::string(53, ' ') + "   50" + std::string(8, ' '));

  AgeStats& ages = stats_.users.ages;
  ages.users = 20;
  ages.ageSum = 600;
  ages.ageCount[30] = -3;
  ages.ageCount[31] = 5;
  ages.ageCount[64] = -1;
  vt = Show('U');
  EXPECT_EQ(vt.Text(15, 28, 11), std::string(11, ' '));  // age 30
  EXPECT_EQ(vt.Text(16, 28, 11), "   5  25.00");
  EXPECT_EQ(vt.Foreground(16, 28), kBest);
  EXPECT_EQ(vt.Text(21, 66, 11), std::string(11, ' '));  // ages 64..99 with one not known
  EXPECT_EQ(vt.Text(3, 63, 5), "30.00");
  ages.users = -20;
  vt = Show('U');
  EXPECT_EQ(vt.Text(3, 43, 25), std::string(25, ' '));  // no users, no average age
  EXPECT_EQ(vt.Text(16, 28, 11), "   5       ");        // a count, no share
  ages.users = 20;
  ages.ageSum = -600;  // an average age below 0 is no age
  vt = Show('U');
  EXPECT_EQ(vt.Text(3, 63, 5), "     ");

  stats_.callLog.monthCalls[0][1] = -100;
  stats_.callLog.monthCalls[1][1] = 50;
  stats_.callLog.monthCalls[0][2] = 80;
  stats_.callLog.monthCalls[1][2] = 40;
  stats_.callLog.monthDays[2] = -28;
  stats_.callLog.callsBySpeed[14] = 200;
  stats_.users.newUsers[1] = -2;
  system_.config.nodeCount = 1;
  vt = Show('A');
  EXPECT_EQ(vt.Text(6, 11, 9), "       80");
  EXPECT_EQ(vt.Text(7, 11, 9), "         ");  // January not known, February's days neither
  EXPECT_EQ(vt.Text(8, 11, 9), "  50   40");
  EXPECT_EQ(vt.Text(9, 11, 9), "     49.4");
  EXPECT_EQ(vt.Text(8, 71, 6), "    90");
  EXPECT_EQ(vt.Text(21, 11, 4), "    ");
  EXPECT_EQ(vt.Text(21, 71, 6), "      ");
  stats_.callLog.lastCallDate = 100;
  stats_.callLog.firstCallDate = 200 * 86400;  // the last record before the first
  vt = Show('A');
  EXPECT_EQ(vt.Text(7, 71, 6), "      ");
}

}  // namespace
}  // namespace korvan::testing
