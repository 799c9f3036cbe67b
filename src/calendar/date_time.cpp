#include "calendar/date_time.h"

#include <limits>

namespace korvan {
namespace {

// Days from 1970-01-01 to the first day of `year` (year >= 1970): the sum of
// the year lengths before it, in closed form.
std::int32_t DaysBeforeYear(std::uint16_t year) {
  auto leapsBefore = [](std::int32_t y) { return y / 4 - y / 100 + y / 400; };
  std::int32_t y = year - 1;
  return (year - 1970) * 365 + leapsBefore(y) - leapsBefore(1969);
}

// Days before the first of `month` in `year`.
std::int32_t DaysBeforeMonth(std::uint16_t month, std::uint16_t year) {
  static constexpr std::int32_t kCumulative[13] = {0,   0,   31,  59,  90,  120, 151,
                                                   181, 212, 243, 273, 304, 334};
  std::int32_t days = kCumulative[month];
  if (month > 2 && IsLeapYear(year)) ++days;
  return days;
}

}  // namespace

std::int16_t TimeZone::TimeZoneOffset() {
  std::string working = cache_;
  if (working.empty()) {
    auto tz = env_ ? env_("TZ") : std::nullopt;
    if (tz) working = tz->substr(0, 6);
  }
  // Characters 4 to 6: "-01", "+05", "005", " 5".
  std::int16_t result = 0;
  std::optional<std::int32_t> value;
  if (working.size() == 6) value = ParseDatePart(std::string_view(working).substr(3));
  if (value && *value >= -23 && *value <= 23) {
    result = static_cast<std::int16_t>(*value);
  } else {
    working.clear();
  }
  cache_ = working;
  return result;
}

bool IsLeapYear(std::uint16_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

std::uint16_t DaysInMonth(std::uint16_t month, std::uint16_t year) {
  if (month == 2) return IsLeapYear(year) ? 29 : 28;
  return (0x15AA >> month) & 1 ? 31 : 30;
}

std::uint16_t DaysInYear(std::uint16_t year) {
  return static_cast<std::uint16_t>(DaysInMonth(2, year) + 337);
}

bool IsDay(std::int64_t year, std::int64_t month, std::int64_t day) {
  if (year < 1 || year > 65535 || month < 1 || month > 12 || day < 1) return false;
  return day <= DaysInMonth(static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(year));
}

bool DateToCount(std::int16_t offsetHours, std::uint16_t year, std::uint16_t month,
                 std::uint16_t day, std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                 std::int32_t& count) {
  if (year < 1970 || year > 2038 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(month, year) || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  std::int32_t days = DaysBeforeYear(year) + DaysBeforeMonth(month, year) + (day - 1);
  // A time count is a signed 32-bit number, as the files keep it: a moment
  // after 2038-01-19 03:14:07 wraps around to a negative count.
  auto wide = static_cast<std::int64_t>(days) * kSecondsPerDay +
              static_cast<std::int64_t>(hour + offsetHours) * 3600 + minute * 60 + second;
  count = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
  return true;
}

int WeekdayOf(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
  if (year < 1970 || year > 2038 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(month, year)) {
    return -1;
  }
  // 1970-01-01 was a Thursday, weekday 3.
  std::int32_t days = DaysBeforeYear(year) + DaysBeforeMonth(month, year) + (day - 1);
  return static_cast<int>((days + 3) % 7);
}

bool CountToDate(std::int16_t offsetHours, std::int32_t count, CalendarTime& date) {
  if (count < 0) return false;
  auto shifted = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) -
                                           static_cast<std::uint32_t>(offsetHours * 3600));
  // A count within the first hours of 1970 shifted back by a positive offset
  // lies before 1970-01-01 local time: there is no date for it (dividing the
  // negative number would give a negative hour).
  if (shifted < 0) return false;
  date.second = static_cast<std::uint16_t>(shifted % 60);
  shifted /= 60;
  date.minute = static_cast<std::uint16_t>(shifted % 60);
  shifted /= 60;
  date.hour = static_cast<std::uint16_t>(shifted % 24);
  std::int32_t dayNumber = shifted / 24 + 1;
  std::uint16_t year = 1970;
  while (dayNumber > DaysInYear(year)) {
    dayNumber -= DaysInYear(year);
    ++year;
  }
  date.year = year;
  if (year > 2038) return false;
  std::uint16_t month = 1;
  while (dayNumber > DaysInMonth(month, year)) {
    dayNumber -= DaysInMonth(month, year);
    ++month;
  }
  date.month = month;
  date.day = static_cast<std::uint16_t>(dayNumber);
  return true;
}

std::optional<std::int32_t> ParseDatePart(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace korvan
