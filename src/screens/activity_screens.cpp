// The activity screens: the last 28 days, the recent callers, the connect
// speeds, the ages and the calendar months.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "calendar/date_time.h"
#include "screens/number_format.h"
#include "screens/screens.h"
#include "text/text.h"

namespace korvan {
namespace {

// Day screen (key M).
constexpr int kShownDays = 27;  // today, day 28, takes no part in the marks
constexpr int kToday = 28;
constexpr int kLeftDays = 14;
constexpr int kLeftDateColumn = 4;
constexpr int kLeftValuesColumn = 18;
constexpr int kLeftRowOffset = 6;  // day i on row i + 6
constexpr int kRightDateColumn = 44;
constexpr int kRightValuesColumn = 58;
// Both halves start on row 7: days 1 to 14 fill rows 7 to 20 on the left, days 15 to 27 rows 7 to
// 19 on the right. Today's row 20 follows the same rule, 28 - 8.
constexpr int kRightRowOffset = -8;  // day i on row i - 8
constexpr int kTodayColumn = 58;
constexpr int kTodayRow = 20;
constexpr int kAverageColumn = 57;
constexpr int kAverageRow = 22;
constexpr int kDayCallsWidth = 3;
constexpr int kDayHoursWidth = 8;
constexpr int kDayMinutesWidth = 8;
constexpr int kAverageCallsWidth = 4;
// The searches for a minimum start high, so that a lower known value replaces the start. If a
// column has no known value, the start stays and no day is marked.
constexpr std::int32_t kMinCallsStart = 9999;
constexpr std::int32_t kMinSecondsStart = 999999;
constexpr double kMinMinutesStart = 999999.0;

// Recent callers (key C).
constexpr int kFirstCaller = 29;  // the newest caller, on row 8
// Entries 29 down to 15 are fifteen callers, on rows 8 to 22.
constexpr int kLastCaller = 15;
constexpr int kFirstCallerRow = 8;
constexpr int kCallerNameColumn = 4;
constexpr int kCallerCityColumn = 28;
constexpr int kCallerDateColumn = 50;
constexpr int kCallerLoginColumn = 57;
constexpr int kCallerLogoutColumn = 63;
constexpr int kCallerNodeColumn = 69;
constexpr int kCallerSpeedColumn = 72;
// The widths leave a blank column between fields: the name fills columns 4 to 26, the city 28 to
// 48 and the date 50 to 55. Widening one means moving the columns after it.
constexpr std::size_t kCallerNameWidth = 23;
constexpr std::size_t kCallerCityWidth = 21;
constexpr std::size_t kCallerDateWidth = 6;  // "DD.Mon"
constexpr int kCallerNodeWidth = 2;
constexpr int kCallerSpeedWidth = 5;
// A month that is not 1..12 (an entry the call log did not fill).
constexpr std::string_view kNoMonthName = "   ";

// Speed screen (key B).
constexpr int kSpeedEntries = 13;
constexpr int kSpeedRowOffset = 7;  // entry e on row e + 7
constexpr int kSpeedCountColumn = 64;
constexpr int kSpeedShareColumn = 71;
constexpr int kSpeedBarColumn = 11;
constexpr int kSpeedTotalColumn = 52;
constexpr int kSpeedTotalRow = 3;
constexpr int kSpeedCountWidth = 5;
constexpr int kSpeedTotalWidth = 6;
constexpr int kMaxBlocks = 60;
// Ten bands of six make up kMaxBlocks, so block 59 falls in band 9, the last entry of
// kBandSequences. Change the three together, or the index runs past the table.
constexpr int kBlocksPerBand = 6;
constexpr char kBlock = '\xdb';
// The sequence after ESC of each band of six blocks; "[1m" keeps the colour
// of the band before it and makes it bright.
constexpr std::array<const char*, 10> kBandSequences = {
    "[0;34m", "[1m", "[0;36m", "[1m", "[0;32m", "[1m", "[1;33m", "[1;35m", "[1;31m", "[0;31m"};

// Age screen (key U).
constexpr int kUsersColumn = 43;
constexpr int kAverageAgeColumn = 63;
constexpr int kAgeHeadRow = 3;
constexpr int kUsersWidth = 5;
constexpr int kAverageAgeWidth = 2;
constexpr int kAverageAgeRoom = 5;  // the field of the head row: "30.85" fits
constexpr int kYoungColumn = 9;
constexpr int kYoungRow = 8;
constexpr int kOldColumn = 66;
constexpr int kOldRow = 21;
constexpr int kAgeCountWidth = 4;
constexpr int kAgeShareWidth = 7;
// Ages below this one, and those above kOldestShown, have no row of their own; each group is added
// up in one row.
constexpr int kYoungestShown = 10;
constexpr int kOldestShown = 63;
struct AgeBlock {
  int firstAge;
  int lastAge;
  int column;
  int rowOffset;  // age a on row a + rowOffset
};
// The blocks leave two places free for the summed rows: ages 10 to 22 start on row 9, below the
// young row 8, and ages 51 to 63 end on row 20, above the old row 21. The two middle blocks fill
// rows 8 to 21.
constexpr std::array<AgeBlock, 4> kAgeBlocks = {
    {{10, 22, 9, -1}, {23, 36, 28, -15}, {37, 50, 47, -29}, {51, 63, 66, -43}}};

// Month screen (key A).
constexpr int kMonthColumnBase = 6;  // month m at column 6 + 5 m
// Four characters and a blank for each month: January starts at column 11, December fills 66 to
// 69, and the total follows at 71.
constexpr int kMonthColumnStep = 5;
constexpr int kMonthTotalColumn = 71;
constexpr int kAllCallsRow = 6;
constexpr int kAllAverageRow = 7;
constexpr int kNewUsersRow = 21;
// Each node takes two rows below the two for all calls: node 1 has rows 8 and 9, node 6 rows 18
// and 19. A seventh would take rows 20 and 21 and so reach the new users' row.
constexpr int kMaxNodes = 6;
constexpr int kMonthWidth = 4;
constexpr int kMonthTotalWidth = 6;
// The days of each month, for the calls per day of a snapshot that does not
// keep the days the call log covers; February has 28 in every year.
constexpr std::array<int, 13> kMonthLength = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr double kSecondsPerHour = 3600;
constexpr double kSecondsPerMinute = 60;

std::uint8_t MarkColour(const Settings& settings, bool isMax, bool isMin) {
  if (isMax) return settings.bestValueColor;
  if (isMin) return settings.lowValueColor;
  return settings.textColor;
}

}  // namespace

// Works out the values of all days before writing a row, because the colour of the first row
// already depends on the largest and smallest of the later ones.
void ShowDayActivity(const ScreenContext& context, doorkit::Terminal& terminal) {
  const Settings& settings = context.settings;
  const RecentTable& days = context.stats.callLog.recent;
  terminal.SetBackground(settings.backgroundColor);

  // Each day's values, the minutes per call among them, and the marks: the
  // largest and the smallest of each column over the days shown whose value
  // is known.
  struct DayValues {
    // Empty means not known, which is kept apart from a day with 0 calls: a zero takes part in the
    // marks, an unknown value does not.
    std::optional<std::int64_t> calls;
    std::optional<std::int64_t> seconds;
    std::optional<double> minutesPerCall;
  };
  auto valuesOf = [](const RecentEntry& day) {
    DayValues v{KnownCount(day.dayCalls), KnownCount(day.daySeconds), std::nullopt};
    // 1800 seconds in 4 calls are 30 minutes over 4, or 7.5 minutes per call.
    v.minutesPerCall = KnownRatio(KnownRatio(v.seconds, kSecondsPerMinute), v.calls);
    return v;
  };
  // One slot more than the days, so that the index is the day number; slot 0 stays empty.
  std::array<DayValues, kWindowDays + 1> values{};
  for (int i = 1; i <= kWindowDays; ++i) {
    values[static_cast<std::size_t>(i)] = valuesOf(days[static_cast<std::size_t>(i)]);
  }
  std::int64_t maxCalls = 0;
  std::int64_t minCalls = kMinCallsStart;
  std::int64_t maxSeconds = 0;
  std::int64_t minSeconds = kMinSecondsStart;
  double maxMinutes = 0.0;
  double minMinutes = kMinMinutesStart;
  for (int i = 1; i <= kShownDays; ++i) {
    const DayValues& day = values[static_cast<std::size_t>(i)];
    // Each column is tested by itself, so a day with known calls but unknown seconds still counts
    // for the calls.
    if (day.calls) {
      maxCalls = std::max(maxCalls, *day.calls);
      minCalls = std::min(minCalls, *day.calls);
    }
    if (day.seconds) {
      maxSeconds = std::max(maxSeconds, *day.seconds);
      minSeconds = std::min(minSeconds, *day.seconds);
    }
    if (day.minutesPerCall) {
      maxMinutes = std::max(maxMinutes, *day.minutesPerCall);
      minMinutes = std::min(minMinutes, *day.minutesPerCall);
    }
  }
  auto hours = [](std::optional<std::int64_t> seconds) {
    return KnownRatio(seconds, kSecondsPerHour);
  };

  for (int i = 1; i <= kShownDays; ++i) {
    const RecentEntry& day = days[static_cast<std::size_t>(i)];
    const DayValues& v = values[static_cast<std::size_t>(i)];
    bool left = i <= kLeftDays;
    int row = i + (left ? kLeftRowOffset : kRightRowOffset);
    terminal.SetBackground(settings.dateBackgroundColor);
    terminal.SetForeground(settings.textColor);
    terminal.GotoXY(left ? kLeftDateColumn : kRightDateColumn, row);
    CalendarTime date;
    if (CountToDate(context.run.tzOffset, day.dayStart, date)) {
      terminal.Write(FitInt(date.day, 2) + "." + FitInt(date.month, 2) + "." +
                     FitInt(date.year, 0));
    } else {
      terminal.Write("          ");  // a day start that is no date
    }
    // The date has its own background, so the normal one is set again before the values.
    terminal.SetBackground(settings.backgroundColor);
    terminal.GotoXY(left ? kLeftValuesColumn : kRightValuesColumn, row);
    // The maximum test comes first: a value that is both is best.
    terminal.SetForeground(MarkColour(settings, v.calls == maxCalls, v.calls == minCalls));
    terminal.Write(FitKnown(v.calls, kDayCallsWidth));
    // An unknown value compares unequal to a plain number, so it matches neither mark and keeps
    // the text colour.
    terminal.SetForeground(MarkColour(settings, v.seconds == maxSeconds, v.seconds == minSeconds));
    terminal.Write(FormatKnownReal(hours(v.seconds), kDayHoursWidth, 2));
    // Comparing doubles for equality works here because the extremes are copies of these same
    // values and not calculated again.
    terminal.SetForeground(
        MarkColour(settings, v.minutesPerCall == maxMinutes, v.minutesPerCall == minMinutes));
    terminal.Write(FormatKnownReal(v.minutesPerCall, kDayMinutesWidth, 2));
  }

  // Today's figures are written without marks, in the text colour. The read needs kWindowDays to
  // be at least kToday.
  const DayValues& today = values[kToday];
  terminal.SetForeground(settings.textColor);
  terminal.GotoXY(kTodayColumn, kTodayRow);
  terminal.Write(FitKnown(today.calls, kDayCallsWidth));
  terminal.Write(FormatKnownReal(hours(today.seconds), kDayHoursWidth, 2));
  terminal.Write(FormatKnownReal(today.minutesPerCall, kDayMinutesWidth, 2));

  // Unlike the marks, the sums for the averages run over the whole window and include today.
  KnownSum sumCalls;
  KnownSum sumSeconds;
  for (int i = 1; i <= kWindowDays; ++i) {
    sumCalls.Add(values[static_cast<std::size_t>(i)].calls);
    sumSeconds.Add(values[static_cast<std::size_t>(i)].seconds);
  }
  const std::optional<double> calls = sumCalls.value();
  const std::optional<double> seconds = sumSeconds.value();
  terminal.SetBackground(settings.dateBackgroundColor);
  terminal.SetForeground(settings.textColor);
  terminal.GotoXY(kAverageColumn, kAverageRow);
  terminal.Write(FormatKnownReal(KnownRatio(calls, kWindowDays), kAverageCallsWidth, 1));
  terminal.Write(FormatKnownReal(KnownRatio(KnownRatio(seconds, kSecondsPerHour), kWindowDays),
                                 kDayHoursWidth, 2));
  // Total minutes over total calls, not the mean of the daily figures: one call of 10 minutes on
  // one day and nine of 2 on another give 28 / 10 = 2.8, where the mean of 10 and 2 would be 6.
  terminal.Write(FormatKnownReal(KnownRatio(KnownRatio(seconds, kSecondsPerMinute), calls),
                                 kDayMinutesWidth, 2));
}

// Counts the entries down while the rows go up, so the newest caller is at the top. The table is
// the one ShowDayActivity reads, but entry 29 lies past its day 28: here the index is a place in
// the list of callers, not a day.
void ShowRecentCallers(const ScreenContext& context, doorkit::Terminal& terminal) {
  const Settings& settings = context.settings;
  terminal.SetBackground(settings.backgroundColor);
  terminal.SetForeground(settings.textColor);
  int row = kFirstCallerRow;
  for (int k = kFirstCaller; k >= kLastCaller; --k, ++row) {
    const RecentEntry& caller = context.stats.callLog.recent[static_cast<std::size_t>(k)];
    terminal.GotoXY(kCallerNameColumn, row);
    // Trimmed before it is cut, so that blanks which are dropped do not use up the 23 characters.
    terminal.WriteData(FieldText(doorkit::Cut(doorkit::Trim(caller.recentName), kCallerNameWidth),
                                 kCallerNameWidth));
    terminal.GotoXY(kCallerCityColumn, row);
    terminal.WriteData(FieldText(doorkit::Cut(doorkit::Trim(caller.recentCity), kCallerCityWidth),
                                 kCallerCityWidth));
    terminal.GotoXY(kCallerDateColumn, row);
    // An entry that no record filled shows its start values: day 00 and no
    // month name. A filled one shows its day only when it is one.
    if (IsDayOfMonth(caller.recentDay, caller.recentMonth)) {
      // The names start with January at index 0, so month 3 takes entry 2. The index relies on the
      // IsDayOfMonth test before it: a month 0 would fall outside the names.
      terminal.Write(FormatTwoDigits(caller.recentDay) + "." +
                     std::string(kShortMonthNames[caller.recentMonth - 1u]));
    } else if (IsUnfilledCaller(caller)) {
      // "00." and three blanks are as wide as "DD.Mon", so the field keeps its six characters.
      terminal.Write(FormatTwoDigits(0) + "." + std::string(kNoMonthName));
    } else {
      terminal.Write(std::string(kCallerDateWidth, ' '));
    }
    terminal.GotoXY(kCallerLoginColumn, row);
    terminal.Write(FormatHourMinute(KnownTimeOfDay(caller.recentLogin)));
    terminal.GotoXY(kCallerLogoutColumn, row);
    terminal.Write(FormatHourMinute(KnownTimeOfDay(caller.recentLogout)));
    terminal.GotoXY(kCallerNodeColumn, row);
    // The node is a 16-bit number; a snapshot may hold other bytes above it.
    terminal.Write(FitInt(static_cast<std::uint16_t>(caller.recentNode), kCallerNodeWidth));
    terminal.GotoXY(kCallerSpeedColumn, row);
    terminal.Write(FitKnown(KnownCount(caller.recentSpeed), kCallerSpeedWidth));
  }
}

// Draws one block for each two points of share, at least 1 and at most 60. A share of 25 gives
// 12.5, rounded to 13 blocks: two full bands and one block of the third. A share of 100 gives 50
// blocks, which from column 11 end at 60, short of the count at column 64.
void DrawSpeedBar(double share, doorkit::Terminal& terminal) {
  double half = std::isfinite(share) ? std::round(share / 2) : 0;  // halves away from zero
  // The limits are tested on the double, before the cast, because converting a value too large for
  // an int is undefined.
  int blocks = half < 1 ? 1 : (half > kMaxBlocks ? kMaxBlocks : static_cast<int>(half));
  std::string bar;
  for (int b = 0; b < blocks; ++b) {
    // Each block carries its band's sequence, and the order matters: a band of "[1m" only
    // brightens the colour that the blocks before it have set.
    bar += '\x1b';
    bar += kBandSequences[static_cast<std::size_t>(b / kBlocksPerBand)];
    bar += kBlock;
  }
  terminal.Write(bar);
}

// Writes a row for each speed entry with its share of the kSpeedAll count; that same count is the
// total in the head.
void ShowSpeeds(const ScreenContext& context, doorkit::Terminal& terminal) {
  const Settings& settings = context.settings;
  const auto& speeds = context.stats.callLog.callsBySpeed;
  const std::optional<double> allCalls = KnownCount(speeds[kSpeedAll]);
  for (int e = 1; e <= kSpeedEntries; ++e) {
    int row = e + kSpeedRowOffset;
    const std::optional<std::int64_t> count = KnownCount(speeds[static_cast<std::size_t>(e)]);
    const std::optional<double> share = KnownShare(count, allCalls);
    // Set again for each row, since the bar of the row before ends in the colour of its last band.
    terminal.SetBackground(settings.backgroundColor);
    terminal.SetForeground(settings.textColor);
    terminal.GotoXY(kSpeedCountColumn, row);
    terminal.Write(FitKnown(count, kSpeedCountWidth));
    terminal.GotoXY(kSpeedShareColumn, row);
    terminal.Write(FormatKnownReal(share, 6, 2));
    // A share that is not known draws no bar.
    if (share) {
      // The bar comes last in its row although it stands leftmost, so that its colours do not
      // reach the count and the share.
      terminal.GotoXY(kSpeedBarColumn, row);
      DrawSpeedBar(*share, terminal);
    }
  }
  // The last bar has changed the colours too, so they are set back before the total.
  terminal.SetBackground(settings.backgroundColor);
  terminal.SetForeground(settings.textColor);
  terminal.GotoXY(kSpeedTotalColumn, kSpeedTotalRow);
  terminal.Write(FitKnown(KnownCount(speeds[kSpeedAll]), kSpeedTotalWidth));
}

// Finds the largest count first, then writes the head row, the summed young ages, the four blocks
// and the summed old ages. The shares are taken of the number of users.
void ShowAges(const ScreenContext& context, doorkit::Terminal& terminal) {
  const Settings& settings = context.settings;
  const AgeStats& ages = context.stats.users.ages;
  const std::optional<std::int64_t> users = KnownCount(ages.users);
  terminal.SetBackground(settings.backgroundColor);
  // The maximum covers ages 1 to kOldestAge, also those shown only in a sum. When the largest
  // count belongs to such an age, no single row is marked.
  std::int64_t maxCount = 0;
  for (int age = 1; age <= kOldestAge; ++age) {
    maxCount =
        std::max(maxCount, KnownCount(ages.ageCount[static_cast<std::size_t>(age)]).value_or(0));
  }
  // A count of 4 characters and a share of 7 go out as one text, so a cell is 11 wide and fits the
  // 19 columns from one block to the next.
  auto countAndShare = [&](std::optional<std::int64_t> count) {
    return FitKnown(count, kAgeCountWidth) +
           FormatKnownReal(KnownShare(count, users), kAgeShareWidth, 2);
  };
  // The ages from..to added up.
  auto countOfAges = [&ages](int from, int to) {
    KnownSum sum;
    for (int age = from; age <= to; ++age) {
      sum.Add(KnownCount(ages.ageCount[static_cast<std::size_t>(age)]));
    }
    return sum.value();
  };

  terminal.SetForeground(settings.textColor);
  terminal.GotoXY(kUsersColumn, kAgeHeadRow);
  terminal.Write(FitKnown(users, kUsersWidth));
  terminal.GotoXY(kAverageAgeColumn, kAgeHeadRow);
  // The sum of ages is divided only when the number of users is known; otherwise the average stays
  // unknown as well.
  const std::optional<double> average =
      users ? KnownAverageAge(Ratio(ages.ageSum, static_cast<double>(*users))) : std::nullopt;
  terminal.Write(FormatKnownReal(average, kAverageAgeWidth, 2, kAverageAgeRoom));

  terminal.GotoXY(kYoungColumn, kYoungRow);
  // Ages 1 to 9; age 0 is not part of this row.
  terminal.Write(countAndShare(countOfAges(1, kYoungestShown - 1)));

  for (const AgeBlock& block : kAgeBlocks) {
    for (int age = block.firstAge; age <= block.lastAge; ++age) {
      const std::optional<std::int64_t> count =
          KnownCount(ages.ageCount[static_cast<std::size_t>(age)]);
      // Ages with equal counts are all marked. An unknown count equals no number and keeps the
      // text colour.
      terminal.SetForeground(count == maxCount ? settings.bestValueColor : settings.textColor);
      // Age 22 lands on row 21 of the first block and age 23 on row 8 of the second.
      terminal.GotoXY(block.column, age + block.rowOffset);
      terminal.Write(countAndShare(count));
    }
  }

  // In the colour still set by the row of age 63, the last one shown.
  terminal.GotoXY(kOldColumn, kOldRow);
  // Ages 64 up to kOldestAge.
  terminal.Write(countAndShare(countOfAges(kOldestShown + 1, kOldestAge)));
}

// Fills a grid of months: calls and calls per day for all nodes, then a pair of rows with calls
// and share for each node, then the new users. The last column holds the totals.
void ShowMonthActivity(const ScreenContext& context, doorkit::Terminal& terminal) {
  const Settings& settings = context.settings;
  const CallLogTables& calls = context.stats.callLog;
  const auto& months = calls.monthCalls;
  const std::optional<std::int64_t> allCalls = KnownCount(calls.callsBySpeed[kSpeedAll]);
  terminal.SetBackground(settings.backgroundColor);
  terminal.SetForeground(settings.textColor);
  auto monthColumn = [](int m) { return kMonthColumnBase + kMonthColumnStep * m; };
  // Group 0 holds the calls of all nodes together, group n those of node n.
  auto callsOf = [&months](int group, int m) {
    return KnownCount(months[static_cast<std::size_t>(group)][static_cast<std::size_t>(m)]);
  };

  for (int m = 1; m <= 12; ++m) {
    const std::optional<std::int64_t> monthCalls = callsOf(0, m);
    terminal.GotoXY(monthColumn(m), kAllCallsRow);
    terminal.Write(FitKnown(monthCalls, kMonthWidth));
    terminal.GotoXY(monthColumn(m), kAllAverageRow);
    // The month's calls over its days in the call log, of every year it
    // covers (two Januaries: 62 days); a snapshot without them takes the
    // month's length.
    const std::int32_t days = calls.monthDays[static_cast<std::size_t>(m)];
    // 310 calls over 62 logged days give 5.0 per day. A negative number of days leaves the divisor
    // unknown, and with it the average.
    const std::optional<double> divisor =
        days > 0 ? std::optional<double>(days)
                 : (days == 0 ? std::optional<double>(kMonthLength[static_cast<std::size_t>(m)])
                              : std::nullopt);
    terminal.Write(FormatKnownReal(KnownRatio(monthCalls, divisor), kMonthWidth, 1));
  }
  terminal.GotoXY(kMonthTotalColumn, kAllCallsRow);
  // This total is the call log's own count of all calls, not the sum of the twelve months above;
  // the node rows and the new users do add up their months.
  terminal.Write(FitKnown(allCalls, kMonthTotalWidth));
  terminal.GotoXY(kMonthTotalColumn, kAllAverageRow);
  terminal.Write(FormatKnownReal(KnownRatio(allCalls, CallLogDays(calls)), kMonthTotalWidth, 1));

  // A node count of 0 or less makes the loop below run no times, and nodes past the sixth are not
  // shown.
  int nodes = std::min<int>(context.system.config.nodeCount, kMaxNodes);
  for (int n = 1; n <= nodes; ++n) {
    KnownSum nodeSum;
    for (int m = 1; m <= 12; ++m) {
      const std::optional<std::int64_t> monthCalls = callsOf(n, m);
      nodeSum.Add(monthCalls);
      terminal.GotoXY(monthColumn(m), kAllCallsRow + 2 * n);
      terminal.Write(FitKnown(monthCalls, kMonthWidth));
      terminal.GotoXY(monthColumn(m), kAllAverageRow + 2 * n);
      // One more than the month's calls: never a zero divisor.
      const std::optional<std::int64_t> ofAll = callsOf(0, m);
      // With the added one, 25 of a month's 49 calls count as 25 of 50, and a month without calls
      // divides by 1. The shares of a month's nodes therefore add up to a little less than the
      // whole.
      terminal.Write(FormatKnownReal(
          KnownShare(monthCalls,
                     ofAll ? std::optional<double>(static_cast<double>(*ofAll) + 1) : std::nullopt),
          kMonthWidth, 1));
    }
    terminal.GotoXY(kMonthTotalColumn, kAllCallsRow + 2 * n);
    terminal.Write(FitKnown(nodeSum.value(), kMonthTotalWidth));
    terminal.GotoXY(kMonthTotalColumn, kAllAverageRow + 2 * n);
    // The node's total is measured against all calls as they are, without the one added for the
    // months.
    terminal.Write(FormatKnownReal(KnownShare(nodeSum.value(), allCalls), kMonthTotalWidth, 1));
  }

  KnownSum newUsers;
  for (int m = 1; m <= 12; ++m) {
    const std::optional<std::int64_t> monthNewUsers =
        KnownCount(context.stats.users.newUsers[static_cast<std::size_t>(m)]);
    // Added up while the row is written, so the total comes from the same twelve values that are
    // shown.
    newUsers.Add(monthNewUsers);
    terminal.GotoXY(monthColumn(m), kNewUsersRow);
    terminal.Write(FitKnown(monthNewUsers, kMonthWidth));
  }
  terminal.GotoXY(kMonthTotalColumn, kNewUsersRow);
  terminal.Write(FitKnown(newUsers.value(), kMonthTotalWidth));
}

}  // namespace korvan
