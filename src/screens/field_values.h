#pragma once
// What each kind of value of the statistics can hold. The analysis makes no
// value outside its kind, but a damaged snapshot or ProBoard file can hold
// any bytes: a value outside its kind is not known, and the screens (and so
// the bulletins) and the export show it as such, never as a figure that no
// such field can be: blanks in its field on a screen ("--:--" for a time of
// day), null in korvan.json, the page's mark on the web page. A figure
// computed from a value that is not known is not known either.
//
// The start values of an entry that no record filled (0, an empty name) are
// values of their kinds, except where a screen says otherwise.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "store/statistics.h"

namespace korvan {

// A count: of calls, users, minutes, seconds, kilobytes, files, areas,
// days; also a connect speed. 0 or more.
std::optional<std::int64_t> KnownCount(std::int64_t value);
// A count of what a record holds at least once (the calls of the busiest
// day): 1 or more.
std::optional<std::int64_t> KnownRecordCount(std::int64_t value);

// An amount of a count with a fraction (hours online): 0 or more.
std::optional<double> KnownAmount(double value);

// A time of day as the call log keeps it (hour, minute, second): 00:00:00
// to 23:59:59.
struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
};
std::optional<TimeOfDay> KnownTimeOfDay(const std::array<std::uint8_t, 3>& time);

// A day of a month whose year is not kept: month 1..12, day 1 up to the
// month's length in a leap year (29 February is one).
bool IsDayOfMonth(int day, int month);

// Day and month of a "DD.MM.YYYY" text (a birthday's); none for a text of
// another form or a day that no year has.
struct DayAndMonth {
  int day = 0;
  int month = 0;
};
std::optional<DayAndMonth> DayAndMonthOfText(std::string_view text);

// The year of a call log's date: the year byte of BINLOG.PB gives 1900 ..
// 2155.
bool IsCallLogYear(int year);

// A person's age in years, a birthday's or an average: 0 to 150, more than
// anyone has lived (the ages table counts 1..99 of them). A birth date after
// the day it is counted to gives a negative one.
inline constexpr std::int64_t kMostYearsOfAge = 150;
std::optional<std::int64_t> KnownAge(std::int64_t years);
std::optional<double> KnownAverageAge(double years);

// The age a birthday's user reaches on it; none when the birth year is not
// known or the table's age is no age.
std::optional<std::int64_t> BirthdayAge(const BirthdayEntry& entry);

// A security level of the level table: LIMITS.PRO's 16-bit level, 1..65535
// (0 ends the table).
std::optional<std::int64_t> KnownLevel(std::int64_t level);

// A place of a top list that no user filled: its name shows blank (NUL,
// blanks and control characters only, or nothing) and its value is the
// list's start value (`startValue`: 0, kAbsentStartValue for TopAbsent). A
// user whose name shows blank fills a place all the same.
bool IsUnfilledPlace(const TopEntry& entry, std::int32_t startValue);

// The entry of the recent callers that no record of the call log filled
// (a log of fewer than 29 records): its caller part holds the start values.
bool IsUnfilledCaller(const RecentEntry& entry);

// The days from the call log's first record to its last, with their
// fraction; none when the last lies before the first (a damaged log or
// snapshot).
std::optional<double> CallLogDays(const CallLogTables& calls);

// numerator / denominator and (part / whole) x 100, as Ratio and Share of
// number_format.h compute them; none when either is not known.
std::optional<double> KnownRatio(std::optional<double> numerator,
                                 std::optional<double> denominator);
std::optional<double> KnownShare(std::optional<double> part, std::optional<double> whole);

// The sum of counts; none when any of them is not known.
class KnownSum {
 public:
  void Add(std::optional<std::int64_t> value) {
    if (value) {
      sum_ += *value;
    } else {
      known_ = false;
    }
  }
  std::optional<std::int64_t> value() const {
    if (!known_) return std::nullopt;
    return sum_;
  }

 private:
  std::int64_t sum_ = 0;
  bool known_ = true;
};

}  // namespace korvan
