#pragma once
// The number formats of the statistics screens, and the helpers every screen
// shares for texts taken from data files.
//
// int w:    FormatInt, the kit's: a whole number right-aligned in w
//           positions; a wider number takes the room it needs; w 0 writes the
//           digits alone.
// real w.d: rounded to d decimals (halves away from zero), fixed point,
//           right-aligned in w positions; d 0 writes no decimal point. A value
//           that is not finite is written as 0 in the same format, and a value
//           that rounds to zero never shows a minus sign.
// two digits: hours, minutes and days of a date, with a leading zero below 10.

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/text.h"

namespace korvan {

using doorkit::FormatInt;
std::string FormatReal(double value, std::size_t width, int decimals);
std::string FormatTwoDigits(std::int64_t value);

// numerator / denominator in floating point; 0 when the denominator is 0 or
// the result is not finite (an empty or new BBS divides by zero counts).
double Ratio(double numerator, double denominator);
// (part / whole) x 100, 0 for a zero whole.
double Share(double part, double whole);

// A text of a data file as it is shown in a field: NUL bytes become blanks
// (a caller's terminal would drop them and shift the rest of the row), then
// padded with blanks to `width`; a longer text stays whole. Control
// characters are left to Terminal::WriteData.
std::string FieldText(std::string_view text, std::size_t width);

}  // namespace korvan
