#include "proboard/user_dates.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "support/byte_builder.h"
#include "support/real_data.h"
#include "support/temp_dir.h"

namespace korvan {
namespace {

using testing::ByteBuilder;

// A 20-byte record with a 9-byte date field at offset 0; `ninth` is the
// byte after the field.
std::string Field(std::uint8_t length, std::string_view chars, char ninth) {
  ByteBuilder b(20);
  b.U8(0, length).Chars(1, chars).U8(9, static_cast<std::uint8_t>(ninth));
  return b.str();
}

doorkit::DateTime Day(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
  doorkit::DateTime d;
  d.year = year;
  d.month = month;
  d.day = day;
  return d;
}

// The date's texts are views into `record`; read on 28 March of `year`.
UserDate Decode(const std::string& record, std::uint16_t year) {
  return DecodeUserDate(Bytes(reinterpret_cast<const std::uint8_t*>(record.data()), record.size()),
                        0, Day(year, 3, 28));
}

TEST(DecodeUserDate, YearsSince1900) {
  struct Case {
    const char* what;
    std::uint8_t length;
    const char* chars;
    char ninth;
    std::int32_t month, day, year;
    bool yearLost = false;
  };
  const Case cases[] = {
      {"three digits of 2000", 9, "03-01-10", '0', 3, 1, 100},
      {"three digits of 2026", 9, "12-24-12", '6', 12, 24, 126},
      {"ninth overwritten", 9, "03-01-10", '~', 3, 1, 109, true},  // see the lost digit below
      {"ninth lost, junk", 9, " 3- 1-10", '~', 3, 1, 109, true},
      {"ninth digit but length 8", 8, "02-02-10", '9', 2, 2, 110},
      {"two digits up to this year", 8, "05-06-26", 0, 5, 6, 126},
      {"two digits after this year", 8, "05-06-27", 0, 5, 6, 27},
      {"two digits 96", 8, "02-03-96", 0, 2, 3, 96},
      {"00 is 2000", 8, "01-01-00", 0, 1, 1, 100},
      {"leading blanks", 8, " 3- 5-97", 0, 3, 5, 97},
      {"signs", 8, "+3--5-97", 0, 3, -5, 97},
      {"empty date", 0, "", 0, 0, 0, 0},
      {"junk parts", 8, "ab-c5-x1", 0, 0, 0, 0},
      {"junk year, length 9", 9, "03-01-xx", '~', 3, 1, 0},
      {"short text", 5, "03-01", '1', 3, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string record = Field(c.length, c.chars, c.ninth);
    UserDate d = Decode(record, 2026);
    EXPECT_EQ(d.month, c.month);
    EXPECT_EQ(d.day, c.day);
    EXPECT_EQ(d.year, c.year);
    EXPECT_EQ(d.yearLost, c.yearLost);
  }
  const std::string record = Field(8, "02- 3-05", 0);
  EXPECT_EQ(Decode(record, 1997).year, 5);
  EXPECT_EQ(Decode(record, 2026).year, 105);
  EXPECT_EQ(Decode(record, 2026).monthText, "02");
  EXPECT_EQ(Decode(record, 2026).dayText, " 3");
}

// From 2000 on ProBoard writes nine characters into the eight of the field;
// the next field's write takes the ninth, the year's last digit. Its decade
// is left: the latest year of it whose date is not after today, or the
// decade's first when all are after today. `was` is the year that the
// two-digit reading gave (2010 for the real test BBS's sysop, "03-01-10~").
TEST(DecodeUserDate, ALostLastDigitIsTheLatestYearOfItsDecadeNotAfterToday) {
  struct Case {
    const char* chars;
    char ninth;
    doorkit::DateTime today;
    std::int32_t year;
    std::int32_t was;
  };
  const Case cases[] = {
      {"03-01-10", '~', Day(2026, 3, 28), 109, 110},     // the real sysop's last call: 2009
      {"12-17-10", '\x08', Day(2026, 3, 28), 109, 110},  // a first call: the birth date's length
      {"03-01-12", 'N', Day(2026, 3, 28), 126, 112},     // the attribute byte after a last call
      {"03-28-12", 'N', Day(2026, 3, 28), 126, 112},     // today is not after today
      {"03-29-12", 'N', Day(2026, 3, 28), 125, 112},     // tomorrow is: a year before
      {"12-31-12", 'N', Day(2026, 3, 28), 125, 112},
      {"01-01-12", 'N', Day(2029, 12, 31), 129, 112},  // the decade's last year
      {"01-01-13", 'N', Day(2026, 3, 28), 130, 113},   // all after today: the first year
      {"02-02-11", '\t', Day(2026, 3, 28), 119, 111},  // a birth date before its next field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chars);
    const std::string record = Field(9, c.chars, c.ninth);
    const UserDate d = DecodeUserDate(
        Bytes(reinterpret_cast<const std::uint8_t*>(record.data()), record.size()), 0, c.today);
    EXPECT_EQ(d.year, c.year);
    EXPECT_TRUE(d.yearLost);
    EXPECT_EQ(d.month, ParseDatePart(std::string_view(c.chars, 2)).value_or(0));
  }
  // A record that ends right after the field: no ninth byte, no digit.
  const std::string cut = Field(9, "03-01-12", 'N').substr(0, 9);
  EXPECT_EQ(DecodeUserDate(Bytes(reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size()), 0,
                           Day(2026, 3, 28))
                .year,
            126);
}

// The real test BBS of ProBoard 2.2 (files of 1998-12 to 2000-03): its
// sysop's last call is "03-01-10" with the attribute byte '~' after it, a
// date of the 2000s whose last digit is lost; every other date has two
// digits of the 1900s.
TEST(DecodeUserDate, TheRealTestBbs) {
  const std::string users =
      testing::ReadFile(testing::RealData("pb22-testbbs/BBS/MSGBASE/USERS.BBS"));
  ASSERT_EQ(users.size(), 7u * 1016);
  const Bytes all(reinterpret_cast<const std::uint8_t*>(users.data()), users.size());
  const doorkit::DateTime today = Day(2026, 12, 24);
  const Bytes sysop = all.subspan(2 * 1016, 1016);
  ASSERT_EQ(DecodePascal(sysop, 0, 35), "Sysop");
  const UserDate lastCall = DecodeUserDate(sysop, 425, today);
  EXPECT_EQ(lastCall.month, 3);
  EXPECT_EQ(lastCall.day, 1);
  EXPECT_EQ(lastCall.year, 109);  // 2009, the latest of 2000..2009 (2010 by two digits)
  for (std::size_t u = 0; u < 7; ++u) {
    const Bytes user = all.subspan(u * 1016, 1016);
    for (std::size_t at : {425u, 887u, 896u}) {
      if (u == 2 && at == 425) continue;
      const std::int32_t year = DecodeUserDate(user, at, today).year;
      EXPECT_TRUE((year >= 66 && year <= 99) || year == 100 || year == 110) << u << " " << at;
    }
  }
}

// The date as read step by step through texts: the plain form that
// DecodeUserDate, with its reading of the usual "MM-DD-YY" digit by digit,
// must match.
struct LiteralDate {
  std::int32_t month = 0;
  std::int32_t day = 0;
  std::int32_t year = 0;
  bool yearLost = false;
  std::string monthText;
  std::string dayText;
};

LiteralDate LiteralDecode(Bytes record, std::size_t offset, const doorkit::DateTime& today) {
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
  const bool nine = FieldFits(record.size(), offset, 9) && DecodeU8(record, offset) > 8;
  if (nine && ninth >= '0' && ninth <= '9' && FieldFits(record.size(), offset + 9, 1)) {
    date.year = ParseDatePart(characters(text, 6, 2) + static_cast<char>(ninth)).value_or(0);
  } else if (auto yy = ParseDatePart(characters(text, 6, 2))) {
    if (!nine) {
      date.year = TwoDigitYearSince1900(*yy, today.year);
    } else {
      date.yearLost = true;
      // Every year of the decade in turn, the first one last.
      date.year = *yy * 10;
      for (std::int32_t y = *yy * 10 + 9; y > *yy * 10; --y) {
        const std::tuple<int, int, int> day{1900 + y, date.month, date.day};
        if (day <= std::tuple<int, int, int>{today.year, today.month, today.day}) {
          date.year = y;
          break;
        }
      }
    }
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
    const doorkit::DateTime today = Day(static_cast<std::uint16_t>(random() % 2 == 0 ? 2026 : 1997),
                                        static_cast<std::uint16_t>(1 + random() % 12),
                                        static_cast<std::uint16_t>(1 + random() % 28));
    const LiteralDate expected = LiteralDecode(record, 0, today);
    const UserDate date = DecodeUserDate(record, 0, today);
    const std::string what(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    ASSERT_EQ(date.month, expected.month) << what;
    ASSERT_EQ(date.day, expected.day) << what;
    ASSERT_EQ(date.year, expected.year) << what;
    ASSERT_EQ(date.yearLost, expected.yearLost) << what;
    ASSERT_EQ(date.monthText, expected.monthText) << what;
    ASSERT_EQ(date.dayText, expected.dayText) << what;
  }
}

// YEAR not set (0) is the current year: it was 1900 before, so that every
// first call counted as new and every age was off by a century.
TEST(YearSettingSince1900, TwoDigitsPivotAndLongerFormsAreTakenAsYears) {
  const std::pair<int, int> cases[] = {{26, 126}, {96, 96}, {126, 126}, {2026, 126}, {1996, 96},
                                       {0, 126},  {27, 27}, {5, 105},   {-1, -1}};
  for (const auto& [setting, expected] : cases) {
    SCOPED_TRACE(setting);
    EXPECT_EQ(YearSettingSince1900(setting, 2026), expected);
  }
  EXPECT_EQ(YearSettingSince1900(96, 1997), 96);
  EXPECT_EQ(YearSettingSince1900(0, 2027), 127);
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
