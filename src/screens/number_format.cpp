/*
 * Writes numbers, times and data-file texts for screen fields of a given width. FitInt and
 * FormatReal write a value in full and hand that text to FitToWidth, which pads it if it fits and
 * otherwise builds a shorter one from the numeric value. The variants taking optionals substitute
 * a placeholder for an empty value and pass others to the plain formatters. Real and shortened
 * forms share one rounding helper, so they round alike.
 */
#include "screens/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "text/text.h"

namespace korvan {
namespace {

constexpr int kMaxDecimals = 10;
constexpr std::size_t kHoursWidth = 4;
constexpr std::size_t kMinutesWidth = 2;
constexpr std::size_t kHoursAloneWidth = 8;  // with the "h": the 9 positions of the full form

struct Unit {
  double factor;
  char suffix;
};
constexpr std::array<Unit, 6> kUnits = {
    {{1e3, 'k'}, {1e6, 'M'}, {1e9, 'G'}, {1e12, 'T'}, {1e15, 'P'}, {1e18, 'E'}}};

// Rounded to `decimals` (halves away from zero; formatting alone would round
// an exact binary half to even), never -0.
double Rounded(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  double rounded = std::round(value * scale) / scale;
  // Scaling can overflow: 1e300 with 10 decimals becomes infinite, and the unrounded value is kept
  // instead.
  if (!std::isfinite(rounded)) rounded = value;
  // -0.0 compares equal to 0, so this assignment drops the sign: -0.04 at one decimal shows as
  // 0.0.
  if (rounded == 0) rounded = 0;
  return rounded;
}

// The fixed-point digits of a finite value, not padded.
std::string RealText(double value, int decimals) {
  // Room for the largest double in fixed point.
  std::array<char, 400> buffer{};
  // The largest double has 309 digits before the point; with a sign, the point and 10 decimals
  // that makes 321 characters.
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                    Rounded(value, decimals), std::chars_format::fixed, decimals);
  if (error != std::errc{}) return "0";
  return std::string(buffer.data(), end);
}

}  // namespace

std::string FitToWidth(std::string exact, double value, std::size_t width, int decimals) {
  if (width == 0 || exact.size() <= width) return doorkit::PadLeft(exact, width);
  if (!std::isfinite(value)) value = 0;
  // Starts one below `decimals` because the full form has already failed; a whole number skips
  // this loop. 1234.56 with 2 decimals in width 5 fails as "1234.6" and becomes " 1235".
  for (int d = decimals - 1; d >= 0; --d) {
    std::string text = RealText(value, d);
    if (text.size() <= width) return doorkit::PadLeft(text, width);
  }
  for (const Unit& unit : kUnits) {
    const double scaled = value / unit.factor;
    for (int d : {1, 0}) {
      const double shown = Rounded(scaled, d);
      // The test uses the rounded number, since rounding can reach 1000: 999999 in width 5 gives
      // 1000.0 and 1000 in thousands, both skipped, and then " 1.0M".
      if ((value != 0 && shown == 0) || std::fabs(shown) >= 1000) continue;
      std::string text = RealText(scaled, d) + unit.suffix;
      if (text.size() <= width) return doorkit::PadLeft(text, width);
    }
  }
  // 12345 in width 2 ends here: "12.3k" and "12k" are too wide, and the larger units round to
  // zero.
  return std::string(width, '*');
}

std::string FitInt(std::int64_t value, std::size_t width) {
  // The double may lose digits above 2^53, but it only feeds the shortened forms; a number that
  // fits is written from the exact integer text.
  return FitToWidth(std::to_string(value), static_cast<double>(value), width, 0);
}

std::string FormatReal(double value, std::size_t width, int decimals) {
  return FormatReal(value, width, decimals, width);
}

std::string FormatReal(double value, std::size_t width, int decimals, std::size_t room) {
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  if (!std::isfinite(value)) value = 0;
  std::string exact = RealText(value, decimals);
  // With width 2 and room 5, 34.56 is written whole, and 123.456 goes on to FitToWidth and becomes
  // "123.5".
  if (room > width && exact.size() <= room) return doorkit::PadLeft(exact, width);
  return FitToWidth(std::move(exact), value, std::max(room, width), decimals);
}

std::string FormatTwoDigits(std::int64_t value) {
  std::string digits = std::to_string(value);
  if (value >= 0 && value < 10) digits.insert(0, 1, '0');
  return digits;
}

std::string FormatHoursAndMinutes(std::int64_t minutes) {
  const std::string hours = doorkit::FormatInt(minutes / 60, kHoursWidth);
  const std::string rest = doorkit::FormatInt(minutes % 60, kMinutesWidth);
  // FormatInt leaves a longer number whole, so the sizes show whether both parts fit. 600000
  // minutes are 10000 hours and take the form below, as do -75 minutes, whose remainder "-15"
  // needs three positions.
  if (hours.size() <= kHoursWidth && rest.size() <= kMinutesWidth) {
    return hours + "h " + rest + "m";
  }
  return FitInt(minutes / 60, kHoursAloneWidth) + "h";
}

std::string FitKnown(std::optional<std::int64_t> value, std::size_t width) {
  return value ? FitInt(*value, width) : std::string(width, ' ');
}

std::string FormatKnownReal(std::optional<double> value, std::size_t width, int decimals) {
  return FormatKnownReal(value, width, decimals, width);
}

std::string FormatKnownReal(std::optional<double> value, std::size_t width, int decimals,
                            std::size_t room) {
  return value ? FormatReal(*value, width, decimals, room) : std::string(width, ' ');
}

std::string FormatKnownHoursAndMinutes(std::optional<std::int64_t> minutes) {
  return minutes ? FormatHoursAndMinutes(*minutes) : std::string(kHoursAloneWidth + 1, ' ');
}

std::string FormatHourMinute(std::optional<TimeOfDay> time) {
  if (!time) return "--:--";
  return FormatTwoDigits(time->hour) + ":" + FormatTwoDigits(time->minute);
}

double Ratio(double numerator, double denominator) {
  // Tested before dividing; the check on the result then catches a quotient that overflows or
  // comes from a NaN or infinite operand.
  if (denominator == 0) return 0;
  double result = numerator / denominator;
  return std::isfinite(result) ? result : 0;
}

double Share(double part, double whole) { return Ratio(part, whole) * 100; }

std::string FieldText(std::string_view text, std::size_t width) {
  std::string shown(text);
  for (char& c : shown) {
    if (c == '\0') c = ' ';
  }
  return doorkit::PadRight(shown, width);
}

}  // namespace korvan
