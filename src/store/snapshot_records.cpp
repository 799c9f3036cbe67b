/*
 * Converts the statistics tables to the bytes of the snapshot files and back. Each record of the
 * sixteen plain files has an encoder that zeroes its bytes, then puts every field at a fixed
 * offset, and a decoder that reads the same offsets and leaves its target alone when the input is
 * too short. Counts too large for a narrow field are clamped there, and KORVAN.$17 and KORVAN.$18
 * carry the full values and the remaining tables. Both hold a CRC of the sixteen files, so those
 * must be encoded first. On a load they must also be decoded first, since the wide counts replace
 * the clamped ones.
 */
#include "store/snapshot_records.h"

#include <algorithm>
#include <string_view>

#include "base/saturate.h"
#include "store/real48.h"

namespace korvan {
namespace {

// The record's bytes, zeroed; empty when `out` cannot hold the record.
MutableBytes Clear(MutableBytes out, std::size_t size) {
  // Encoders take the empty result as the sign to write nothing, so a short buffer is left as it
  // was.
  if (out.size() < size) return {};
  MutableBytes record = out.first(size);
  // Gaps that no field covers, such as bytes 4 to 8 of a MonthCell, thus come out as 0 whatever
  // the buffer held. Equal tables then give equal bytes, which the CRC over the files depends on.
  std::fill(record.begin(), record.end(), std::uint8_t{0});
  return record;
}

// The longest text of each Pascal string. A field takes one byte more, for the length: a name at
// 16 fills 16..39 and the city follows at 40, and a totals text at 72 ends just before 328.
// Changing a capacity therefore moves every offset after it.
constexpr std::size_t kNameCapacity = 23;
constexpr std::size_t kCityCapacity = 21;
constexpr std::size_t kDateTextCapacity = 10;
constexpr std::size_t kTotalsTextCapacity = 255;

}  // namespace

// MonthCell: monthCalls at 0, five unused bytes, newUsers at 9.
void EncodeRecord(MutableBytes out, const MonthCell& cell) {
  MutableBytes r = Clear(out, kMonthCellSize);
  if (r.empty()) return;
  EncodeI32(r, 0, cell.monthCalls);
  // A count of 40000 is stored as 32767 instead of wrapping to a negative number.
  EncodeI16(r, 9, Saturated<std::int16_t>(cell.newUsers));
}
void DecodeRecord(Bytes in, MonthCell& cell) {
  if (in.size() < kMonthCellSize) return;
  cell.monthCalls = DecodeI32(in, 0);
  cell.newUsers = DecodeI16(in, 9);
}

// CallsBySpeed: entry e (1..14) at 2 * (e - 1).
void EncodeRecord(MutableBytes out, const CallsBySpeed& speeds) {
  MutableBytes r = Clear(out, kCallsBySpeedSize);
  if (r.empty()) return;
  for (std::size_t e = 1; e < speeds.size(); ++e) {
    // Entry 0 has no place in the file: entry 1 goes to offset 0 and entry 14 to 26.
    EncodeI16(r, 2 * (e - 1), Saturated<std::int16_t>(speeds[e]));
  }
}
void DecodeRecord(Bytes in, CallsBySpeed& speeds) {
  if (in.size() < kCallsBySpeedSize) return;
  // speeds[0] keeps its value, as the record does not hold it.
  for (std::size_t e = 1; e < speeds.size(); ++e) speeds[e] = DecodeI16(in, 2 * (e - 1));
}

// RecentEntry: the day part at 0..15, the caller part at 16..78; byte 64 is
// the place of a year that is never written. The minutes per call at 10 are
// the day screen's to compute: a save writes 0 there, a load passes over it.
void EncodeRecord(MutableBytes out, const RecentEntry& entry) {
  MutableBytes r = Clear(out, kRecentEntrySize);
  if (r.empty()) return;
  EncodeI32(r, 0, entry.dayStart);
  EncodeI32(r, 4, entry.daySeconds);
  EncodeI16(r, 8, Saturated<std::int16_t>(entry.dayCalls));
  EncodeReal48(r, 10, 0.0);
  EncodePascal(r, 16, kNameCapacity, entry.recentName);
  EncodePascal(r, 40, kCityCapacity, entry.recentCity);
  EncodeU8(r, 62, entry.recentDay);
  EncodeU8(r, 63, entry.recentMonth);
  // The login time fills 65..67 and the logout time 68..70, right up to the node at 71.
  for (std::size_t i = 0; i < 3; ++i) {
    EncodeU8(r, 65 + i, entry.recentLogin[i]);
    EncodeU8(r, 68 + i, entry.recentLogout[i]);
  }
  EncodeI32(r, 71, entry.recentNode);
  EncodeI32(r, 75, entry.recentSpeed);
}
void DecodeRecord(Bytes in, RecentEntry& entry) {
  if (in.size() < kRecentEntrySize) return;
  entry.dayStart = DecodeI32(in, 0);
  entry.daySeconds = DecodeI32(in, 4);
  // This may be a clamped count; DecodeWideFile puts the full one in its place when KORVAN.$17 is
  // accepted.
  entry.dayCalls = DecodeI16(in, 8);
  entry.recentName = DecodePascal(in, 16, kNameCapacity);
  entry.recentCity = DecodePascal(in, 40, kCityCapacity);
  entry.recentDay = DecodeU8(in, 62);
  entry.recentMonth = DecodeU8(in, 63);
  for (std::size_t i = 0; i < 3; ++i) {
    entry.recentLogin[i] = DecodeU8(in, 65 + i);
    entry.recentLogout[i] = DecodeU8(in, 68 + i);
  }
  entry.recentNode = DecodeI32(in, 71);
  entry.recentSpeed = DecodeI32(in, 75);
}

// SystemTotals: 596 bytes without gaps; the users by calls at 32, a bucket
// every 4 bytes.
void EncodeRecord(MutableBytes out, const SystemTotals& t) {
  MutableBytes r = Clear(out, kSystemTotalsSize);
  if (r.empty()) return;
  EncodeI32(r, 0, t.totalDownloads);
  EncodeI32(r, 4, t.totalDownloadKB);
  EncodeI32(r, 8, t.totalUploads);
  EncodeI32(r, 12, t.totalUploadKB);
  EncodeI32(r, 16, t.totalMessages);
  EncodeI32(r, 20, t.totalOnlineMinutes);
  EncodeI32(r, 24, t.userCount);
  EncodeI32(r, 28, t.systemCalls);
  // Bytes 32..59 have room for seven buckets; an eighth would share its bytes with fileGroupCount
  // at 60.
  for (std::size_t b = 0; b < t.usersByCalls.size(); ++b)
    EncodeI32(r, 32 + 4 * b, t.usersByCalls[b]);
  EncodeI16(r, 60, t.fileGroupCount);
  EncodeI16(r, 62, t.fileAreaCount);
  EncodeI16(r, 64, t.messageGroupCount);
  EncodeI16(r, 66, t.messageAreaCount);
  EncodeI32(r, 68, t.indexedFileCount);
  EncodePascal(r, 72, kTotalsTextCapacity, t.firstCallDateText);
  EncodeI32(r, 328, t.firstCallDate);
  EncodePascal(r, 332, kTotalsTextCapacity, t.lastCallDateText);
  EncodeI32(r, 588, t.lastCallDate);
  // The total is kept in 64 bits in memory. Here it stops at 2147483647 seconds, about 68 years of
  // calls; EncodeWideFile stores it whole.
  EncodeI32(r, 592, Saturated<std::int32_t>(t.totalOnlineSeconds));
}
void DecodeRecord(Bytes in, SystemTotals& t) {
  if (in.size() < kSystemTotalsSize) return;
  t.totalDownloads = DecodeI32(in, 0);
  t.totalDownloadKB = DecodeI32(in, 4);
  t.totalUploads = DecodeI32(in, 8);
  t.totalUploadKB = DecodeI32(in, 12);
  t.totalMessages = DecodeI32(in, 16);
  t.totalOnlineMinutes = DecodeI32(in, 20);
  t.userCount = DecodeI32(in, 24);
  t.systemCalls = DecodeI32(in, 28);
  for (std::size_t b = 0; b < t.usersByCalls.size(); ++b)
    t.usersByCalls[b] = DecodeI32(in, 32 + 4 * b);
  t.fileGroupCount = DecodeI16(in, 60);
  t.fileAreaCount = DecodeI16(in, 62);
  t.messageGroupCount = DecodeI16(in, 64);
  t.messageAreaCount = DecodeI16(in, 66);
  t.indexedFileCount = DecodeI32(in, 68);
  t.firstCallDateText = DecodePascal(in, 72, kTotalsTextCapacity);
  t.firstCallDate = DecodeI32(in, 328);
  t.lastCallDateText = DecodePascal(in, 332, kTotalsTextCapacity);
  t.lastCallDate = DecodeI32(in, 588);
  t.totalOnlineSeconds = DecodeI32(in, 592);
}

// Gathers into one record what is spread over the call log, user, system and online tables.
// PutTotals is its mirror: a field added to SystemTotals has to be copied in both, or it is lost
// on a save or on a load.
SystemTotals TotalsOf(const Statistics& stats) {
  const CallLogTables& calls = stats.callLog;
  const UserTables& users = stats.users;
  const SystemTables& system = stats.system;
  SystemTotals t;
  t.totalDownloads = users.totalDownloads;
  t.totalDownloadKB = users.totalDownloadKB;
  t.totalUploads = users.totalUploads;
  t.totalUploadKB = users.totalUploadKB;
  t.totalMessages = users.totalMessages;
  t.totalOnlineMinutes = stats.online.totalOnlineMinutes;
  t.userCount = users.userCount;
  t.systemCalls = system.systemCalls;
  t.usersByCalls = users.usersByCalls;
  t.fileGroupCount = system.fileGroupCount;
  t.fileAreaCount = system.fileAreaCount;
  t.messageGroupCount = system.messageGroupCount;
  t.messageAreaCount = system.messageAreaCount;
  t.indexedFileCount = system.indexedFileCount;
  t.firstCallDateText = calls.firstCallDateText;
  t.firstCallDate = calls.firstCallDate;
  t.lastCallDateText = calls.lastCallDateText;
  t.lastCallDate = calls.lastCallDate;
  // The seconds come from the call log and the minutes above from the online table; neither is
  // computed from the other here.
  t.totalOnlineSeconds = calls.onlineSeconds;
  return t;
}

// Overwrites every total without a check. DecodeRecord leaves its target alone on a short record,
// so a caller that passes on a fresh SystemTotals after such a read would replace the tables'
// values with its defaults; one that began with TotalsOf would keep them.
void PutTotals(const SystemTotals& t, Statistics& stats) {
  CallLogTables& calls = stats.callLog;
  UserTables& users = stats.users;
  SystemTables& system = stats.system;
  users.totalDownloads = t.totalDownloads;
  users.totalDownloadKB = t.totalDownloadKB;
  users.totalUploads = t.totalUploads;
  users.totalUploadKB = t.totalUploadKB;
  users.totalMessages = t.totalMessages;
  stats.online.totalOnlineMinutes = t.totalOnlineMinutes;
  users.userCount = t.userCount;
  system.systemCalls = t.systemCalls;
  users.usersByCalls = t.usersByCalls;
  system.fileGroupCount = t.fileGroupCount;
  system.fileAreaCount = t.fileAreaCount;
  system.messageGroupCount = t.messageGroupCount;
  system.messageAreaCount = t.messageAreaCount;
  system.indexedFileCount = t.indexedFileCount;
  calls.firstCallDateText = t.firstCallDateText;
  calls.firstCallDate = t.firstCallDate;
  calls.lastCallDateText = t.lastCallDateText;
  calls.lastCallDate = t.lastCallDate;
  calls.onlineSeconds = t.totalOnlineSeconds;
}

// TopEntry: the name at 0 (untrimmed, NULs kept), the value at 24.
void EncodeRecord(MutableBytes out, const TopEntry& entry) {
  MutableBytes r = Clear(out, kTopEntrySize);
  if (r.empty()) return;
  EncodePascal(r, 0, kNameCapacity, entry.name);
  EncodeI32(r, 24, entry.value);
}
void DecodeRecord(Bytes in, TopEntry& entry) {
  if (in.size() < kTopEntrySize) return;
  entry.name = DecodePascal(in, 0, kNameCapacity);
  entry.value = DecodeI32(in, 24);
}

// LevelEntry: level at 0, users at 4.
void EncodeRecord(MutableBytes out, const LevelEntry& entry) {
  MutableBytes r = Clear(out, kLevelEntrySize);
  if (r.empty()) return;
  EncodeI32(r, 0, entry.level);
  EncodeI32(r, 4, entry.users);
}
void DecodeRecord(Bytes in, LevelEntry& entry) {
  if (in.size() < kLevelEntrySize) return;
  entry.level = DecodeI32(in, 0);
  entry.users = DecodeI32(in, 4);
}

// AgeStats: users at 0, ageCount[a] at 1 + a (a = 1..99), ageSum at 101.
void EncodeRecord(MutableBytes out, const AgeStats& ages) {
  MutableBytes r = Clear(out, kAgeStatsSize);
  if (r.empty()) return;
  EncodeI16(r, 0, Saturated<std::int16_t>(ages.users));
  // Starts at 1 because age 0 would fall on byte 1, the second byte of users. Age 1 goes to byte 2
  // and age 99 to byte 100, just before ageSum.
  for (std::size_t a = 1; a < ages.ageCount.size(); ++a) {
    // One byte per age: 300 users of the same age are stored as 255.
    EncodeU8(r, 1 + a, Saturated<std::uint8_t>(ages.ageCount[a]));
  }
  // The sum is not clamped, so after a load without KORVAN.$17 it can be larger than the clamped
  // counts account for.
  EncodeI32(r, 101, ages.ageSum);
}
void DecodeRecord(Bytes in, AgeStats& ages) {
  if (in.size() < kAgeStatsSize) return;
  ages.users = DecodeI16(in, 0);
  for (std::size_t a = 1; a < ages.ageCount.size(); ++a) ages.ageCount[a] = DecodeU8(in, 1 + a);
  ages.ageSum = DecodeI32(in, 101);
}

// BirthdayEntry: name at 0, dateText at 24, daysKey at 35, age at 39,
// isToday at 41.
void EncodeRecord(MutableBytes out, const BirthdayEntry& entry) {
  MutableBytes r = Clear(out, kBirthdayEntrySize);
  if (r.empty()) return;
  EncodePascal(r, 0, kNameCapacity, entry.name);
  EncodePascal(r, 24, kDateTextCapacity, entry.dateText);
  EncodeI32(r, 35, entry.daysKey);
  // Whether the age is known at all has no field in this record; EncodeHistoryFile saves that flag
  // in KORVAN.$18.
  EncodeI16(r, 39, entry.age);
  EncodeU8(r, 41, entry.isToday);
}
void DecodeRecord(Bytes in, BirthdayEntry& entry) {
  if (in.size() < kBirthdayEntrySize) return;
  entry.name = DecodePascal(in, 0, kNameCapacity);
  entry.dateText = DecodePascal(in, 24, kDateTextCapacity);
  entry.daysKey = DecodeI32(in, 35);
  entry.age = DecodeI16(in, 39);
  entry.isToday = DecodeU8(in, 41);
}

}  // namespace korvan

namespace korvan {
namespace {

constexpr std::string_view kWideSignature = "KORVAN17";
// With its length byte a name takes 36 bytes, which is the distance from kLongestNameAt to
// kLongestDateAt and from kMostNameAt to kMostDateAt.
constexpr std::size_t kRecordNameCapacity = 35;

// The header that KORVAN.$17 and KORVAN.$18 begin with: their signature of 8
// characters, the version, 0, the CRC-32 of the sixteen files and the size
// of the file.
constexpr std::size_t kVersionAt = 8;
// The version takes bytes 8 and 9; bytes 10 and 11 are the 0 between it and the CRC.
constexpr std::size_t kCrcAt = 12;
constexpr std::size_t kSizeAt = 16;

// Expects a zeroed buffer of at least 20 bytes, since it does not write bytes 10 and 11 itself.
// The contents of both files begin right after the header, at 20.
void EncodeHeader(MutableBytes r, std::string_view signature, std::uint16_t version,
                  std::uint32_t filesCrc, std::size_t size) {
  for (std::size_t i = 0; i < signature.size(); ++i) {
    EncodeU8(r, i, static_cast<std::uint8_t>(signature[i]));
  }
  EncodeU16(r, kVersionAt, version);
  EncodeU32(r, kCrcAt, filesCrc);
  EncodeU32(r, kSizeAt, static_cast<std::uint32_t>(size));
}

// Why `in` is not the file `name` of `signature` in `version`; empty when it
// is (its size and CRC are for the caller to check).
std::string HeaderFault(Bytes in, std::string_view signature, std::uint16_t version,
                        std::string_view name) {
  // The length is tested first so that the comparison stays within the input. Twelve bytes cover
  // the signature and the version but not the CRC and the size, so each decoder must check for
  // more before it reads those.
  if (in.size() < signature.size() + 4 ||
      std::string_view(reinterpret_cast<const char*>(in.data()), signature.size()) != signature) {
    return "not a " + std::string(name) + " file";
  }
  // Compared before any size, so that a file of another version is reported as such and not as one
  // of the wrong length.
  const std::uint16_t found = DecodeU16(in, kVersionAt);
  if (found != version) {
    return "version " + std::to_string(found) + ", this program reads version " +
           std::to_string(version);
  }
  return {};
}

constexpr std::string_view kOtherFiles =
    "saved with other files than KORVAN.$$1 .. KORVAN.$16 (their CRC differs)";

// The offsets of KORVAN.$17 (snapshot_records.h has the table).
constexpr std::size_t kSpeedsAt = 20;
// Each offset is the one before plus the size of its table: 14 speeds of 4 bytes lead from 20 to
// 76, 28 days to 188, 12 months to 236, and 99 ages lead from 240 to 636. A table that grows
// shifts all that follow, and files already saved then no longer match, which calls for a new
// version number.
constexpr std::size_t kDaysAt = 76;
constexpr std::size_t kNewUsersAt = 188;
constexpr std::size_t kAgeUsersAt = 236;
constexpr std::size_t kAgesAt = 240;
constexpr std::size_t kOnlineSecondsAt = 636;
// Seven days of 24 hours at 4 bytes each take 672 bytes, up to kBusiestDayAt.
constexpr std::size_t kWeekdayHoursAt = 644;
constexpr std::size_t kBusiestDayAt = 1316;
constexpr std::size_t kLongestNameAt = 1324;
constexpr std::size_t kLongestDateAt = 1360;
// Three bytes of time; the fourth, at 1367, stays 0.
constexpr std::size_t kLongestLoginAt = 1364;
constexpr std::size_t kLongestSecondsAt = 1368;
// A 16-bit field; the two bytes before kMostNameAt stay 0.
constexpr std::size_t kLongestNodeAt = 1372;
constexpr std::size_t kMostNameAt = 1376;
constexpr std::size_t kMostDateAt = 1412;
constexpr std::size_t kMostCallsAt = 1416;
// A date takes four bytes: the year in two, then the month and the day.
void EncodeDate(MutableBytes r, std::size_t at, const CallDate& date) {
  EncodeU16(r, at, date.year);
  EncodeU8(r, at + 2, date.month);
  EncodeU8(r, at + 3, date.day);
}
CallDate DecodeDate(Bytes r, std::size_t at) {
  // Relies on CallDate taking year, month and day in this order.
  return {DecodeU16(r, at), DecodeU8(r, at + 2), DecodeU8(r, at + 3)};
}

}  // namespace

// Continues a CRC-32 over more bytes: start with 0 and pass each result on to the next call. The
// inversion at the end is undone by the one at the start of the next call, so several files in
// turn give the same value as their bytes joined together. The nine characters 123456789 give
// 0xCBF43926.
std::uint32_t Crc32(std::uint32_t crc, Bytes bytes) {
  crc = ~crc;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    // The subtraction makes a mask from the lowest bit: 1 becomes all ones and lets the polynomial
    // through, 0 stays 0 and leaves just the shift. A crc of 1 thus becomes 0xEDB88320, and a crc
    // of 2 becomes 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Builds the whole of KORVAN.$17, kWideFileSize bytes long. `filesCrc` must be the CRC of the
// sixteen files saved with it, as DecodeWideFile refuses the file beside others.
std::vector<std::uint8_t> EncodeWideFile(const Statistics& stats, std::uint32_t filesCrc) {
  std::vector<std::uint8_t> bytes(kWideFileSize, 0);
  MutableBytes r(bytes);
  const CallLogTables& calls = stats.callLog;
  const UserTables& users = stats.users;
  const CallLogRecords& log = calls.records;
  EncodeHeader(r, kWideSignature, kWideFileVersion, filesCrc, kWideFileSize);
  for (std::size_t e = 1; e < calls.callsBySpeed.size(); ++e) {
    EncodeI32(r, kSpeedsAt + 4 * (e - 1), calls.callsBySpeed[e]);
  }
  // Day 28 goes to 76 + 4 * 27 = 184, the last place before the new users at 188. A longer window
  // would run into them.
  for (std::size_t d = 1; d <= kWindowDays; ++d) {
    EncodeI32(r, kDaysAt + 4 * (d - 1), calls.recent[d].dayCalls);
  }
  for (std::size_t m = 1; m <= 12; ++m) EncodeI32(r, kNewUsersAt + 4 * (m - 1), users.newUsers[m]);
  EncodeI32(r, kAgeUsersAt, users.ages.users);
  for (std::size_t a = 1; a <= kOldestAge; ++a) {
    EncodeI32(r, kAgesAt + 4 * (a - 1), users.ages.ageCount[a]);
  }
  EncodeI64(r, kOnlineSecondsAt, calls.onlineSeconds);
  for (std::size_t w = 0; w < log.callsByWeekdayHour.size(); ++w) {
    for (std::size_t h = 0; h < log.callsByWeekdayHour[w].size(); ++h) {
      // The last cell, w = 6 and h = 23, is number 167 and goes to 644 + 668 = 1312, just before
      // the busiest day.
      EncodeI32(r, kWeekdayHoursAt + 4 * (24 * w + h), log.callsByWeekdayHour[w][h]);
    }
  }
  EncodeDate(r, kBusiestDayAt, log.busiestDay);
  EncodeI32(r, kBusiestDayAt + 4, log.busiestDayCalls);
  EncodePascal(r, kLongestNameAt, kRecordNameCapacity, log.longestCallName);
  EncodeDate(r, kLongestDateAt, log.longestCallDate);
  for (std::size_t i = 0; i < 3; ++i) EncodeU8(r, kLongestLoginAt + i, log.longestCallLogin[i]);
  EncodeI32(r, kLongestSecondsAt, log.longestCallSeconds);
  EncodeU16(r, kLongestNodeAt, log.longestCallNode);
  EncodePascal(r, kMostNameAt, kRecordNameCapacity, log.mostCallsName);
  EncodeDate(r, kMostDateAt, log.mostCallsDate);
  EncodeI32(r, kMostCallsAt, log.mostCalls);
  return bytes;
}

// Returns an empty string on success and otherwise the reason for refusing the file. All checks
// come before the first assignment, so a refused file leaves `stats` as the sixteen files filled
// it.
std::string DecodeWideFile(Bytes in, std::uint32_t filesCrc, Statistics& stats) {
  if (std::string fault = HeaderFault(in, kWideSignature, kWideFileVersion, "KORVAN.$17");
      !fault.empty()) {
    return fault;
  }
  // The length test also guards the reads of the size and CRC fields, which HeaderFault does not
  // cover. Bytes beyond kWideFileSize are ignored, but the size in the header must match exactly.
  if (in.size() < kWideFileSize || DecodeU32(in, kSizeAt) != kWideFileSize) {
    return "not the size of version " + std::to_string(kWideFileVersion);
  }
  // Intact counts from another save would contradict the tables already loaded, so they are
  // refused too.
  if (DecodeU32(in, kCrcAt) != filesCrc) return std::string(kOtherFiles);
  CallLogTables& calls = stats.callLog;
  UserTables& users = stats.users;
  CallLogRecords& log = calls.records;
  // Clears records left from earlier, so that nothing in them outlives the load.
  log = CallLogRecords{};
  for (std::size_t e = 1; e < calls.callsBySpeed.size(); ++e) {
    calls.callsBySpeed[e] = DecodeI32(in, kSpeedsAt + 4 * (e - 1));
  }
  for (std::size_t d = 1; d <= kWindowDays; ++d) {
    // Replaces just the count; the day's other fields stay as they came from the sixteen files.
    // Decoding those files after this would bring the clamped count back.
    calls.recent[d].dayCalls = DecodeI32(in, kDaysAt + 4 * (d - 1));
  }
  for (std::size_t m = 1; m <= 12; ++m)
    users.newUsers[m] = DecodeI32(in, kNewUsersAt + 4 * (m - 1));
  users.ages.users = DecodeI32(in, kAgeUsersAt);
  for (std::size_t a = 1; a <= kOldestAge; ++a) {
    users.ages.ageCount[a] = DecodeI32(in, kAgesAt + 4 * (a - 1));
  }
  calls.onlineSeconds = DecodeI64(in, kOnlineSecondsAt);
  for (std::size_t w = 0; w < log.callsByWeekdayHour.size(); ++w) {
    for (std::size_t h = 0; h < log.callsByWeekdayHour[w].size(); ++h) {
      log.callsByWeekdayHour[w][h] = DecodeI32(in, kWeekdayHoursAt + 4 * (24 * w + h));
    }
  }
  log.busiestDay = DecodeDate(in, kBusiestDayAt);
  log.busiestDayCalls = DecodeI32(in, kBusiestDayAt + 4);
  log.longestCallName = DecodePascal(in, kLongestNameAt, kRecordNameCapacity);
  log.longestCallDate = DecodeDate(in, kLongestDateAt);
  for (std::size_t i = 0; i < 3; ++i) log.longestCallLogin[i] = DecodeU8(in, kLongestLoginAt + i);
  log.longestCallSeconds = DecodeI32(in, kLongestSecondsAt);
  log.longestCallNode = DecodeU16(in, kLongestNodeAt);
  log.mostCallsName = DecodePascal(in, kMostNameAt, kRecordNameCapacity);
  log.mostCallsDate = DecodeDate(in, kMostDateAt);
  log.mostCalls = DecodeI32(in, kMostCallsAt);
  return {};
}

}  // namespace korvan

namespace korvan {
namespace {

constexpr std::string_view kHistorySignature = "KORVAN18";
constexpr std::size_t kUnknownAgesAt = 20;
constexpr std::size_t kMonthDaysAt = 24;
constexpr std::size_t kCallYearsAt = 72;
constexpr std::size_t kNewUserYearsAt = 76;
constexpr std::size_t kSpeedCountAt = 80;
// One byte for each birthday entry. They must end by kHistoryHeadSize, where the years begin.
constexpr std::size_t kUnknownBirthdayAgesAt = 84;
constexpr std::size_t kYearSize = 12 * 4;
// A speed and its count, 4 bytes each.
constexpr std::size_t kSpeedSize = 8;

// The years of `months` from the first with a count to the last with one:
// the first year (0 for none) and how many.
struct YearSpan {
  // A calendar year, not an index into the table.
  std::uint16_t first = 0;
  std::uint16_t years = 0;
};

// With counts in 1994 and 1997 alone the result is {1994, 4}: the empty years between them are
// kept and saved as zeros, while those before and after take no room in the file.
YearSpan SpanOf(const MonthsOfYears& months) {
  auto hasCount = [](const std::array<std::int32_t, 12>& year) {
    return std::any_of(year.begin(), year.end(), [](std::int32_t c) { return c != 0; });
  };
  auto first = std::find_if(months.begin(), months.end(), hasCount);
  if (first == months.end()) return {};
  // base() of a reverse iterator points one past the element found, so last - first is the number
  // of years with nothing to add. A year with a count is known to exist here, so this search finds
  // one as well.
  auto last = std::find_if(months.rbegin(), months.rend(), hasCount).base();
  return {static_cast<std::uint16_t>(kFirstHistoryYear + (first - months.begin())),
          static_cast<std::uint16_t>(last - first)};
}

// Writes the years of the span one after another and returns the offset behind them, where the
// next table starts. It does not check for room: `r` must have been sized from the same span.
std::size_t EncodeYears(MutableBytes r, std::size_t at, const MonthsOfYears& months,
                        YearSpan span) {
  for (std::size_t y = 0; y < span.years; ++y) {
    // An empty span has first = 0, which would give an index before the table, but the loop then
    // does not run.
    const auto& year = months[span.first - kFirstHistoryYear + y];
    for (std::size_t m = 0; m < 12; ++m) EncodeI32(r, at + 4 * m, year[m]);
    at += kYearSize;
  }
  return at;
}

// Years outside the span become 0, just as SpanOf found them when saving. The span must have
// passed SpanFits, because it is used as an index unchecked.
std::size_t DecodeYears(Bytes in, std::size_t at, YearSpan span, MonthsOfYears& months) {
  months = MonthsOfYears{};
  for (std::size_t y = 0; y < span.years; ++y) {
    auto& year = months[span.first - kFirstHistoryYear + y];
    for (std::size_t m = 0; m < 12; ++m) year[m] = DecodeI32(in, at + 4 * m);
    at += kYearSize;
  }
  return at;
}

YearSpan DecodeSpan(Bytes in, std::size_t at) { return {DecodeU16(in, at), DecodeU16(in, at + 2)}; }

// A span of years of 1900 .. 2155, or none.
bool SpanFits(YearSpan span) {
  // Without a first year there must be no years either, or DecodeYears would index before the
  // start of its table.
  if (span.first == 0) return span.years == 0;
  // 2150 with 6 years ends at 2155 and fits; with 7 it does not. The sum is formed in int, so two
  // large 16-bit values cannot wrap round to a small one.
  return span.first >= kFirstHistoryYear &&
         span.first + span.years <= kFirstHistoryYear + kHistoryYears;
}

}  // namespace

// Builds KORVAN.$18, whose length depends on its contents: 4 years of calls, 3 of new users and 2
// speeds add 48 * 7 + 8 * 2 = 352 bytes to the head. The order is head, call years, new-user
// years, speeds, and DecodeHistoryFile depends on it.
std::vector<std::uint8_t> EncodeHistoryFile(const Statistics& stats, std::uint32_t filesCrc) {
  const CallLogTables& calls = stats.callLog;
  const UserTables& users = stats.users;
  const YearSpan callYears = SpanOf(calls.yearMonthCalls);
  const YearSpan userYears = SpanOf(users.yearMonthNewUsers);
  // Speeds beyond the limit are left out of the file, those last in the table's order.
  const std::size_t speeds = std::min(calls.otherSpeedCalls.size(), kListedOtherSpeeds);
  const std::size_t size =
      kHistoryHeadSize + kYearSize * (callYears.years + userYears.years) + kSpeedSize * speeds;
  std::vector<std::uint8_t> bytes(size, 0);
  MutableBytes r(bytes);
  EncodeHeader(r, kHistorySignature, kHistoryFileVersion, filesCrc, size);
  EncodeI32(r, kUnknownAgesAt, users.ages.unknown);
  for (std::size_t m = 1; m <= 12; ++m)
    EncodeI32(r, kMonthDaysAt + 4 * (m - 1), calls.monthDays[m]);
  EncodeU16(r, kCallYearsAt, callYears.first);
  EncodeU16(r, kCallYearsAt + 2, callYears.years);
  EncodeU16(r, kNewUserYearsAt, userYears.first);
  EncodeU16(r, kNewUserYearsAt + 2, userYears.years);
  EncodeU16(r, kSpeedCountAt, static_cast<std::uint16_t>(speeds));
  for (std::size_t e = 0; e < users.birthdays.size(); ++e) {
    // The byte marks an unknown age, so 0 stands for the usual case of a known one.
    EncodeU8(r, kUnknownBirthdayAgesAt + e, users.birthdays[e].ageKnown ? 0 : 1);
  }
  std::size_t at = EncodeYears(r, kHistoryHeadSize, calls.yearMonthCalls, callYears);
  at = EncodeYears(r, at, users.yearMonthNewUsers, userYears);
  for (const auto& [speed, count] : calls.otherSpeedCalls) {
    // Ends the loop once the listed speeds are written, when the table holds more than the file
    // was sized for.
    if (at + kSpeedSize > size) break;
    EncodeI32(r, at, speed);
    EncodeI32(r, at + 4, count);
    at += kSpeedSize;
  }
  return bytes;
}

// Like DecodeWideFile it returns the reason for a refusal or an empty string, and changes `stats`
// only after every check has passed.
std::string DecodeHistoryFile(Bytes in, std::uint32_t filesCrc, Statistics& stats) {
  if (std::string fault = HeaderFault(in, kHistorySignature, kHistoryFileVersion, "KORVAN.$18");
      !fault.empty()) {
    return fault;
  }
  // The spans and the number of speeds lie in the head, so the head must be complete before they
  // are read.
  if (in.size() < kHistoryHeadSize) return "not the size its counts give";
  const YearSpan callYears = DecodeSpan(in, kCallYearsAt);
  const YearSpan userYears = DecodeSpan(in, kNewUserYearsAt);
  const std::size_t speeds = DecodeU16(in, kSpeedCountAt);
  // Tested before the counts serve to compute the size, and before the years serve as indexes.
  if (!SpanFits(callYears) || !SpanFits(userYears) || speeds > kListedOtherSpeeds) {
    return "years or speeds beyond what the file may hold";
  }
  const std::size_t size =
      kHistoryHeadSize + kYearSize * (callYears.years + userYears.years) + kSpeedSize * speeds;
  // Stricter than for KORVAN.$17: the length read, the size in the header and the size its counts
  // give must all agree, so a longer file is refused too.
  if (in.size() != size || DecodeU32(in, kSizeAt) != size) return "not the size its counts give";
  if (DecodeU32(in, kCrcAt) != filesCrc) return std::string(kOtherFiles);
  // The speeds come last, so their start is counted back from the end; the order can then be
  // checked before the years are decoded.
  const std::size_t speedsAt = size - kSpeedSize * speeds;
  for (std::size_t i = 1; i < speeds; ++i) {
    // Equal neighbours are refused as well as falling ones: emplace would keep just the first of
    // two equal speeds and lose the other's count. With no speed or a single one there is nothing
    // to compare.
    if (DecodeI32(in, speedsAt + kSpeedSize * i) <=
        DecodeI32(in, speedsAt + kSpeedSize * (i - 1))) {
      return "speeds out of order";
    }
  }
  CallLogTables& calls = stats.callLog;
  UserTables& users = stats.users;
  users.ages.unknown = DecodeI32(in, kUnknownAgesAt);
  for (std::size_t m = 1; m <= 12; ++m)
    calls.monthDays[m] = DecodeI32(in, kMonthDaysAt + 4 * (m - 1));
  for (std::size_t e = 0; e < users.birthdays.size(); ++e) {
    users.birthdays[e].ageKnown = DecodeU8(in, kUnknownBirthdayAgesAt + e) == 0;
  }
  std::size_t at = DecodeYears(in, kHistoryHeadSize, callYears, calls.yearMonthCalls);
  DecodeYears(in, at, userYears, users.yearMonthNewUsers);
  // emplace does not replace an entry that is already there, so old counts have to go first.
  calls.otherSpeedCalls.clear();
  for (std::size_t i = 0; i < speeds; ++i) {
    calls.otherSpeedCalls.emplace(DecodeI32(in, speedsAt + kSpeedSize * i),
                                  DecodeI32(in, speedsAt + kSpeedSize * i + 4));
  }
  return {};
}

}  // namespace korvan
