/*
 * Turns numbers and data-file texts into the strings that the screens place in their fields. Share
 * builds on Ratio, which gives 0 where a quotient is undefined, so empty statistics reach
 * FormatReal as plain zeros. The functions keep no state and leave writing to the caller.
 */
#include "screens/number_format.h"

#include <array>
#include <charconv>
#include <cmath>

#include "doorkit/text.h"

namespace korvan {

std::string FormatReal(double value, std::size_t width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 10) decimals = 10;
  if (!std::isfinite(value)) value = 0;
  // Halves away from zero (0.125 to 0.13, 12.5 to 13); formatting alone would
  // round an exact binary half to even.
  const double scale = std::pow(10.0, decimals);
  double rounded = std::round(value * scale) / scale;
  // Multiplying a huge value by the scale can overflow to infinity; the value is then formatted as
  // it came.
  if (!std::isfinite(rounded)) rounded = value;
  if (rounded == 0) rounded = 0;  // no "-0.00"
  // Room for the largest double in fixed point.
  std::array<char, 400> buffer{};
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded,
                                    std::chars_format::fixed, decimals);
  if (error != std::errc{}) return doorkit::PadLeft("0", width);
  return doorkit::PadLeft(std::string_view(buffer.data(), end), width);
}

std::string FormatTwoDigits(std::int64_t value) {
  std::string digits = std::to_string(value);
  // Only 0 to 9 get the extra zero: 7 becomes "07", while -7 stays "-7".
  if (value >= 0 && value < 10) digits.insert(0, 1, '0');
  return digits;
}

double Ratio(double numerator, double denominator) {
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
