#include "analysis/user_dates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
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
  ByteBuilder b(20);
  b.U8(0, length).Chars(1, chars).U8(9, static_cast<std::uint8_t>(ninth));
  return b.str();
}

// The date's texts are views into `record`.
UserDate Decode(const std::string& record, std::uint16_t year) {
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
  EXPECT_EQ(Decode(record, 1997).year, 5);
  EXPECT_EQ(Decode(record, 2026).year, 105);
  EXPECT_EQ(Decode(record, 2026).monthText, "02");
  EXPECT_EQ(Decode(record, 2026).dayText, " 3");
}

// A two-character part of a random date and what it reads as: whole, by
// its first character alone (when the length byte cuts it), and with a
// digit n after it (the year's ninth character): 10 x tens + n.
struct Part {
  std::string text;
  std::optional<std::int32_t> value;
  std::optional<std::int32_t> first;
  std::optional<std::int32_t> tens;
};

Part RandomPart(std::mt19937& random) {
  const auto d = static_cast<std::int32_t>(random() % 10);
  const std::string digit(1, static_cast<char>('0' + d));
  switch (random() % 6) {
    case 0:
      return {" " + digit, d, std::nullopt, d};
    case 1:
      return {"  ", std::nullopt, std::nullopt, 0};
    case 2:
      return {"x" + digit, std::nullopt, std::nullopt, std::nullopt};
    case 3:
      return {digit + " ", std::nullopt, d, std::nullopt};
    default: {
      const auto v = static_cast<std::int32_t>(random() % 100);
      return {{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)}, v, v / 10, v};
    }
  }
}

// Random dates made of such parts, with random length bytes, bytes after
// the field and records that end inside the field or before its ninth
// character: the numbers and texts are those the parts were made with.
TEST(DecodeUserDate, RandomDatesReadAsTheyWereWritten) {
  std::mt19937 random(17);
  const std::uint8_t lengths[] = {8, 8, 8, 9, 9, 10, 255, 0, 1, 2, 4, 5, 7};
  for (int n = 0; n < 200000; ++n) {
    const Part month = RandomPart(random);
    const Part day = RandomPart(random);
    const Part yy = RandomPart(random);
    const std::uint8_t length = lengths[random() % std::size(lengths)];
    const auto ninth =
        static_cast<std::uint8_t>(random() % 2 == 0 ? '0' + random() % 10 : random());
    std::vector<std::uint8_t> bytes = {length};
    for (char c : month.text + "-" + day.text + "/" + yy.text)
      bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(ninth);
    bytes.push_back(' ');
    const std::size_t size = random() % 5 == 0 ? random() % bytes.size() : bytes.size();
    const auto year = static_cast<std::uint16_t>(random() % 2 == 0 ? 2026 : 1997);

    // The characters the length byte lets stand (none when the field does
    // not fit), and what a part starting at `from` reads as among them.
    const std::size_t shown = size < 9 ? 0 : std::min<std::size_t>(length, 8);
    auto read = [shown](const Part& part, std::size_t from) {
      if (shown >= from + 2) return part.value;
      if (shown == from + 1) return part.first;
      return std::optional<std::int32_t>();
    };
    const std::string text(bytes.begin() + 1,
                           bytes.begin() + 1 + static_cast<std::ptrdiff_t>(shown));
    std::int32_t expectedYear = 0;
    if (length > 8 && size >= 10 && ninth >= '0' && ninth <= '9') {
      if (yy.tens) expectedYear = *yy.tens * 10 + (ninth - '0');
    } else if (auto v = read(yy, 6)) {
      expectedYear = year >= 2000 && *v <= year % 100 ? 100 + *v : *v;
    }

    const UserDate date = DecodeUserDate(Bytes(bytes.data(), size), 0, year);
    const std::string what(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    ASSERT_EQ(date.month, read(month, 0).value_or(0)) << what;
    ASSERT_EQ(date.day, read(day, 3).value_or(0)) << what;
    ASSERT_EQ(date.year, expectedYear) << what << " " << year;
    ASSERT_EQ(date.monthText, text.substr(0, 2)) << what;
    ASSERT_EQ(date.dayText, shown > 3 ? text.substr(3, 2) : "") << what;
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
