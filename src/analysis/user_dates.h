#pragma once
// The dates of USERS.BBS and the YEAR setting, read as years since 1900.
//
// A user-file date is a length-prefixed text of 8 characters, MM-DD-YY, in a
// 9-byte field. ProBoard writes the year as the year minus 1900, so from 2000
// on the text is "MM-DD-100" with 9 characters: the ninth lands in the byte
// after the field, where a later write may have put something else. A date
// whose length byte says 9 or more and whose ninth character is a digit is
// read with a three-digit year; otherwise the two digits YY mean 20YY when YY
// is at most the last two digits of the current year, else 19YY.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/coding.h"

namespace korvan {

struct UserDate {
  // A part that is not a valid number is 0 (an empty date gives all three 0;
  // its year is then 1900, not the 2000 that a written "00" means).
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t year = 0;       // years since 1900
  std::string_view monthText;  // characters 1-2 as they stand (a view into the record)
  std::string_view dayText;    // characters 4-5 as they stand
};

// A decimal whole number with leading blanks and an optional sign, nothing
// after it; nullopt for anything else (an empty text among them).
std::optional<std::int32_t> ParseDatePart(std::string_view text);

// The two-digit year yy (0..99) as years since 1900, pivoting on the current
// year (a four-digit year). Values outside 0..99 are returned unchanged.
std::int32_t TwoDigitYearSince1900(std::int32_t yy, std::uint16_t currentYear);

// YEAR of KORVAN.CFG as years since 1900: 26 is 2026 and 96 is 1996 (two
// digits pivot like the user-file dates), 126 is 2026 (years since 1900),
// 2026 is 2026. 0 (YEAR not set) and negative values stay as they are.
std::int32_t YearSettingSince1900(std::int32_t yearSetting, std::uint16_t currentYear);

// The date in the 9-byte field at `offset` of a user record; its texts are
// views into the record.
UserDate DecodeUserDate(Bytes record, std::size_t offset, std::uint16_t currentYear);

}  // namespace korvan
