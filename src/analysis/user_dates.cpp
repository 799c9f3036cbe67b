/*
 * Reads the date fields of a user record, and the YEAR setting, as numbers on one scale, years
 * since 1900, so that they can be compared. Both decoders go through DecodeNumbers, which has a
 * short path for eight well-formed characters and otherwise reads each part by its fixed position.
 * TwoDigitYearSince1900 settles the century for dates and setting alike.
 */
#include "analysis/user_dates.h"

#include <algorithm>
#include <limits>

namespace korvan {
namespace {

constexpr std::size_t kDateCapacity = 8;

std::string_view Characters(std::string_view text, std::size_t from, std::size_t count) {
  // substr throws when its start lies past the end, so a short text gives an empty part here.
  if (from >= text.size()) return {};
  return text.substr(from, count);
}

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int32_t> ParseDatePart(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the text is. The
    // limit applies before the sign, so -2147483648 is refused too.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::int32_t TwoDigitYearSince1900(std::int32_t yy, std::uint16_t currentYear) {
  if (yy < 0 || yy > 99) return yy;
  // With 2026 as the current year, 26 gives 126 (2026) while 27 stays 27 (1927). Before 2000 no
  // year is moved.
  if (currentYear >= 2000 && yy <= currentYear % 100) return 100 + yy;
  return yy;
}

std::int32_t YearSettingSince1900(std::int32_t yearSetting, std::uint16_t currentYear) {
  if (yearSetting >= 1900) return yearSetting - 1900;
  if (yearSetting >= 1 && yearSetting <= 99) return TwoDigitYearSince1900(yearSetting, currentYear);
  return yearSetting;
}

namespace {

// The characters of the date field (its length byte says how many, at most
// 8), as a view into the record; empty when the field does not fit.
std::string_view DateCharacters(Bytes record, std::size_t offset) {
  if (!FieldFits(record.size(), offset, 1 + kDateCapacity)) return {};
  // The length byte can exceed 8 when the year has three digits; the view still ends with the
  // field.
  const std::size_t length = std::min<std::size_t>(record[offset], kDateCapacity);
  return std::string_view(reinterpret_cast<const char*>(record.data()) + offset + 1, length);
}

// ParseDatePart, with the usual two plain digits taken at once.
std::optional<std::int32_t> ParsePart(std::string_view text) {
  if (text.size() == 2 && IsDigit(static_cast<std::uint8_t>(text[0])) &&
      IsDigit(static_cast<std::uint8_t>(text[1]))) {
    return (text[0] - '0') * 10 + (text[1] - '0');
  }
  return ParseDatePart(text);
}

std::int32_t Digit(char c) { return c - '0'; }

// The numbers of the date; the texts are left as they are.
void DecodeNumbers(Bytes record, std::size_t offset, std::uint16_t currentYear,
                   UserDateNumbers& date) {
  const std::string_view text = DateCharacters(record, offset);
  const auto digit = [&text](std::size_t i) { return IsDigit(static_cast<std::uint8_t>(text[i])); };
  // The size test comes first, so digit() never indexes past a short text. Characters 2 and 5 are
  // not looked at: any separator will do.
  if (text.size() == kDateCapacity && digit(0) && digit(1) && digit(3) && digit(4) && digit(6) &&
      digit(7)) {
    // The usual "MM-DD-YY" of plain digits: the parts as the general path
    // below reads them, without its steps.
    date.month = Digit(text[0]) * 10 + Digit(text[1]);
    date.day = Digit(text[3]) * 10 + Digit(text[4]);
    const std::int32_t yy = Digit(text[6]) * 10 + Digit(text[7]);
    const std::size_t ninthAt = offset + 1 + kDateCapacity;
    if (record[offset] > kDateCapacity && FieldFits(record.size(), ninthAt, 1) &&
        IsDigit(record[ninthAt])) {
      // "MM-DD-126" arrives as yy 12 and ninth digit 6, giving 126, which is 2026.
      date.year = yy * 10 + Digit(static_cast<char>(record[ninthAt]));
    } else {
      date.year = TwoDigitYearSince1900(yy, currentYear);
    }
    return;
  }
  // Parts are taken by position, not split at the separators: "5-17-99" gives month "5-" and day
  // "7-", both invalid and so 0, and year "9".
  date.month = ParsePart(Characters(text, 0, 2)).value_or(0);
  date.day = ParsePart(Characters(text, 3, 2)).value_or(0);
  const std::string_view yy = Characters(text, 6, 2);
  std::uint8_t ninth = DecodeU8(record, offset + 1 + kDateCapacity);
  if (DecodeU8(record, offset) > kDateCapacity && IsDigit(ninth) &&
      FieldFits(record.size(), offset + 1 + kDateCapacity, 1)) {
    // A length byte above 8 means the text has all eight characters, so yy holds two and the ninth
    // makes three.
    char threeDigits[3] = {};
    yy.copy(threeDigits, yy.size());
    threeDigits[yy.size()] = static_cast<char>(ninth);
    date.year = ParseDatePart(std::string_view(threeDigits, yy.size() + 1)).value_or(0);
  } else if (auto twoDigits = ParsePart(yy)) {
    date.year = TwoDigitYearSince1900(*twoDigits, currentYear);
  }
}

}  // namespace

UserDate DecodeUserDate(Bytes record, std::size_t offset, std::uint16_t currentYear) {
  UserDateNumbers numbers;
  DecodeNumbers(record, offset, currentYear, numbers);
  UserDate date;
  date.month = numbers.month;
  date.day = numbers.day;
  date.year = numbers.year;
  const std::string_view text = DateCharacters(record, offset);
  date.monthText.assign(Characters(text, 0, 2));
  date.dayText.assign(Characters(text, 3, 2));
  return date;
}

// Gives the same numbers as DecodeUserDate, without the month and day texts.
UserDateNumbers DecodeUserDateNumbers(Bytes record, std::size_t offset, std::uint16_t currentYear) {
  UserDateNumbers date;
  DecodeNumbers(record, offset, currentYear, date);
  return date;
}

}  // namespace korvan
