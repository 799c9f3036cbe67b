#include "analysis/user_dates.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/byte_builder.h"

namespace korvan {
namespace {

using testing::ByteBuilder;

// A 9-byte date field at offset 0 of a 20-byte span; `ninth` is the byte
// after the field.
UserDate Decode(std::uint8_t length, std::string_view chars, char ninth, std::uint16_t year) {
  ByteBuilder b(20);
  b.U8(0, length).Chars(1, chars).U8(9, static_cast<std::uint8_t>(ninth));
  const std::string& s = b.str();
  Bytes bytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  return DecodeUserDate(bytes, 0, year);
}

TEST(DecodeUserDate, YearsSince1900) {
  struct Case {
    const char* what;
    std::uint8_t length;
    const char* chars;
    char ninth;
    std::int32_t month, day, year;
  };
  const Case cases[] = {
      {"three digits of 2000", 9, "03-01-10", '0', 3, 1, 100},
      {"three digits of 2026", 9, "12-24-12", '6', 12, 24, 126},
      {"ninth overwritten: two digits", 9, "03-01-10", '~', 3, 1, 110},
      {"ninth digit but length 8", 8, "02-02-10", '9', 2, 2, 110},
      {"two digits up to this year", 8, "05-06-26", 0, 5, 6, 126},
      {"two digits after this year", 8, "05-06-27", 0, 5, 6, 27},
      {"two digits 96", 8, "02-03-96", 0, 2, 3, 96},
      {"00 is 2000", 8, "01-01-00", 0, 1, 1, 100},
      {"leading blanks", 8, " 3- 5-97", 0, 3, 5, 97},
      {"empty date", 0, "", 0, 0, 0, 0},
      {"junk parts", 8, "ab-c5-x1", 0, 0, 0, 0},
      {"short text", 5, "03-01", '1', 3, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserDate d = Decode(c.length, c.chars, c.ninth, 2026);
    EXPECT_EQ(d.month, c.month);
    EXPECT_EQ(d.day, c.day);
    EXPECT_EQ(d.year, c.year);
  }
  UserDate before2000 = Decode(8, "02-03-05", 0, 1997);
  EXPECT_EQ(before2000.year, 5);
  EXPECT_EQ(Decode(8, "02-03-05", 0, 2026).monthText, "02");
  EXPECT_EQ(Decode(8, "02- 3-05", 0, 2026).dayText, " 3");
}

// The date as read step by step through texts: the plain form that
// DecodeUserDate, DecodeUserDateNumbers and DecodeUsualUserDate must match.
UserDate LiteralDecode(Bytes record, std::size_t offset, std::uint16_t currentYear) {
  auto characters = [](const std::string& text, std::size_t from, std::size_t count) {
    return from >= text.size() ? std::string() : text.substr(from, count);
  };
  UserDate date;
  std::string text = DecodePascal(record, offset, 8);
  date.monthText = characters(text, 0, 2);
  date.dayText = characters(text, 3, 2);
  date.month = ParseDatePart(date.monthText).value_or(0);
  date.day = ParseDatePart(date.dayText).value_or(0);
  std::uint8_t ninth = DecodeU8(record, offset + 9);
  if (DecodeU8(record, offset) > 8 && ninth >= '0' && ninth <= '9' &&
      FieldFits(record.size(), offset + 9, 1)) {
    date.year = ParseDatePart(characters(text, 6, 2) + static_cast<char>(ninth)).value_or(0);
  } else if (auto yy = ParseDatePart(characters(text, 6, 2))) {
    date.year = TwoDigitYearSince1900(*yy, currentYear);
  }
  return date;
}

// Random fields, mostly digits, with random length bytes, ninth bytes and
// spans that end inside the field.
TEST(DecodeUserDate, SameResultAsTheStepByStepReading) {
  std::mt19937 random(17);
  const std::string alphabet = "0123456789012345678901234567890123456789 +--x";
  for (int n = 0; n < 200000; ++n) {
    std::vector<std::uint8_t> bytes(12);
    bytes[0] = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 256 : 6 + random() % 5);
    for (std::size_t i = 1; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(alphabet[random() % alphabet.size()]);
    }
    if (random() % 3 == 0) {
      bytes[3] = '-';
      bytes[6] = '-';
    }
    const std::size_t size = random() % 5 == 0 ? random() % 12 : 10 + random() % 3;
    const Bytes record(bytes.data(), size);
    const auto year = static_cast<std::uint16_t>(random() % 2 == 0 ? 2026 : 1997);
    const UserDate expected = LiteralDecode(record, 0, year);
    const UserDate full = DecodeUserDate(record, 0, year);
    const UserDateNumbers numbers = DecodeUserDateNumbers(record, 0, year);
    const UserDateNumbers usual = DecodeUsualUserDate(record, 0, year);
    const std::string what(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    ASSERT_EQ(full.month, expected.month) << what;
    ASSERT_EQ(full.day, expected.day) << what;
    ASSERT_EQ(full.year, expected.year) << what;
    ASSERT_EQ(full.monthText, expected.monthText) << what;
    ASSERT_EQ(full.dayText, expected.dayText) << what;
    ASSERT_EQ(numbers.month, expected.month) << what;
    ASSERT_EQ(numbers.day, expected.day) << what;
    ASSERT_EQ(numbers.year, expected.year) << what;
    ASSERT_EQ(usual.month, expected.month) << what;
    ASSERT_EQ(usual.day, expected.day) << what;
    ASSERT_EQ(usual.year, expected.year) << what;
  }
}

TEST(YearSettingSince1900, TwoDigitsPivotAndLongerFormsAreTakenAsYears) {
  const std::pair<int, int> cases[] = {{26, 126},  {96, 96}, {126, 126}, {2026, 126},
                                       {1996, 96}, {0, 0},   {27, 27},   {5, 105}};
  for (const auto& [setting, expected] : cases) {
    SCOPED_TRACE(setting);
    EXPECT_EQ(YearSettingSince1900(setting, 2026), expected);
  }
  EXPECT_EQ(YearSettingSince1900(96, 1997), 96);
}

TEST(ParseDatePart, WholeNumbersOnly) {
  EXPECT_EQ(ParseDatePart(" 7"), 7);
  EXPECT_EQ(ParseDatePart("-3"), -3);
  EXPECT_EQ(ParseDatePart("+3"), 3);
  for (const char* bad : {"", " ", "7 ", "--3", "+-3", "1x", "-"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseDatePart(bad).has_value());
  }
}

}  // namespace
}  // namespace korvan
