#include "analysis/user_scan.h"

#include <array>
#include <vector>

#include "analysis/analysis.h"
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
// that year.
class FirstCalls {
 public:
  void Add(const UserDate& date) {
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 || date.year < 0 ||
        date.year >= 1024) {
      return;
    }
    const auto year = static_cast<std::uint32_t>(date.yearLost ? date.year / 10 * 10 : date.year);
    dates_.push_back(year << 10 | (date.yearLost ? 1u : 0u) << 9 |
                     static_cast<std::uint32_t>(date.month) << 5 |
                     static_cast<std::uint32_t>(date.day));
  }

  // The users of each month of each year (1900 .. 2155) into `months`.
  void CountInto(MonthsOfYears& months, const doorkit::DateTime& today) const {
    auto key = [](std::int64_t year, std::int64_t month, std::int64_t day) {
      return year * 512 + month * 32 + day;
    };
    std::int64_t bound = key(static_cast<std::int64_t>(today.year) - 1900, today.month, today.day);
    for (auto at = dates_.rbegin(); at != dates_.rend(); ++at) {
      std::int64_t year = *at >> 10;
      const std::int64_t month = (*at >> 5) & 15;
      const std::int64_t day = *at & 31;
      if ((*at >> 9) & 1) {
        const std::int64_t decade = year;
        year = std::min(decade + 9, bound / 512);
        if (key(year, month, day) > bound) --year;
        if (year < decade) year = decade;  // all of the decade lie after: its first
      }
      if (year < kHistoryYears) {
        SaturatingAdd(months[static_cast<std::size_t>(year)][static_cast<std::size_t>(month - 1)],
                      1);
      }
      bound = std::min(bound, key(year, month, day));
    }
  }

 private:
  // year << 10 | lost << 9 | month << 5 | day; of a lost digit, the
  // decade's first year (years since 1900).
  std::vector<std::uint32_t> dates_;
};

// The last call as a time count; nullopt for a date that has none.
std::optional<std::int32_t> LastCallCount(std::int16_t tz, const UserDate& date) {
  std::int32_t year = 1900 + date.year;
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

// The caller's place in the six categories: one more than the number of
// records whose value is greater than the caller's (ties share the best
// place they can have), counted record by record in file order. Without
// counters from the drop file the caller's own values come from the
// caller's record: until it is found, the values of the records before it
// are kept, and counted once it is.
class CallerPlaces {
 public:
  using Values = std::array<std::int32_t, 6>;  // in the order of CallerStanding::Category

  CallerPlaces(const Caller& caller, CallerStanding& standing)
      : standing_(standing),
        callerName_(doorkit::Trim(caller.name)),
        seeking_(!caller.hasCounters && !callerName_.empty()) {
    standing_.callerRank = {};
    standing_.callerCounters = caller.counters;
    mine_ = ValuesOf(caller.counters);
  }

  void Add(std::string_view name, const UserRecord& user) {
    const Values values = {user.timesCalled, user.downloads, user.downloadKB,
                           user.uploads,     user.uploadKB,  user.msgsPosted};
    if (!seeking_) {
      Count(values);
      return;
    }
    if (!doorkit::EqualIgnoringCase(name, callerName_)) {
      before_.push_back(values);
      return;
    }
    seeking_ = false;
    mine_ = values;
    doorkit::CallerCounters& own = standing_.callerCounters;
    own.calls = user.timesCalled;
    own.downloads = user.downloads;
    own.downloadKB = user.downloadKB;
    own.uploads = user.uploads;
    own.uploadKB = user.uploadKB;
    own.messagesPosted = user.msgsPosted;
    CountBefore();
    Count(values);
  }

  // After the last record. A caller not found keeps the drop file's values.
  void Finish() {
    CountBefore();
    for (std::int32_t& place : standing_.callerRank) SaturatingAdd(place, 1);
    standing_.placesCounted = true;
  }

 private:
  static Values ValuesOf(const doorkit::CallerCounters& c) {
    return {c.calls, c.downloads, c.downloadKB, c.uploads, c.uploadKB, c.messagesPosted};
  }

  void Count(const Values& values) {
    for (std::size_t c = 0; c < values.size(); ++c) {
      if (values[c] > mine_[c]) SaturatingAdd(standing_.callerRank[c], 1);
    }
  }

  void CountBefore() {
    for (const Values& values : before_) Count(values);
    before_.clear();
    before_.shrink_to_fit();
  }

  CallerStanding& standing_;
  std::string callerName_;
  bool seeking_;
  Values mine_{};
  std::vector<Values> before_;
};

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

Status ScanUsers(const AnalysisInput& in, const AnalysisResults& out, doorkit::Terminal& terminal) {
  const RunContext& run = in.run;
  UserTables& users = out.stats.users;
  const SystemTables& levels = out.stats.system;
  doorkit::RecordReader reader;
  Status opened = OpenProBoardFile(run, doorkit::JoinDos(run.userFileDir, "USERS.BBS"),
                                   kUserRecordSize, reader);
  if (!opened.ok()) return opened;

  // The birthday window, the pivot of two-digit years and the year of a date
  // whose last digit is lost go by the clock's date (not the run's), read
  // once for the whole scan.
  const doorkit::DateTime today = run.Now();
  const std::int32_t yearSetting = YearSettingSince1900(in.settings.yearSetting, today.year);
  const std::int16_t tz = run.tzOffset;
  const std::string sysopName = doorkit::Trim(out.system.config.sysopName);
  const ExclusionLookup lookup(in.exclude);
  CallerPlaces places(run.caller, out.standing);

  const std::uint64_t n = reader.recordCount();
  std::uint64_t knownAges = 0;
  FirstCalls firstCalls;
  ProgressLine progress(terminal, 2, "USERS.BBS");
  if (!progress.Start("analysing Userdata - [", n, "]->")) return AnalysisAbandoned();
  Bytes r;
  for (std::uint64_t i = 0; reader.Next(r); ++i) {
    if (ProgressLine::IsShown(i) && !progress.Show(i)) return AnalysisAbandoned();
    if (i + 1 == n && !progress.Show(n)) return AnalysisAbandoned();
    const UserRecord user = DecodeUser(r, today);

    if (out.usersToExclude != nullptr &&
        static_cast<std::int32_t>(user.security) >= in.settings.excludeSecurity) {
      out.usersToExclude->emplace_back(user.name);
    }

    if (user.firstDate.month >= 1 && user.firstDate.month <= 12 &&
        user.firstDate.year >= yearSetting) {
      SaturatingAdd(users.newUsers[static_cast<std::size_t>(user.firstDate.month)], 1);
    }
    firstCalls.Add(user.firstDate);

    const std::string_view lookupName = doorkit::TrimmedView(user.name);
    const bool isExcluded = lookup.IsExcluded(lookupName);

    AddBirthday(user.name, user.birthDate, isExcluded, today, users.birthdays);

    // A known age outside 1..99 (a birth year after YEAR's) has no slot;
    // the sum takes every known age.
    if (AgeIsKnown(user.birthDate)) {
      ++knownAges;
      const std::int32_t age = yearSetting - user.birthDate.year;
      if (age >= 1 && age <= kOldestAge) {
        SaturatingAdd(users.ages.ageCount[static_cast<std::size_t>(age)], 1);
      }
      SaturatingAdd(users.ages.ageSum, age);
    } else {
      SaturatingAdd(users.ages.unknown, 1);
    }

    for (int k = 1; k <= kLevels; ++k) {
      if (levels.levels[k] == user.security) SaturatingAdd(users.levelUsers[k], 1);
    }

    CountCallBucket(user.timesCalled, users.usersByCalls);
    SaturatingAdd(users.totalDownloads, user.downloads);
    SaturatingAdd(users.totalUploads, user.uploads);
    SaturatingAdd(users.totalDownloadKB, user.downloadKB);
    SaturatingAdd(users.totalUploadKB, user.uploadKB);
    SaturatingAdd(users.totalMessages, user.msgsPosted);

    places.Add(lookupName, user);

    if (lookupName != sysopName && !isExcluded) {
      OfferAscending(users.topDownloads, user.name, user.downloads);
      OfferAscending(users.topUploads, user.name, user.uploads);
      OfferAscending(users.topMessages, user.name, user.msgsPosted);
      OfferAscending(users.topDownloadKB, user.name, user.downloadKB);
      OfferAscending(users.topUploadKB, user.name, user.uploadKB);
      OfferAscending(users.topCalls, user.name, user.timesCalled);
      if (auto last = LastCallCount(tz, user.lastDate)) {
        OfferDescending(users.topAbsent, user.name, *last);
      }
    }
  }
  if (!reader.status().ok()) return reader.status();
  places.Finish();
  firstCalls.CountInto(users.yearMonthNewUsers, today);
  // Each record leaves the cursor at the top left.
  if (n > 0) terminal.GotoXY(1, 1);
  users.userCount = SaturatedCount<std::int32_t>(n);
  users.ages.users = SaturatedCount<std::int32_t>(knownAges);
  return Status::Ok();
}

Status CountCallerPlaces(const RunContext& run, CallerStanding& standing) {
  doorkit::RecordReader reader;
  Status opened = OpenProBoardFile(run, doorkit::JoinDos(run.userFileDir, "USERS.BBS"),
                                   kUserRecordSize, reader);
  standing.placesCounted = true;
  if (!opened.ok()) return opened;
  const doorkit::DateTime today = run.Now();
  CallerPlaces places(run.caller, standing);
  Bytes r;
  while (reader.Next(r)) {
    const UserRecord user = DecodeUser(r, today);
    places.Add(doorkit::TrimmedView(user.name), user);
  }
  if (!reader.status().ok()) return reader.status();
  places.Finish();
  return Status::Ok();
}

}  // namespace korvan
