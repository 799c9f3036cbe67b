/*
 * Takes one reading of the system clock and splits it into local calendar fields and hundredths,
 * so that the fields belong to the same instant.
 */
#include "host/clock.h"

#include <chrono>
#include <ctime>

#include "host/platform.h"

namespace korvan::doorkit {

DateTime SystemClock::Now() const {
  auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  auto seconds = std::chrono::floor<std::chrono::seconds>(since1970);
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since1970 - seconds);
  std::tm local{};
  LocalTimeOf(static_cast<std::time_t>(seconds.count()), local);
  DateTime now;
  now.year = static_cast<std::uint16_t>(local.tm_year + 1900);
  now.month = static_cast<std::uint16_t>(local.tm_mon + 1);
  now.day = static_cast<std::uint16_t>(local.tm_mday);
  now.dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
  now.hour = static_cast<std::uint16_t>(local.tm_hour);
  now.minute = static_cast<std::uint16_t>(local.tm_min);
  // tm_sec may be 60 in a leap second; it is held at 59.
  now.second = static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  // The floor above leaves 0..999999 microseconds, so 987654 gives 98 and the result stays within
  // 0..99.
  now.hundredths = static_cast<std::uint16_t>(micros.count() / 10000);
  return now;
}

}  // namespace korvan::doorkit
