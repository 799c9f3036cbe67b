#pragma once
// The statistics that one analysis computes and the snapshot keeps, in the
// tables of the scan that fills each: the call log's, the user file's, the
// extended user file's and the system files'. A scan writes its own tables
// only (it may read another's: the user scan counts the users of the levels
// that LIMITS.PRO gives), so scans that run side by side share nothing they
// write. Plain data; the analysis fills it, the store encodes it, the
// screens and the export read it.
//
// Every count is held at its full width here. The snapshot's sixteen files
// keep some of them in narrower fields (16-bit calls per speed and per day,
// new users and users of the age table, 8-bit users per age, 32-bit online
// seconds): their codecs (snapshot_records.h) saturate them on the way out
// and KORVAN.$17 keeps them whole.
//
// Tables whose files number their entries from 1 (months, speeds, levels,
// ages) keep that numbering: index 0 of such an array is never used.
//
// KORVAN.$18 keeps what the sixteen files have no field for: the counts per
// month of every year, the calls of every other connect speed, the days each
// calendar month of the call log covers, the users of unknown age and which
// birthdays have no known age (snapshot_records.h).

#include <array>
#include <cstdint>
#include <map>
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

constexpr int kMonthGroups = 7;  // 0 all nodes, 1..6 the nodes
constexpr int kLevels = 34;
constexpr int kOldestAge = 99;
// The days of the call log's window: entry 28 is today, 1 the 27th day
// before it.
constexpr int kWindowDays = 28;

// Speed entries 1..12 count the speeds of kSpeedTable, kSpeedOther any other
// speed, kSpeedAll all calls.
constexpr std::array<std::int32_t, 13> kSpeedTable = {
    0, 2400, 9600, 12000, 14400, 16800, 19200, 21600, 24000, 26400, 28800, 38400, 64000};
constexpr std::size_t kSpeedOther = 13;
constexpr std::size_t kSpeedAll = 14;
// The speeds outside kSpeedTable that the tables count one by one (a real
// call log has a few dozen); the calls of any further speed count in
// callsBySpeed[kSpeedOther] only.
constexpr std::size_t kListedOtherSpeeds = 64;

// The years the counts of every month keep: 1900 .. 2155, the years a call
// log's year byte can say.
constexpr int kFirstHistoryYear = 1900;
constexpr int kHistoryYears = 256;
// Counts of each month of each year: [year - kFirstHistoryYear][month - 1].
using MonthsOfYears = std::array<std::array<std::int32_t, 12>, kHistoryYears>;

// An entry of the recent-activity table.
struct RecentEntry {
  // Day part (entries 1..29: the starts of the window's days, 29 the start
  // of tomorrow; seconds and calls for 1..28).
  std::int32_t dayStart = 0;
  std::int32_t daySeconds = 0;
  std::int32_t dayCalls = 0;
  // Caller part (entries 1..29, the newest caller last).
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
// Entries 0 and 30 are never filled; the snapshot's files hold them.
using RecentTable = std::array<RecentEntry, 31>;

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

// BINLOG.PB's tables: filled by the call log scan (the day starts of the
// window by SetUpDayWindow before it).
struct CallLogTables {
  // Calls per calendar month of any year: [group][month], months 1..12.
  std::array<std::array<std::int32_t, 13>, kMonthGroups> monthCalls{};
  // Entries 1..14 (see kSpeedTable).
  std::array<std::int32_t, 15> callsBySpeed{};
  RecentTable recent{};
  // The first and the last record: "day.month.year byte" as the snapshot
  // keeps it, and the time count of the day (0 for a record without a date).
  std::string firstCallDateText;  // up to 255 characters
  std::int32_t firstCallDate = 0;
  std::string lastCallDateText;
  std::int32_t lastCallDate = 0;
  // The online seconds of every call: a busy log passes 32 bits (68 years of
  // calls) in a few years.
  std::int64_t onlineSeconds = 0;
  CallLogRecords records;
  // The calls of each month of each year (the records with a month 1..12).
  MonthsOfYears yearMonthCalls{};
  // The days of each calendar month (1..12) from the first record's day to
  // the last record's, both counted: the days over which monthCalls spread.
  // All 0 when either has no date or the last lies before the first.
  std::array<std::int32_t, 13> monthDays{};
  // The calls of each speed counted in callsBySpeed[kSpeedOther] (0: a local
  // or telnet call), of at most kListedOtherSpeeds speeds: the first ones the
  // call log holds.
  std::map<std::int32_t, std::int32_t> otherSpeedCalls;

  bool operator==(const CallLogTables&) const = default;
};

// The users by their number of calls: bucket b counts the users of
// kCallBucketFewest[b] calls up to one less than the next bucket's fewest,
// the last one every user of more; a user of no calls is in none.
constexpr std::array<std::int32_t, 7> kCallBucketFewest = {1, 2, 6, 11, 26, 51, 101};
using CallBuckets = std::array<std::int32_t, kCallBucketFewest.size()>;

// The ages of the users whose age is known: a birth date with a day, a
// month and a year (not one whose last digit is lost, see user_dates.h).
struct AgeStats {
  std::int32_t users = 0;                    // the users of known age
  std::array<std::int32_t, 100> ageCount{};  // ages 1..kOldestAge
  std::int32_t ageSum = 0;                   // of the users of known age
  std::int32_t unknown = 0;                  // the users of unknown age

  bool operator==(const AgeStats&) const = default;
};

struct BirthdayEntry {
  std::string name;          // up to 23 characters
  std::string dateText;      // "DD.MM.YYYY"
  std::int32_t daysKey = 0;  // 0: empty entry
  std::int16_t age = 0;
  std::uint8_t isToday = 0;
  // The birth year is known: false when its last digit is lost (the year of
  // dateText and the age are then the decade's latest that fit).
  bool ageKnown = true;

  bool operator==(const BirthdayEntry&) const = default;
};
using BirthdayTable = std::array<BirthdayEntry, 301>;

// USERS.BBS's tables: filled by the user scan.
struct UserTables {
  std::int32_t totalDownloads = 0;
  std::int32_t totalDownloadKB = 0;
  std::int32_t totalUploads = 0;
  std::int32_t totalUploadKB = 0;
  std::int32_t totalMessages = 0;
  std::int32_t userCount = 0;
  CallBuckets usersByCalls{};
  std::array<std::int32_t, 13> newUsers{};  // months 1..12
  // The users by the month and year of their first call (years 1900..2155;
  // a year whose last digit is lost taken from the order of the file).
  MonthsOfYears yearMonthNewUsers{};
  // The users of each level of SystemTables::levels, entries 1..kLevels.
  std::array<std::int32_t, kLevels + 1> levelUsers{};
  AgeStats ages;
  BirthdayTable birthdays{};
  TopList topMessages;
  TopList topDownloads;
  TopList topUploads;
  TopList topDownloadKB;
  TopList topUploadKB;
  TopList topCalls;
  TopList topAbsent;

  bool operator==(const UserTables&) const = default;
};

// USERSPB.BBS's tables: filled by the extended user scan.
struct OnlineTables {
  std::int32_t totalOnlineMinutes = 0;
  TopList topOnlineTime;

  bool operator==(const OnlineTables&) const = default;
};

// What ProBoard's system files give the snapshot: the area and file-base
// counts, the calls of TIMELOG.PRO and the security levels of LIMITS.PRO.
struct SystemTables {
  std::int16_t fileGroupCount = 0;
  std::int16_t fileAreaCount = 0;
  std::int16_t messageGroupCount = 0;
  std::int16_t messageAreaCount = 0;
  std::int32_t indexedFileCount = 0;
  std::int32_t systemCalls = 0;
  std::array<std::int32_t, kLevels + 1> levels{};  // entries 1..kLevels

  bool operator==(const SystemTables&) const = default;
};

struct Statistics {
  CallLogTables callLog;
  UserTables users;
  OnlineTables online;
  SystemTables system;

  bool operator==(const Statistics&) const = default;
};

// The start values of the program: everything zero or empty, except the
// values of TopAbsent.
inline void SetStartValues(Statistics& stats) {
  stats = Statistics{};
  for (TopEntry& entry : stats.users.topAbsent.entries) entry.value = kAbsentStartValue;
}

}  // namespace korvan
