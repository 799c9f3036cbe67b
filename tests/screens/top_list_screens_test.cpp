#include <gtest/gtest.h>

#include <map>

#include "calendar/date_time.h"
#include "screens/number_format.h"
#include "screens/screen_fixture.h"

namespace korvan::testing {

namespace {

using TopListScreen = ScreenTest;

TEST_F(TopListScreen, CounterListRowsCallerHighlightAndCallerLine) {
  stats_.users.topDownloads.entries[15] = {"Ann Able", 4321};
  stats_.users.topDownloads.entries[14] = {"Jane Caller", 977};
  stats_.users.topDownloads.entries[13] = {"Bob Baker", 12};
  standing_.callerRank[CallerStanding::kDownloads] = 2;
  standing_.callerCounters.downloads = 977;
  VirtualTerminal vt = Show('3');
  EXPECT_EQ(vt.Text(5, 25, 36), "Ann Able                        4321");
  EXPECT_EQ(vt.Text(6, 25, 36), "Jane Caller                      977");
  EXPECT_EQ(vt.Text(7, 25, 36), "Bob Baker" + std::string(25, ' ') + "12");
  EXPECT_EQ(vt.Foreground(5, 25), kText);
  EXPECT_EQ(vt.Foreground(6, 25), kBest);
  EXPECT_EQ(vt.Foreground(6, 60), kBest);
  EXPECT_EQ(vt.Background(6, 25), kBack);
  // Empty places: a blank name and 0.
  EXPECT_EQ(vt.Text(19, 25, 36), std::string(35, ' ') + "0");
  EXPECT_EQ(vt.Text(21, 19, 4), "   2");
  EXPECT_EQ(vt.Foreground(21, 22), kBest);
  EXPECT_EQ(vt.Background(21, 22), kDateBack);
  EXPECT_EQ(vt.Text(21, 25, 36), "Jane Caller                      977");
  EXPECT_EQ(vt.Foreground(21, 25), kText);
  EXPECT_EQ(vt.Background(21, 25), kBack);
}

// A caller in the list has the place the list shows; the count over the
// user file (one more than the users with more) stands for a caller the
// list does not hold. Before, the count was of the users with as many or
// more, so a caller tied at place 14 read "You 20" below the list's "14.".
TEST_F(TopListScreen, TheCallersPlaceIsTheListsWhenTheCallerIsInIt) {
  const struct {
    const char* what;
    int callerEntry;       // 0: not in the list
    std::int32_t counted;  // the place counted over USERS.BBS
    const char* shown;
  } cases[] = {
      {"in a tie of the list", 2, 13, "  14"},
      {"in the list, the sysop above", 15, 2, "   1"},
      {"not in the list", 0, 20, "  20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetStartValues(stats_);
    for (int e = 15; e >= 1; --e) {
      stats_.users.topCalls.entries[static_cast<std::size_t>(e)] = {
          e == c.callerEntry ? "JANE CALLER" : "User " + std::to_string(e), e <= 3 ? 25 : 10 + e};
    }
    standing_.callerRank[CallerStanding::kCalls] = c.counted;
    VirtualTerminal vt = Show('1');
    EXPECT_EQ(vt.Text(21, 19, 4), c.shown);
  }
}

TEST_F(TopListScreen, EachKeyShowsItsListAndCounters) {
  struct Case {
    char key;
    TopList UserTables::*list;
    CallerStanding::Category category;
  };
  const Case cases[] = {
      {'1', &UserTables::topCalls, CallerStanding::kCalls},
      {'3', &UserTables::topDownloads, CallerStanding::kDownloads},
      {'4', &UserTables::topDownloadKB, CallerStanding::kDownloadKB},
      {'5', &UserTables::topUploads, CallerStanding::kUploads},
      {'6', &UserTables::topUploadKB, CallerStanding::kUploadKB},
      {'7', &UserTables::topMessages, CallerStanding::kMessages},
  };
  standing_.callerCounters = {11, 22, 33,
                              44, 55, 66};  // messages, calls, uploads, downloads, KB up, KB down
  const std::map<int, int> counterOf = {
      {CallerStanding::kMessages, 11}, {CallerStanding::kCalls, 22},
      {CallerStanding::kUploads, 33},  {CallerStanding::kDownloads, 44},
      {CallerStanding::kUploadKB, 55}, {CallerStanding::kDownloadKB, 66}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SetStartValues(stats_);
    (stats_.users.*c.list).entries[15] = {"First Place", 900 + c.category};
    standing_.callerRank = {};
    standing_.callerRank[c.category] = 7 + c.category;
    VirtualTerminal vt = Show(c.key);
    EXPECT_EQ(vt.Text(5, 25, 36),
              "First Place" + std::string(22, ' ') + FitInt(900 + c.category, 3));
    EXPECT_EQ(vt.Text(21, 19, 4), FitInt(7 + c.category, 4));
    EXPECT_EQ(vt.Text(21, 55, 6), FitInt(counterOf.at(c.category), 6));
  }
}

// Without a caller (a bulletin file) the caller's row stays as the screen
// file drew it, and no place is taken for the caller's, not even the empty
// places, whose blank names equal the empty caller name. What is written is
// the first part of what a session writes for a caller who is not listed.
TEST_F(TopListScreen, WithoutCallerTheCallerRowIsLeftAndNoPlaceHighlighted) {
  for (char key : std::string("1234567")) {
    SCOPED_TRACE(key);
    SetStartValues(stats_);
    for (TopList* list :
         {&stats_.users.topCalls, &stats_.online.topOnlineTime, &stats_.users.topDownloads,
          &stats_.users.topDownloadKB, &stats_.users.topUploads, &stats_.users.topUploadKB,
          &stats_.users.topMessages}) {
      list->entries[15] = {"Ann Able", 300};
    }
    standing_.callerRank = {4, 4, 4, 4, 4, 4};
    standing_.callerOnlineMinutes = 75;
    standing_.callerCounters = {5, 5, 5, 5, 5, 5};
    callerName_ = "Not Listed";
    hasCaller_ = true;
    Show(key);
    const std::string withCaller = bytes_;
    callerName_.clear();
    hasCaller_ = false;
    VirtualTerminal vt = Show(key);
    EXPECT_EQ(withCaller.substr(0, bytes_.size()), bytes_);
    EXPECT_GT(withCaller.size(), bytes_.size());
    EXPECT_EQ(vt.Row(21), "");
    EXPECT_EQ(vt.Attr(21, 19), VirtualTerminal().Attr(21, 19));
    for (int row = 5; row <= 19; ++row) EXPECT_EQ(vt.Foreground(row, 25), kText) << row;
  }
}

// DORINFOn.DEF and some DOOR.SYS writers give the name in capitals.
TEST_F(TopListScreen, TheCallersRowIsFoundWithoutRegardToCase) {
  callerName_ = "JANE CALLER";
  stats_.users.topCalls.entries[15] = {"Jane Caller", 50};
  stats_.users.topCalls.entries[14] = {"Jane Callers", 40};
  stats_.online.topOnlineTime.entries[15] = {"jane caller", 90};
  VirtualTerminal calls = Show('1');
  EXPECT_EQ(calls.Foreground(5, 25), kBest);
  EXPECT_EQ(calls.Foreground(6, 25), kText);
  VirtualTerminal online = Show('2');
  EXPECT_EQ(online.Foreground(5, 25), kBest);
}

TEST_F(TopListScreen, CallerCutToTwentyThreeIsNotHighlighted) {
  callerName_ = "Bartholomew Fitzgerald-Smythe";  // 29 characters
  stats_.users.topCalls.entries[15] = {callerName_.substr(0, 23), 50};
  VirtualTerminal vt = Show('1');
  EXPECT_EQ(vt.Foreground(5, 25), kText);
}

TEST_F(TopListScreen, TrailingBlanksAndNulOfStoredNameStillMatchAndShowAsBlanks) {
  stats_.users.topCalls.entries[15] = {std::string("Jane Caller \0", 13), 5};
  VirtualTerminal vt = Show('1');
  EXPECT_EQ(vt.Foreground(5, 25), kBest);
  EXPECT_EQ(vt.Text(5, 25, 36), "Jane Caller" + std::string(24, ' ') + "5");
}

TEST_F(TopListScreen, ControlCharactersOfANameReachNoTerminal) {
  stats_.users.topCalls.entries[15] = {"Evil\x1b[2J\x0c", 5};
  VirtualTerminal vt = Show('1');
  EXPECT_EQ(vt.Text(5, 25, 12), "Evil [2J    ");
  EXPECT_EQ(bytes_.find("\x1b[2J"), std::string::npos);
}

TEST_F(TopListScreen, OnlineTimeInHoursAndMinutes) {
  stats_.online.topOnlineTime.entries[15] = {"  Ann Able  ", 135};
  stats_.online.topOnlineTime.entries[14] = {"Jane Caller", 6001};
  standing_.callerOnlineMinutes = 59;
  VirtualTerminal vt = Show('2');
  // Other names are trimmed; 135 minutes are 2h 15m.
  EXPECT_EQ(vt.Text(5, 25, 36), "Ann Able" + std::string(19, ' ') + "   2h 15m");
  EXPECT_EQ(vt.Text(6, 25, 36), "Jane Caller" + std::string(16, ' ') + " 100h  1m");
  EXPECT_EQ(vt.Foreground(6, 25), kBest);
  EXPECT_EQ(vt.Foreground(5, 25), kText);
  EXPECT_EQ(vt.Text(19, 25, 36), std::string(27, ' ') + "   0h  0m");
  EXPECT_EQ(vt.Text(21, 25, 36), "Jane Caller" + std::string(16, ' ') + "   0h 59m");
  EXPECT_EQ(vt.Row(21).size(), 60u);  // no place number on this screen
}

TEST_F(TopListScreen, AbsentUsersWithDateAndDaysSinceAndBlankEmptyPlaces) {
  std::int32_t lastCall = 0;
  ASSERT_TRUE(DateToCount(0, 2023, 12, 1, 0, 0, 0, lastCall));
  stats_.users.topAbsent.entries[15] = {"Long Gone", lastCall};
  ASSERT_TRUE(DateToCount(0, 2024, 3, 9, 0, 0, 0, lastCall));
  stats_.users.topAbsent.entries[14] = {"Jane Caller", lastCall};
  VirtualTerminal vt = Show('F');
  // Today is 10.03.2024: 100 days since 1.12.2023.
  EXPECT_EQ(vt.Text(6, 17, 49), "Long Gone" + std::string(21, ' ') + " 1.12.2023      100");
  EXPECT_EQ(vt.Text(7, 17, 49), "Jane Caller" + std::string(19, ' ') + " 9. 3.2024        1");
  EXPECT_EQ(vt.Foreground(7, 17), kText);  // no highlight on this screen
  // A place without a user (start value 2147483647) is a blank row.
  EXPECT_EQ(vt.Row(8), "");
  EXPECT_EQ(vt.Row(20), "");
  EXPECT_EQ(vt.Background(20, 17), kBack);
}

TEST_F(TopListScreen, AbsentUsersReadTodayFromTheClockAndTheZone) {
  std::int32_t lastCall = 0;
  ASSERT_TRUE(DateToCount(-1, 2024, 3, 1, 0, 0, 0, lastCall));
  stats_.users.topAbsent.entries[15] = {"Away", lastCall};
  tzOffset_ = -1;
  clock_ = doorkit::FixedClock(doorkit::DateTime{2024, 3, 31, 0, 9, 0, 0, 0});
  VirtualTerminal vt = Show('F');
  EXPECT_EQ(vt.Text(6, 47, 19), " 1. 3.2024       30");
}

TEST_F(TopListScreen, AbsentCountThatIsNoDateShowsTheNameOnly) {
  stats_.users.topAbsent.entries[15] = {"Damaged", -5};
  VirtualTerminal vt = Show('F');
  EXPECT_EQ(vt.Row(6), std::string(16, ' ') + "Damaged");
}

// A user whose name shows blank (NULs, blanks, control characters) holds
// the place all the same: the row shows the date and the days, as the other
// lists show the value. Before, such a place showed as an empty row.
TEST_F(TopListScreen, AbsentUserOfABlankNameKeepsTheRow) {
  std::int32_t lastCall = 0;
  ASSERT_TRUE(DateToCount(0, 2023, 12, 1, 0, 0, 0, lastCall));
  stats_.users.topAbsent.entries[15] = {std::string("\0\0  \0", 5), lastCall};
  stats_.users.topAbsent.entries[14] = {"\x01\x1b", lastCall};
  VirtualTerminal vt = Show('F');
  EXPECT_EQ(vt.Text(6, 17, 49), std::string(30, ' ') + " 1.12.2023      100");
  EXPECT_EQ(vt.Text(7, 17, 49), std::string(30, ' ') + " 1.12.2023      100");
}

// Counts below zero (bit flips in a snapshot) and a last call after today
// are no figures: their fields are blank, the names stay.
TEST_F(TopListScreen, ValuesBelowZeroShowAsBlanks) {
  stats_.users.topCalls.entries[15] = {"Flipped", -12};
  stats_.users.topCalls.entries[14] = {"Next", 7};
  standing_.callerCounters.calls = -1;
  VirtualTerminal vt = Show('1');
  EXPECT_EQ(vt.Text(5, 25, 36), "Flipped" + std::string(29, ' '));
  EXPECT_EQ(vt.Text(6, 25, 36), "Next" + std::string(31, ' ') + "7");
  EXPECT_EQ(vt.Text(21, 55, 6), "      ");
  stats_.online.topOnlineTime.entries[15] = {"Flipped", -135};
  vt = Show('2');
  EXPECT_EQ(vt.Text(5, 25, 36), "Flipped" + std::string(29, ' '));
  std::int32_t tomorrow = 0;
  ASSERT_TRUE(DateToCount(0, 2024, 3, 11, 0, 0, 0, tomorrow));
  stats_.users.topAbsent.entries[15] = {"Early Bird", tomorrow};
  vt = Show('F');
  EXPECT_EQ(vt.Text(6, 17, 49), "Early Bird" + std::string(20, ' ') + "11. 3.2024         ");
}

BirthdayEntry Birthday(std::string name, std::string date, std::int32_t key, std::int16_t age,
                       bool today) {
  // The keys used here are the days to go plus one: with today at 10.03., 1 is today and 4 is
  // 13.03.
  return BirthdayEntry{std::move(name), std::move(date), key, age,
                       static_cast<std::uint8_t>(today ? 1 : 0)};
}

// A birthday's date text that is no day, or an age that no person has (a
// birth date after the birthday, a damaged snapshot), shows blank.
TEST_F(TopListScreen, BirthdaysOfNoDayOrNoAgeShowBlanks) {
  stats_.users.birthdays[298] = Birthday("Not Born", "12.03.2030", 3, -7, false);
  stats_.users.birthdays[299] = Birthday("No Day", "31.02.1990", 4, 33, false);
  stats_.users.birthdays[300] = Birthday("Ancient", "14.03.1800", 5, 223, false);
  VirtualTerminal vt = Show('G');
  EXPECT_EQ(vt.Text(7, 2, 35), "12.03.2030 Not Born" + std::string(16, ' '));
  EXPECT_EQ(vt.Text(8, 2, 35), std::string(11, ' ') + "No Day" + std::string(15, ' ') + "34 ");
  EXPECT_EQ(vt.Background(8, 2), kDateBack);
  EXPECT_EQ(vt.Text(9, 2, 35), "14.03.1800 Ancient" + std::string(17, ' '));
}

TEST_F(TopListScreen, BirthdaysTodayInBestColourWithTheAgeReached) {
  stats_.users.birthdays[299] = Birthday("Birthday Girl", "10.03.1990", 1, 34, true);
  stats_.users.birthdays[300] = Birthday("Soon Three", "13.03.1980", 4, 43, false);
  VirtualTerminal vt = Show('G');
  EXPECT_EQ(vt.Text(7, 2, 10), "10.03.1990");
  EXPECT_EQ(vt.Background(7, 2), kDateBack);
  EXPECT_EQ(vt.Foreground(7, 2), kBest);
  EXPECT_EQ(vt.Text(7, 13, 13), "Birthday Girl");
  EXPECT_EQ(vt.Background(7, 13), kBack);
  EXPECT_EQ(vt.Foreground(7, 13), kBest);
  EXPECT_EQ(vt.Text(7, 34, 3), "34 ");
  EXPECT_EQ(vt.Text(8, 2, 10), "13.03.1980");
  EXPECT_EQ(vt.Foreground(8, 2), kText);
  EXPECT_EQ(vt.Text(8, 34, 3), "44 ");  // the age the user will reach
}

// A birth year that lost its last digit gives no age: the birthday shows
// with "?" for that digit and no age. Before, the decade's latest year
// stood there with the age it gave ("04.05.2009  17").
TEST_F(TopListScreen, BirthdaysOfAnUnknownYearShowNoAge) {
  stats_.users.birthdays[299] = Birthday("Known Year", "12.03.2009", 3, 14, false);
  stats_.users.birthdays[300] = Birthday("Lost Digit", "12.03.2009", 3, 14, false);
  stats_.users.birthdays[300].ageKnown = false;
  VirtualTerminal vt = Show('G');
  EXPECT_EQ(vt.Text(7, 2, 36), "12.03.2009 Known Year           15  ");
  EXPECT_EQ(vt.Text(8, 2, 36), "12.03.200? Lost Digit" + std::string(15, ' '));
}

TEST_F(TopListScreen, BirthdaysFillTwoColumnsOfFifteenAndSkipTheSysop) {
  system_.config.sysopName = "The Sysop";
  stats_.users.birthdays[260] = Birthday("The Sysop", "11.03.1970", 2, 53, false);
  for (int j = 0; j < 31; ++j) {
    stats_.users.birthdays[static_cast<std::size_t>(270 + j)] =
        Birthday("User " + std::to_string(j), "12.03.2000", 3, 23, false);
  }
  VirtualTerminal vt = Show('G');
  EXPECT_EQ(vt.Text(7, 13, 6), "User 0");
  EXPECT_EQ(vt.Text(21, 13, 7), "User 14");
  EXPECT_EQ(vt.Text(7, 42, 10), "12.03.2000");
  EXPECT_EQ(vt.Text(7, 53, 7), "User 15");
  EXPECT_EQ(vt.Text(7, 74, 2), "24");
  EXPECT_EQ(vt.Text(21, 53, 7), "User 29");
  EXPECT_EQ(vt.Dump().find("User 30"), std::string::npos);
  EXPECT_EQ(vt.Dump().find("Sysop"), std::string::npos);
}

// A name of 21 to 23 characters ran into the age ("Xavier P. Gebremedhin41",
// "Rafaela Y. Shaughnes39" with the age over its last character): 20 of
// them are shown, then a blank.
TEST_F(TopListScreen, BirthdayNamesKeepABlankBeforeTheAge) {
  stats_.users.birthdays[299] = Birthday("Xavier P. Gebremedhin", "25.12.1985", 2, 40, false);
  stats_.users.birthdays[300] = Birthday("Rafaela Y. Shaughnessy", "25.12.1987", 2, 38, false);
  VirtualTerminal vt = Show('G');
  EXPECT_EQ(vt.Text(7, 13, 24), "Xavier P. Gebremedhi 41 ");
  EXPECT_EQ(vt.Text(8, 13, 24), "Rafaela Y. Shaughnes 39 ");
  EXPECT_EQ(stats_.users.birthdays[299].name, "Xavier P. Gebremedhin");  // the table keeps them
}

TEST_F(TopListScreen, SysopNameLongerThanTheStoredNameIsShown) {
  system_.config.sysopName = "A Sysop With A Very Long Name";  // 29 characters
  stats_.users.birthdays[300] =
      Birthday(system_.config.sysopName.substr(0, 23), "11.03.1970", 2, 53, false);
  VirtualTerminal vt = Show('G');
  EXPECT_EQ(vt.Text(7, 13, 10), "A Sysop Wi");
}

}  // namespace
}  // namespace korvan::testing
