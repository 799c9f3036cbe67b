/*
 * Checks how date fields of user records become month, day and years since 1900. The field is a
 * length byte with eight characters, and the byte after it can add a third year digit.
 * DecodeUserDate returns numbers as well as views of the month and day text, so the record must
 * stay alive as long as the date. Tables cover the known forms, and a slower step-by-step reading
 * confirms the decoder on random bytes. The helpers for a single part and for the configured year
 * are tested at the end.
 */
#include "analysis/user_dates.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/byte_builder.h"

namespace korvan {
namespace {

using testing::ByteBuilder;

// A 20-byte record with a 9-byte date field at offset 0; `ninth` is the
// byte after the field.
std::string Field(std::uint8_t length, std::string_view chars, char ninth) {
  // The length byte is set apart from the characters, so a test can claim 9 while eight are stored
  // and the ninth lies behind them.
  ByteBuilder b(20);
  b.U8(0, length).Chars(1, chars).U8(9, static_cast<std::uint8_t>(ninth));
  return b.str();
}

// The date's texts are views into `record`.
UserDate Decode(const std::string& record, std::uint16_t year) {
  // Pass a named string, not a temporary: the returned texts would point into freed memory.
  return DecodeUserDate(Bytes(reinterpret_cast<const std::uint8_t*>(record.data()), record.size()),
                        0, year);
}

TEST(DecodeUserDate, YearsSince1900) {
  struct Case {
    const char* what;
    std::uint8_t length;
    const char* chars;
    char ninth;
    std::int32_t month, day, year;
  };
  // A ninth digit counts when the length byte exceeds 8: "10" and '0' make 100, the year 2000.
  // Otherwise two digits are taken, and against 2026 a value up to 26 means 2000 and later, so 26
  // gives 126 but 27 stays 27. A part that is no number becomes 0, and a negative day is passed on
  // as it is.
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
      {"signs", 8, "+3--5-97", 0, 3, -5, 97},
      {"empty date", 0, "", 0, 0, 0, 0},
      {"junk parts", 8, "ab-c5-x1", 0, 0, 0, 0},
      {"short text", 5, "03-01", '1', 3, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string record = Field(c.length, c.chars, c.ninth);
    UserDate d = Decode(record, 2026);
    EXPECT_EQ(d.month, c.month);
    EXPECT_EQ(d.day, c.day);
    EXPECT_EQ(d.year, c.year);
  }
  const std::string record = Field(8, "02- 3-05", 0);
  // The same "05" depends on the current year: in 1997 it lies ahead and means 1905, in 2026 it
  // means 2005.
  EXPECT_EQ(Decode(record, 1997).year, 5);
  EXPECT_EQ(Decode(record, 2026).year, 105);
  EXPECT_EQ(Decode(record, 2026).monthText, "02");
  // The text keeps its leading blank, although the number is read as 3.
  EXPECT_EQ(Decode(record, 2026).dayText, " 3");
}

// The date as read step by step through texts: the plain form that
// DecodeUserDate, with its reading of the usual "MM-DD-YY" digit by digit,
// must match.
struct LiteralDate {
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t year = 0;
  // These texts are copies, not views, so they do not depend on the record.
  std::string monthText;
  std::string dayText;
};

LiteralDate LiteralDecode(Bytes record, std::size_t offset, std::uint16_t currentYear) {
  // substr throws when its start lies beyond the end, so a short text yields an empty part here.
  auto characters = [](const std::string& text, std::size_t from, std::size_t count) {
    return from >= text.size() ? std::string() : text.substr(from, count);
  };
  LiteralDate date;
  std::string text = DecodePascal(record, offset, 8);
  date.monthText = characters(text, 0, 2);
  date.dayText = characters(text, 3, 2);
  date.month = ParseDatePart(date.monthText).value_or(0);
  date.day = ParseDatePart(date.dayText).value_or(0);
  std::uint8_t ninth = DecodeU8(record, offset + 9);
  // The ninth byte needs three things: a length above 8, a digit, and a place inside the record.
  // "12" and '6' then read as 126, with no pivot applied.
  if (DecodeU8(record, offset) > 8 && ninth >= '0' && ninth <= '9' &&
      FieldFits(record.size(), offset + 9, 1)) {
    date.year = ParseDatePart(characters(text, 6, 2) + static_cast<char>(ninth)).value_or(0);
  } else if (auto yy = ParseDatePart(characters(text, 6, 2))) {
    // Reached when the two digits form a number; otherwise the year keeps its 0.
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
    // A quarter of the length bytes take random values up to 255. The rest run from 6 to 10, on
    // both sides of the limit of 8.
    bytes[0] = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 256 : 6 + random() % 5);
    for (std::size_t i = 1; i < bytes.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(alphabet[random() % alphabet.size()]);
    }
    // A third of the fields get their separators in the usual places, so the decoder's direct
    // digit path is used often.
    if (random() % 3 == 0) {
      bytes[3] = '-';
      bytes[6] = '-';
    }
    // The ninth byte is at 9, so a span of 10 to 12 bytes contains it. One span in five has 0 to
    // 11 bytes and may end inside the field or before it.
    const std::size_t size = random() % 5 == 0 ? random() % 12 : 10 + random() % 3;
    const Bytes record(bytes.data(), size);
    // With 26 and 97 as the pivots, the same two digits often fall in different centuries.
    const auto year = static_cast<std::uint16_t>(random() % 2 == 0 ? 2026 : 1997);
    const LiteralDate expected = LiteralDecode(record, 0, year);
    const UserDate date = DecodeUserDate(record, 0, year);
    const std::string what(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    ASSERT_EQ(date.month, expected.month) << what;
    ASSERT_EQ(date.day, expected.day) << what;
    ASSERT_EQ(date.year, expected.year) << what;
    ASSERT_EQ(date.monthText, expected.monthText) << what;
    ASSERT_EQ(date.dayText, expected.dayText) << what;
  }
}

TEST(YearSettingSince1900, TwoDigitsPivotAndLongerFormsAreTakenAsYears) {
  // 26 and 2026 both become 126, while 126 is kept. A setting of 0 stays 0, unlike the two digits
  // "00" in a user's date, which mean 2000.
  const std::pair<int, int> cases[] = {{26, 126},  {96, 96}, {126, 126}, {2026, 126},
                                       {1996, 96}, {0, 0},   {27, 27},   {5, 105}};
  for (const auto& [setting, expected] : cases) {
    SCOPED_TRACE(setting);
    EXPECT_EQ(YearSettingSince1900(setting, 2026), expected);
  }
  EXPECT_EQ(YearSettingSince1900(96, 1997), 96);
}

TEST(ParseDatePart, WholeNumbersOnly) {
  // One leading blank or one sign is accepted.
  EXPECT_EQ(ParseDatePart(" 7"), 7);
  EXPECT_EQ(ParseDatePart("-3"), -3);
  EXPECT_EQ(ParseDatePart("+3"), 3);
  // A trailing blank, a second sign or a sign without a digit makes the whole part invalid; there
  // is no partial result such as 7 for "7 ".
  for (const char* bad : {"", " ", "7 ", "--3", "+-3", "1x", "-"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseDatePart(bad).has_value());
  }
}

}  // namespace
}  // namespace korvan
