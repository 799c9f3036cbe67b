#include "analysis/user_scan.h"

#include <algorithm>
#include <array>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/scan_parts.h"
#include "analysis/scan_support.h"
#include "analysis/top_list.h"
#include "base/coding.h"
#include "calendar/date_time.h"
#include "host/dos_path.h"
#include "proboard/proboard_file.h"
#include "text/text.h"

namespace korvan {
namespace {

constexpr std::size_t kNameCapacity = 35;
constexpr std::size_t kLastDateOffset = 425;
constexpr std::size_t kFirstDateOffset = 887;
constexpr std::size_t kBirthDateOffset = 896;
constexpr std::size_t kDateTextLength = 10;

struct UserRecord {
  std::string_view name;  // into the record: the characters as stored
  UserDate lastDate;
  std::uint16_t msgsPosted = 0;
  std::uint16_t security = 0;
  std::int32_t timesCalled = 0;
  std::int32_t uploads = 0;
  std::int32_t downloads = 0;
  std::int32_t uploadKB = 0;
  std::int32_t downloadKB = 0;
  UserDate firstDate;
  UserDate birthDate;
};

UserRecord DecodeUser(Bytes r, const doorkit::DateTime& today) {
  UserRecord user;
  const std::size_t length = std::min<std::size_t>(r[0], kNameCapacity);
  user.name = std::string_view(reinterpret_cast<const char*>(r.data()) + 1, length);
  user.lastDate = DecodeUserDate(r, kLastDateOffset, today);
  user.msgsPosted = DecodeU16(r, 448);
  user.security = DecodeU16(r, 450);
  user.timesCalled = DecodeI32(r, 456);
  user.uploads = DecodeI32(r, 460);
  user.downloads = DecodeI32(r, 464);
  user.uploadKB = DecodeI32(r, 468);
  user.downloadKB = DecodeI32(r, 472);
  user.firstDate = DecodeUserDate(r, kFirstDateOffset, today);
  user.birthDate = DecodeUserDate(r, kBirthDateOffset, today);
  return user;
}

void CountCallBucket(std::int32_t calls, CallBuckets& buckets) {
  for (std::size_t b = buckets.size(); b-- > 0;) {
    if (calls >= kCallBucketFewest[b]) {
      SaturatingAdd(buckets[b], 1);
      return;
    }
  }
}

// A birth date gives an age when it is a day of a known year: not an empty
// or broken date, nor one whose year's last digit is lost.
bool AgeIsKnown(const UserDate& birthDate) {
  return !birthDate.yearLost && birthDate.month >= 1 && birthDate.month <= 12 &&
         birthDate.day >= 1 && birthDate.day <= 31;
}

// The users' first calls in file order, for the new users of every month.
// ProBoard appends a new user to USERS.BBS, so the file holds them in the
// order of their first calls; a year whose last digit is lost (every first
// call from 2000 on: the birth date's length byte takes it) is therefore
// the latest of its decade not after the first calls of the users after it,
// and the last user's not after today. Read on its own, such a date gives
// the decade's latest year not after today: right for the first calls of
// the past year only, it put a BBS's every new user of the decade into
// that year. A date is kept as year << 10 | lost << 9 | month << 5 | day
// (20 bits; of a lost digit, the decade's first year, years since 1900), and
// the users of one date one after another as one run: in the order of their
// first calls a BBS's users make a run for each day with new users.
constexpr std::uint32_t kDateBits = 20;
constexpr std::uint32_t kLongestRun = std::uint32_t{1} << (32 - kDateBits);

void AddFirstCall(const UserDate& date, std::vector<std::uint32_t>& runs) {
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 || date.year < 0 ||
      date.year >= 1024) {
    return;
  }
  const auto year = static_cast<std::uint32_t>(date.yearLost ? date.year / 10 * 10 : date.year);
  const std::uint32_t packed = year << 10 | (date.yearLost ? 1u : 0u) << 9 |
                               static_cast<std::uint32_t>(date.month) << 5 |
                               static_cast<std::uint32_t>(date.day);
  constexpr std::uint32_t kDate = (std::uint32_t{1} << kDateBits) - 1;
  if (!runs.empty() && (runs.back() & kDate) == packed &&
      (runs.back() >> kDateBits) + 1 < kLongestRun) {
    runs.back() += std::uint32_t{1} << kDateBits;  // one more user of the run
  } else {
    runs.push_back(packed);
  }
}

// The users of each month of each year (1900 .. 2155) into `months`, from
// the first calls of the parts (in file order), read from the last back.
// The users of a run all give the year its first one gives: each leaves the
// bound as the one before it left it.
void CountFirstCalls(std::span<const UserPart> parts, MonthsOfYears& months,
                     const doorkit::DateTime& today) {
  auto key = [](std::int64_t year, std::int64_t month, std::int64_t day) {
    return year * 512 + month * 32 + day;
  };
  std::int64_t bound = key(static_cast<std::int64_t>(today.year) - 1900, today.month, today.day);
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    for (auto at = part->firstCalls.rbegin(); at != part->firstCalls.rend(); ++at) {
      const std::uint32_t packed = *at & ((std::uint32_t{1} << kDateBits) - 1);
      const std::uint32_t users = (*at >> kDateBits) + 1;
      std::int64_t year = packed >> 10;
      const std::int64_t month = (packed >> 5) & 15;
      const std::int64_t day = packed & 31;
      if ((packed >> 9) & 1) {
        const std::int64_t decade = year;
        year = std::min(decade + 9, bound / 512);
        if (key(year, month, day) > bound) --year;
        if (year < decade) year = decade;  // all of the decade lie after: its first
      }
      if (year < kHistoryYears) {
        SaturatingAdd(months[static_cast<std::size_t>(year)][static_cast<std::size_t>(month - 1)],
                      users);
      }
      bound = std::min(bound, key(year, month, day));
    }
  }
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

using PlaceValues = std::array<std::int32_t, 6>;  // in the order of CallerStanding::Category

PlaceValues PlaceValuesOf(const UserRecord& user) {
  return {user.timesCalled, user.downloads, user.downloadKB,
          user.uploads,     user.uploadKB,  user.msgsPosted};
}

PlaceValues PlaceValuesOf(const doorkit::CallerCounters& c) {
  return {c.calls, c.downloads, c.downloadKB, c.uploads, c.uploadKB, c.messagesPosted};
}

// Counts a user in each category where the user's value is greater than
// the caller's.
void CountPlaces(const PlaceValues& values, const PlaceValues& mine, PlaceValues& rank) {
  for (std::size_t c = 0; c < values.size(); ++c) {
    if (values[c] > mine[c]) SaturatingAdd(rank[c], 1);
  }
}

// Without counters from the drop file the caller's own values come from the
// caller's record (the first whose trimmed name is the caller's, without
// regard to case): until it is found, the values of every user must be kept.
bool SeeksTheCallersRecord(const Caller& caller) {
  return !caller.hasCounters && !doorkit::Trim(caller.name).empty();
}

// The caller's place in the six categories: one more than the number of
// records whose value is greater than the caller's (ties share the best
// place they can have), counted record by record in file order. While the
// caller's own values are sought, the values of the records before the
// caller's are kept, and counted once it is found.
class CallerPlaces {
 public:
  CallerPlaces(const Caller& caller, CallerStanding& standing)
      : standing_(standing), seeking_(SeeksTheCallersRecord(caller)) {
    standing_.callerRank = {};
    standing_.callerCounters = caller.counters;
    mine_ = PlaceValuesOf(caller.counters);
  }

  // A user's values; `isCaller` when the record has the caller's name.
  void Add(bool isCaller, const PlaceValues& values) {
    if (!seeking_) {
      CountPlaces(values, mine_, standing_.callerRank);
      return;
    }
    if (!isCaller) {
      before_.push_back(values);
      return;
    }
    seeking_ = false;
    mine_ = values;
    doorkit::CallerCounters& own = standing_.callerCounters;
    own.calls = values[CallerStanding::kCalls];
    own.downloads = values[CallerStanding::kDownloads];
    own.downloadKB = values[CallerStanding::kDownloadKB];
    own.uploads = values[CallerStanding::kUploads];
    own.uploadKB = values[CallerStanding::kUploadKB];
    own.messagesPosted = static_cast<std::uint16_t>(values[CallerStanding::kMessages]);
    CountBefore();
    CountPlaces(values, mine_, standing_.callerRank);
  }

  // After the last record. A caller not found keeps the drop file's values.
  void Finish() {
    CountBefore();
    for (std::int32_t& place : standing_.callerRank) SaturatingAdd(place, 1);
    standing_.placesCounted = true;
  }

 private:
  void CountBefore() {
    for (const PlaceValues& values : before_) CountPlaces(values, mine_, standing_.callerRank);
    before_.clear();
    before_.shrink_to_fit();
  }

  CallerStanding& standing_;
  bool seeking_;
  PlaceValues mine_{};
  std::vector<PlaceValues> before_;
};

// The birthdays of the parts' tables in the order of one table over all of
// them: each part's table holds its soonest birthdays, soonest first and of
// equal keys the later filed first, so of equal keys a later part's stand
// first. The 300 first of them fill the table from its end.
void MergeBirthdays(std::span<const UserPart> parts, BirthdayTable& table) {
  std::vector<const BirthdayEntry*> all;
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    for (std::size_t k = 1; k < part->tables.birthdays.size(); ++k) {
      if (part->tables.birthdays[k].daysKey != 0) all.push_back(&part->tables.birthdays[k]);
    }
  }
  std::stable_sort(all.begin(), all.end(), [](const BirthdayEntry* a, const BirthdayEntry* b) {
    return a->daysKey < b->daysKey;
  });
  const std::size_t places = table.size() - 1;
  const std::size_t kept = std::min(all.size(), places);
  for (std::size_t k = 0; k < kept; ++k) table[places - kept + 1 + k] = *all[k];
}

}  // namespace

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
  entry.age =
      Saturated<std::int16_t>(bd > todayNumber ? cy - birthDate.year - 1 : cy - birthDate.year);
  entry.daysKey = static_cast<std::int32_t>(bd - todayNumber + 1);
  entry.isToday = bd == todayNumber ? 1 : 0;
  entry.ageKnown = !birthDate.yearLost;
  RankBirthday(table);
}

Status OpenUsers(const RunContext& run, doorkit::RecordReader& file) {
  return OpenProBoardFile(run, doorkit::JoinDos(run.userFileDir, "USERS.BBS"), kUserRecordSize,
                          file);
}

Status ScanUserPart(const AnalysisInput& in, const AnalysisResults& out,
                    const doorkit::DateTime& today, const doorkit::RecordReader& file,
                    UserPart& part, doorkit::Terminal& terminal) {
  const RunContext& run = in.run;
  UserTables& users = part.tables;
  const SystemTables& levels = out.stats.system;
  const std::int32_t yearSetting = YearSettingSince1900(in.settings.yearSetting, today.year);
  const std::int16_t tz = run.tzOffset;
  const std::string sysopName = doorkit::Trim(out.system.config.sysopName);
  const ExclusionLookup lookup(in.exclude);
  const bool seeking = SeeksTheCallersRecord(run.caller);
  const std::string callerName = doorkit::Trim(run.caller.name);
  const PlaceValues mine = PlaceValuesOf(run.caller.counters);

  const std::uint64_t n = file.recordCount();
  ProgressLine progress(terminal, 2, "USERS.BBS");
  if (part.range.from == 0 && !progress.Start("analysing Userdata - [", n, "]->")) {
    return AnalysisAbandoned();
  }
  doorkit::RecordReader reader;
  reader.OpenPart(file, part.range.from, part.range.to - part.range.from);
  Bytes r;
  for (std::uint64_t i = part.range.from; reader.Next(r); ++i) {
    if (ProgressLine::IsShown(i) && !progress.Show(i)) return AnalysisAbandoned();
    if (i + 1 == n && !progress.Show(n)) return AnalysisAbandoned();
    const UserRecord user = DecodeUser(r, today);

    if (out.usersToExclude != nullptr &&
        static_cast<std::int32_t>(user.security) >= in.settings.excludeSecurity) {
      part.usersToExclude.emplace_back(user.name);
    }

    if (user.firstDate.month >= 1 && user.firstDate.month <= 12 &&
        user.firstDate.year >= yearSetting) {
      SaturatingAdd(users.newUsers[static_cast<std::size_t>(user.firstDate.month)], 1);
    }
    AddFirstCall(user.firstDate, part.firstCalls);

    const std::string_view lookupName = doorkit::TrimmedView(user.name);
    const bool isExcluded = lookup.IsExcluded(lookupName);

    AddBirthday(user.name, user.birthDate, isExcluded, today, users.birthdays);

    // A known age outside 1..99 (a birth year after YEAR's) has no slot;
    // the sum takes every known age.
    if (AgeIsKnown(user.birthDate)) {
      ++part.knownAges;
      const std::int32_t age = yearSetting - user.birthDate.year;
      if (age >= 1 && age <= kOldestAge) {
        SaturatingAdd(users.ages.ageCount[static_cast<std::size_t>(age)], 1);
      }
      part.ageSum.Add(age);
    } else {
      SaturatingAdd(users.ages.unknown, 1);
    }

    for (int k = 1; k <= kLevels; ++k) {
      if (levels.levels[k] == user.security) SaturatingAdd(users.levelUsers[k], 1);
    }

    CountCallBucket(user.timesCalled, users.usersByCalls);
    part.downloads.Add(user.downloads);
    part.uploads.Add(user.uploads);
    part.downloadKB.Add(user.downloadKB);
    part.uploadKB.Add(user.uploadKB);
    SaturatingAdd(users.totalMessages, user.msgsPosted);

    // The first part knows the caller's own values once it has found the
    // caller's record; the others keep the values of every user.
    const PlaceValues values = PlaceValuesOf(user);
    if (!seeking) {
      CountPlaces(values, mine, part.callerRank);
    } else if (part.range.from == 0 && part.callerRecord) {
      CountPlaces(values, part.values[*part.callerRecord], part.callerRank);
    } else {
      part.values.push_back(values);
      if (!part.callerRecord && doorkit::EqualIgnoringCase(lookupName, callerName)) {
        part.callerRecord = part.values.size() - 1;
      }
    }

    if (lookupName != sysopName && !isExcluded) {
      part.topDownloads.Offer(user.name, user.downloads, i);
      part.topUploads.Offer(user.name, user.uploads, i);
      part.topMessages.Offer(user.name, user.msgsPosted, i);
      part.topDownloadKB.Offer(user.name, user.downloadKB, i);
      part.topUploadKB.Offer(user.name, user.uploadKB, i);
      part.topCalls.Offer(user.name, user.timesCalled, i);
      if (auto last = LastCallCount(tz, user.lastDate)) part.topAbsent.Offer(user.name, *last, i);
    }
  }
  return reader.status();
}

void EndUserProgress(std::uint64_t records, doorkit::Terminal& terminal) {
  if (records > 0) terminal.GotoXY(1, 1);
}

void MergeUserParts(const AnalysisInput& in, std::span<UserPart> parts, std::uint64_t records,
                    const doorkit::DateTime& today, const AnalysisResults& out) {
  UserTables& users = out.stats.users;
  std::uint64_t knownAges = 0;
  for (UserPart& part : parts) {
    const UserTables& own = part.tables;
    for (std::size_t b = 0; b < users.usersByCalls.size(); ++b) {
      SaturatingAdd(users.usersByCalls[b], own.usersByCalls[b]);
    }
    for (std::size_t m = 1; m < users.newUsers.size(); ++m) {
      SaturatingAdd(users.newUsers[m], own.newUsers[m]);
    }
    for (std::size_t k = 1; k < users.levelUsers.size(); ++k) {
      SaturatingAdd(users.levelUsers[k], own.levelUsers[k]);
    }
    for (std::size_t a = 1; a < users.ages.ageCount.size(); ++a) {
      SaturatingAdd(users.ages.ageCount[a], own.ages.ageCount[a]);
    }
    SaturatingAdd(users.ages.unknown, own.ages.unknown);
    knownAges += part.knownAges;
    SaturatingAdd(users.totalMessages, own.totalMessages);
    users.totalDownloads = part.downloads.After(users.totalDownloads);
    users.totalUploads = part.uploads.After(users.totalUploads);
    users.totalDownloadKB = part.downloadKB.After(users.totalDownloadKB);
    users.totalUploadKB = part.uploadKB.After(users.totalUploadKB);
    users.ages.ageSum = part.ageSum.After(users.ages.ageSum);
    if (out.usersToExclude != nullptr) {
      for (std::string& name : part.usersToExclude) out.usersToExclude->push_back(std::move(name));
    }
  }
  MergeBirthdays(parts, users.birthdays);
  const auto merge = [&parts](TopCandidates UserPart::*candidates, TopList& list) {
    std::vector<const TopCandidates*> all;
    for (const UserPart& part : parts) all.push_back(&(part.*candidates));
    MergeTopCandidates(all, list);
  };
  merge(&UserPart::topDownloads, users.topDownloads);
  merge(&UserPart::topUploads, users.topUploads);
  merge(&UserPart::topMessages, users.topMessages);
  merge(&UserPart::topDownloadKB, users.topDownloadKB);
  merge(&UserPart::topUploadKB, users.topUploadKB);
  merge(&UserPart::topCalls, users.topCalls);
  merge(&UserPart::topAbsent, users.topAbsent);

  // The caller's places: the parts' counts, or the values of every user
  // counted once the caller's own are known.
  CallerPlaces places(in.run.caller, out.standing);
  for (const UserPart& part : parts) {
    for (std::size_t c = 0; c < part.callerRank.size(); ++c) {
      SaturatingAdd(out.standing.callerRank[c], part.callerRank[c]);
    }
    for (std::size_t k = 0; k < part.values.size(); ++k) {
      places.Add(part.callerRecord == k, part.values[k]);
    }
  }
  places.Finish();
  CountFirstCalls(parts, users.yearMonthNewUsers, today);
  users.userCount = SaturatedCount<std::int32_t>(records);
  users.ages.users = SaturatedCount<std::int32_t>(knownAges);
}

Status ScanUsers(const AnalysisInput& in, const AnalysisResults& out, doorkit::Terminal& terminal) {
  doorkit::RecordReader file;
  if (Status opened = OpenUsers(in.run, file); !opened.ok()) return opened;
  std::vector<UserPart> parts(1);
  parts[0].range = {0, file.recordCount()};
  const doorkit::DateTime today = in.run.Now();
  Status status = ScanUserPart(in, out, today, file, parts[0], terminal);
  if (!status.ok()) return status;
  MergeUserParts(in, parts, file.recordCount(), today, out);
  EndUserProgress(file.recordCount(), terminal);
  return Status::Ok();
}

Status CountCallerPlaces(const RunContext& run, CallerStanding& standing) {
  doorkit::RecordReader reader;
  Status opened = OpenUsers(run, reader);
  standing.placesCounted = true;
  if (!opened.ok()) return opened;
  const doorkit::DateTime today = run.Now();
  const std::string callerName = doorkit::Trim(run.caller.name);
  CallerPlaces places(run.caller, standing);
  Bytes r;
  while (reader.Next(r)) {
    const UserRecord user = DecodeUser(r, today);
    places.Add(doorkit::EqualIgnoringCase(doorkit::TrimmedView(user.name), callerName),
               PlaceValuesOf(user));
  }
  if (!reader.status().ok()) return reader.status();
  places.Finish();
  return Status::Ok();
}

}  // namespace korvan
