/*
 * Takes one reading of the system clock and splits it into local calendar fields, so date, time
 * and hundredths belong to the same instant.
 */
#include "doorkit/clock.h"

#include <sys/time.h>

#include <ctime>

namespace korvan::doorkit {

DateTime SystemClock::Now() const {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  std::tm local{};
  time_t seconds = tv.tv_sec;
  ::localtime_r(&seconds, &local);
  DateTime now;
  now.year = static_cast<std::uint16_t>(local.tm_year + 1900);
  now.month = static_cast<std::uint16_t>(local.tm_mon + 1);
  now.day = static_cast<std::uint16_t>(local.tm_mday);
  // 0 is Sunday here, while WeekdayOf has 0 for Monday.
  now.dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
  now.hour = static_cast<std::uint16_t>(local.tm_hour);
  now.minute = static_cast<std::uint16_t>(local.tm_min);
  // tm_sec may be 60 in a leap second.
  now.second = static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  // Truncated, not rounded: 999999 microseconds give 99, never 100.
  now.hundredths = static_cast<std::uint16_t>(tv.tv_usec / 10000);
  return now;
}

}  // namespace korvan::doorkit
