#include "export/figures.h"

#include <algorithm>
#include <cstdio>

#include "calendar/date_time.h"
#include "export/export_text.h"
#include "screens/field_values.h"
#include "text/text.h"

namespace korvan {
namespace {

constexpr int kPlaces = 15;
constexpr int kRecentFirst = 1;  // the 29th call from the end
constexpr int kRecentLast = 29;  // the last call of the log
constexpr int kShownAkas = 10;

// Pads with zeros on the left up to `width` and never cuts: 7 with width 2 gives "07", 2026 with
// width 2 stays "2026".
std::string Digits(std::int64_t value, int width) {
  std::string text = std::to_string(value);
  while (static_cast<int>(text.size()) < width) text.insert(text.begin(), '0');
  return text;
}

std::string IsoDate(std::int64_t year, std::int64_t month, std::int64_t day) {
  return Digits(year, 4) + "-" + Digits(month, 2) + "-" + Digits(day, 2);
}

std::string IsoTime(std::int64_t hour, std::int64_t minute, std::int64_t second) {
  return Digits(hour, 2) + ":" + Digits(minute, 2) + ":" + Digits(second, 2);
}

// The day of a time count; empty when it is no date.
std::string DateOfCount(std::int16_t tzOffset, std::int32_t count) {
  CalendarTime date;
  if (!CountToDate(tzOffset, count, date)) return {};
  return IsoDate(date.year, date.month, date.day);
}

const TopList& ListOf(const Statistics& stats, char key) {
  switch (key) {
    case '1':
      return stats.users.topCalls;
    case '2':
      return stats.online.topOnlineTime;
    case '3':
      return stats.users.topDownloads;
    case '4':
      return stats.users.topDownloadKB;
    case '5':
      return stats.users.topUploads;
    case '6':
      return stats.users.topUploadKB;
    case '7':
      return stats.users.topMessages;
    default:
      return stats.users.topAbsent;
  }
}

ExportTopList CollectTopList(const TopListKind& kind, const Statistics& stats,
                             const FigureSources& sources) {
  ExportTopList list;
  list.kind = &kind;
  const bool absent = kind.screen->key == 'F';
  // The absence list counts whole days up to today, as its screen does.
  std::int32_t today = 0;
  if (!DateToCount(sources.tzOffset, sources.now.year, sources.now.month, sources.now.day, 0, 0, 0,
                   today)) {
    today = 0;
  }
  const TopList& table = ListOf(stats, kind.screen->key);
  // The places up to the last that a user holds: a user whose name shows
  // blank holds one too, and keeps its rank.
  int last = 1;
  while (last <= kPlaces && IsUnfilledPlace(table.entries[static_cast<std::size_t>(last)],
                                            absent ? kAbsentStartValue : 0)) {
    ++last;
  }
  for (int e = kPlaces; e >= last; --e) {
    const TopEntry& entry = table.entries[static_cast<std::size_t>(e)];
    ExportPlace place;
    place.name = ExportText(entry.name);
    place.rank = kPlaces + 1 - e;
    if (absent) {
      place.lastCall = DateOfCount(sources.tzOffset, entry.value);
      if (!place.lastCall.empty()) {
        place.value = KnownCount((static_cast<std::int64_t>(today) - entry.value) / kSecondsPerDay);
      }
    } else {
      place.value = KnownCount(entry.value);
    }
    list.places.push_back(std::move(place));
  }
  return list;
}

void CollectBirthdays(const Statistics& stats, const ProBoardSystem& system,
                      const FigureSources& sources, ExportFigures& figures) {
  const std::string sysopName = doorkit::TextFromArray(system.config.sysopName);
  const doorkit::DateTime& now = sources.now;
  for (const BirthdayEntry& entry : stats.users.birthdays) {
    if (entry.daysKey == 0 || entry.name == sysopName) continue;
    ExportBirthday birthday;
    birthday.name = ExportText(entry.name);
    birthday.today = entry.isToday == 1;
    birthday.age = BirthdayAge(entry);
    if (const std::optional<DayAndMonth> d = DayAndMonthOfText(entry.dateText)) {
      // The coming birthday: this year, or the next one after New Year's Eve.
      std::int64_t year = now.year;
      if (d->month < now.month || (d->month == now.month && d->day < now.day)) ++year;
      if (IsDay(year, d->month, d->day)) birthday.birthday = IsoDate(year, d->month, d->day);
    }
    figures.birthdays.push_back(std::move(birthday));
  }
}

// A day of the calendar, ordered.
struct CivilDay {
  int year = 0;
  int month = 0;
  int day = 0;

  auto operator<=>(const CivilDay&) const = default;
};

CivilDay DayAfter(CivilDay d) {
  if (d.day <
      DaysInMonth(static_cast<std::uint16_t>(d.month), static_cast<std::uint16_t>(d.year))) {
    ++d.day;
  } else if (d.month < 12) {
    d = {d.year, d.month + 1, 1};
  } else {
    d = {d.year + 1, 1, 1};
  }
  return d;
}

// The latest day of this month and day not after `bound`; none for a day
// that no year of the eight before it has (31 April, a broken entry).
std::optional<CivilDay> LatestNotAfter(int month, int day, CivilDay bound) {
  for (int year = bound.year; year > bound.year - 8; --year) {
    const CivilDay candidate{year, month, day};
    if (candidate <= bound && IsDay(year, month, day)) return candidate;
  }
  return std::nullopt;
}

// "HH:MM:SS" of a time of day; empty when it is none.
std::string IsoTimeOf(const std::array<std::uint8_t, 3>& time) {
  const std::optional<TimeOfDay> t = KnownTimeOfDay(time);
  return t ? IsoTime(t->hour, t->minute, t->second) : std::string();
}

// The call went on past midnight: it ended the day after it began.
bool EndsNextDay(const RecentEntry& entry) {
  const std::optional<TimeOfDay> in = KnownTimeOfDay(entry.recentLogin);
  const std::optional<TimeOfDay> out = KnownTimeOfDay(entry.recentLogout);
  if (!in || !out) return false;
  return out->hour * 3600 + out->minute * 60 + out->second <
         in->hour * 3600 + in->minute * 60 + in->second;
}

void CollectRecentCallers(const Statistics& stats, const FigureSources& sources,
                          ExportFigures& figures) {
  // The table keeps day and month only, the newest call last: the call
  // log's last record, whose date the totals hold with its year. The log is
  // written as calls end, so a call listed before another began before that
  // one ended: going back, each call's day is the latest of its day and
  // month that is not after the end of any call listed after it (one that
  // began before midnight and ended after it lets the calls before it begin
  // the next day).
  //
  // Every entry that a record filled is listed; one whose day is no day of
  // its month has no date, and the calls before it take their bound from the
  // calls after it.
  const RecentTable& recent = stats.callLog.recent;
  auto filled = [&recent](int k) { return !IsUnfilledCaller(recent[static_cast<std::size_t>(k)]); };
  int newest = kRecentLast;
  while (newest >= kRecentFirst && !filled(newest)) --newest;
  CalendarTime last;
  std::optional<CivilDay> newestDay;
  if (newest >= kRecentFirst && CountToDate(sources.tzOffset, stats.callLog.lastCallDate, last) &&
      last.month == recent[static_cast<std::size_t>(newest)].recentMonth &&
      last.day == recent[static_cast<std::size_t>(newest)].recentDay) {
    newestDay = CivilDay{last.year, last.month, last.day};
  }
  std::optional<CivilDay> bound;  // the earliest end of the calls after this one
  for (int k = newest; k >= kRecentFirst; --k) {
    if (!filled(k)) continue;
    const RecentEntry& entry = recent[static_cast<std::size_t>(k)];
    ExportCaller caller;
    caller.name = ExportText(entry.recentName);
    caller.city = ExportText(entry.recentCity);
    std::optional<CivilDay> day;
    if (k == newest) {
      day = newestDay;
    } else if (bound && IsDayOfMonth(entry.recentDay, entry.recentMonth)) {
      day = LatestNotAfter(entry.recentMonth, entry.recentDay, *bound);
    }
    if (day) {
      caller.date = IsoDate(day->year, day->month, day->day);
      const CivilDay end = EndsNextDay(entry) ? DayAfter(*day) : *day;
      bound = bound ? std::min(*bound, end) : end;
    }
    caller.login = IsoTimeOf(entry.recentLogin);
    caller.logout = IsoTimeOf(entry.recentLogout);
    // The node is a 16-bit number; a snapshot may hold other bytes above it.
    caller.node = static_cast<std::uint16_t>(entry.recentNode);
    caller.speed = KnownCount(entry.recentSpeed);
    figures.recentCallers.push_back(std::move(caller));
  }
}

// The day of a call-log record; empty for year 0 (no such record) and a
// year that no call log's date has.
std::string DateOfCall(const CallDate& date) {
  if (!IsCallLogYear(date.year) || !IsDay(date.year, date.month, date.day)) return {};
  return IsoDate(date.year, date.month, date.day);
}

ExportCallLog CollectCallLog(const CallLogRecords& log) {
  ExportCallLog c;
  for (std::size_t w = 0; w < 7; ++w) {
    for (std::size_t h = 0; h < 24; ++h) {
      const std::optional<std::int64_t> calls = KnownCount(log.callsByWeekdayHour[w][h]);
      c.callsByWeekdayHour[w][h] = calls;
      if (calls.value_or(0) > c.busiestHourCalls) {
        c.busiestHourCalls = *calls;
        c.busiestWeekday = static_cast<int>(w);
        c.busiestHour = static_cast<int>(h);
      }
    }
  }
  c.busiestDay = DateOfCall(log.busiestDay);
  if (!c.busiestDay.empty()) c.busiestDayCalls = KnownRecordCount(log.busiestDayCalls);
  c.longestCallDate = DateOfCall(log.longestCallDate);
  if (!c.longestCallDate.empty()) {
    c.longestCallName = ExportText(log.longestCallName);
    c.longestCallLogin = IsoTimeOf(log.longestCallLogin);
    c.longestCallSeconds = KnownCount(log.longestCallSeconds);
    c.longestCallNode = log.longestCallNode;
  }
  c.mostCallsDate = DateOfCall(log.mostCallsDate);
  if (!c.mostCallsDate.empty()) {
    c.mostCallsName = ExportText(log.mostCallsName);
    c.mostCalls = KnownRecordCount(log.mostCalls);
  }
  return c;
}

// Every speed with calls: the screen's twelve and the others listed one by
// one, ascending. A speed whose calls are not known (in either table) is
// listed with none.
ExportSpeeds CollectEverySpeed(const CallLogTables& calls) {
  std::map<std::int64_t, KnownSum> bySpeed;
  KnownSum listed;
  for (const auto& [speed, count] : calls.otherSpeedCalls) {
    bySpeed[speed].Add(KnownCount(count));
    listed.Add(KnownCount(count));
  }
  for (std::size_t e = 1; e < kSpeedOther; ++e) {
    bySpeed[kSpeedTable[e]].Add(KnownCount(calls.callsBySpeed[e]));
  }
  ExportSpeeds speeds;
  for (const auto& [speed, count] : bySpeed) {
    if (count.value() != 0) speeds.bySpeed.push_back({speed, count.value()});
  }
  const std::optional<std::int64_t> others = KnownCount(calls.callsBySpeed[kSpeedOther]);
  if (others && listed.value()) {
    speeds.unlistedCalls = std::max<std::int64_t>(0, *others - *listed.value());
  }
  return speeds;
}

// The months of `months` from the first with a count to the last with one.
std::vector<ExportMonthOfYear> MonthsOfTheYears(const MonthsOfYears& months) {
  std::vector<ExportMonthOfYear> series;
  std::size_t kept = 0;  // the series up to its last month with a count
  for (std::size_t y = 0; y < months.size(); ++y) {
    for (std::size_t m = 0; m < 12; ++m) {
      const std::int32_t count = months[y][m];
      if (count == 0 && series.empty()) continue;
      series.push_back(
          {kFirstHistoryYear + static_cast<int>(y), static_cast<int>(m) + 1, KnownCount(count)});
      if (count != 0) kept = series.size();
    }
  }
  series.resize(kept);
  return series;
}

}  // namespace

std::string AnalysisTimeOf(std::string_view updateStamp) {
  int day = 0, month = 0, year = 0, hour = 0, minute = 0;
  char end = 0;
  // Cut at the line end, because %c below would otherwise read the CR or LF as text after the
  // time.
  std::string line(updateStamp.substr(0, updateStamp.find_first_of("\r\n")));
  // Exactly five conversions are wanted: a sixth means that something follows the minute, even a
  // blank, and the line is refused. %2d also accepts a sign, hence the tests for negative hours
  // and minutes.
  if (std::sscanf(line.c_str(), "date: %2d.%2d.%4d clock : %2d:%2d%c", &day, &month, &year, &hour,
                  &minute, &end) != 5 ||
      !IsDay(year, month, day) || hour > 23 || minute > 59 || hour < 0 || minute < 0) {
    return {};
  }
  return IsoDate(year, month, day) + "T" + Digits(hour, 2) + ":" + Digits(minute, 2);
}

ExportFigures CollectFigures(const Statistics& stats, const ProBoardSystem& system,
                             const FigureSources& sources) {
  ExportFigures f;
  const ProBoardConfig& config = system.config;
  const CallLogTables& calls = stats.callLog;
  const UserTables& users = stats.users;
  const SystemTables& systemTables = stats.system;
  f.bbsName = ExportText(doorkit::TextFromArray(config.bbsName));
  f.location = ExportText(doorkit::TextFromArray(config.locationText));
  f.phone = ExportText(doorkit::TextFromArray(config.phoneText));
  f.sysopName = ExportText(doorkit::TextFromArray(config.sysopName));
  f.nodes = KnownCount(config.nodeCount);
  f.analysisTime = AnalysisTimeOf(sources.updateStamp);
  const doorkit::DateTime& now = sources.now;
  f.exportTime =
      IsoDate(now.year, now.month, now.day) + "T" + IsoTime(now.hour, now.minute, now.second);

  for (const TopListKind& kind : kTopListKinds) {
    f.topLists.push_back(CollectTopList(kind, stats, sources));
  }
  CollectBirthdays(stats, system, sources, f);
  CollectRecentCallers(stats, sources, f);

  for (int i = 1; i <= kWindowDays; ++i) {
    const RecentEntry& entry = stats.callLog.recent[static_cast<std::size_t>(i)];
    f.days.push_back({DateOfCount(sources.tzOffset, entry.dayStart), KnownCount(entry.dayCalls),
                      KnownCount(entry.daySeconds), i == kWindowDays});
  }
  for (int m = 1; m <= 12; ++m) {
    ExportMonth& month = f.months[static_cast<std::size_t>(m - 1)];
    month.month = m;
    month.calls = KnownCount(stats.callLog.monthCalls[0][static_cast<std::size_t>(m)]);
    month.newUsers = KnownCount(users.newUsers[static_cast<std::size_t>(m)]);
    if (sources.history) month.days = KnownCount(calls.monthDays[static_cast<std::size_t>(m)]);
    for (int n = 1; n <= kExportNodes; ++n) {
      month.nodeCalls[static_cast<std::size_t>(n - 1)] = KnownCount(
          stats.callLog.monthCalls[static_cast<std::size_t>(n)][static_cast<std::size_t>(m)]);
    }
  }
  f.shownNodes = std::clamp<int>(config.nodeCount, 0, kExportNodes);
  for (std::size_t e = 1; e <= kSpeedOther; ++e) {
    f.speeds.push_back({e < kSpeedOther ? kSpeedTable[e] : 0,
                        KnownCount(calls.callsBySpeed[static_cast<std::size_t>(e)])});
  }
  f.allCalls = KnownCount(calls.callsBySpeed[kSpeedAll]);
  if (sources.history) f.everySpeed = CollectEverySpeed(calls);

  const TimeLogRecord& log = system.timeLog;
  for (std::size_t h = 0; h < f.hourMinutes.size(); ++h) {
    f.hourMinutes[h] = KnownCount(log.hourMinutes[h + 1]);
  }
  for (std::size_t d = 0; d < f.weekdayMinutes.size(); ++d) {
    f.weekdayMinutes[d] = KnownCount(log.dayMinutes[d + 1]);
  }
  // Slot 1 holds week 53, slot n week n - 1.
  for (std::size_t w = 1; w <= 52; ++w) f.weekMinutes[w - 1] = KnownCount(log.weekMinutes[w + 1]);
  f.weekMinutes[52] = KnownCount(log.weekMinutes[1]);
  f.onlineHours = KnownAmount(system.onlineHours);
  f.timeLogDays = KnownCount(log.count);
  f.timeLogCalls = KnownCount(log.calls);

  f.users = KnownCount(users.userCount);
  for (std::size_t age = 1; age < f.usersByAge.size(); ++age) {
    f.usersByAge[age] = KnownCount(users.ages.ageCount[age]);
  }
  f.agedUsers = KnownCount(users.ages.users);
  if (sources.history) f.unknownAges = KnownCount(users.ages.unknown);
  if (f.agedUsers) {
    f.averageAge = *f.agedUsers > 0 ? KnownAverageAge(static_cast<double>(users.ages.ageSum) /
                                                      static_cast<double>(*f.agedUsers))
                                    : std::optional<double>(0);
  }
  for (std::size_t b = 0; b < kCallBucketFewest.size(); ++b) {
    ExportCallBucket bucket{kCallBucketFewest[b], std::nullopt, KnownCount(users.usersByCalls[b])};
    if (b + 1 < kCallBucketFewest.size()) bucket.most = kCallBucketFewest[b + 1] - 1;
    f.usersByCalls.push_back(bucket);
  }
  for (int k = 1; k <= kLevels; ++k) {
    const std::int32_t level = systemTables.levels[static_cast<std::size_t>(k)];
    if (level == 0) break;
    f.levels.push_back(
        {KnownLevel(level), KnownCount(users.levelUsers[static_cast<std::size_t>(k)])});
  }
  for (int k = 1; k <= kLevels; ++k) {
    const LimitsRecord& limit = system.limits[static_cast<std::size_t>(k)];
    if (limit.level == 0) break;
    f.limits.push_back({limit.level, ExportText(doorkit::TextFromArray(limit.groupText)),
                        limit.timeLimit, limit.downloadLimit, limit.uploadPercent});
  }
  for (int a = 0; a < kShownAkas; ++a) {
    const AkaAddress& aka = system.akas[static_cast<std::size_t>(a)];
    if (aka.zone == 0) break;
    f.akas.push_back({aka.zone, aka.net, aka.node, aka.point,
                      std::to_string(aka.zone) + ":" + std::to_string(aka.net) + "/" +
                          std::to_string(aka.node) + "." + std::to_string(aka.point)});
  }

  f.downloads = KnownCount(users.totalDownloads);
  f.downloadKB = KnownCount(users.totalDownloadKB);
  f.uploads = KnownCount(users.totalUploads);
  f.uploadKB = KnownCount(users.totalUploadKB);
  f.messages = KnownCount(users.totalMessages);
  f.systemCalls = KnownCount(systemTables.systemCalls);
  f.onlineSeconds = KnownCount(calls.onlineSeconds);
  f.fileGroups = KnownCount(systemTables.fileGroupCount);
  f.fileAreas = KnownCount(systemTables.fileAreaCount);
  f.indexedFiles = KnownCount(systemTables.indexedFileCount);
  f.messageGroups = KnownCount(systemTables.messageGroupCount);
  f.messageAreas = KnownCount(systemTables.messageAreaCount);
  if (sources.callLogRecords) f.callLog = CollectCallLog(calls.records);
  if (sources.history) {
    f.history = ExportHistory{MonthsOfTheYears(calls.yearMonthCalls),
                              MonthsOfTheYears(users.yearMonthNewUsers)};
  }
  if (calls.firstCallDateText.empty() && calls.lastCallDateText.empty()) return f;  // no log
  f.callLogFirst = DateOfCount(sources.tzOffset, calls.firstCallDate);
  f.callLogLast = DateOfCount(sources.tzOffset, calls.lastCallDate);
  f.callLogDays = CallLogDays(calls);
  return f;
}

void ApplyPreviousRanks(const PreviousRanks& previous, ExportFigures& figures) {
  for (ExportTopList& list : figures.topLists) {
    auto found = previous.find(list.kind->screen->id);
    if (found == previous.end()) continue;
    list.compared = true;
    // The previous places of each name, first place first.
    std::map<std::string, std::vector<int>, std::less<>> ranks;
    for (const PreviousPlace& place : found->second) ranks[place.name].push_back(place.rank);
    for (auto& [name, places] : ranks) std::sort(places.begin(), places.end());
    std::map<std::string, std::size_t, std::less<>> matched;  // of each name so far
    for (ExportPlace& place : list.places) {
      auto rank = ranks.find(place.name);
      if (rank == ranks.end()) continue;
      const std::size_t index = matched[place.name]++;
      if (index < rank->second.size()) place.previousRank = rank->second[index];
    }
  }
}

}  // namespace korvan
