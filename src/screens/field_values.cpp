/*
 * Checks raw statistics values against the range of their kind and returns an empty optional for
 * one outside it. Callers check single figures first; KnownRatio and KnownShare then take those
 * optionals and pass emptiness on, leaving the arithmetic to number_format. Two predicates tell
 * list entries still at their start values from filled ones. No function keeps state between
 * calls.
 */
#include "screens/field_values.h"

#include <cstdio>
#include <string>

#include "calendar/date_time.h"
#include "screens/number_format.h"
#include "text/text.h"

namespace korvan {
namespace {

// 2000 is divisible by 400, so February has 29 days: 29.2. passes and 30.2. does not.
constexpr int kLeapYear = 2000;
constexpr int kLastCallLogYear = kFirstHistoryYear + kHistoryYears - 1;
constexpr std::int64_t kMostLevel = 65535;

}  // namespace

std::optional<std::int64_t> KnownCount(std::int64_t value) {
  if (value < 0) return std::nullopt;
  return value;
}

std::optional<std::int64_t> KnownRecordCount(std::int64_t value) {
  if (value < 1) return std::nullopt;
  return value;
}

std::optional<double> KnownAmount(double value) {
  // Written as a negated >= so that NaN, which fails every comparison, is refused too; `value < 0`
  // would let it through.
  if (!(value >= 0)) return std::nullopt;
  return value;
}

std::optional<TimeOfDay> KnownTimeOfDay(const std::array<std::uint8_t, 3>& time) {
  if (time[0] > 23 || time[1] > 59 || time[2] > 59) return std::nullopt;
  return TimeOfDay{time[0], time[1], time[2]};
}

bool IsDayOfMonth(int day, int month) {
  // The month is tested first, so DaysInMonth is only reached with 1..12 and the cast never wraps
  // a negative month.
  return month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(static_cast<std::uint16_t>(month), kLeapYear);
}

std::optional<DayAndMonth> DayAndMonthOfText(std::string_view text) {
  DayAndMonth d;
  // A string_view need not end in NUL, which sscanf requires, hence the copy.
  if (std::sscanf(std::string(text).c_str(), "%d.%d.", &d.day, &d.month) != 2 ||
      !IsDayOfMonth(d.day, d.month)) {
    return std::nullopt;
  }
  return d;
}

bool IsCallLogYear(int year) { return year >= kFirstHistoryYear && year <= kLastCallLogYear; }

std::optional<std::int64_t> KnownAge(std::int64_t years) {
  if (years < 0 || years > kMostYearsOfAge) return std::nullopt;
  return years;
}

std::optional<double> KnownAverageAge(double years) {
  if (!(years >= 0 && years <= static_cast<double>(kMostYearsOfAge))) return std::nullopt;
  return years;
}

std::optional<std::int64_t> BirthdayAge(const BirthdayEntry& entry) {
  if (!entry.ageKnown) return std::nullopt;
  // The stored age already includes a birthday that is today; otherwise the coming one adds a
  // year, so 39 gives 40, and 150 gives 151, which KnownAge refuses.
  return KnownAge(entry.isToday == 1 ? entry.age : entry.age + 1);
}

std::optional<std::int64_t> KnownLevel(std::int64_t level) {
  if (level < 1 || level > kMostLevel) return std::nullopt;
  return level;
}

bool IsUnfilledPlace(const TopEntry& entry, std::int32_t startValue) {
  // Width 0 makes FieldText turn NULs into blanks without padding, so trimming can remove them.
  return entry.value == startValue &&
         doorkit::TrimmedView(doorkit::FilterControls(FieldText(entry.name, 0))).empty();
}

bool IsUnfilledCaller(const RecentEntry& entry) {
  return entry.recentName.empty() && entry.recentCity.empty() && entry.recentDay == 0 &&
         entry.recentMonth == 0 && entry.recentLogin == std::array<std::uint8_t, 3>{} &&
         entry.recentLogout == std::array<std::uint8_t, 3>{} && entry.recentNode == 0 &&
         entry.recentSpeed == 0;
}

std::optional<double> CallLogDays(const CallLogTables& calls) {
  if (calls.lastCallDate < calls.firstCallDate) return std::nullopt;
  // The cast comes before the subtraction, so the difference is taken in floating point: 129600
  // seconds give 1.5 days.
  return (static_cast<double>(calls.lastCallDate) - calls.firstCallDate) / kSecondsPerDay;
}

std::optional<double> KnownRatio(std::optional<double> numerator,
                                 std::optional<double> denominator) {
  // A known zero denominator is not refused here; Ratio answers 0 for it.
  if (!numerator || !denominator) return std::nullopt;
  return Ratio(*numerator, *denominator);
}

std::optional<double> KnownShare(std::optional<double> part, std::optional<double> whole) {
  if (!part || !whole) return std::nullopt;
  return Share(*part, *whole);
}

}  // namespace korvan
