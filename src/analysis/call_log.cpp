#include <array>

#include "analysis/analysis.h"
#include "analysis/date_time.h"
#include "analysis/scan_support.h"
#include "base/coding.h"
#include "doorkit/dos_path.h"

namespace korvan {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kWindowDays = 28;
constexpr std::uint64_t kRecentCallers = 29;
constexpr std::size_t kRecentNameLength = 23;
constexpr std::size_t kRecentCityLength = 21;
constexpr std::size_t kSpeedOther = 13;
constexpr std::size_t kSpeedAll = 14;

std::int32_t Wrap32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// "5.3.97": day, month and year byte without leading zeros (year byte 100
// for 2000 gives "5.3.100").
std::string DateText(Bytes r) {
  return std::to_string(r[0]) + "." + std::to_string(r[1]) + "." + std::to_string(r[2]);
}

// Seconds since midnight of the time of day at `offset` (hour, minute,
// second); nullopt for a time that is none. The difference of two such
// values is the difference of their time counts on one date: the date and
// the time-zone offset cancel.
inline std::optional<std::int32_t> TimeOfDay(Bytes r, std::size_t offset) {
  const std::uint8_t hour = r[offset];
  const std::uint8_t minute = r[offset + 1];
  const std::uint8_t second = r[offset + 2];
  if ((hour > 23) | (minute > 59) | (second > 59)) return std::nullopt;
  return hour * 3600 + minute * 60 + second;
}

// The time count of a call's date at 00:00:00. Calls come in date order, so
// the count of the previous record's date is kept.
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

// The entry of kSpeedTable (1..12) that holds a speed, else kSpeedOther,
// without a search: the speeds of the table leave distinct remainders
// modulo kSpeedSlots, so slot speed % kSpeedSlots names the one entry the
// speed can be.
constexpr std::uint32_t kSpeedSlots = [] {
  for (std::uint32_t m = kSpeedTable.size();; ++m) {
    bool distinct = true;
    for (std::size_t a = 1; a < kSpeedTable.size(); ++a) {
      for (std::size_t b = a + 1; b < kSpeedTable.size(); ++b) {
        distinct = distinct && static_cast<std::uint32_t>(kSpeedTable[a]) % m !=
                                   static_cast<std::uint32_t>(kSpeedTable[b]) % m;
      }
    }
    if (distinct) return m;
  }
}();

struct SpeedSlot {
  std::int32_t speed = 0;
  std::size_t entry = 0;  // 0: no entry of the table in this slot
};

constexpr std::array<SpeedSlot, kSpeedSlots> kSpeedSlotTable = [] {
  std::array<SpeedSlot, kSpeedSlots> slots{};
  for (std::size_t e = 1; e < kSpeedTable.size(); ++e) {
    slots[static_cast<std::uint32_t>(kSpeedTable[e]) % kSpeedSlots] = {kSpeedTable[e], e};
  }
  return slots;
}();

std::size_t SpeedEntry(std::int32_t speed) {
  const SpeedSlot& slot = kSpeedSlotTable[static_cast<std::uint32_t>(speed) % kSpeedSlots];
  return slot.entry != 0 && slot.speed == speed ? slot.entry : kSpeedOther;
}

// The counters of the scan, kept wide while it runs and added to the
// fields of the statistics at the end (and after every kTallyRecords
// records, so the sums stay far from their limit): every step adds 1 or a
// session length, never less than 0, so one saturating addition of the sum
// stops at the same maximum as the steps one by one would.
constexpr std::uint64_t kTallyRecords = std::uint64_t{1} << 24;

struct CallTally {
  std::array<std::array<std::uint64_t, 13>, kMonthGroups> monthCalls{};  // [group][month]
  std::array<std::uint64_t, kSpeedAll + 1> bySpeed{};
  std::array<std::uint64_t, kWindowDays + 1> dayCalls{};  // [day 1..28]
  std::array<std::uint64_t, kWindowDays + 1> daySeconds{};
  std::uint64_t onlineSeconds = 0;

  void MoveTo(Statistics& stats) {
    auto add = [](auto& field, std::uint64_t sum) {
      SaturatingAdd(field, static_cast<std::int64_t>(sum));
    };
    for (int group = 0; group < kMonthGroups; ++group) {
      for (int month = 1; month <= 12; ++month) {
        add(stats.monthActivity[group][month].monthCalls, monthCalls[group][month]);
      }
    }
    for (std::size_t e = 1; e <= kSpeedAll; ++e) add(stats.callsBySpeed[e], bySpeed[e]);
    for (int d = 1; d <= kWindowDays; ++d) {
      add(stats.recent[d].dayCalls, dayCalls[d]);
      add(stats.recent[d].daySeconds, daySeconds[d]);
    }
    add(stats.totals.totalOnlineSeconds, onlineSeconds);
    *this = CallTally{};
  }
};

}  // namespace

void SetUpDayWindow(const RunContext& run, std::int16_t tzOffset, Statistics& stats) {
  std::int32_t today = 0;
  if (!DateToCount(tzOffset, run.runDate.year, run.runDate.month, run.runDate.day, 0, 0, 0,
                   today)) {
    today = 0;
  }
  std::int64_t v = static_cast<std::int64_t>(today) + kSecondsPerDay;
  for (int i = kWindowDays + 1; i >= 1; --i) {
    stats.recent[i].dayStart = Wrap32(v);
    v -= kSecondsPerDay;
  }
}

Status ScanCallLog(const RunContext& run, std::int16_t tzOffset, Statistics& stats,
                   doorkit::Terminal& terminal) {
  doorkit::RecordReader reader;
  if (!OpenProBoardFile(run, doorkit::JoinDos(run.proboardDir, "binlog.pb"), kCallRecordSize,
                        reader)
           .ok()) {
    return Status::Ok();
  }
  const std::uint64_t count = reader.recordCount();
  ProgressLine progress(terminal, 1);
  progress.Start("analysing BBS data - [", count, "]");

  const std::uint64_t firstRecent = count > kRecentCallers ? count - kRecentCallers + 1 : 1;
  const std::int64_t windowStart = stats.recent[1].dayStart;
  std::size_t k = 0;
  DateCounts dates(tzOffset);
  CallTally tally;
  Bytes r;
  for (std::uint64_t i = 1; reader.Next(r); ++i) {
    if (ProgressLine::IsShown(i) || i == count) progress.Show(i);
    if (i % kTallyRecords == 0) tally.MoveTo(stats);
    const std::uint8_t day = r[0];
    const std::uint8_t month = r[1];
    const std::uint8_t yearByte = r[2];
    const std::int32_t speed = DecodeI32(r, 97);
    // The node is a 16-bit word; the 32 bits from offset 101 would take in
    // the low half of the KB counter that follows it.
    const std::uint16_t node = DecodeU16(r, 101);

    if (month >= 1 && month <= 12) {
      ++tally.monthCalls[0][month];
      if (node >= 1 && node < kMonthGroups) ++tally.monthCalls[node][month];
    }
    ++tally.bySpeed[SpeedEntry(speed)];
    ++tally.bySpeed[kSpeedAll];

    if (i >= firstRecent && k + 1 < stats.recent.size()) {
      RecentEntry& recent = stats.recent[++k];
      recent.recentName = DecodeFixedBytes(r, 9, kRecentNameLength);
      recent.recentCity = DecodeFixedBytes(r, 45, kRecentCityLength);
      recent.recentDay = day;
      recent.recentMonth = month;
      recent.recentLogin = {r[3], r[4], r[5]};
      recent.recentLogout = {r[6], r[7], r[8]};
      recent.recentNode = node;
      recent.recentSpeed = speed;
    }

    // A record whose date is none counts in no day and gives the count 0 as
    // first or last date.
    std::int32_t t = 0;
    const bool dated = dates.Count(day, month, yearByte, t);
    if (i == 1) {
      stats.totals.firstCallDateText = DateText(r);
      stats.totals.firstCallDate = dated ? t : 0;
    }
    if (i == count) {
      stats.totals.lastCallDateText = DateText(r);
      stats.totals.lastCallDate = dated ? t : 0;
    }

    // A session over midnight is the negative difference plus a day; a login
    // or logout time that is none gives a length of 0.
    std::int32_t seconds = 0;
    auto login = TimeOfDay(r, 3);
    auto logout = TimeOfDay(r, 6);
    if (login && logout) {
      seconds = *logout - *login;
      if (seconds < 0) seconds += static_cast<std::int32_t>(kSecondsPerDay);
    }

    if (dated && t >= windowStart) {
      std::int64_t d = (t + kSecondsPerDay - windowStart) / kSecondsPerDay;
      if (d >= 1 && d <= kWindowDays && stats.recent[d].dayStart <= t &&
          t < stats.recent[d + 1].dayStart) {
        ++tally.dayCalls[d];
        tally.daySeconds[d] += static_cast<std::uint64_t>(seconds);
      }
    }
    tally.onlineSeconds += static_cast<std::uint64_t>(seconds);
  }
  tally.MoveTo(stats);
  return reader.status();
}

}  // namespace korvan
