#pragma once
// The byte layout of each record of the snapshot files, one encoder and one
// decoder per record. Integers are little-endian; texts are a length byte
// and their capacity of character bytes, zero beyond the length.
//
// The tables hold every count whole (statistics.h); a record whose field is
// narrower saturates the count on the way out (the 16-bit calls per speed
// and per day, new users and users of the age table, the 8-bit users per
// age, the 32-bit online seconds) and widens the field on the way in.
// Records that stand for the fields of several tables (a month's calls and
// its new users, a level and its users, the system totals) are the structs
// below, which snapshot.cpp fills from the tables and puts back.
//
// Each Encode writes exactly its record size into `out` (nothing when `out`
// is shorter), unused bytes zero. Each Decode fills every field of the entry
// from a record of its size; a shorter `in` leaves the entry untouched, so a
// caller may hand over whatever whole records a file supplies.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/coding.h"
#include "store/statistics.h"

namespace korvan {

constexpr std::size_t kMonthCellSize = 11;
constexpr std::size_t kCallsBySpeedSize = 28;
constexpr std::size_t kRecentEntrySize = 79;
constexpr std::size_t kSystemTotalsSize = 596;
constexpr std::size_t kTopEntrySize = 28;
constexpr std::size_t kLevelEntrySize = 8;
constexpr std::size_t kAgeStatsSize = 105;
constexpr std::size_t kBirthdayEntrySize = 42;

// A month of one node group: its calls, and (group 0 only) its new users.
struct MonthCell {
  std::int32_t monthCalls = 0;
  std::int32_t newUsers = 0;  // 16 bits in the file

  bool operator==(const MonthCell&) const = default;
};

// A security level and its users.
struct LevelEntry {
  std::int32_t level = 0;
  std::int32_t users = 0;

  bool operator==(const LevelEntry&) const = default;
};

// The system totals record: the figures of the call log, the user files and
// the system files in one.
struct SystemTotals {
  std::int32_t totalDownloads = 0;
  std::int32_t totalDownloadKB = 0;
  std::int32_t totalUploads = 0;
  std::int32_t totalUploadKB = 0;
  std::int32_t totalMessages = 0;
  std::int32_t totalOnlineMinutes = 0;
  std::int32_t userCount = 0;
  std::int32_t systemCalls = 0;
  CallBuckets usersByCalls{};
  std::int16_t fileGroupCount = 0;
  std::int16_t fileAreaCount = 0;
  std::int16_t messageGroupCount = 0;
  std::int16_t messageAreaCount = 0;
  std::int32_t indexedFileCount = 0;
  std::string firstCallDateText;  // up to 255 characters
  std::int32_t firstCallDate = 0;
  std::string lastCallDateText;
  std::int32_t lastCallDate = 0;
  std::int64_t totalOnlineSeconds = 0;  // 32 bits in the file

  bool operator==(const SystemTotals&) const = default;
};

// The system totals record of `stats`, and the tables' fields from one.
SystemTotals TotalsOf(const Statistics& stats);
void PutTotals(const SystemTotals& totals, Statistics& stats);

// The calls per speed, entries 1..14.
using CallsBySpeed = std::array<std::int32_t, 15>;

void EncodeRecord(MutableBytes out, const MonthCell& cell);
void EncodeRecord(MutableBytes out, const CallsBySpeed& speeds);  // entries 1..14
void EncodeRecord(MutableBytes out, const RecentEntry& entry);
void EncodeRecord(MutableBytes out, const SystemTotals& totals);
void EncodeRecord(MutableBytes out, const TopEntry& entry);
void EncodeRecord(MutableBytes out, const LevelEntry& entry);
void EncodeRecord(MutableBytes out, const AgeStats& ages);  // ageCount 1..99
void EncodeRecord(MutableBytes out, const BirthdayEntry& entry);

void DecodeRecord(Bytes in, MonthCell& cell);
void DecodeRecord(Bytes in, CallsBySpeed& speeds);  // entry 0 untouched
void DecodeRecord(Bytes in, RecentEntry& entry);
void DecodeRecord(Bytes in, SystemTotals& totals);
void DecodeRecord(Bytes in, TopEntry& entry);
void DecodeRecord(Bytes in, LevelEntry& entry);
void DecodeRecord(Bytes in, AgeStats& ages);  // ageCount[0] untouched
void DecodeRecord(Bytes in, BirthdayEntry& entry);

// KORVAN.$17: the wide counts and the records of the call log, one record of
// 1420 bytes, integers little-endian, texts a length byte and 35 characters.
// It belongs to the sixteen files it was saved with: its header holds the
// CRC-32 of their bytes, and a load takes it only when the files it read
// give the same CRC (a later save by an earlier version, which leaves an old
// KORVAN.$17 behind, then shows the sixteen files' own counts).
//
//   offset  size       field
//   0       8          "KORVAN17", the file's signature
//   8       u16        version: 1
//   10      u16        0
//   12      u32        CRC-32 (the polynomial of zip and PNG) of the bytes of
//                      KORVAN.$$1 .. KORVAN.$16 in that order
//   16      u32        1420, the size of this file
//   20      14 x i32   calls per speed, CallsBySpeed entries 1..14 (14: all calls)
//   76      28 x i32   calls per day, RecentTable entries 1..28 (28: today)
//   188     12 x i32   new users per month, January first
//   236     i32        the users of the age table (USERS.BBS's records)
//   240     99 x i32   users per age, ages 1..99
//   636     i64        online seconds of all calls
//   644     168 x i32  calls by weekday and login hour: weekday w (0 Monday ..
//                      6 Sunday), hour h (0..23) at 644 + 4 (24 w + h)
//   1316    u16, u8, u8, i32
//                      the busiest day: year, month, day, its calls
//   1324    36         the longest call: the name
//   1360    u16, u8, u8
//                      its date: year, month, day
//   1364    3 x u8, u8 its login: hour, minute, second; then 0
//   1368    i32        its length in seconds
//   1372    u16, u16   its node; then 0
//   1376    36         the most calls of one user in one day: the name
//   1412    u16, u8, u8
//                      the day: year, month, day
//   1416    i32        the calls
//
// A year of 0 says there is no such record (an empty call log).
inline constexpr std::size_t kWideFileSize = 1420;
inline constexpr std::uint16_t kWideFileVersion = 1;

// KORVAN.$18: what the sixteen files and KORVAN.$17 have no field for, in
// one file of 388 bytes and the series after them, integers little-endian.
// It belongs to the sixteen files as KORVAN.$17 does, by their CRC-32.
//
//   offset  size       field
//   0       8          "KORVAN18", the file's signature
//   8       u16        version: 1
//   10      u16        0
//   12      u32        CRC-32 of the bytes of KORVAN.$$1 .. KORVAN.$16 in order
//   16      u32        the size of this file: 388 + 48 (C + U) + 8 S
//   20      i32        the users of unknown age (AgeStats::unknown)
//   24      12 x i32   the days of each calendar month from the call log's
//                      first day to its last, January first
//   72      u16, u16   the calls of every month: the first year (0 for
//                      none), C the years
//   76      u16, u16   the new users of every month by their first call:
//                      the first year (0 for none), U the years
//   80      u16, u16   S, the speeds outside the screen's twelve listed
//                      (at most 64); then 0
//   84      301 x u8   1 for each entry of the birthday table (0 .. 300)
//                      whose age is not known, else 0; then 3 bytes 0
//   388     C x 12 x i32  the calls of each month, January of the first year first
//   ..      U x 12 x i32  the new users of each month
//   ..      S x (i32, i32)  a speed (0: local or telnet) and its calls, by
//                      ascending speed
//
// The years run from the first with a count to the last with one, within
// 1900 .. 2155: the file stays small (25,476 bytes at most).
inline constexpr std::size_t kHistoryHeadSize = 388;
inline constexpr std::size_t kHistoryFileMaxSize =
    kHistoryHeadSize + 2 * 48 * kHistoryYears + 8 * kListedOtherSpeeds;
inline constexpr std::uint16_t kHistoryFileVersion = 1;

// CRC-32 of `bytes`, continuing `crc` (0 to begin).
std::uint32_t Crc32(std::uint32_t crc, Bytes bytes);

// The bytes of KORVAN.$17 for the wide counts and call-log records of
// `stats`, saved with sixteen files whose CRC-32 is `filesCrc`.
std::vector<std::uint8_t> EncodeWideFile(const Statistics& stats, std::uint32_t filesCrc);

// Puts the counts and the call-log records of KORVAN.$17 into the tables,
// over what the sixteen files' narrower fields gave them. Empty when it did;
// otherwise what keeps the file from being taken (another signature or
// version, a short file, the CRC of other files than `filesCrc`), with
// nothing filled.
std::string DecodeWideFile(Bytes in, std::uint32_t filesCrc, Statistics& stats);

// The bytes of KORVAN.$18 for `stats`, saved with sixteen files whose CRC-32
// is `filesCrc`.
std::vector<std::uint8_t> EncodeHistoryFile(const Statistics& stats, std::uint32_t filesCrc);

// Puts the fields of KORVAN.$18 into the tables. Empty when it did;
// otherwise what keeps the file from being taken (another signature or
// version, a size that its counts do not give, years or speeds out of
// their bounds or order, the CRC of other files than `filesCrc`), with
// nothing filled.
std::string DecodeHistoryFile(Bytes in, std::uint32_t filesCrc, Statistics& stats);

}  // namespace korvan
