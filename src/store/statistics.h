#pragma once
// The statistics that one analysis computes and the snapshot keeps: every
// table saved to and loaded from KORVAN.$$1 .. KORVAN.$16, with the system
// totals record, and what KORVAN.$17 keeps besides (the wide counts and the
// records of the call log). Plain data; the analysis fills it, the store
// encodes it, the screens read it.
//
// Tables whose files number their entries from 1 (months, speeds, levels,
// ages) keep that numbering here: index 0 of such an array is unused and is
// never written to a file.
//
// Counts whose fields in the sixteen files are narrower than 32 bits (the
// calls per speed and per day, the new users, the age table) are counted in
// WideCounts. Their narrow fields in the tables below are the image of those
// files only: the save derives them from WideCounts by saturation, a load
// fills them from the files. The screens and the export read WideCounts.

#include <array>
#include <cstdint>
#include <string>

namespace korvan {

// One place of a top list (28 bytes in a file): the user name cut to 23
// characters, untrimmed, and the value ranked.
struct TopEntry {
  std::string name;
  std::int32_t value = 0;

  bool operator==(const TopEntry&) const = default;
};

// Entries 1..15 are the places, 15 the first; entry 0 is the scratch slot.
struct TopList {
  std::array<TopEntry, 16> entries{};

  bool operator==(const TopList&) const = default;
};

constexpr std::size_t kTopNameLength = 23;
// Start value of every TopAbsent entry: the largest time count, so that any
// real last call enters the list.
constexpr std::int32_t kAbsentStartValue = 2147483647;

struct MonthCell {
  std::int32_t monthCalls = 0;
  std::int16_t newUsers = 0;  // group 0 only

  bool operator==(const MonthCell&) const = default;
};

constexpr int kMonthGroups = 7;  // 0 all nodes, 1..6 the nodes
// monthActivity[group][month], month 1..12.
using MonthActivity = std::array<std::array<MonthCell, 13>, kMonthGroups>;

// Entries 1..12 count the speeds of kSpeedTable, 13 any other speed, 14 all
// calls.
using CallsBySpeed = std::array<std::int16_t, 15>;
constexpr std::array<std::int32_t, 13> kSpeedTable = {
    0, 2400, 9600, 12000, 14400, 16800, 19200, 21600, 24000, 26400, 28800, 38400, 64000};

struct RecentEntry {
  // Day part (entries 1..29).
  std::int32_t dayStart = 0;
  std::int32_t daySeconds = 0;
  std::int16_t dayCalls = 0;
  double dayMinutesPerCall = 0;  // a 6-byte real in the file
  // Caller part (entries 1..29).
  std::string recentName;  // up to 23 characters, NULs kept
  std::string recentCity;  // up to 21 characters
  std::uint8_t recentDay = 0;
  std::uint8_t recentMonth = 0;
  std::array<std::uint8_t, 3> recentLogin{};  // hour, minute, second
  std::array<std::uint8_t, 3> recentLogout{};
  std::int32_t recentNode = 0;
  std::int32_t recentSpeed = 0;

  bool operator==(const RecentEntry&) const = default;
};
using RecentTable = std::array<RecentEntry, 31>;

struct SystemTotals {
  std::int32_t totalDownloads = 0;
  std::int32_t totalDownloadKB = 0;
  std::int32_t totalUploads = 0;
  std::int32_t totalUploadKB = 0;
  std::int32_t totalMessages = 0;
  std::int32_t totalOnlineMinutes = 0;
  std::int32_t userCount = 0;
  std::int32_t systemCalls = 0;
  std::int32_t usersCalledOnce = 0;
  std::int32_t usersCalled2to5 = 0;
  std::int32_t usersCalled6to10 = 0;
  std::int32_t usersCalled11to25 = 0;
  std::int32_t usersCalled26to50 = 0;
  std::int32_t usersCalled51to100 = 0;
  std::int32_t usersCalledOver100 = 0;
  std::int16_t fileGroupCount = 0;
  std::int16_t fileAreaCount = 0;
  std::int16_t messageGroupCount = 0;
  std::int16_t messageAreaCount = 0;
  std::int32_t indexedFileCount = 0;
  std::string firstCallDateText;  // up to 255 characters
  std::int32_t firstCallDate = 0;
  std::string lastCallDateText;
  std::int32_t lastCallDate = 0;
  std::int32_t totalOnlineSeconds = 0;

  bool operator==(const SystemTotals&) const = default;
};

struct LevelEntry {
  std::int32_t level = 0;
  std::int32_t users = 0;

  bool operator==(const LevelEntry&) const = default;
};
// Entries 1..34.
using LevelTable = std::array<LevelEntry, 35>;
constexpr int kLevels = 34;

struct AgeStats {
  std::int16_t users = 0;
  std::array<std::uint8_t, 100> ageCount{};  // ages 1..99
  std::int32_t ageSum = 0;

  bool operator==(const AgeStats&) const = default;
};

struct BirthdayEntry {
  std::string name;          // up to 23 characters
  std::string dateText;      // "DD.MM.YYYY"
  std::int32_t daysKey = 0;  // 0: empty entry
  std::int16_t age = 0;
  std::uint8_t isToday = 0;

  bool operator==(const BirthdayEntry&) const = default;
};
using BirthdayTable = std::array<BirthdayEntry, 301>;

// The counts of the snapshot at their full width; the index of each array is
// that of the table whose narrow field it widens.
struct WideCounts {
  std::array<std::int32_t, 15> callsBySpeed{};  // CallsBySpeed entries 1..14 (14: all calls)
  std::array<std::int32_t, 29> dayCalls{};      // RecentTable entries 1..28
  std::array<std::int32_t, 13> newUsers{};      // months 1..12 (MonthActivity group 0)
  std::int32_t ageUsers = 0;                    // AgeStats.users: the users of USERS.BBS
  std::array<std::int32_t, 100> ageCount{};     // ages 1..99
  // The online seconds of every call: a busy log passes the 32 bits of
  // SystemTotals.totalOnlineSeconds (68 years of calls) in a few years.
  std::int64_t totalOnlineSeconds = 0;

  bool operator==(const WideCounts&) const = default;
};

// A day of the call log: the year in full; year 0 when there is none.
struct CallDate {
  std::uint16_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;

  bool operator==(const CallDate&) const = default;
};

// What the call log holds at its extremes, and its calls by weekday and
// hour. A name is the call log's as stored (up to its NUL, at most 35
// characters).
struct CallLogRecords {
  // Calls by the weekday and the hour of their login: [0] is Monday, [6]
  // Sunday; [w][h] the hour h:00 to h:59.
  std::array<std::array<std::int32_t, 24>, 7> callsByWeekdayHour{};
  // The day with the most calls (the earliest such day).
  CallDate busiestDay;
  std::int32_t busiestDayCalls = 0;
  // The longest call (the first of the longest).
  std::string longestCallName;
  CallDate longestCallDate;
  std::array<std::uint8_t, 3> longestCallLogin{};  // hour, minute, second
  std::int32_t longestCallSeconds = 0;
  std::uint16_t longestCallNode = 0;
  // The most calls of one user in one day (the first to reach them).
  std::string mostCallsName;
  CallDate mostCallsDate;
  std::int32_t mostCalls = 0;

  bool operator==(const CallLogRecords&) const = default;
};

struct Statistics {
  MonthActivity monthActivity{};
  CallsBySpeed callsBySpeed{};
  RecentTable recent{};
  SystemTotals totals;
  TopList topMessages;
  TopList topDownloads;
  TopList topUploads;
  TopList topDownloadKB;
  TopList topUploadKB;
  TopList topCalls;
  TopList topOnlineTime;
  LevelTable levels{};
  AgeStats ages;
  BirthdayTable birthdays{};
  TopList topAbsent;
  WideCounts wide;
  CallLogRecords callLog;

  bool operator==(const Statistics&) const = default;
};

// The narrow fields of the sixteen files from the wide counts, each stopping
// at its field's largest value.
void NarrowFromWide(Statistics& stats);
// The wide counts from the narrow fields, for a snapshot without its
// KORVAN.$17 (written by an earlier version).
void WideFromNarrow(Statistics& stats);

// The start values of the program: everything zero or empty, except the
// values of TopAbsent.
inline void SetStartValues(Statistics& stats) {
  stats = Statistics{};
  for (TopEntry& entry : stats.topAbsent.entries) entry.value = kAbsentStartValue;
}

}  // namespace korvan
