#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/scan_parts.h"
#include "analysis/scan_support.h"
#include "base/coding.h"
#include "calendar/date_time.h"
#include "host/dos_path.h"
#include "proboard/call_record.h"
#include "proboard/proboard_file.h"
#include "text/text.h"

namespace korvan {
namespace {

constexpr std::uint64_t kRecentCallers = 29;
constexpr std::size_t kRecentNameLength = 23;
constexpr std::size_t kRecentCityLength = 21;
constexpr std::size_t kRecordNameLength = 35;

std::int32_t Wrap32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// "5.3.97": day, month and year byte without leading zeros (year byte 100
// for 2000 gives "5.3.100").
std::string DateText(const CallRecord& call) {
  return std::to_string(call.day) + "." + std::to_string(call.month) + "." +
         std::to_string(call.yearByte);
}

// The time count of a call's date at 00:00:00. The calls come in date
// order, so most share the previous record's date: its count is kept and
// worked out again only when the date changes.
class DateCounts {
 public:
  explicit DateCounts(std::int16_t tz) : tz_(tz) {}
  bool Count(std::uint8_t day, std::uint8_t month, std::uint8_t yearByte, std::int32_t& count) {
    const std::uint32_t key = day | (month << 8) | (yearByte << 16);
    if (key != key_) {
      key_ = key;
      valid_ = DateToCount(tz_, static_cast<std::uint16_t>(yearByte + 1900), month, day, 0, 0, 0,
                           count_);
    }
    count = count_;
    return valid_;
  }

 private:
  std::int16_t tz_;
  std::uint32_t key_ = 0xffffffff;
  bool valid_ = false;
  std::int32_t count_ = 0;
};

// The length of the call in seconds: the logout time of day less the login
// time of day (the date and the time-zone offset cancel), plus a day for a
// session over midnight; 0 when either time is none.
std::int32_t SessionSeconds(const CallRecord& call) {
  const auto [inHour, inMinute, inSecond] = call.login;
  const auto [outHour, outMinute, outSecond] = call.logout;
  if (inHour > 23 || inMinute > 59 || inSecond > 59 || outHour > 23 || outMinute > 59 ||
      outSecond > 59) {
    return 0;
  }
  const std::int32_t seconds =
      (outHour * 3600 + outMinute * 60 + outSecond) - (inHour * 3600 + inMinute * 60 + inSecond);
  return seconds < 0 ? seconds + kSecondsPerDay : seconds;
}

// The entry of kSpeedTable (1..12) that holds a speed, else kSpeedOther. The
// search looks at every entry instead of stopping at the one it finds: the
// entry a call hits changes from call to call, and a search that stops
// there would mispredict a branch on most calls.
std::size_t SpeedEntry(std::int32_t speed) {
  std::uint32_t entry = 0;
  for (std::uint32_t e = 1; e < kSpeedTable.size(); ++e) {
    entry |= kSpeedTable[e] == speed ? e : 0;  // the entries differ: one at most is taken
  }
  return entry == 0 ? kSpeedOther : entry;
}

// Counts `calls` of a speed outside kSpeedTable into `speeds` (the call
// log's otherSpeedCalls): a speed already there, or a new one while fewer
// than kListedOtherSpeeds are.
void AddOtherSpeedCalls(std::map<std::int32_t, std::int32_t>& speeds, std::int32_t speed,
                        std::int32_t calls) {
  if (auto found = speeds.find(speed); found != speeds.end()) {
    SaturatingAdd(found->second, calls);
  } else if (speeds.size() < kListedOtherSpeeds) {
    speeds.emplace(speed, calls);
  }
}

// The calls of the speeds outside kSpeedTable while a part of the call log
// is read, in a small table of slots searched from a hash of the speed (a
// map's search on each such call cost a fifth of the scan's time), handed
// to the part at its end. It takes the first kListedOtherSpeeds speeds the
// part meets, as AddOtherSpeedCalls does.
class OtherSpeeds {
 public:
  void Add(std::int32_t speed) {
    for (std::size_t i = Hash(speed);; i = (i + 1) % kSlots) {
      Slot& slot = slots_[i];
      if (slot.calls == 0) {
        if (met_.size() == kListedOtherSpeeds) {
          more_ = true;
          return;
        }
        slot = {speed, 1};
        met_.push_back(i);
        return;
      }
      if (slot.speed == speed) {
        SaturatingAdd(slot.calls, 1);
        return;
      }
    }
  }

  // The speeds in the order first met, with their calls, and whether other
  // speeds came after the first kListedOtherSpeeds (whose calls are not
  // counted here).
  void HandTo(OtherSpeedsMet& speeds) const {
    speeds.first.clear();
    for (std::size_t i : met_) speeds.first.emplace_back(slots_[i].speed, slots_[i].calls);
    speeds.more = more_;
  }

 private:
  static constexpr std::size_t kSlots = 2 * kListedOtherSpeeds;  // never more than half full
  struct Slot {
    std::int32_t speed = 0;
    std::int32_t calls = 0;  // 0: a free slot
  };

  static std::size_t Hash(std::int32_t speed) {
    return (static_cast<std::uint32_t>(speed) * 0x9E3779B1u >> 16) % kSlots;
  }

  std::array<Slot, kSlots> slots_{};
  std::vector<std::size_t> met_;  // the slots taken, in the order taken
  bool more_ = false;
};

// The days of each calendar month from `first` to `last`, both counted,
// into days[1..12]; nothing when `last` lies before `first`.
void CountMonthDays(const CalendarTime& first, const CalendarTime& last,
                    std::array<std::int32_t, 13>& days) {
  const auto monthOf = [](const CalendarTime& t) { return t.year * 12 + (t.month - 1); };
  for (int m = monthOf(first); m <= monthOf(last); ++m) {
    const auto year = static_cast<std::uint16_t>(m / 12);
    const auto month = static_cast<std::uint16_t>(m % 12 + 1);
    const int from = m == monthOf(first) ? first.day : 1;
    const int to = m == monthOf(last) ? last.day : DaysInMonth(month, year);
    if (to >= from) SaturatingAdd(days[month], to - from + 1);
  }
}

// The callers of one day and their calls: an open-addressing table of
// small slots (8 bytes: a day stamp, 16 bits of the name's hash and where
// the name stands in the day's list of names) over that list, which holds
// each caller's calls, the length of the name (trimmed, at most 35
// characters) and its characters, one caller after the other. So the part
// that every call looks at stays small: the table of the busiest day of a
// call log of ten million calls (22 000 callers) fills 256 KB, within a
// core's cache. A slot belongs to the day whose stamp it carries, so a new
// day empties the table by a new stamp and the list by its end; both keep
// their size, so a long log costs no allocation per call.
class DayCallers {
 public:
  // The calls of `name` today, this one included.
  std::int32_t Count(std::string_view name) {
    if (4 * (used_ + 1) > 3 * slots_.size()) Grow();
    const std::uint64_t hash = Hash(name);
    const auto tag = static_cast<std::uint16_t>(hash >> 48);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.day != day_) {
        slot = {day_, tag, Append(name)};
        ++used_;
        return 1;
      }
      if (slot.tag != tag) continue;
      char* entry = Entry(slot.at);
      if (static_cast<std::uint8_t>(entry[kLengthAt]) == name.size() &&
          std::memcmp(entry + kNameAt, name.data(), name.size()) == 0) {
        std::int32_t calls = 0;
        std::memcpy(&calls, entry, sizeof calls);
        if (calls < std::numeric_limits<std::int32_t>::max()) ++calls;
        std::memcpy(entry, &calls, sizeof calls);
        return calls;
      }
    }
  }

  void Clear() {
    used_ = 0;
    block_ = 0;
    fill_ = 0;
    if (++day_ == 0) {  // the stamps have gone round: empty every slot once
      for (Slot& slot : slots_) slot.day = 0;
      day_ = 1;
    }
  }

 private:
  struct Slot {
    std::uint16_t day = 0;  // the stamp of the day the slot belongs to; 0 for none
    std::uint16_t tag = 0;  // the top 16 bits of the name's hash
    std::uint32_t at = 0;   // where the caller stands in names_
  };
  // A caller in the list: the calls (32 bits), the length, the characters.
  // The list is kept in blocks that a new day fills again from the first,
  // so that it grows by a block, never by a copy of itself.
  static constexpr std::size_t kLengthAt = 4;
  static constexpr std::size_t kNameAt = 5;
  static constexpr std::size_t kBlockBits = 16;
  static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;

  char* Entry(std::uint32_t at) {
    return blocks_[at >> kBlockBits].get() + (at & (kBlockSize - 1));
  }

  // A new caller with one call: where it stands.
  std::uint32_t Append(std::string_view name) {
    const std::size_t size = kNameAt + name.size();
    if (fill_ + size > kBlockSize) {
      ++block_;
      fill_ = 0;
    }
    if (block_ == blocks_.size()) blocks_.push_back(std::make_unique<char[]>(kBlockSize));
    const auto at = static_cast<std::uint32_t>((block_ << kBlockBits) | fill_);
    char* entry = Entry(at);
    const std::int32_t calls = 1;
    std::memcpy(entry, &calls, sizeof calls);
    entry[kLengthAt] = static_cast<char>(name.size());
    std::memcpy(entry + kNameAt, name.data(), name.size());
    fill_ += size;
    return at;
  }

  // The length, the first eight and the last eight characters, two loads
  // (a byte-by-byte hash of the whole name costs as much as the rest of the
  // scan); names that share them only cost a comparison more.
  static std::uint64_t Hash(std::string_view name) {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    if (name.size() >= 8) {
      std::memcpy(&head, name.data(), 8);
      std::memcpy(&tail, name.data() + name.size() - 8, 8);
    } else {
      for (std::size_t b = 0; b < name.size(); ++b) {
        head |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(name[b])) << (8 * b);
      }
    }
    std::uint64_t hash = (name.size() ^ head) * 0x9E3779B97F4A7C15ull;
    hash = (hash ^ (hash >> 29) ^ tail) * 0xBF58476D1CE4E5B9ull;
    return hash ^ (hash >> 32);
  }

  // Twice the slots, today's callers carried over.
  void Grow() {
    std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.day != day_) continue;
      const char* entry = Entry(slot.at);
      const std::string_view name(entry + kNameAt, static_cast<std::uint8_t>(entry[kLengthAt]));
      std::size_t i = Hash(name) & mask;
      while (slots_[i].day == day_) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<char[]>> blocks_;  // today's callers
  std::size_t block_ = 0;                        // the block being filled
  std::size_t fill_ = 0;                         // its bytes in use
  std::size_t used_ = 0;                         // today's slots
  std::uint16_t day_ = 1;                        // today's stamp
};

// The records of the call log, kept as the calls pass. The calls come in
// date order, so a day's calls are one run of records with its date: the
// busiest day is the longest such run, and the calls of each user are
// counted for the day of the current run only (memory for one day's callers,
// whatever the length of the log). A record without a valid date takes no
// part.
class RecordKeeper {
 public:
  explicit RecordKeeper(CallLogRecords& records) : records_(records) {}

  void Add(const CallRecord& call, const CallDate& date, std::int32_t seconds) {
    const std::uint32_t key = date.day | (static_cast<std::uint32_t>(date.month) << 8) |
                              (static_cast<std::uint32_t>(date.year) << 16);
    if (key != dayKey_) {
      EndDay();
      dayKey_ = key;
      day_ = date;
      weekday_ = WeekdayOf(date.year, date.month, date.day);
    }
    SaturatingAdd(dayCalls_, 1);

    const std::string_view name = NameOf(call);
    const std::uint8_t loginHour = call.login[0];
    if (weekday_ >= 0 && loginHour < 24) {
      SaturatingAdd(records_.callsByWeekdayHour[static_cast<std::size_t>(weekday_)][loginHour], 1);
    }
    if (seconds > records_.longestCallSeconds) {
      records_.longestCallName.assign(name);
      records_.longestCallDate = date;
      records_.longestCallLogin = call.login;
      records_.longestCallSeconds = seconds;
      records_.longestCallNode = call.node;
    }
    const std::int32_t calls = callers_.Count(doorkit::TrimmedView(name));
    if (calls > records_.mostCalls) {
      records_.mostCallsName.assign(name);
      records_.mostCallsDate = date;
      records_.mostCalls = calls;
    }
  }

  // After the last record.
  void Finish() { EndDay(); }

 private:
  // The name field up to its NUL, at most 35 characters.
  static std::string_view NameOf(const CallRecord& call) {
    std::string_view all(reinterpret_cast<const char*>(call.nameField.data()), kCallNameWidth);
    return all.substr(0, std::min(all.find('\0'), kRecordNameLength));
  }

  void EndDay() {
    if (dayCalls_ > records_.busiestDayCalls) {
      records_.busiestDay = day_;
      records_.busiestDayCalls = dayCalls_;
    }
    dayCalls_ = 0;
    callers_.Clear();
  }

  CallLogRecords& records_;
  std::uint32_t dayKey_ = 0xffffffff;
  CallDate day_;
  int weekday_ = -1;
  std::int32_t dayCalls_ = 0;
  DayCallers callers_;
};

}  // namespace

void SetUpDayWindow(const RunContext& run, CallLogTables& tables) {
  std::int32_t today = 0;
  if (!DateToCount(run.tzOffset, run.runDate.year, run.runDate.month, run.runDate.day, 0, 0, 0,
                   today)) {
    today = 0;
  }
  std::int64_t v = static_cast<std::int64_t>(today) + kSecondsPerDay;
  for (int i = kWindowDays + 1; i >= 1; --i) {
    tables.recent[i].dayStart = Wrap32(v);
    v -= kSecondsPerDay;
  }
}

bool OpenCallLog(const RunContext& run, doorkit::RecordReader& file) {
  return OpenProBoardFile(run, doorkit::JoinDos(run.proboardDir, "binlog.pb"), kCallRecordSize,
                          file)
      .ok();
}

Status ScanCallLogPart(const doorkit::RecordReader& file, std::int16_t tzOffset, CallLogPart& part,
                       doorkit::Terminal& terminal) {
  const std::uint64_t count = file.recordCount();
  const PartRange range = part.range;
  ProgressLine progress(terminal, 1, "BINLOG.PB");
  if (range.from == 0 && !progress.Start("analysing BBS data - [", count, "]")) {
    return AnalysisAbandoned();
  }
  // A part after the first reads from the record before its range on, to
  // see where its first day begins; it reads on past its range to the end
  // of its last day.
  const std::uint64_t readFrom = range.from == 0 ? 0 : range.from - 1;
  doorkit::RecordReader reader;
  reader.OpenPart(file, readFrom, count - readFrom);

  CallLogTables& tables = part.tables;
  const std::uint64_t firstRecent = count > kRecentCallers ? count - kRecentCallers + 1 : 1;
  RecentTable& recent = tables.recent;
  const std::int64_t windowStart = recent[1].dayStart;
  DateCounts dates(tzOffset);
  RecordKeeper records(tables.records);
  OtherSpeeds otherSpeeds;
  bool started = range.from == 0;
  bool previousDated = false;
  std::uint32_t previousDay = 0;
  std::uint64_t index = readFrom;  // the record's number, from 0
  Bytes r;
  for (; reader.Next(r); ++index) {
    const CallRecord call = DecodeCallRecord(r);
    const std::uint8_t day = call.day;
    const std::uint8_t month = call.month;
    const std::uint8_t yearByte = call.yearByte;
    // A record whose date is none counts in no day and gives the count 0 as
    // first or last date.
    std::int32_t t = 0;
    const bool dated = dates.Count(day, month, yearByte, t);
    const std::uint32_t dayKey = day | (month << 8) | (yearByte << 16);
    const bool dayBegins = previousDated && dated && dayKey != previousDay;
    previousDated = dated;
    previousDay = dayKey;
    if (!started) {
      if (index < range.from) continue;  // the record before the range
      if (index >= range.to) break;      // no day begins in the range
      if (!dayBegins) continue;          // the last day of the part before
      started = true;
      part.first = index;
    } else if (index >= range.to && dayBegins) {
      break;  // the next part's first day
    }
    const std::uint64_t i = index + 1;
    if ((ProgressLine::IsShown(i) || i == count) && !progress.Show(i)) return AnalysisAbandoned();
    const std::int32_t speed = call.speed;
    // The node is a 16-bit word; the 32 bits from offset 101 would take in
    // the low half of the KB counter that follows it.
    const std::uint16_t node = call.node;

    if (month >= 1 && month <= 12) {
      SaturatingAdd(tables.monthCalls[0][month], 1);
      if (node >= 1 && node < kMonthGroups) SaturatingAdd(tables.monthCalls[node][month], 1);
      SaturatingAdd(tables.yearMonthCalls[yearByte][month - 1u], 1);
    }
    const std::size_t speedEntry = SpeedEntry(speed);
    SaturatingAdd(tables.callsBySpeed[speedEntry], 1);
    SaturatingAdd(tables.callsBySpeed[kSpeedAll], 1);
    if (speedEntry == kSpeedOther) otherSpeeds.Add(speed);

    if (i >= firstRecent) {
      RecentEntry& caller = recent[static_cast<std::size_t>(i - firstRecent + 1)];
      caller.recentName = DecodeFixedBytes(r, kCallNameAt, kRecentNameLength);
      caller.recentCity = DecodeFixedBytes(r, kCallCityAt, kRecentCityLength);
      caller.recentDay = day;
      caller.recentMonth = month;
      caller.recentLogin = call.login;
      caller.recentLogout = call.logout;
      caller.recentNode = node;
      caller.recentSpeed = speed;
    }

    if (i == 1) {
      tables.firstCallDateText = DateText(call);
      tables.firstCallDate = dated ? t : 0;
      part.firstDated = dated;
    }
    if (i == count) {
      tables.lastCallDateText = DateText(call);
      tables.lastCallDate = dated ? t : 0;
      part.lastDated = dated;
    }

    const std::int32_t seconds = SessionSeconds(call);

    if (dated && t >= windowStart) {
      std::int64_t d = (t - windowStart + kSecondsPerDay) / kSecondsPerDay;
      if (d >= 1 && d <= kWindowDays && recent[d].dayStart <= t && t < recent[d + 1].dayStart) {
        SaturatingAdd(recent[d].dayCalls, 1);
        SaturatingAdd(recent[d].daySeconds, seconds);
      }
    }
    tables.onlineSeconds += seconds;
    if (dated)
      records.Add(call, CallDate{static_cast<std::uint16_t>(yearByte + 1900), month, day}, seconds);
  }
  if (started) {
    part.end = index;
  } else {
    part.first = part.end = range.to;
  }
  records.Finish();
  otherSpeeds.HandTo(part.otherSpeeds);
  return reader.status();
}

namespace {

// Adds a part's tables to those of the parts before it (file order), for a
// call log of `records` records; the speeds outside kSpeedTable aside.
void MergeCallLogPart(const CallLogPart& part, std::uint64_t records, CallLogTables& tables) {
  if (part.first == part.end) return;
  const CallLogTables& from = part.tables;
  for (std::size_t g = 0; g < tables.monthCalls.size(); ++g) {
    for (std::size_t m = 1; m < tables.monthCalls[g].size(); ++m) {
      SaturatingAdd(tables.monthCalls[g][m], from.monthCalls[g][m]);
    }
  }
  for (std::size_t y = 0; y < tables.yearMonthCalls.size(); ++y) {
    for (std::size_t m = 0; m < tables.yearMonthCalls[y].size(); ++m) {
      SaturatingAdd(tables.yearMonthCalls[y][m], from.yearMonthCalls[y][m]);
    }
  }
  for (std::size_t e = 1; e < tables.callsBySpeed.size(); ++e) {
    SaturatingAdd(tables.callsBySpeed[e], from.callsBySpeed[e]);
  }
  for (int d = 1; d <= kWindowDays; ++d) {
    SaturatingAdd(tables.recent[d].dayCalls, from.recent[d].dayCalls);
    SaturatingAdd(tables.recent[d].daySeconds, from.recent[d].daySeconds);
  }
  // The caller entries of the part's records among the last 29.
  const std::uint64_t firstRecent = records > kRecentCallers ? records - kRecentCallers : 0;
  for (std::uint64_t k = 1; k <= kRecentCallers; ++k) {
    const std::uint64_t index = firstRecent + k - 1;
    if (index < part.first || index >= part.end) continue;
    const RecentEntry& caller = from.recent[k];
    RecentEntry& into = tables.recent[k];
    into.recentName = caller.recentName;
    into.recentCity = caller.recentCity;
    into.recentDay = caller.recentDay;
    into.recentMonth = caller.recentMonth;
    into.recentLogin = caller.recentLogin;
    into.recentLogout = caller.recentLogout;
    into.recentNode = caller.recentNode;
    into.recentSpeed = caller.recentSpeed;
  }
  if (part.first == 0) {
    tables.firstCallDateText = from.firstCallDateText;
    tables.firstCallDate = from.firstCallDate;
  }
  if (part.end == records) {
    tables.lastCallDateText = from.lastCallDateText;
    tables.lastCallDate = from.lastCallDate;
  }
  tables.onlineSeconds += from.onlineSeconds;

  // The records: the first to reach each (the parts come in file order).
  CallLogRecords& into = tables.records;
  const CallLogRecords& own = from.records;
  for (std::size_t w = 0; w < into.callsByWeekdayHour.size(); ++w) {
    for (std::size_t h = 0; h < into.callsByWeekdayHour[w].size(); ++h) {
      SaturatingAdd(into.callsByWeekdayHour[w][h], own.callsByWeekdayHour[w][h]);
    }
  }
  if (own.busiestDayCalls > into.busiestDayCalls) {
    into.busiestDay = own.busiestDay;
    into.busiestDayCalls = own.busiestDayCalls;
  }
  if (own.longestCallSeconds > into.longestCallSeconds) {
    into.longestCallName = own.longestCallName;
    into.longestCallDate = own.longestCallDate;
    into.longestCallLogin = own.longestCallLogin;
    into.longestCallSeconds = own.longestCallSeconds;
    into.longestCallNode = own.longestCallNode;
  }
  if (own.mostCalls > into.mostCalls) {
    into.mostCallsName = own.mostCallsName;
    into.mostCallsDate = own.mostCallsDate;
    into.mostCalls = own.mostCalls;
  }
}

// The calls of `speeds` among the records first .. end - 1 of `file`, added
// to `calls` (of the same order).
Status CountSpeedCalls(const doorkit::RecordReader& file, std::uint64_t first, std::uint64_t end,
                       const std::vector<std::int32_t>& speeds, std::vector<std::int32_t>& calls) {
  doorkit::RecordReader reader;
  reader.OpenPart(file, first, end - first);
  Bytes r;
  while (reader.Next(r)) {
    const std::int32_t speed = DecodeCallRecord(r).speed;
    for (std::size_t s = 0; s < speeds.size(); ++s) {
      if (speeds[s] == speed) SaturatingAdd(calls[s], 1);
    }
  }
  return reader.status();
}

// The speeds outside kSpeedTable: the first kListedOtherSpeeds that the call
// log holds, in the order the parts first met them (a part's first ones
// always make the list whole where it is not yet), with all their calls. A
// part that met more speeds than it kept has its records counted again for
// the listed speeds it did not keep: only a call log of very many speeds.
Status MergeOtherSpeeds(const doorkit::RecordReader& file, std::span<const CallLogPart> parts,
                        CallLogTables& tables) {
  std::vector<std::int32_t> speeds;
  std::vector<std::int32_t> calls;
  for (const CallLogPart& part : parts) {
    for (const auto& [speed, partCalls] : part.otherSpeeds.first) {
      auto at = std::find(speeds.begin(), speeds.end(), speed);
      if (at != speeds.end()) {
        SaturatingAdd(calls[static_cast<std::size_t>(at - speeds.begin())], partCalls);
      } else if (speeds.size() < kListedOtherSpeeds) {
        speeds.push_back(speed);
        calls.push_back(partCalls);
      }
    }
  }
  for (const CallLogPart& part : parts) {
    if (!part.otherSpeeds.more) continue;
    std::vector<std::int32_t> missing;
    for (std::int32_t speed : speeds) {
      const auto& kept = part.otherSpeeds.first;
      if (std::none_of(kept.begin(), kept.end(),
                       [speed](const auto& k) { return k.first == speed; })) {
        missing.push_back(speed);
      }
    }
    if (missing.empty()) continue;
    std::vector<std::int32_t> missed(missing.size(), 0);
    if (Status s = CountSpeedCalls(file, part.first, part.end, missing, missed); !s.ok()) return s;
    for (std::size_t m = 0; m < missing.size(); ++m) {
      auto at = std::find(speeds.begin(), speeds.end(), missing[m]);
      SaturatingAdd(calls[static_cast<std::size_t>(at - speeds.begin())], missed[m]);
    }
  }
  for (std::size_t s = 0; s < speeds.size(); ++s) {
    AddOtherSpeedCalls(tables.otherSpeedCalls, speeds[s], calls[s]);
  }
  return Status::Ok();
}

}  // namespace

Status MergeCallLogParts(const doorkit::RecordReader& file, std::int16_t tzOffset,
                         std::span<const CallLogPart> parts, CallLogTables& tables) {
  const std::uint64_t records = file.recordCount();
  bool firstDated = false;
  bool lastDated = false;
  for (const CallLogPart& part : parts) {
    MergeCallLogPart(part, records, tables);
    if (part.first == 0 && part.end > 0) firstDated = part.firstDated;
    if (part.end == records && part.first < part.end) lastDated = part.lastDated;
  }
  if (Status s = MergeOtherSpeeds(file, parts, tables); !s.ok()) return s;
  // The days of each month that the call log covers, from its first record's
  // day to its last's.
  CalendarTime first;
  CalendarTime last;
  if (firstDated && lastDated && CountToDate(tzOffset, tables.firstCallDate, first) &&
      CountToDate(tzOffset, tables.lastCallDate, last)) {
    CountMonthDays(first, last, tables.monthDays);
  }
  return Status::Ok();
}

Status ScanCallLog(const RunContext& run, CallLogTables& tables, doorkit::Terminal& terminal) {
  doorkit::RecordReader file;
  if (!OpenCallLog(run, file)) return Status::Ok();
  CallLogPart part;
  part.range = {0, file.recordCount()};
  for (std::size_t e = 0; e < tables.recent.size(); ++e) {
    part.tables.recent[e].dayStart = tables.recent[e].dayStart;
  }
  Status status = ScanCallLogPart(file, run.tzOffset, part, terminal);
  if (status.ok()) status = MergeCallLogParts(file, run.tzOffset, std::span(&part, 1), tables);
  return status;
}

}  // namespace korvan
