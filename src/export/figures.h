#pragma once
// Every figure of the export, taken once from the statistics and ProBoard's
// system files: korvan.json and the web page are written from this, never
// from the tables themselves. CollectFigures is the one place that reads the
// counters of the tables, so a change of their width is a change there.
//
// Texts are UTF-8 (ExportText). Dates are ISO 8601 in the BBS's local time:
// "2026-12-22" for a day, "2026-12-22T04:30" for a moment; empty when the
// tables hold no valid date.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/clock.h"
#include "proboard/proboard_files.h"
#include "screens/screen_table.h"
#include "store/statistics.h"

namespace korvan {

// The top lists of the export: the seven counter lists, the online time and
// the users absent longest, in the order of their menu keys.
struct TopListKind {
  // The list's screen: its key, its title and its id (the list's name in
  // korvan.json and on the web page).
  const StatisticsScreen* screen;
  std::string_view unit;     // what the value counts
  std::string_view heading;  // the value column's heading on the web page
};
inline constexpr std::array<TopListKind, 8> kTopListKinds = {{
    {&ScreenOfKey('1'), "calls", "Calls"},
    {&ScreenOfKey('2'), "minutes", "Time"},
    {&ScreenOfKey('3'), "downloads", "Downloads"},
    {&ScreenOfKey('4'), "KB", "KB"},
    {&ScreenOfKey('5'), "uploads", "Uploads"},
    {&ScreenOfKey('6'), "KB", "KB"},
    {&ScreenOfKey('7'), "messages", "Messages"},
    {&ScreenOfKey('F'), "days", "Days"},
}};

struct ExportPlace {
  int rank = 0;  // 1 is the first place
  std::string name;
  std::int64_t value = 0;  // absent users: the days since the last call
  std::string lastCall;    // absent users: the date of the last call
  // The place in the previous export's list; none when the name was not in
  // it (or there was no previous export: see ExportTopList::compared).
  std::optional<int> previousRank;
};

struct ExportTopList {
  const TopListKind* kind = nullptr;
  std::vector<ExportPlace> places;  // the filled places, first place first
  bool compared = false;            // a previous export held this list
};

struct ExportBirthday {
  std::string birthday;  // the date of the coming birthday
  std::string name;
  // The age reached on that day; none when the birth year is not known.
  std::optional<std::int64_t> age;
  bool today = false;
};

struct ExportCaller {
  std::string name;
  std::string city;
  // The day the call began; the table keeps day and month, the year is the
  // one that puts the day last before the end of every later call (the call
  // log's last date gives the year of the newest).
  std::string date;
  std::string login;   // "HH:MM:SS"
  std::string logout;  // "HH:MM:SS"
  std::int64_t node = 0;
  std::int64_t speed = 0;
};

struct ExportDay {
  std::string date;
  std::int64_t calls = 0;
  std::int64_t onlineSeconds = 0;
  bool today = false;  // the day of the analysis, still in progress then
};

constexpr int kExportNodes = 6;  // the month table's node groups

struct ExportMonth {
  int month = 0;  // 1..12, calls of that calendar month in any year
  std::int64_t calls = 0;
  std::array<std::int64_t, kExportNodes> nodeCalls{};
  std::int64_t newUsers = 0;
  // The days of this month that the call log covers, from its first day to
  // its last, in every year; none when the snapshot does not hold them.
  std::optional<std::int64_t> days;
};

struct ExportSpeed {
  std::int64_t speed = 0;  // 0: any other speed (in everySpeed: a local or telnet call)
  std::int64_t calls = 0;
};

// Every connect speed the call log holds.
struct ExportSpeeds {
  std::vector<ExportSpeed> bySpeed;  // ascending, each speed with calls
  // The calls of the speeds beyond the kListedOtherSpeeds listed (only a
  // damaged call log has so many).
  std::int64_t unlistedCalls = 0;
};

// A month of the BBS's life.
struct ExportMonthOfYear {
  int year = 0;
  int month = 0;  // 1..12
  std::int64_t count = 0;
};

// The BBS over its whole life: each month from the first with a count to
// the last with one, none left out between them.
struct ExportHistory {
  std::vector<ExportMonthOfYear> calls;     // the call log's records by their date
  std::vector<ExportMonthOfYear> newUsers;  // the users by their first call
};

// Users by their number of calls: 1, 2-5, 6-10, 11-25, 26-50, 51-100, more.
struct ExportCallBucket {
  std::int64_t fewest = 0;
  std::optional<std::int64_t> most;  // none for the last bucket
  std::int64_t users = 0;
};

struct ExportLevel {
  std::int64_t level = 0;
  std::int64_t users = 0;
};

struct ExportLimit {
  std::int64_t level = 0;
  std::string group;
  std::int64_t timeLimit = 0;      // minutes per day
  std::int64_t downloadLimit = 0;  // KB per day
  std::int64_t uploadPercent = 0;
};

struct ExportAka {
  std::int64_t zone = 0, net = 0, node = 0, point = 0;
  std::string text;  // "2:280/100.0"
};

// The records of the whole call log and its calls by weekday and hour.
struct ExportCallLog {
  // [0] Monday .. [6] Sunday; [w][h] the calls that logged in from h:00 to
  // h:59 on that weekday.
  std::array<std::array<std::int64_t, 24>, 7> callsByWeekdayHour{};
  // Each record's date is empty (and its count 0) when the call log holds no
  // dated call.
  std::string busiestDay;
  std::int64_t busiestDayCalls = 0;
  // The busiest hour of the week: the cell of callsByWeekdayHour with the
  // most calls (the first in the week); -1 without calls.
  int busiestWeekday = -1;
  int busiestHour = -1;
  std::int64_t busiestHourCalls = 0;
  std::string longestCallName;
  std::string longestCallDate;
  std::string longestCallLogin;  // "HH:MM:SS"
  std::int64_t longestCallSeconds = 0;
  std::int64_t longestCallNode = 0;
  std::string mostCallsName;
  std::string mostCallsDate;
  std::int64_t mostCalls = 0;
};

struct ExportFigures {
  std::string bbsName;
  std::string location;
  std::string phone;
  std::string sysopName;
  std::int64_t nodes = 0;
  std::string analysisTime;  // from the update stamp
  std::string exportTime;    // the export run's clock, to the second

  std::vector<ExportTopList> topLists;  // in the order of kTopListKinds
  std::vector<ExportBirthday> birthdays;
  std::vector<ExportCaller> recentCallers;  // newest first
  std::vector<ExportDay> days;              // 28, the oldest first, today last
  std::array<ExportMonth, 12> months{};
  int shownNodes = 0;               // the nodes with a row of their own (at most 6)
  std::vector<ExportSpeed> speeds;  // the twelve of the screen, then every other speed
  std::int64_t allCalls = 0;        // every record of the call log
  // None when the snapshot does not hold the calls of each other speed.
  std::optional<ExportSpeeds> everySpeed;

  // The time log: minutes online by hour (00-01 first), weekday (Monday
  // first) and week of the year (week 1 first, week 53 last).
  std::array<std::int64_t, 24> hourMinutes{};
  std::array<std::int64_t, 7> weekdayMinutes{};
  std::array<std::int64_t, 53> weekMinutes{};
  double onlineHours = 0;  // the time log's hours online
  std::int64_t timeLogDays = 0;
  std::int64_t timeLogCalls = 0;

  std::int64_t users = 0;
  std::array<std::int64_t, 100> usersByAge{};  // ages 1..99 (index 0 unused)
  std::int64_t agedUsers = 0;                  // the users of known age
  double averageAge = 0;                       // of the users of known age
  // The users whose birth date gives no age (none written, or its year's
  // last digit lost); none when the snapshot does not hold their number.
  std::optional<std::int64_t> unknownAges;
  std::vector<ExportCallBucket> usersByCalls;
  std::vector<ExportLevel> levels;
  std::vector<ExportLimit> limits;
  std::vector<ExportAka> akas;

  std::int64_t downloads = 0, downloadKB = 0, uploads = 0, uploadKB = 0;
  std::int64_t messages = 0;
  std::int64_t systemCalls = 0;    // the users' own call counters added up
  std::int64_t onlineSeconds = 0;  // of every call in the call log
  std::int64_t fileGroups = 0, fileAreas = 0, indexedFiles = 0;
  std::int64_t messageGroups = 0, messageAreas = 0;
  std::string callLogFirst;  // the date of the first and the last record
  std::string callLogLast;
  double callLogDays = 0;  // the days between them
  // None when the snapshot holds no records of the call log (one saved by an
  // earlier version, without its KORVAN.$17): a fresh analysis makes them.
  std::optional<ExportCallLog> callLog;
  // None when the snapshot holds no KORVAN.$18: a fresh analysis makes it.
  std::optional<ExportHistory> history;
};

// What the export knows besides the tables.
struct FigureSources {
  std::string_view updateStamp;  // "date: DD.MM.YYYY clock : HH:MM"
  doorkit::DateTime now;         // the export run's clock
  std::int16_t tzOffset = 0;     // TimeZoneOffset of the run
  // The statistics hold the records of the call log (stats.callLog): false
  // for a snapshot loaded without its KORVAN.$17.
  bool callLogRecords = true;
  // The statistics hold the tables of KORVAN.$18 (the counts of every month
  // of every year, the other speeds, the days of each month, the users of
  // unknown age): false for a snapshot loaded without it.
  bool history = true;
};

ExportFigures CollectFigures(const Statistics& stats, const ProBoardSystem& system,
                             const FigureSources& sources);

// The places of the previous export: list id -> name -> place.
using PreviousRanks = std::map<std::string, std::map<std::string, int>, std::less<>>;

// Sets previousRank and compared of every top list found in `previous`.
void ApplyPreviousRanks(const PreviousRanks& previous, ExportFigures& figures);

// "2026-12-22T04:30" from the update stamp's line; empty for a line of
// another form.
std::string AnalysisTimeOf(std::string_view updateStamp);

}  // namespace korvan
