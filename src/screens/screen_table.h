#pragma once
// The statistics screens of the menu, one row each: everything the menu, the
// export (bulletins, their index, the web page's links, korvan.json's list
// names) and the screen-file generator know of a screen. A new screen is a
// routine (screens.h) and a row here.

#include <array>
#include <string_view>

#include "screens/screens.h"

namespace korvan {

// The menu's columns, in their order.
enum class ScreenGroup { kTopLists, kActivity, kSystem };
inline constexpr std::array<ScreenGroup, 3> kScreenGroups = {
    ScreenGroup::kTopLists, ScreenGroup::kActivity, ScreenGroup::kSystem};
// "Top lists", "Activity", "System".
std::string_view GroupTitle(ScreenGroup group);

// What a screen shows of the caller besides the tables, which a session that
// did not analyse counts when the screen is first shown.
enum class CallerRow {
  kNone,
  kPlaces,         // the caller's place and own counter (the counter lists)
  kOnlineMinutes,  // the caller's online minutes (the online-time list)
};

using ScreenRoutine = void (*)(const ScreenContext& context, doorkit::Terminal& terminal);

struct StatisticsScreen {
  char key;                   // the menu key, upper case
  std::string_view file;      // the screen file, without extension
  std::string_view title;     // as the menu names the screen
  ScreenGroup group;          // the menu's column
  ScreenRoutine draw;         // writes the values over the screen file
  CallerRow caller;           // what it shows of the caller
  std::string_view bulletin;  // the export's bulletin file, without extension (DOS 8.3)
  std::string_view id;        // the screen's name in korvan.json and on the web page
};

// The menu's own screen file, without extension.
inline constexpr std::string_view kMenuScreenFile = "Korvan";

// In the order of the menu. The screen files' names keep the case the
// sysops' files have; DOS matched them without regard to case, and so does
// the kit.
inline constexpr std::array<StatisticsScreen, 22> kStatisticsScreens = {{
    {'1', "korvan-1", "Most calls", ScreenGroup::kTopLists,
     [](const ScreenContext& c, doorkit::Terminal& t) {
       ShowTopList(CallerStanding::kCalls, c, t);
     },
     CallerRow::kPlaces, "KVSTAT1", "calls"},
    {'2', "korvan-2", "Most time online", ScreenGroup::kTopLists, ShowOnlineTimeList,
     CallerRow::kOnlineMinutes, "KVSTAT2", "onlineTime"},
    {'3', "korvan-3", "Most downloads", ScreenGroup::kTopLists,
     [](const ScreenContext& c, doorkit::Terminal& t) {
       ShowTopList(CallerStanding::kDownloads, c, t);
     },
     CallerRow::kPlaces, "KVSTAT3", "downloads"},
    {'4', "korvan-4", "Most KB downloaded", ScreenGroup::kTopLists,
     [](const ScreenContext& c, doorkit::Terminal& t) {
       ShowTopList(CallerStanding::kDownloadKB, c, t);
     },
     CallerRow::kPlaces, "KVSTAT4", "downloadKB"},
    {'5', "korvan-5", "Most uploads", ScreenGroup::kTopLists,
     [](const ScreenContext& c, doorkit::Terminal& t) {
       ShowTopList(CallerStanding::kUploads, c, t);
     },
     CallerRow::kPlaces, "KVSTAT5", "uploads"},
    {'6', "korvan-6", "Most KB uploaded", ScreenGroup::kTopLists,
     [](const ScreenContext& c, doorkit::Terminal& t) {
       ShowTopList(CallerStanding::kUploadKB, c, t);
     },
     CallerRow::kPlaces, "KVSTAT6", "uploadKB"},
    {'7', "korvan-7", "Most messages", ScreenGroup::kTopLists,
     [](const ScreenContext& c, doorkit::Terminal& t) {
       ShowTopList(CallerStanding::kMessages, c, t);
     },
     CallerRow::kPlaces, "KVSTAT7", "messages"},
    {'F', "korvan-F", "Absent longest", ScreenGroup::kTopLists, ShowAbsentUsers, CallerRow::kNone,
     "KVSTATF", "absent"},
    {'G', "korvan-g", "Coming birthdays", ScreenGroup::kTopLists, ShowBirthdays, CallerRow::kNone,
     "KVSTATG", "birthdays"},
    {'M', "korvan-M", "The last 28 days", ScreenGroup::kActivity, ShowDayActivity, CallerRow::kNone,
     "KVSTATM", "days"},
    {'C', "korvan-C", "Recent callers", ScreenGroup::kActivity, ShowRecentCallers, CallerRow::kNone,
     "KVSTATC", "recentCallers"},
    {'B', "korvan-b", "Connect speeds", ScreenGroup::kActivity, ShowSpeeds, CallerRow::kNone,
     "KVSTATB", "speeds"},
    {'U', "korvan-u", "Ages of the users", ScreenGroup::kActivity, ShowAges, CallerRow::kNone,
     "KVSTATU", "ages"},
    {'A', "korvan-A", "Calls per month", ScreenGroup::kActivity, ShowMonthActivity,
     CallerRow::kNone, "KVSTATA", "months"},
    {'S', "korvan-S", "Time by hour", ScreenGroup::kSystem, ShowHourScreen, CallerRow::kNone,
     "KVSTATS", "hours"},
    {'T', "korvan-T", "Time by weekday", ScreenGroup::kSystem, ShowWeekdayScreen, CallerRow::kNone,
     "KVSTATT", "weekdays"},
    {'W', "korvan-W", "Time by week", ScreenGroup::kSystem, ShowWeekScreen, CallerRow::kNone,
     "KVSTATW", "weeks"},
    {'I', "korvan-I", "System information", ScreenGroup::kSystem, ShowSystemInfoScreen,
     CallerRow::kNone, "KVSTATI", "system"},
    {'D', "korvan-D", "File transfers", ScreenGroup::kSystem, ShowFileScreen, CallerRow::kNone,
     "KVSTATD", "files"},
    {'X', "korvan-X", "Users", ScreenGroup::kSystem, ShowUserScreen, CallerRow::kNone, "KVSTATX",
     "users"},
    {'E', "korvan-E", "Messages", ScreenGroup::kSystem, ShowMessageScreen, CallerRow::kNone,
     "KVSTATE", "messageAreas"},
    {'L', "korvan-L", "Security levels", ScreenGroup::kSystem, ShowLimitsScreen, CallerRow::kNone,
     "KVSTATL", "levels"},
}};

// The row of menu key `key` (upper case); null for a key without a
// statistics screen.
constexpr const StatisticsScreen* FindStatisticsScreen(char key) {
  for (const StatisticsScreen& screen : kStatisticsScreens) {
    if (screen.key == key) return &screen;
  }
  return nullptr;
}

// The row of a key that has one, for tables built from this one.
consteval const StatisticsScreen& ScreenOfKey(char key) { return *FindStatisticsScreen(key); }

}  // namespace korvan
