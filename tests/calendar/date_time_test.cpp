/*
 * Tests the conversions between calendar dates and 32-bit counts of seconds since 1970, with the
 * weekday and the time zone offset that go with them. DateToCount adds the offset in hours and
 * CountToDate subtracts it, so a pair of calls with the same offset must cancel out. Fixed values
 * pin both directions, bad dates must be refused without touching the output, and a seeded random
 * run compares the count with a plain sum over years and months.
 */
#include "calendar/date_time.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace korvan {
namespace {

doorkit::EnvLookup WithTz(std::optional<std::string> tz) {
  return [tz](const std::string& name) -> std::optional<std::string> {
    return name == "TZ" ? tz : std::nullopt;
  };
}

TEST(TimeZoneOffset, ReadsCharactersFourToSixOfSixCharacterValues) {
  // Characters four to six must form a number: CET-01 gives -1, and a longer value is read
  // likewise. CET-1 is too short, EST5EDT has 5ED there and +24 is out of range, so these give 0.
  const std::map<std::string, int> cases = {{"CET-01", -1},  {"EST+05", 5}, {"EST005", 5},
                                            {"AUS-10", -10}, {"GMT0", 0},   {"CET-1", 0},
                                            {"EST5EDT", 0},  {"XYZ+24", 0}, {"CET-01CEST", -1}};
  for (const auto& [tz, expected] : cases) {
    SCOPED_TRACE(tz);
    TimeZone zone(WithTz(tz));
    EXPECT_EQ(zone.TimeZoneOffset(), expected);
  }
  TimeZone unset(WithTz(std::nullopt));
  EXPECT_EQ(unset.TimeZoneOffset(), 0);
}

TEST(DateToCount, KnownCounts) {
  std::int32_t count = 0;
  ASSERT_TRUE(DateToCount(0, 1997, 3, 5, 0, 0, 0, count));
  EXPECT_EQ(count, 857520000);
  // Five hours are 18000 seconds, and 857520000 + 18000 = 857538000.
  ASSERT_TRUE(DateToCount(5, 1997, 3, 5, 0, 0, 0, count));
  EXPECT_EQ(count, 857538000);
  ASSERT_TRUE(DateToCount(-1, 1997, 3, 5, 0, 0, 0, count));
  EXPECT_EQ(count, 857516400);
  ASSERT_TRUE(DateToCount(0, 2000, 2, 29, 0, 0, 0, count));
  EXPECT_EQ(count, 951782400);
}

TEST(DateToCount, RejectsInvalidDatesAndLeavesCount) {
  struct Case {
    std::uint16_t y, mo, d, h, mi, s;
  };
  // Each row breaks one limit; 1969 and 2039 lie just outside the accepted years.
  const Case cases[] = {{1999, 2, 29, 0, 0, 0}, {1997, 4, 31, 0, 0, 0}, {1997, 0, 1, 0, 0, 0},
                        {1997, 13, 1, 0, 0, 0}, {1997, 1, 0, 0, 0, 0},  {1997, 1, 1, 24, 0, 0},
                        {1997, 1, 1, 0, 60, 0}, {1997, 1, 1, 0, 0, 60}, {1969, 12, 31, 0, 0, 0},
                        {2039, 1, 1, 0, 0, 0}};
  for (const Case& c : cases) {
    // Starts from a marker value, so that a write on the failure path shows.
    std::int32_t count = 42;
    EXPECT_FALSE(DateToCount(0, c.y, c.mo, c.d, c.h, c.mi, c.s, count));
    EXPECT_EQ(count, 42);
  }
}

TEST(CountToDate, ConvertsBackAndRejectsNegative) {
  CalendarTime date;
  ASSERT_TRUE(CountToDate(0, 857520000, date));
  EXPECT_EQ(date.year, 1997);
  EXPECT_EQ(date.month, 3);
  EXPECT_EQ(date.day, 5);
  ASSERT_TRUE(CountToDate(5, 857520000, date));
  EXPECT_EQ(date.day, 4);
  EXPECT_EQ(date.hour, 19);
  EXPECT_FALSE(CountToDate(0, -1, date));
  // The largest 32-bit count falls at 03:14:07 on 19 January 2038.
  ASSERT_TRUE(CountToDate(0, 2147483647, date));
  EXPECT_EQ(date.year, 2038);
  EXPECT_EQ(date.month, 1);
  EXPECT_EQ(date.day, 19);
  EXPECT_EQ(date.hour, 3);
}

// The days before a year in closed form against the year-by-year sum.
TEST(DateToCount, ClosedFormMatchesTheYearLoop) {
  // A fixed seed gives the same dates in each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    auto year = static_cast<std::uint16_t>(1970 + random() % 69);
    auto month = static_cast<std::uint16_t>(1 + random() % 12);
    auto day = static_cast<std::uint16_t>(1 + random() % DaysInMonth(month, year));
    auto hour = static_cast<std::uint16_t>(random() % 24);
    auto offset = static_cast<std::int16_t>(static_cast<int>(random() % 47) - 23);
    std::int64_t days = 0;
    for (std::uint16_t y = 1970; y < year; ++y) days += DaysInYear(y);
    for (std::uint16_t m = 1; m < month; ++m) days += DaysInMonth(m, year);
    days += day - 1;
    // After 19 January 2038 the sum exceeds a signed 32-bit value. It wraps through the unsigned
    // type here, and DateToCount must wrap alike while returning true.
    auto expected = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(days * 86400 + (hour + offset) * 3600));
    std::int32_t count = 0;
    ASSERT_TRUE(DateToCount(offset, year, month, day, hour, 0, 0, count));
    ASSERT_EQ(count, expected) << year << "-" << month << "-" << day;
  }
}

TEST(DateToCount, RoundTripWithNegativeOffset) {
  std::int32_t count = 0;
  ASSERT_TRUE(DateToCount(-10, 2024, 7, 14, 13, 45, 12, count));
  CalendarTime date;
  ASSERT_TRUE(CountToDate(-10, count, date));
  EXPECT_EQ(date.year, 2024);
  EXPECT_EQ(date.month, 7);
  EXPECT_EQ(date.day, 14);
  EXPECT_EQ(date.hour, 13);
  EXPECT_EQ(date.minute, 45);
  EXPECT_EQ(date.second, 12);
}

TEST(WeekdayOf, MondayIsZero) {
  const struct {
    std::uint16_t year, month, day;
    int weekday;
  } cases[] = {{1970, 1, 1, 3},   {1997, 3, 3, 0},   {2000, 2, 29, 1},   {2026, 12, 24, 3},
               {2026, 12, 27, 6}, {2038, 12, 31, 4}, {1969, 12, 31, -1}, {2026, 2, 29, -1},
               {2026, 13, 1, -1}, {2039, 1, 1, -1}};
  // Weekdays run from 0 for Monday to 6 for Sunday; -1 answers a date that does not exist or a
  // year outside 1970 to 2038.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    EXPECT_EQ(WeekdayOf(c.year, c.month, c.day), c.weekday);
  }
}

}  // namespace
}  // namespace korvan
