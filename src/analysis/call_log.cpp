#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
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

// The calls of the speeds outside kSpeedTable while the call log is read,
// in a small table of slots searched from a hash of the speed (a map's
// search on each such call cost a fifth of the scan's time), handed to the
// tables' map at the end. It takes the first kListedOtherSpeeds speeds, as
// AddOtherSpeedCalls does.
class OtherSpeeds {
 public:
  void Add(std::int32_t speed) {
    for (std::size_t i = Hash(speed);; i = (i + 1) % kSlots) {
      Slot& slot = slots_[i];
      if (slot.calls == 0) {
        if (used_ == kListedOtherSpeeds) return;
        slot = {speed, 1};
        ++used_;
        return;
      }
      if (slot.speed == speed) {
        SaturatingAdd(slot.calls, 1);
        return;
      }
    }
  }

  void AddTo(std::map<std::int32_t, std::int32_t>& speeds) const {
    for (const Slot& slot : slots_) {
      if (slot.calls > 0) AddOtherSpeedCalls(speeds, slot.speed, slot.calls);
    }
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
  std::size_t used_ = 0;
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

// The callers of one day and their calls: an open-addressing table whose
// slots hold the names (trimmed, at most 35 characters) themselves, each in
// a copy of its name field. A slot belongs to the day whose stamp it
// carries, so a new day empties the table by a new stamp; the table keeps
// its size, so a long log costs no allocation per call.
class DayCallers {
 public:
  // The calls of `name` today, this one included. `name` lies within
  // `field`, the call log's name field (kCallNameWidth bytes), which a new
  // slot takes whole: a copy of fixed size.
  std::int32_t Count(Bytes field, std::string_view name) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash(name) & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.day != day_) {
        slot.day = day_;
        std::memcpy(slot.field, field.data(), kCallNameWidth);
        slot.at =
            static_cast<std::uint8_t>(name.data() - reinterpret_cast<const char*>(field.data()));
        slot.length = static_cast<std::uint8_t>(name.size());
        slot.calls = 1;
        ++used_;
        return 1;
      }
      if (slot.length == name.size() && std::memcmp(slot.Name(), name.data(), name.size()) == 0) {
        if (slot.calls < std::numeric_limits<std::int32_t>::max()) ++slot.calls;
        return slot.calls;
      }
    }
  }

  void Clear() {
    used_ = 0;
    if (++day_ == 0) {  // the stamps have gone round: empty every slot once
      for (Slot& slot : slots_) slot.day = 0;
      day_ = 1;
    }
  }

 private:
  struct Slot {
    std::uint32_t day = 0;  // the stamp of the day the slot belongs to; 0 for none
    std::int32_t calls = 0;
    std::uint8_t at = 0;  // the trimmed name: field[at .. at + length)
    std::uint8_t length = 0;
    char field[kCallNameWidth] = {};

    const char* Name() const { return field + at; }
  };

  // The length, the first eight and the last eight characters, two loads
  // (a byte-by-byte hash of the whole name costs as much as the rest of the
  // scan); names that share them only cost a comparison more.
  static std::size_t Hash(std::string_view name) {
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
    return static_cast<std::size_t>(hash ^ (hash >> 32));
  }

  // Twice the slots, today's callers carried over.
  void Grow() {
    std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.day != day_) continue;
      std::size_t i = Hash(std::string_view(slot.Name(), slot.length)) & mask;
      while (slots_[i].day == day_) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;   // today's slots
  std::uint32_t day_ = 1;  // today's stamp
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
    const std::int32_t calls = callers_.Count(call.nameField, doorkit::TrimmedView(name));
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

void SetUpDayWindow(const RunContext& run, std::int16_t tzOffset, CallLogTables& tables) {
  std::int32_t today = 0;
  if (!DateToCount(tzOffset, run.runDate.year, run.runDate.month, run.runDate.day, 0, 0, 0,
                   today)) {
    today = 0;
  }
  std::int64_t v = static_cast<std::int64_t>(today) + kSecondsPerDay;
  for (int i = kWindowDays + 1; i >= 1; --i) {
    tables.recent[i].dayStart = Wrap32(v);
    v -= kSecondsPerDay;
  }
}

Status ScanCallLog(const RunContext& run, std::int16_t tzOffset, CallLogTables& tables,
                   doorkit::Terminal& terminal) {
  doorkit::RecordReader reader;
  if (!OpenProBoardFile(run, doorkit::JoinDos(run.proboardDir, "binlog.pb"), kCallRecordSize,
                        reader)
           .ok()) {
    return Status::Ok();
  }
  const std::uint64_t count = reader.recordCount();
  ProgressLine progress(terminal, 1, "BINLOG.PB");
  if (!progress.Start("analysing BBS data - [", count, "]")) return AnalysisAbandoned();

  const std::uint64_t firstRecent = count > kRecentCallers ? count - kRecentCallers + 1 : 1;
  RecentTable& recent = tables.recent;
  const std::int64_t windowStart = recent[1].dayStart;
  std::size_t k = 0;
  DateCounts dates(tzOffset);
  RecordKeeper records(tables.records);
  OtherSpeeds otherSpeeds;
  bool firstDated = false;
  bool lastDated = false;
  Bytes r;
  for (std::uint64_t i = 1; reader.Next(r); ++i) {
    if ((ProgressLine::IsShown(i) || i == count) && !progress.Show(i)) return AnalysisAbandoned();
    const CallRecord call = DecodeCallRecord(r);
    const std::uint8_t day = call.day;
    const std::uint8_t month = call.month;
    const std::uint8_t yearByte = call.yearByte;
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

    if (i >= firstRecent && k + 1 < recent.size()) {
      RecentEntry& caller = recent[++k];
      caller.recentName = DecodeFixedBytes(r, kCallNameAt, kRecentNameLength);
      caller.recentCity = DecodeFixedBytes(r, kCallCityAt, kRecentCityLength);
      caller.recentDay = day;
      caller.recentMonth = month;
      caller.recentLogin = call.login;
      caller.recentLogout = call.logout;
      caller.recentNode = node;
      caller.recentSpeed = speed;
    }

    // A record whose date is none counts in no day and gives the count 0 as
    // first or last date.
    std::int32_t t = 0;
    const bool dated = dates.Count(day, month, yearByte, t);
    if (i == 1) {
      tables.firstCallDateText = DateText(call);
      tables.firstCallDate = dated ? t : 0;
      firstDated = dated;
    }
    if (i == count) {
      tables.lastCallDateText = DateText(call);
      tables.lastCallDate = dated ? t : 0;
      lastDated = dated;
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
  records.Finish();
  otherSpeeds.AddTo(tables.otherSpeedCalls);
  CalendarTime first;
  CalendarTime last;
  if (firstDated && lastDated && CountToDate(tzOffset, tables.firstCallDate, first) &&
      CountToDate(tzOffset, tables.lastCallDate, last)) {
    CountMonthDays(first, last, tables.monthDays);
  }
  return reader.status();
}

void AddOtherSpeedCalls(std::map<std::int32_t, std::int32_t>& speeds, std::int32_t speed,
                        std::int32_t calls) {
  if (auto found = speeds.find(speed); found != speeds.end()) {
    SaturatingAdd(found->second, calls);
  } else if (speeds.size() < kListedOtherSpeeds) {
    speeds.emplace(speed, calls);
  }
}

}  // namespace korvan
