#pragma once
// Dates and time counts. A time count is a signed 32-bit number of seconds
// since 1970-01-01 00:00:00 of local time shifted by the whole-hour offset of
// TZ (so that a POSIX TZ such as EST+05 makes it universal time).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/dos_path.h"

namespace korvan {

constexpr std::int32_t kSecondsPerDay = 86400;

// The months' names, January first: in three letters and in full.
inline constexpr std::array<std::string_view, 12> kShortMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// The offset of TZ in whole hours (-23..23): characters 4 to 6 of a TZ value
// of exactly six characters ("CET-01" is -1, "EST+05" and "EST005" are +5);
// 0 for anything else. A valid value is read from the environment once and
// kept; a missing or invalid one is looked up again at the next call.
class TimeZone {
 public:
  explicit TimeZone(doorkit::EnvLookup env) : env_(std::move(env)) {}
  std::int16_t TimeZoneOffset();

 private:
  doorkit::EnvLookup env_;
  std::string cache_;
};

struct CalendarTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
};

bool IsLeapYear(std::uint16_t year);
std::uint16_t DaysInMonth(std::uint16_t month, std::uint16_t year);
std::uint16_t DaysInYear(std::uint16_t year);
// True when day, month and year (1..65535) name a day of the calendar.
bool IsDay(std::int64_t year, std::int64_t month, std::int64_t day);

// True when the date is valid (1970..2038, a real day, a time of day) and the
// count written; false with `count` untouched otherwise. `offsetHours` is the
// TimeZoneOffset of the run.
bool DateToCount(std::int16_t offsetHours, std::uint16_t year, std::uint16_t month,
                 std::uint16_t day, std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                 std::int32_t& count);

// The weekday of a date that DateToCount takes (1970..2038): 0 Monday .. 6
// Sunday; -1 for any other date.
int WeekdayOf(std::uint16_t year, std::uint16_t month, std::uint16_t day);

// False for a negative count, for a count that the offset shifts outside
// 0..2147483647 (nothing written), and for a year after 2038 (the time of day
// and the year are then written, month and day are not).
bool CountToDate(std::int16_t offsetHours, std::int32_t count, CalendarTime& date);

// A decimal whole number with leading blanks and an optional sign, nothing
// after it; nullopt for anything else (an empty text among them).
std::optional<std::int32_t> ParseDatePart(std::string_view text);

}  // namespace korvan
