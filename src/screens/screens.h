#pragma once
// The statistics screens. The menu first shows a screen's file (frame, title,
// labels), then the screen's routine writes the values over it at fixed
// positions (column, row, from 1) and returns. The routines only read what
// they show: what a screen derives (minutes per call, marks, trimmed names)
// it computes for itself.

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/caller_standing.h"
#include "context/run_context.h"
#include "context/settings.h"
#include "proboard/proboard_files.h"
#include "store/statistics.h"
#include "terminal/terminal.h"

namespace korvan {

struct ScreenContext {
  const Settings& settings;
  const Statistics& stats;
  const ProBoardSystem& system;
  // The caller's place, own counters and online minutes.
  const CallerStanding& standing;
  // The caller of the session; null for a screen that no caller sees (the
  // export's bulletin files): the top lists then highlight no row as the
  // caller's and leave the caller's row (place, name, own value) as the
  // screen file has it.
  const Caller* caller;
  // The run: its time zone, and its clock (the absence screen reads today's
  // date again).
  const RunContext& run;
};

// Writes the values of the statistics screen of menu key `key` (upper case;
// the rows of screen_table.h). False for a key without a screen.
bool ShowStatisticsScreen(char key, const ScreenContext& context, doorkit::Terminal& terminal);

// Top-list screens (keys 1 to 7, F, G).
// Keys 1, 3, 4, 5, 6, 7: the list of `category` with the caller's place and
// own counter.
void ShowTopList(CallerStanding::Category category, const ScreenContext& context,
                 doorkit::Terminal& terminal);
// Key 2: TopOnlineTime in hours and minutes.
void ShowOnlineTimeList(const ScreenContext& context, doorkit::Terminal& terminal);
// Key F: TopAbsent with the date of the last call and the days since.
void ShowAbsentUsers(const ScreenContext& context, doorkit::Terminal& terminal);
// Key G: up to kShownBirthdays coming birthdays in two columns, soonest
// first; no age for a birthday whose birth year is not known.
inline constexpr int kShownBirthdays = 30;
void ShowBirthdays(const ScreenContext& context, doorkit::Terminal& terminal);

// Activity screens (keys M, C, B, U, A).
void ShowDayActivity(const ScreenContext& context, doorkit::Terminal& terminal);
void ShowRecentCallers(const ScreenContext& context, doorkit::Terminal& terminal);
void ShowSpeeds(const ScreenContext& context, doorkit::Terminal& terminal);
// The bar of a share in percent, at the cursor: share / 2 blocks (at least
// one, at most 60), each in the fixed ANSI colour of its band.
void DrawSpeedBar(double share, doorkit::Terminal& terminal);
void ShowAges(const ScreenContext& context, doorkit::Terminal& terminal);
void ShowMonthActivity(const ScreenContext& context, doorkit::Terminal& terminal);

// System screens (keys S, T, W, I, D, X, E, L).
void ShowHourScreen(const ScreenContext& context, doorkit::Terminal& terminal);
void ShowWeekdayScreen(const ScreenContext& context, doorkit::Terminal& terminal);
void ShowWeekScreen(const ScreenContext& context, doorkit::Terminal& terminal);
void ShowSystemInfoScreen(const ScreenContext& context, doorkit::Terminal& terminal);
void ShowFileScreen(const ScreenContext& context, doorkit::Terminal& terminal);
void ShowUserScreen(const ScreenContext& context, doorkit::Terminal& terminal);
void ShowMessageScreen(const ScreenContext& context, doorkit::Terminal& terminal);
void ShowLimitsScreen(const ScreenContext& context, doorkit::Terminal& terminal);

}  // namespace korvan
