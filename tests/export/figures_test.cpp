#include "export/figures.h"

#include <gtest/gtest.h>

#include "calendar/date_time.h"
#include "tools/support/sample_tables.h"

namespace korvan::testing {
namespace {

std::int32_t Count(int year, int month, int day) {
  std::int32_t count = 0;
  EXPECT_TRUE(DateToCount(0, static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                          static_cast<std::uint16_t>(day), 0, 0, 0, count));
  return count;
}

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
  EXPECT_EQ(AnalysisTimeOf("date: 31.02.2026 clock : 23:59"), "");
  EXPECT_EQ(AnalysisTimeOf("date: 01.02.2026 clock : 24:00"), "");
}

// The recent callers keep day and month only: the year comes from the call
// log's last date and turns back at New Year.
TEST_F(Figures, RecentCallersGetTheirYearFromTheLastCall) {
  stats_.callLog.lastCallDate = Count(2025, 1, 2);
  struct Call {
    int entry, day, month;
  };
  for (Call c : {Call{29, 2, 1}, Call{28, 1, 1}, Call{27, 31, 12}, Call{26, 31, 12}}) {
    RecentEntry& e = stats_.callLog.recent[static_cast<std::size_t>(c.entry)];
    e.recentName = "Caller " + std::to_string(c.entry);
    e.recentDay = static_cast<std::uint8_t>(c.day);
    e.recentMonth = static_cast<std::uint8_t>(c.month);
    e.recentLogin = {23, 58, 7};
    e.recentNode = 0x10002;  // other bytes above the 16-bit node
  }
  ExportFigures f = Collect();
  ASSERT_EQ(f.recentCallers.size(), 4u);  // the unfilled entries are left out
  EXPECT_EQ(f.recentCallers[0].name, "Caller 29");
  EXPECT_EQ(f.recentCallers[0].date, "2025-01-02");
  EXPECT_EQ(f.recentCallers[1].date, "2025-01-01");
  EXPECT_EQ(f.recentCallers[2].date, "2024-12-31");
  EXPECT_EQ(f.recentCallers[3].date, "2024-12-31");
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

TEST_F(Figures, TimeLogSlotsInCalendarOrder) {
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

}  // namespace
}  // namespace korvan::testing
