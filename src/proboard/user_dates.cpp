#include "proboard/user_dates.h"

#include <algorithm>

namespace korvan {
namespace {

constexpr std::size_t kDateCapacity = 8;

std::string_view Characters(std::string_view text, std::size_t from, std::size_t count) {
  if (from >= text.size()) return {};
  return text.substr(from, count);
}

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// The characters of the date field (its length byte says how many, at most
// 8), as a view into the record; empty when the field does not fit.
std::string_view DateCharacters(Bytes record, std::size_t offset) {
  if (!FieldFits(record.size(), offset, 1 + kDateCapacity)) return {};
  const std::size_t length = std::min<std::size_t>(record[offset], kDateCapacity);
  return std::string_view(reinterpret_cast<const char*>(record.data()) + offset + 1, length);
}

// A year whose last digit is lost: the latest year of the decade (years
// since 1900) whose date is not after today, else the decade's first.
std::int32_t YearOfDecade(std::int32_t decade, std::int32_t month, std::int32_t day,
                          const doorkit::DateTime& today) {
  for (std::int32_t year = decade + 9; year > decade; --year) {
    const std::int32_t full = 1900 + year;
    if (full < today.year || (full == today.year && (month < today.month ||
                                                     (month == today.month && day <= today.day)))) {
      return year;
    }
  }
  return decade;
}

}  // namespace

std::int32_t TwoDigitYearSince1900(std::int32_t yy, std::uint16_t currentYear) {
  if (yy < 0 || yy > 99) return yy;
  if (currentYear >= 2000 && yy <= currentYear % 100) return 100 + yy;
  return yy;
}

std::int32_t YearSettingSince1900(std::int32_t yearSetting, std::uint16_t currentYear) {
  if (yearSetting >= 1900) return yearSetting - 1900;
  if (yearSetting >= 1 && yearSetting <= 99) return TwoDigitYearSince1900(yearSetting, currentYear);
  // YEAR not set: the current year, so that a sysop who never sets it (or
  // forgets it at New Year) still counts this year's new users and ages.
  if (yearSetting == 0) return currentYear - 1900;
  return yearSetting;
}

UserDate DecodeUserDate(Bytes record, std::size_t offset, const doorkit::DateTime& today) {
  const std::string_view text = DateCharacters(record, offset);
  UserDate date;
  date.monthText = Characters(text, 0, 2);
  date.dayText = Characters(text, 3, 2);
  // A length byte of 9 or more: the year had three digits, the third in the
  // byte after the field (the field then shows all 8 characters, so the
  // first two are there) unless the next field's write took that byte.
  const std::size_t ninthAt = offset + 1 + kDateCapacity;
  const bool nine = !text.empty() && DecodeU8(record, offset) > kDateCapacity;
  const bool ninthDigit = nine && FieldFits(record.size(), ninthAt, 1) && IsDigit(record[ninthAt]);
  // The usual "MM-DD-YY" of plain digits is read digit by digit, which gives
  // what the general reading below gives for it at a fraction of the cost
  // (every user has three dates).
  const auto digit = [&text](std::size_t i) { return text[i] - '0'; };
  const auto isDigit = [&text](std::size_t i) {
    return IsDigit(static_cast<std::uint8_t>(text[i]));
  };
  if (text.size() == kDateCapacity && isDigit(0) && isDigit(1) && isDigit(3) && isDigit(4) &&
      isDigit(6) && isDigit(7)) {
    date.month = digit(0) * 10 + digit(1);
    date.day = digit(3) * 10 + digit(4);
    const std::int32_t yy = digit(6) * 10 + digit(7);
    if (ninthDigit) {
      date.year = yy * 10 + (record[ninthAt] - '0');
    } else if (nine) {
      date.year = YearOfDecade(yy * 10, date.month, date.day, today);
      date.yearLost = true;
    } else {
      date.year = TwoDigitYearSince1900(yy, today.year);
    }
    return date;
  }
  date.month = ParseDatePart(date.monthText).value_or(0);
  date.day = ParseDatePart(date.dayText).value_or(0);
  const std::string_view yy = Characters(text, 6, 2);
  if (ninthDigit) {
    const char threeDigits[3] = {yy[0], yy[1], static_cast<char>(record[ninthAt])};
    date.year = ParseDatePart(std::string_view(threeDigits, 3)).value_or(0);
  } else if (auto twoDigits = ParseDatePart(yy)) {
    date.year = nine ? YearOfDecade(*twoDigits * 10, date.month, date.day, today)
                     : TwoDigitYearSince1900(*twoDigits, today.year);
    date.yearLost = nine;
  }
  return date;
}

}  // namespace korvan
