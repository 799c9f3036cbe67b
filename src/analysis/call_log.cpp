#include "analysis/analysis.h"
#include "analysis/date_time.h"
#include "analysis/scan_support.h"
#include "base/coding.h"
#include "doorkit/dos_path.h"

namespace korvan {
namespace {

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
std::int32_t SessionSeconds(Bytes r) {
  const std::uint8_t inHour = r[3], inMinute = r[4], inSecond = r[5];
  const std::uint8_t outHour = r[6], outMinute = r[7], outSecond = r[8];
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
  std::size_t entry = kSpeedOther;
  for (std::size_t e = 1; e < kSpeedTable.size(); ++e) {
    if (kSpeedTable[e] == speed) entry = e;
  }
  return entry;
}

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
  Bytes r;
  for (std::uint64_t i = 1; reader.Next(r); ++i) {
    if (ProgressLine::IsShown(i) || i == count) progress.Show(i);
    const std::uint8_t day = r[0];
    const std::uint8_t month = r[1];
    const std::uint8_t yearByte = r[2];
    const std::int32_t speed = DecodeI32(r, 97);
    // The node is a 16-bit word; the 32 bits from offset 101 would take in
    // the low half of the KB counter that follows it.
    const std::uint16_t node = DecodeU16(r, 101);

    if (month >= 1 && month <= 12) {
      SaturatingAdd(stats.monthActivity[0][month].monthCalls, 1);
      if (node >= 1 && node < kMonthGroups) {
        SaturatingAdd(stats.monthActivity[node][month].monthCalls, 1);
      }
    }
    SaturatingAdd(stats.callsBySpeed[SpeedEntry(speed)], 1);
    SaturatingAdd(stats.callsBySpeed[kSpeedAll], 1);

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

    const std::int32_t seconds = SessionSeconds(r);

    if (dated && t >= windowStart) {
      std::int64_t d = (t - windowStart + kSecondsPerDay) / kSecondsPerDay;
      if (d >= 1 && d <= kWindowDays && stats.recent[d].dayStart <= t &&
          t < stats.recent[d + 1].dayStart) {
        SaturatingAdd(stats.recent[d].dayCalls, 1);
        SaturatingAdd(stats.recent[d].daySeconds, seconds);
      }
    }
    SaturatingAdd(stats.totals.totalOnlineSeconds, seconds);
  }
  return reader.status();
}

void TakeCallLogTables(const Statistics& from, Statistics& to) {
  for (int group = 0; group < kMonthGroups; ++group) {
    for (int month = 1; month <= 12; ++month) {
      to.monthActivity[group][month].monthCalls = from.monthActivity[group][month].monthCalls;
    }
  }
  to.callsBySpeed = from.callsBySpeed;
  to.recent = from.recent;
  to.totals.firstCallDateText = from.totals.firstCallDateText;
  to.totals.firstCallDate = from.totals.firstCallDate;
  to.totals.lastCallDateText = from.totals.lastCallDateText;
  to.totals.lastCallDate = from.totals.lastCallDate;
  to.totals.totalOnlineSeconds = from.totals.totalOnlineSeconds;
}

}  // namespace korvan
