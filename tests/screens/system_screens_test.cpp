/*
 * Sets fields of the system and statistics records by hand, draws one screen by its key and reads
 * single cells, colours and rows back from a virtual terminal. Expected texts include their
 * padding, so the tests pin field widths and columns as well as figures. GoogleTest builds a new
 * fixture object for each test, but inside one test the records keep their values from one Show to
 * the next. A test that draws several screens therefore builds on what it set before.
 */
#include <gtest/gtest.h>

#include "screens/screen_fixture.h"
#include "store/snapshot_records.h"

namespace korvan::testing {

namespace {

using SystemScreen = ScreenTest;

// Slots 1 to 12 stand in rows 9 to 20 at column 18 and slots 13 to 24 in the same rows at column
// 59, so slot 5 is row 13 and slot 24 is row 20 on the right. The minutes show as hours, followed
// by their share in per cent.
TEST_F(SystemScreen, HourSlotsSharesHeadValuesAndLastSlotWinsTies) {
  TimeLogRecord& log = system_.timeLog;
  for (int s = 1; s <= 24; ++s) log.hourMinutes[static_cast<std::size_t>(s)] = 120;
  log.hourMinutes[5] = 600;
  log.hourMinutes[9] = 600;  // equal best: the later slot wins
  log.hourMinutes[2] = 30;
  log.hourMinutes[3] = 30;  // equal lowest: the later slot wins
  log.count = 3;
  // The shares are taken of this figure and not of the slots' sum, which is 61 hours here: 120
  // minutes are 2.00 hours, and 2 / 60 gives 3.33; 600 minutes give 10 / 60, or 16.67.
  system_.onlineHours = 60;
  VirtualTerminal vt = Show('S');
  EXPECT_EQ(vt.Text(9, 18, 18), "    2.00      3.33");   // slot 1, 00:00-00:59
  EXPECT_EQ(vt.Text(17, 18, 18), "   10.00     16.67");  // slot 9
  EXPECT_EQ(vt.Foreground(17, 18), kBest);
  EXPECT_EQ(vt.Foreground(13, 18), kText);              // slot 5, the earlier best
  EXPECT_EQ(vt.Foreground(11, 18), kLow);               // slot 3
  EXPECT_EQ(vt.Foreground(10, 18), kText);              // slot 2
  EXPECT_EQ(vt.Text(9, 59, 18), "    2.00      3.33");  // slot 13
  EXPECT_EQ(vt.Text(20, 59, 8), "    2.00");            // slot 24
  EXPECT_EQ(vt.Text(4, 20, 8), "   60.00");
  EXPECT_EQ(vt.Text(4, 43, 2), "3 ");
  EXPECT_EQ(vt.Background(4, 20), kBack);
}

// With equal values the last slot is both the best and the lowest. The best colour has to win
// there, and no other slot may get a mark.
TEST_F(SystemScreen, HourSlotsAllEqualMarkSlot24Only) {
  for (int s = 1; s <= 24; ++s) system_.timeLog.hourMinutes[static_cast<std::size_t>(s)] = 60;
  system_.onlineHours = 24;
  VirtualTerminal vt = Show('S');
  EXPECT_EQ(vt.Foreground(20, 59), kBest);
  for (int row = 9; row <= 20; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(vt.Foreground(row, 18), kText);
    // Row 20 on the right is slot 24, the one marked slot, which is checked before the loop.
    if (row < 20) {
      EXPECT_EQ(vt.Foreground(row, 59), kText);
    }
  }
}

TEST_F(SystemScreen, HourSharesAgainstHoursOfEveryRecord) {
  // Two records: the slots shown are the second's, the base sums both.
  for (int s = 1; s <= 24; ++s) system_.timeLog.hourMinutes[static_cast<std::size_t>(s)] = 60;
  // The slots add up to 24 hours, so a base taken from them would give 4.17; one hour of 48 gives
  // 2.08.
  system_.onlineHours = 48;
  VirtualTerminal vt = Show('S');
  EXPECT_EQ(vt.Text(9, 26, 10), "      2.08");
}

TEST_F(SystemScreen, WeekdaySlots) {
  // Slot s gets s hours, 28 in all, which matches the total set below: Monday is 1 / 28 = 3.57 per
  // cent and Sunday 7 / 28 = 25.00.
  for (int s = 1; s <= 7; ++s) system_.timeLog.dayMinutes[static_cast<std::size_t>(s)] = 60 * s;
  system_.onlineHours = 28;
  system_.timeLog.count = 1;
  VirtualTerminal vt = Show('T');
  EXPECT_EQ(vt.Text(10, 18, 18), "    1.00      3.57");  // Monday
  EXPECT_EQ(vt.Foreground(10, 18), kLow);
  EXPECT_EQ(vt.Text(16, 18, 18), "    7.00     25.00");  // Sunday
  EXPECT_EQ(vt.Foreground(16, 18), kBest);
  EXPECT_EQ(vt.Text(4, 20, 8), "   28.00");
  // Seven slots from row 10 end at row 16, so the row below must stay empty.
  EXPECT_EQ(vt.Row(17), "");
}

// The 52 slots shown, 2 to 53, fill four columns of 13 rows. Slot s stands in row 9 + (s - 2) %
// 13, and each further column begins 19 cells to the right: slot 15 is row 9 at column 28, slot 53
// is row 21 at column 66.
TEST_F(SystemScreen, WeekSlotOneTakesPartButIsNotShown) {
  TimeLogRecord& log = system_.timeLog;
  for (int s = 1; s <= 53; ++s) log.weekMinutes[static_cast<std::size_t>(s)] = 300;
  log.weekMinutes[1] = 9000;  // best, but not shown
  log.weekMinutes[2] = 600;
  log.weekMinutes[53] = 60;  // lowest
  system_.onlineHours = 100;
  VirtualTerminal vt = Show('W');
  EXPECT_EQ(vt.Text(9, 9, 11), " 10.00 10.0");  // slot 2, week 1
  // Slot 2 is the highest value on the screen but keeps the text colour, because the hidden slot 1
  // holds the best mark.
  EXPECT_EQ(vt.Foreground(9, 9), kText);
  EXPECT_EQ(vt.Text(21, 9, 11), "  5.00  5.0");   // slot 14
  EXPECT_EQ(vt.Text(9, 28, 6), "  5.00");         // slot 15
  EXPECT_EQ(vt.Text(9, 47, 6), "  5.00");         // slot 28
  EXPECT_EQ(vt.Text(21, 66, 11), "  1.00  1.0");  // slot 53
  EXPECT_EQ(vt.Foreground(21, 66), kLow);
  EXPECT_EQ(vt.Row(4), "");  // no head values
  // 9000 minutes would show as 150.00 hours, so this text anywhere would mean that slot 1 was
  // drawn.
  EXPECT_EQ(vt.Dump().find("150.00"), std::string::npos);
}

TEST_F(SystemScreen, SystemInformation) {
  // The length of 19 keeps the NUL and the "old" behind it in the string; without it the
  // constructor would stop at the NUL and the test would not show that the screen cuts the name
  // there.
  system_.config.bbsName = std::string("Korvan Test BBS\0old", 19);
  system_.config.locationText = "Gent, Belgium";
  system_.config.phoneText = "+32-9-555-0100";
  system_.config.sysopName = "Sy\x1bsop";
  system_.config.nodeCount = 4;
  system_.timeLog.count = 12;
  system_.timeLog.calls = 345;
  system_.onlineHours = 1234.5;
  stats_.users.userCount = 250;
  stats_.callLog.firstCallDate = 0;
  // The half day separates three uses of the span: the days shown round to 11, calls per day
  // divide by 10.5, and hours per day divide by 10 whole days.
  stats_.callLog.lastCallDate = 10 * 86400 + 43200;  // 10.5 days
  stats_.callLog.firstCallDateText = "1.1.97";
  stats_.callLog.lastCallDateText = "11.1.97";
  stats_.callLog.onlineSeconds = 36000;
  stats_.callLog.callsBySpeed[14] = 21;
  VirtualTerminal vt = Show('I');
  EXPECT_EQ(vt.Text(7, 33, 37), "Korvan Test BBS" + std::string(22, ' '));
  EXPECT_EQ(vt.Text(8, 33, 13), "Gent, Belgium");
  EXPECT_EQ(vt.Text(9, 33, 27), "+32-9-555-0100" + std::string(13, ' '));
  EXPECT_EQ(vt.Text(10, 33, 6), "Sy sop");
  EXPECT_EQ(vt.Text(11, 33, 6), "    12");
  EXPECT_EQ(vt.Text(12, 33, 6), "     4");
  EXPECT_EQ(vt.Text(13, 33, 6), "   345");
  EXPECT_EQ(vt.Text(14, 33, 9), "  1234.50");
  EXPECT_EQ(vt.Text(15, 33, 6), "   250");
  EXPECT_EQ(vt.Text(16, 33, 6), "    11");  // 10.5 rounds away from zero
  // The stored texts hold years since 1900; the screen shows them in full.
  EXPECT_EQ(vt.Text(16, 46, 22), "(1.1.1997 - 11.1.1997)");
  // The longer years are for the screen only; drawing must leave the record's text as it was.
  EXPECT_EQ(stats_.callLog.firstCallDateText, "1.1.97");
  EXPECT_EQ(vt.Text(17, 33, 6), "    21");
  EXPECT_EQ(vt.Text(18, 33, 9), "    10.00");
  EXPECT_EQ(vt.Text(19, 33, 6), "   2.0");  // 21 / 10.5
  EXPECT_EQ(vt.Text(20, 33, 6), "  1.00");  // 10 hours / 10 whole days
  EXPECT_EQ(vt.Text(21, 33, 6), " 28.57");  // 600 minutes / 21 calls
}

// Counts below zero (a damaged TIMELOG.PRO or snapshot) and a call log
// whose last record lies before its first show as blanks, with everything
// computed from them; the marks go to the slots that are known.
TEST_F(SystemScreen, CountsBelowZeroAndABackwardSpanShowAsBlanks) {
  TimeLogRecord& log = system_.timeLog;
  for (int s = 1; s <= 24; ++s) log.hourMinutes[static_cast<std::size_t>(s)] = 120;
  // A plain comparison would give this slot the low mark. It must be passed over, so that the mark
  // goes to slot 2 with its 60 minutes.
  log.hourMinutes[1] = -600;  // no hours, lower than any
  log.hourMinutes[2] = 60;
  log.count = -2;
  system_.onlineHours = 40;
  VirtualTerminal vt = Show('S');
  EXPECT_EQ(vt.Text(9, 18, 18), std::string(18, ' '));
  EXPECT_EQ(vt.Foreground(10, 18), kLow);
  EXPECT_EQ(vt.Text(4, 43, 2), "  ");
  system_.onlineHours = -3;
  vt = Show('S');
  // The slot's own hours are still known and stay; only the share, which needs the total, goes
  // blank.
  EXPECT_EQ(vt.Text(10, 18, 18), "    1.00          ");
  EXPECT_EQ(vt.Text(4, 20, 8), std::string(8, ' '));

  system_.config.nodeCount = -4;
  stats_.users.userCount = -250;
  stats_.callLog.firstCallDate = 20 * 86400;
  stats_.callLog.lastCallDate = 10 * 86400;
  stats_.callLog.onlineSeconds = 36000;
  stats_.callLog.callsBySpeed[14] = 21;
  vt = Show('I');
  // Nodes, users, the days of the log, calls and hours per day.
  for (int row : {12, 15, 16, 19, 20}) EXPECT_EQ(vt.Text(row, 33, 6), "      ") << row;
  // Minutes per call need no days: 36000 seconds are 600 minutes, and 600 / 21 is 28.57 even
  // though the span runs backward.
  EXPECT_EQ(vt.Text(21, 33, 6), " 28.57");

  stats_.users.totalDownloads = -10;
  stats_.users.totalDownloadKB = 2048;
  stats_.users.userCount = 4;
  vt = Show('D');
  EXPECT_EQ(vt.Text(11, 37, 10), std::string(10, ' '));
  EXPECT_EQ(vt.Text(17, 37, 5), "     ");  // KB per download
  // Downloads per user are blank, while KB per user rest on two good figures: 2048 / 4 = 512.0.
  EXPECT_EQ(vt.Text(19, 37, 24), std::string(17, ' ') + "  512.0");

  stats_.users.usersByCalls[0] = -1;
  // Each field goes blank by itself. Here the level is lost but its 2 of 4 users still show as
  // 50.0; the next slot keeps its level 20 and loses users and share.
  stats_.system.levels[1] = -5;  // no level
  stats_.users.levelUsers[1] = 2;
  stats_.system.levels[2] = 20;
  stats_.users.levelUsers[2] = -2;
  vt = Show('X');
  EXPECT_EQ(vt.Text(5, 23, 10), std::string(10, ' '));
  EXPECT_EQ(vt.Text(5, 40, 15), "         2 50.0");
  EXPECT_EQ(vt.Text(6, 40, 15), "   20          ");

  stats_.users.totalMessages = -9;
  stats_.system.messageAreaCount = -1;
  vt = Show('E');
  for (int row : {8, 9, 10}) EXPECT_EQ(vt.Text(row, 39, 5), "     ") << row;
}

TEST_F(SystemScreen, TheCallLogsSpanShowsFourDigitYears) {
  // The stored year counts from 1900, so 124 is 2024, 100 is 2000 and 99 is 1999. Each end of the
  // span is judged alone: a bad first date leaves the last one standing.
  const struct {
    const char* first;
    const char* last;
    const char* shown;
  } cases[] = {
      {"25.12.124", "24.12.126", "(25.12.2024 - 24.12.2026)"},  // was (25.12.124 - 24.12.126)
      {"5.3.100", "31.12.99", "(5.3.2000 - 31.12.1999)"},
      {"29.2.124", "1.3.124", "(29.2.2024 - 1.3.2024)"},
      {"", "", "( - )"},  // no call log
      // Texts that are no date of the call log show none.
      {"1.2", "x.y.z", "( - )"},
      {"1.2.300", "1.2.-1", "( - )"},
      {"0.0.0", "31.4.126", "( - )"},  // a record without a date; no such day
      {"29.2.125", "5.3.126", "( - 5.3.2026)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    stats_.callLog.firstCallDateText = c.first;
    stats_.callLog.lastCallDateText = c.last;
    VirtualTerminal vt = Show('I');
    EXPECT_EQ(vt.Text(16, 46, static_cast<int>(std::string_view(c.shown).size())), c.shown);
  }
}

TEST_F(SystemScreen, FileTransfers) {
  UserTables& t = stats_.users;
  stats_.system.fileGroupCount = 3;
  stats_.system.fileAreaCount = 40;
  stats_.system.indexedFileCount = 12345;
  t.totalDownloads = 800;
  // The same amount is shown in KB, MB and GB, dividing by 1024 each time: 2097152, 2048.00 and
  // 2.00. The 512 KB of uploads become 0.50 MB and round to 0.00 GB.
  t.totalDownloadKB = 2097152;  // 2 GB
  t.totalUploads = 200;
  t.totalUploadKB = 512;
  t.userCount = 100;
  VirtualTerminal vt = Show('D');
  EXPECT_EQ(vt.Text(7, 37, 10), "         3");
  EXPECT_EQ(vt.Text(9, 37, 10), "     12345");
  EXPECT_EQ(vt.Row(10), "");
  EXPECT_EQ(vt.Text(11, 37, 10), "       800");
  EXPECT_EQ(vt.Text(12, 37, 37), "   2097152        2048.00        2.00");
  EXPECT_EQ(vt.Text(14, 53, 21), "     0.50        0.00");
  EXPECT_EQ(vt.Text(15, 37, 33), "       200         800        4.0");
  // Wider than their real 4.1 and 5.1 (4096.0, 2621.4): shortened to them.
  EXPECT_EQ(vt.Text(16, 66, 6), "4096  ");
  // 2097152 KB over 800 downloads is 2621.44, and its one decimal does not fit into five cells.
  // The row below has 512 / 200 = 2.56, shown as 2.6.
  EXPECT_EQ(vt.Text(17, 37, 6), " 2621 ");
  EXPECT_EQ(vt.Text(18, 37, 5), "  2.6");
  EXPECT_EQ(vt.Text(19, 37, 24), "  8.0            20971.5");
  EXPECT_EQ(vt.Text(20, 37, 24), "  2.0                5.1");
}

TEST_F(SystemScreen, UsersBucketsAndLevels) {
  UserTables& t = stats_.users;
  t.userCount = 200;
  stats_.system.systemCalls = 5000;
  t.usersByCalls[0] = 50;
  t.usersByCalls[6] = 3;
  for (std::size_t k = 1; k <= 3; ++k) {
    stats_.system.levels[k] = static_cast<std::int32_t>(k * 10);
    t.levelUsers[k] = static_cast<std::int32_t>(k * 20);
  }
  VirtualTerminal vt = Show('X');
  EXPECT_EQ(vt.Text(5, 23, 10), "   50 25.0");
  EXPECT_EQ(vt.Text(6, 23, 10), "    0  0.0");
  EXPECT_EQ(vt.Text(11, 23, 10), "    3  1.5");
  // Calls per user: 5000 / 200.
  EXPECT_EQ(vt.Text(13, 23, 5), "25.00");
  EXPECT_EQ(vt.Text(5, 40, 15), "   10   20 10.0");
  EXPECT_EQ(vt.Text(7, 40, 15), "   30   60 30.0");
  // Only three levels were set, so the fourth row stays blank instead of showing zeros.
  EXPECT_EQ(vt.Text(8, 40, 15), std::string(15, ' '));
}

// A count and its share never run together: the share after a blank (its
// 100.0 as 100), the users of a level too. `was` is what the screen showed.
TEST_F(SystemScreen, CountsAndSharesKeepABlankBetweenThem) {
  // Level, users and share have five cells each. A share of 100.0 or a count of 66361 would fill
  // its field and touch its neighbour, hence 100 and 66k; 9999 still leaves a blank.
  const struct {
    std::int32_t userCount;
    std::int32_t level;
    std::int32_t users;
    const char* levelRow;
    const char* was;
  } cases[] = {
      {7, 10, 7, "   10    7  100", "   10    7100.0"},  // the real test BBS
      {100000, 20, 66361, "   20  66k 66.4", "   2066361 66.4"},
      {100000, 30, 23249, "   30  23k 23.2", "   3023249 23.2"},
      {100000, 100, 9999, "  100 9999 10.0", "  100 9999 10.0"},  // fits: unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levelRow);
    stats_.users.userCount = c.userCount;
    stats_.users.usersByCalls[0] = c.users;
    stats_.system.levels[1] = c.level;
    stats_.users.levelUsers[1] = c.users;
    VirtualTerminal vt = Show('X');
    EXPECT_EQ(vt.Text(5, 40, 15), c.levelRow);
    EXPECT_EQ(vt.Text(5, 23, 10).substr(5), vt.Text(5, 50, 5));  // the bucket's share as well
  }
}

// A column holds 17 levels, rows 5 to 21, so level 18 begins the right one at row 5.
TEST_F(SystemScreen, LevelsOverflowIntoTheRightColumn) {
  stats_.users.userCount = 100;
  for (std::size_t k = 1; k <= 20; ++k) {
    stats_.system.levels[k] = static_cast<std::int32_t>(k);
    stats_.users.levelUsers[k] = 1;
  }
  VirtualTerminal vt = Show('X');
  EXPECT_EQ(vt.Text(21, 40, 5), "   17");
  EXPECT_EQ(vt.Text(5, 62, 15), "   18    1  1.0");
  EXPECT_EQ(vt.Text(7, 62, 5), "   20");
  EXPECT_EQ(vt.Text(8, 62, 5), "     ");
}

TEST_F(SystemScreen, MessagesAndAddresses) {
  UserTables& t = stats_.users;
  stats_.system.messageGroupCount = 2;
  stats_.system.messageAreaCount = 17;
  t.totalMessages = 999;
  t.userCount = 10;
  stats_.system.systemCalls = 333;
  system_.akas[0] = {2, 292, 854, 0};
  system_.akas[1] = {21, 1, 101, 7};
  system_.akas[3] = {1, 1, 1, 1};  // after the zone-0 entry: not shown
  VirtualTerminal vt = Show('E');
  EXPECT_EQ(vt.Text(7, 39, 5), "    2");
  EXPECT_EQ(vt.Text(8, 39, 5), "   17");
  EXPECT_EQ(vt.Text(9, 39, 5), "  999");
  EXPECT_EQ(vt.Text(10, 39, 5), "99.90");
  // Messages per call, 999 / 333; the row above has messages per user, 999 / 10.
  EXPECT_EQ(vt.Text(11, 39, 5), " 3.00");
  // The point is written even when it is 0.
  EXPECT_EQ(vt.Row(12), std::string(38, ' ') + "2:292/854.0");
  EXPECT_EQ(vt.Row(13), std::string(38, ' ') + "21:1/101.7");
  EXPECT_EQ(vt.Row(14), "");
  EXPECT_EQ(vt.Row(15), "");
}

TEST_F(SystemScreen, LimitsBlocksAndGroupTextEndingAtNul) {
  for (int k = 1; k <= 20; ++k) {
    LimitsRecord& limit = system_.limits[static_cast<std::size_t>(k)];
    limit.level = static_cast<std::uint16_t>(k * 5);
    limit.timeLimit = static_cast<std::int16_t>(60 + k);
    limit.downloadLimit = static_cast<std::int16_t>(1000 + k);
    limit.uploadPercent = static_cast<std::uint8_t>(k);
    // The explicit length keeps the NUL and the byte after it in the text; the screen must show
    // SP-1 and blanks.
    limit.groupText = std::string("SP-1\0\xe8", 6);
  }
  VirtualTerminal vt = Show('L');
  EXPECT_EQ(vt.Text(5, 4, 31), "    5  SP-1      61  1001     1");
  EXPECT_EQ(vt.Text(21, 4, 5), "   85");
  EXPECT_EQ(vt.Text(5, 46, 31), "   90  SP-1      78  1018    18");
  EXPECT_EQ(vt.Text(7, 46, 5), "  100");
  // The left block runs from column 4 to 34, so a length of 34 proves that nothing stands to its
  // right: the right block ended with the 20th record in row 7.
  EXPECT_EQ(vt.Row(8).size(), 34u);  // left block only
}

}  // namespace
}  // namespace korvan::testing
