#pragma once
// The number formats of the statistics screens, and the helpers every screen
// shares for texts taken from data files.
//
// int w:    a whole number right-aligned in w positions.
// real w.d: rounded to d decimals (halves away from zero), fixed point,
//           right-aligned in w positions; d 0 writes no decimal point. A value
//           that is not finite is written as 0 in the same format, and a value
//           that rounds to zero never shows a minus sign.
// two digits: hours, minutes and days of a date, with a leading zero below 10.
//
// A value wider than its w positions never runs into the field beside it:
// FitToWidth writes it in the widest shortened form that fits, the same rule
// for every screen (a value that fits is written exactly as above). Width 0
// means "no field": the value is written whole. The progress lines of the
// scans and every other use outside the screens keep the kit's exact digits
// (doorkit::FormatInt).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screens/field_values.h"
#include "text/text.h"

namespace korvan {

// The shortened form of a value that does not fit `width` positions, tried in
// this order until one fits:
//  1. a real with fewer decimals, down to none (FormatReal's d - 1 .. 0);
//  2. thousands, millions, billions ... (k, M, G, T, P, E) with one decimal
//     ("41.2k"), then without ("41k"), from the smallest unit up; the number
//     shown stays below 1000 (1000000 is "1.0M", not "1000k"), and a form
//     whose number rounds to zero is never taken for a value that is not
//     zero ("0k" would hide the value);
//  3. when nothing fits (a width of 1 or 2 for a large value): the field
//     filled with '*'.
// The result is right-aligned and exactly `width` positions wide. `exact` is
// the value's text as it would be written, `decimals` its decimals (0 for a
// whole number).
std::string FitToWidth(std::string exact, double value, std::size_t width, int decimals);

// int w, shortened by FitToWidth when wider than w (w 0: the digits alone);
// the name tells it from the exact doorkit::FormatInt.
std::string FitInt(std::int64_t value, std::size_t width);
// real w.d, shortened by FitToWidth when wider than w. A format whose w is
// less than its field on the screen (the average age, real 2.2 in a field of
// 5) gives the field as `room`: the value is padded to w and shortened only
// when it needs more than `room` positions.
std::string FormatReal(double value, std::size_t width, int decimals);
std::string FormatReal(double value, std::size_t width, int decimals, std::size_t room);
std::string FormatTwoDigits(std::int64_t value);
// Minutes as hours and minutes in 9 positions, "   2h 15m" for 135; hours
// that do not fit their 4 positions are written alone, int 8 and "h"
// ("  123456h"), so that the form keeps its 9 positions.
std::string FormatHoursAndMinutes(std::int64_t minutes);

// A value that is not known (field_values.h) in a field of its own: blanks
// in the field's `width` positions. FitInt's and FormatReal's forms
// otherwise.
std::string FitKnown(std::optional<std::int64_t> value, std::size_t width);
std::string FormatKnownReal(std::optional<double> value, std::size_t width, int decimals);
std::string FormatKnownReal(std::optional<double> value, std::size_t width, int decimals,
                            std::size_t room);
// Minutes as FormatHoursAndMinutes writes them; 9 blanks when not known.
std::string FormatKnownHoursAndMinutes(std::optional<std::int64_t> minutes);
// "HH:MM" of a time of day; "--:--" when it is not known.
std::string FormatHourMinute(std::optional<TimeOfDay> time);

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
