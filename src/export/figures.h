#pragma once
// Every figure of the export, taken once from the statistics and ProBoard's
// system files: korvan.json and the web page are written from this, never
// from the tables themselves. CollectFigures is the one place that reads the
// counters of the tables, so a change of their width is a change there.
//
// Texts are UTF-8 (ExportText). Dates are ISO 8601 in the BBS's local time:
// "2026-12-22" for a day, "2026-12-22T04:30" for a moment; empty when the
// tables hold no valid date. A figure is checked against what its kind can
// hold (screens/field_values.h), as the screens check it: an optional one is
// none when the tables hold a value outside it, and so is every figure
// computed from such a value.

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
  // As the screen shows it (trimmed); empty for a name that shows blank.
  std::string name;
  // Absent users: the whole days since the last call (none when the last
  // call is no date, or after today).
  std::optional<std::int64_t> value;
  std::string lastCall;  // absent users: the date of the last call
  // The place in the previous export's list; none when the name was not in
  // it (or there was no previous export: see ExportTopList::compared).
  std::optional<int> previousRank;
};

struct ExportTopList {
  const TopListKind* kind = nullptr;
  // Every place from the first up to the last that a user holds (the places
  // after it hold the list's start values), first place first.
  std::vector<ExportPlace> places;
  bool compared = false;  // a previous export held this list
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
  std::string login;   // "HH:MM:SS"; empty when it is no time of day
  std::string logout;  // "HH:MM:SS"; empty when it is no time of day
  std::int64_t node = 0;
  std::optional<std::int64_t> speed;
};

struct ExportDay {
  std::string date;
  std::optional<std::int64_t> calls;
  std::optional<std::int64_t> onlineSeconds;
  bool today = false;  // the day of the analysis, still in progress then
};

constexpr int kExportNodes = 6;  // the month table's node groups

struct ExportMonth {
  int month = 0;  // 1..12, calls of that calendar month in any year
  std::optional<std::int64_t> calls;
  std::array<std::optional<std::int64_t>, kExportNodes> nodeCalls{};
  std::optional<std::int64_t> newUsers;
  // The days of this month that the call log covers, from its first day to
  // its last, in every year; none when the snapshot does not hold them.
  std::optional<std::int64_t> days;
};

struct ExportSpeed {
  std::int64_t speed = 0;  // 0: any other speed (in everySpeed: a local or telnet call)
  std::optional<std::int64_t> calls;
};

// Every connect speed the call log holds.
struct ExportSpeeds {
  // Ascending, each speed with calls (or whose calls are not known).
  std::vector<ExportSpeed> bySpeed;
  // The calls of the speeds beyond the kListedOtherSpeeds listed (only a
  // damaged call log has so many).
  std::optional<std::int64_t> unlistedCalls;
};

// A month of the BBS's life.
struct ExportMonthOfYear {
  int year = 0;
  int month = 0;  // 1..12
  std::optional<std::int64_t> count;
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
  std::optional<std::int64_t> users;
};

struct ExportLevel {
  std::optional<std::int64_t> level;
  std::optional<std::int64_t> users;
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
  std::array<std::array<std::optional<std::int64_t>, 24>, 7> callsByWeekdayHour{};
  // Each record's date is empty (and its count none) when the call log holds
  // no dated call.
  std::string busiestDay;
  std::optional<std::int64_t> busiestDayCalls;
  // The busiest hour of the week: the cell of callsByWeekdayHour with the
  // most calls (the first in the week); -1 without calls.
  int busiestWeekday = -1;
  int busiestHour = -1;
  std::int64_t busiestHourCalls = 0;
  std::string longestCallName;
  std::string longestCallDate;
  std::string longestCallLogin;  // "HH:MM:SS"; empty when it is no time of day
  std::optional<std::int64_t> longestCallSeconds;
  std::int64_t longestCallNode = 0;
  std::string mostCallsName;
  std::string mostCallsDate;
  std::optional<std::int64_t> mostCalls;
};

struct ExportFigures {
  std::string bbsName;
  std::string location;
  std::string phone;
  std::string sysopName;
  std::optional<std::int64_t> nodes;
  std::string analysisTime;  // from the update stamp
  std::string exportTime;    // the export run's clock, to the second

  std::vector<ExportTopList> topLists;  // in the order of kTopListKinds
  std::vector<ExportBirthday> birthdays;
  std::vector<ExportCaller> recentCallers;  // newest first
  std::vector<ExportDay> days;              // 28, the oldest first, today last
  std::array<ExportMonth, 12> months{};
  int shownNodes = 0;                    // the nodes with a row of their own (at most 6)
  std::vector<ExportSpeed> speeds;       // the twelve of the screen, then every other speed
  std::optional<std::int64_t> allCalls;  // every record of the call log
  // None when the snapshot does not hold the calls of each other speed.
  std::optional<ExportSpeeds> everySpeed;

  // The time log: minutes online by hour (00-01 first), weekday (Monday
  // first) and week of the year (week 1 first, week 53 last).
  std::array<std::optional<std::int64_t>, 24> hourMinutes{};
  std::array<std::optional<std::int64_t>, 7> weekdayMinutes{};
  std::array<std::optional<std::int64_t>, 53> weekMinutes{};
  std::optional<double> onlineHours;  // the time log's hours online
  std::optional<std::int64_t> timeLogDays;
  std::optional<std::int64_t> timeLogCalls;

  std::optional<std::int64_t> users;
  // Ages 1..99 (index 0 unused).
  std::array<std::optional<std::int64_t>, 100> usersByAge{};
  std::optional<std::int64_t> agedUsers;  // the users of known age
  std::optional<double> averageAge;       // of the users of known age
  // The users whose birth date gives no age (none written, or its year's
  // last digit lost); none when the snapshot does not hold their number.
  std::optional<std::int64_t> unknownAges;
  std::vector<ExportCallBucket> usersByCalls;
  std::vector<ExportLevel> levels;
  std::vector<ExportLimit> limits;
  std::vector<ExportAka> akas;

  std::optional<std::int64_t> downloads, downloadKB, uploads, uploadKB;
  std::optional<std::int64_t> messages;
  std::optional<std::int64_t> systemCalls;    // the users' own call counters added up
  std::optional<std::int64_t> onlineSeconds;  // of every call in the call log
  std::optional<std::int64_t> fileGroups, fileAreas, indexedFiles;
  std::optional<std::int64_t> messageGroups, messageAreas;
  std::string callLogFirst;  // the date of the first and the last record
  std::string callLogLast;
  std::optional<double> callLogDays = 0;  // the days between them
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

// A place of the previous export's list.
struct PreviousPlace {
  std::string name;
  int rank = 0;

  bool operator==(const PreviousPlace&) const = default;
};
// The places of the previous export: list id -> its places, in the order of
// the document.
using PreviousRanks = std::map<std::string, std::vector<PreviousPlace>, std::less<>>;

// Sets previousRank and compared of every top list found in `previous`. A
// place is known by its name as the list keeps it (cut to 23 characters,
// shown trimmed): the places of one name match those of the previous list
// in the order of their ranks, the first with the first, and a place with
// no such partner is new.
void ApplyPreviousRanks(const PreviousRanks& previous, ExportFigures& figures);

// "2026-12-22T04:30" from the update stamp's line; empty for a line of
// another form.
std::string AnalysisTimeOf(std::string_view updateStamp);

}  // namespace korvan
