/*
 * Makes one pass over the user file and feeds each record to the birthday table, the age, level
 * and call counters, the caller's ranks and the top lists. A record is decoded into views and
 * numbers first, and the tables then take what they need from it. Excluded users and the sysop
 * still count in the totals and ranks; they are only kept out of the top lists, and the excluded
 * ones also out of the birthdays. In exclude mode the same pass collects names for a new exclusion
 * list, which is put in place only after the last record was read without error.
 */
#include "analysis/user_scan.h"

#include "analysis/analysis.h"
#include "analysis/date_time.h"
#include "analysis/scan_support.h"
#include "analysis/top_list.h"
#include "base/coding.h"
#include "doorkit/dos_path.h"
#include "doorkit/text.h"

namespace korvan {
namespace {

constexpr std::size_t kNameCapacity = 35;
constexpr std::size_t kLastDateOffset = 425;
constexpr std::size_t kFirstDateOffset = 887;
constexpr std::size_t kBirthDateOffset = 896;
constexpr std::size_t kDateTextLength = 10;
constexpr int kMaxAge = 99;

// The name and the date texts point into the record's bytes, so a UserRecord must not be kept once
// the next record is read.
struct UserRecord {
  std::string_view name;  // into the record: the characters as stored
  UserDate lastDate;
  std::uint16_t msgsPosted = 0;
  std::uint16_t security = 0;
  // A count of 65537 therefore reads as 1.
  std::uint16_t callCount = 0;  // the low 16 bits of timesCalled
  std::int32_t uploads = 0;
  std::int32_t downloads = 0;
  std::int32_t uploadKB = 0;
  std::int32_t downloadKB = 0;
  UserDate firstDate;
  UserDate birthDate;
};

UserRecord DecodeUser(Bytes r, std::uint16_t currentYear) {
  UserRecord user;
  // The length byte is capped, so a damaged one cannot stretch the name past its field.
  const std::size_t length = std::min<std::size_t>(r[0], kNameCapacity);
  user.name = std::string_view(reinterpret_cast<const char*>(r.data()) + 1, length);
  user.lastDate = DecodeUserDate(r, kLastDateOffset, currentYear);
  user.msgsPosted = DecodeU16(r, 448);
  user.security = DecodeU16(r, 450);
  user.callCount = DecodeU16(r, 456);
  user.uploads = DecodeI32(r, 460);
  user.downloads = DecodeI32(r, 464);
  user.uploadKB = DecodeI32(r, 468);
  user.downloadKB = DecodeI32(r, 472);
  user.firstDate = DecodeUserDate(r, kFirstDateOffset, currentYear);
  user.birthDate = DecodeUserDate(r, kBirthDateOffset, currentYear);
  return user;
}

// A user with 0 calls falls into no bucket, so the buckets can add up to less than the user count.
void CountCallBucket(std::uint16_t calls, SystemTotals& totals) {
  std::int32_t* bucket = nullptr;
  if (calls == 1)
    bucket = &totals.usersCalledOnce;
  else if (calls >= 2 && calls <= 5)
    bucket = &totals.usersCalled2to5;
  else if (calls >= 6 && calls <= 10)
    bucket = &totals.usersCalled6to10;
  else if (calls >= 11 && calls <= 25)
    bucket = &totals.usersCalled11to25;
  else if (calls >= 26 && calls <= 50)
    bucket = &totals.usersCalled26to50;
  else if (calls >= 51 && calls <= 100)
    bucket = &totals.usersCalled51to100;
  else if (calls > 100)
    bucket = &totals.usersCalledOver100;
  if (bucket != nullptr) SaturatingAdd(*bucket, 1);
}

// The last call as a time count; nullopt for a date that has none.
std::optional<std::int32_t> LastCallCount(std::int16_t tz, const UserDate& date) {
  std::int32_t year = 1900 + date.year;
  // The range is checked before the casts below, because a month text of "-1" parses as -1 and
  // would turn into 65535. DateToCount then rejects days the month lacks, such as 31 February.
  if (year < 1970 || year > 2038 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > 31) {
    return std::nullopt;
  }
  std::int32_t count = 0;
  if (!DateToCount(tz, static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(date.month),
                   static_cast<std::uint16_t>(date.day), 0, 0, 0, count)) {
    return std::nullopt;
  }
  return count;
}

// Adding to a zero field borrows the saturation: 40000 becomes 32767.
std::int16_t Clamp16(std::int64_t value) {
  std::int16_t field = 0;
  SaturatingAdd(field, value);
  return field;
}

}  // namespace

// Files a birthday that falls from today to 7 days ahead. With today 10 March 2026 (30 * 3 + 10 =
// 100) and a birth date of 12 March 1990 (102), daysKey is 3 and the age is 126 - 90 - 1 = 35, the
// years completed so far.
void AddBirthday(std::string_view name, const UserDate& birthDate, bool isExcluded,
                 const doorkit::DateTime& today, BirthdayTable& table) {
  const std::int64_t todayNumber = 30 * static_cast<std::int64_t>(today.month) + today.day;
  const std::int64_t bd = 30 * static_cast<std::int64_t>(birthDate.month) + birthDate.day;
  if (bd < todayNumber || bd > todayNumber + 7 || isExcluded) return;
  const std::int64_t cy = static_cast<std::int64_t>(today.year) - 1900;
  BirthdayEntry& entry = table[0];
  entry.name = doorkit::Cut(name, kTopNameLength);
  entry.dateText =
      doorkit::Cut(std::string(birthDate.dayText) + "." + std::string(birthDate.monthText) + "." +
                       std::to_string(1900 + static_cast<std::int64_t>(birthDate.year)),
                   kDateTextLength);
  entry.age = Clamp16(bd > todayNumber ? cy - birthDate.year - 1 : cy - birthDate.year);
  // Runs from 1 for today to 8, so a filed birthday ranks past the empty entries, whose key is 0.
  entry.daysKey = static_cast<std::int32_t>(bd - todayNumber + 1);
  entry.isToday = bd == todayNumber ? 1 : 0;
  RankBirthday(table);
}

Status ScanUsers(const AnalysisInput& in, const AnalysisResults& out, doorkit::Terminal& terminal) {
  const RunContext& run = in.run;
  Statistics& stats = out.stats;
  doorkit::RecordReader reader;
  Status opened = OpenProBoardFile(run, doorkit::JoinDos(run.userFileDir, "USERS.BBS"),
                                   kUserRecordSize, reader);
  if (!opened.ok()) return opened;

  // The birthday window and the pivot of two-digit years go by the clock's
  // date (not the run's), read once for the whole scan.
  const doorkit::DateTime today = run.clock != nullptr ? run.clock->Now() : run.runDate;
  const std::int32_t yearSetting = YearSettingSince1900(in.settings.yearSetting, today.year);
  const std::int16_t tz = TimeZone(run.env).TimeZoneOffset();
  const std::string sysopName = doorkit::Trim(out.system.config.sysopName);
  const ExclusionLookup lookup(in.exclude);
  const doorkit::CallerCounters& mine = in.caller.callerCounters;
  ExclusionWriter excluded(run);
  const bool excludeMode = run.mode == RunMode::kExclude;
  if (excludeMode) {
    // The new names do not affect this pass: the lookup above was built from the list as already
    // loaded.
    Status started = excluded.Start();
    if (!started.ok()) return started;
  }

  const std::uint64_t n = reader.recordCount();
  ProgressLine progress(terminal, 2);
  progress.Start("analysing Userdata - [", n, "]->");
  SystemTotals& totals = stats.totals;
  Bytes r;
  for (std::uint64_t i = 0; reader.Next(r); ++i) {
    if (ProgressLine::IsShown(i)) progress.Show(i);
    // The last record shows the full count even when its number is not one of those normally
    // shown.
    if (i + 1 == n) progress.Show(n);
    const UserRecord user = DecodeUser(r, today.year);

    if (excludeMode && static_cast<std::int32_t>(user.security) >= in.settings.excludeSecurity) {
      excluded.AppendExcludedUser(user.name);
    }

    // The month is an array index below, and a damaged date can parse to a value such as 99.
    if (user.firstDate.month >= 1 && user.firstDate.month <= 12 &&
        user.firstDate.year >= yearSetting) {
      SaturatingAdd(stats.monthActivity[0][user.firstDate.month].newUsers, 1);
    }

    const std::string_view lookupName = doorkit::TrimmedView(user.name);
    const bool isExcluded = lookup.IsExcluded(lookupName);

    AddBirthday(user.name, user.birthDate, isExcluded, today, stats.birthdays);

    // An age outside 1..99 (a birth year after YEAR's, an empty birth date)
    // has no slot; the sum takes every age.
    const std::int32_t age = yearSetting - user.birthDate.year;
    if (age >= 1 && age <= kMaxAge) SaturatingAdd(stats.ages.ageCount[age], 1);
    SaturatingAdd(stats.ages.ageSum, age);

    // There is no early exit, so a level listed twice counts the user in both entries.
    for (int k = 1; k <= kLevels; ++k) {
      if (stats.levels[k].level == user.security) SaturatingAdd(stats.levels[k].users, 1);
    }

    CountCallBucket(user.callCount, totals);
    SaturatingAdd(totals.totalDownloads, user.downloads);
    SaturatingAdd(totals.totalUploads, user.uploads);
    SaturatingAdd(totals.totalDownloadKB, user.downloadKB);
    SaturatingAdd(totals.totalUploadKB, user.uploadKB);
    SaturatingAdd(totals.totalMessages, user.msgsPosted);

    // Each rank counts the users whose figure is at least the caller's, ties included. Starting
    // from 0, with figures 9, 7, 7 and 3 and a caller at 7, the rank becomes 3.
    auto& rank = out.standing.callerRank;
    if (user.callCount >= mine.calls) SaturatingAdd(rank[CallerStanding::kCalls], 1);
    if (user.downloads >= mine.downloads) SaturatingAdd(rank[CallerStanding::kDownloads], 1);
    if (user.downloadKB >= mine.downloadKB) SaturatingAdd(rank[CallerStanding::kDownloadKB], 1);
    if (user.uploads >= mine.uploads) SaturatingAdd(rank[CallerStanding::kUploads], 1);
    if (user.uploadKB >= mine.uploadKB) SaturatingAdd(rank[CallerStanding::kUploadKB], 1);
    if (user.msgsPosted >= mine.messagesPosted) SaturatingAdd(rank[CallerStanding::kMessages], 1);

    // Both names are trimmed, but the comparison with the sysop's name is case-sensitive.
    if (lookupName != sysopName && !isExcluded) {
      OfferAscending(stats.topDownloads, user.name, user.downloads);
      OfferAscending(stats.topUploads, user.name, user.uploads);
      OfferAscending(stats.topMessages, user.name, user.msgsPosted);
      OfferAscending(stats.topDownloadKB, user.name, user.downloadKB);
      OfferAscending(stats.topUploadKB, user.name, user.uploadKB);
      OfferAscending(stats.topCalls, user.name, user.callCount);
      // A user without a valid last date is left out of this list only; the smallest counts, the
      // longest absences, rank highest.
      if (auto last = LastCallCount(tz, user.lastDate)) {
        OfferDescending(stats.topAbsent, user.name, *last);
      }
    }
  }
  // Next also returns false on a read error, so this check must come before Finish, or a partial
  // list would replace the old file.
  if (!reader.status().ok()) return reader.status();
  // Outside exclude mode Start was not called, and Finish does nothing.
  Status finished = excluded.Finish();
  if (!finished.ok()) return finished;
  // Each record leaves the cursor at the top left.
  if (n > 0) terminal.GotoXY(1, 1);
  // These are set, not added to, and each stops at its own maximum: 40000 records give a userCount
  // of 40000 but 32767 in ages.users.
  totals.userCount = SaturatedCount<std::int32_t>(n);
  stats.ages.users = SaturatedCount<std::int16_t>(n);
  totals.systemCalls = out.system.timeLog.calls;
  return Status::Ok();
}

}  // namespace korvan
