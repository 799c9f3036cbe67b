#pragma once
// The dates of USERS.BBS and the YEAR setting, read as years since 1900.
//
// A user-file date is a length-prefixed text of 8 characters, MM-DD-YY, in a
// 9-byte field. ProBoard writes it with the year minus 1900, so from 2000 on
// the text is "MM-DD-1YY" with 9 characters: the length byte says 9 and the
// ninth character lands in the byte after the field, where the write of the
// next field usually puts its own byte (the attribute byte after the last
// call, the birth date's length byte after the first call). So:
//  - length byte 8 or less: the two digits YY mean 20YY when YY is at most
//    the last two digits of the current year, else 19YY;
//  - length byte 9 (or more) and a digit in the byte after the field: the
//    year has three digits, characters 7-8 and that digit;
//  - length byte 9 (or more) and no digit there: the year's last digit is
//    lost, characters 7-8 give its decade ("12" is 2020 to 2029): the latest
//    year of the decade whose date is not after today, or the decade's first
//    year when every year of it would be after today.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/coding.h"
#include "calendar/date_time.h"
#include "host/clock.h"

namespace korvan {

struct UserDate {
  // A part that is not a valid number is 0 (an empty date gives all three 0;
  // its year is then 1900, not the 2000 that a written "00" means).
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t year = 0;  // years since 1900
  // The year's last digit is lost (length byte 9, no digit after the
  // field): `year` is the decade's latest that fits, a guess. Right for a
  // date of the past few years (a last or first call), not for a birth date.
  bool yearLost = false;
  std::string_view monthText;  // characters 1-2 as they stand (a view into the record)
  std::string_view dayText;    // characters 4-5 as they stand
};

// The two-digit year yy (0..99) as years since 1900, pivoting on the current
// year (a four-digit year). Values outside 0..99 are returned unchanged.
std::int32_t TwoDigitYearSince1900(std::int32_t yy, std::uint16_t currentYear);

// YEAR of KORVAN.CFG as years since 1900: 26 is 2026 and 96 is 1996 (two
// digits pivot like the user-file dates), 126 is 2026 (years since 1900),
// 2026 is 2026. 0 (YEAR not set) is the current year; negative values stay
// as they are.
std::int32_t YearSettingSince1900(std::int32_t yearSetting, std::uint16_t currentYear);

// The date in the 9-byte field at `offset` of a user record, read on the day
// `today` (its year pivots two-digit years, its date places a year whose last
// digit is lost); its texts are views into the record.
UserDate DecodeUserDate(Bytes record, std::size_t offset, const doorkit::DateTime& today);

}  // namespace korvan
