/*
 * Fills the statistics, ProBoard and standing tables with fixed figures, worked out from loop
 * indexes instead of a random source, so each run gives the same result. The start values go in
 * first and the sample writes over them. Figures that describe the same thing are tied together by
 * hand: 10470 calls and 10 March 2024 as today return in several tables, so a change to one needs
 * the others changed too.
 */
#include "tools/support/sample_tables.h"

#include <array>
#include <cstdint>
#include <vector>

#include "calendar/date_time.h"

namespace korvan::support {
namespace {

constexpr std::array<const char*, 20> kNames = {
    "Mira Vandersteen", "Jonas Peeters", "Eva Lindqvist", "Tomasz Nowak", "Ana Ferreira",
    "Pieter de Vries",  "Lena Hoffmann", "Marco Bianchi", "Sofie Claes",  "Erik Johansson",
    "Nina Kowalski",    "Hugo Martin",   "Ilse Verbeke",  "Oscar Lund",   "Clara Schmitt",
    "Ruben Janssens",   "Petra Novak",   "Luc Dubois",    "Greta Olsen",  "Felix Wagner"};
constexpr std::array<const char*, 8> kCities = {"Gent",   "Antwerpen", "Rotterdam", "Lille",
                                                "Aachen", "Brugge",    "Utrecht",   "Leuven"};

// Midnight of the given day in seconds. Since the time is 0:00:00, callers can move by whole days
// in steps of 86400.
std::int32_t Count(int year, int month, int day) {
  std::int32_t count = 0;
  DateToCount(0, static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
              static_cast<std::uint16_t>(day), 0, 0, 0, count);
  return count;
}

// Entry 15 holds the first place and entry 1 the last; entry 0 is not written. Values drop faster
// down the list: with top 640 and step 25, place 14 gets 640 - 350 - 196 = 94. A larger step can
// take the tail below zero. The 15 places take consecutive names out of 20, so no name comes twice
// in a list.
void FillList(TopList& list, int top, int step, int offset) {
  for (int e = 15; e >= 1; --e) {
    int place = 15 - e;
    list.entries[static_cast<std::size_t>(e)] = {
        kNames[static_cast<std::size_t>((place + offset) % 20)],
        top - place * step - place * place};
  }
}

}  // namespace

void FillSampleBbs(SampleBbs& bbs) {
  Statistics& s = bbs.stats;
  // Must come before the other writes to the statistics, or the start values could replace sample
  // values.
  SetStartValues(s);
  FillList(s.users.topCalls, 1840, 97, 0);
  FillList(s.users.topDownloads, 5210, 310, 3);
  FillList(s.users.topDownloadKB, 912344, 51000, 5);
  FillList(s.users.topUploads, 640, 25, 7);  // place 15 still has uploads
  FillList(s.users.topUploadKB, 210456, 12000, 2);
  FillList(s.users.topMessages, 2950, 160, 9);
  FillList(s.online.topOnlineTime, 48210, 2800, 1);
  // Longest absence first: place 0 is 3 January 2021, place 11 is 14 December 2023. The month is 1
  // + place, so the loop has to stop at twelve entries; a thirteenth would ask for month 13.
  for (int e = 15; e >= 4; --e) {
    int place = 15 - e;
    s.users.topAbsent.entries[static_cast<std::size_t>(e)] = {
        kNames[static_cast<std::size_t>((place + 11) % 20)],
        Count(2021 + place / 4, 1 + place, 3 + place)};
  }
  bbs.standing.callerRank = {1, 4, 6, 9, 3, 2};
  bbs.standing.callerOnlineMinutes = 48210;
  bbs.standing.callerCounters = bbs.callerCounters;

  const int birthdayDays[] = {10, 10, 11, 12, 12, 13, 14, 15, 16, 17};
  // Ten entries, in slots 291 to 300, sorted by day. The key counts from 1 for today, so 17 March
  // gets 8. An age is one year lower while the birthday is still to come: born in 1960 on the 10th
  // gives 64, born in 1968 on the 11th gives 55.
  for (int j = 0; j < 10; ++j) {
    BirthdayEntry& b = s.users.birthdays[static_cast<std::size_t>(291 + j)];
    b.name = kNames[static_cast<std::size_t>((j * 3) % 20)];
    int year = 1960 + j * 4;
    std::string day = std::to_string(birthdayDays[j]);
    b.dateText = day + ".03." + std::to_string(year);
    b.daysKey = birthdayDays[j] - 9;
    b.isToday = birthdayDays[j] == 10 ? 1 : 0;
    b.age = static_cast<std::int16_t>(2024 - year - (b.isToday ? 0 : 1));
  }

  std::int32_t today = Count(2024, 3, 10);
  // Slot 28 is today and slot 1 is 27 days earlier, 12 February. Slot 29 gets tomorrow's start but
  // no calls, so it only closes the window.
  for (int i = 1; i <= 29; ++i) {
    RecentEntry& d = s.callLog.recent[static_cast<std::size_t>(i)];
    d.dayStart = today + (i - 28) * 86400;
    if (i <= 28) {
      d.dayCalls = 18 + (i * 7) % 23;
      d.daySeconds = d.dayCalls * (900 + (i * 131) % 1400);
    }
  }
  // The same array also carries the list of recent callers, in other fields of each entry; this
  // loop leaves the day figures alone.
  for (int k = 1; k <= 29; ++k) {
    RecentEntry& r = s.callLog.recent[static_cast<std::size_t>(k)];
    r.recentName = kNames[static_cast<std::size_t>((k * 7) % 20)];
    r.recentCity = kCities[static_cast<std::size_t>(k % 8)];
    r.recentDay = static_cast<std::uint8_t>(k < 20 ? 9 : 10);
    r.recentMonth = 3;
    // Minutes since midnight. For k = 1 that is 517, or 8:37, with logout at 535, or 8:55. From k
    // = 26 the sum passes 1440, hence the remainder by 24 on the hour.
    int login = 8 * 60 + k * 37;
    r.recentLogin = {static_cast<std::uint8_t>(login / 60 % 24),
                     static_cast<std::uint8_t>(login % 60), 12};
    int logout = login + 5 + (k * 13) % 50;
    r.recentLogout = {static_cast<std::uint8_t>(logout / 60 % 24),
                      static_cast<std::uint8_t>(logout % 60), 40};
    r.recentNode = 1 + k % 4;
    r.recentSpeed =
        std::array<int, 6>{2400, 14400, 28800, 33600, 19200, 9600}[static_cast<std::size_t>(k % 6)];
  }

  // Element 0 is a filler, so that the index equals the slot. The thirteen counts add up to 10470,
  // the same as systemCalls below.
  const std::int16_t speeds[] = {0,  310, 902, 45,   2410, 120, 677,
                                 98, 260, 311, 3904, 180,  44,  1209};
  int total = 0;
  for (int e = 1; e <= 13; ++e) {
    s.callLog.callsBySpeed[static_cast<std::size_t>(e)] = speeds[e];
    total += speeds[e];
  }
  s.callLog.callsBySpeed[kSpeedAll] = total;
  s.callLog.otherSpeedCalls = {{0, 420}, {33600, 600}, {57600, 189}};  // the 1209 others

  // The call log runs from 14 March 2022 to 10 March 2024: the days of each
  // calendar month in it, and each month's calls over its years.
  s.callLog.monthDays = {0, 62, 57, 59, 60, 62, 60, 62, 62, 60, 62, 60, 62};
  // January and February fall in the log only in 2023 and 2024, March in three years, the other
  // months in 2022 and 2023. The first year takes the remainder so that the shares add up: March
  // has 991 calls, split 331, 330, 330.
  for (int m = 1; m <= 12; ++m) {
    int calls = 700 + (m * 97) % 400;
    const std::vector<int> years = m <= 2   ? std::vector{2023, 2024}
                                   : m == 3 ? std::vector{2022, 2023, 2024}
                                            : std::vector{2022, 2023};
    for (std::size_t y = 0; y < years.size(); ++y) {
      const int share = calls / static_cast<int>(years.size()) +
                        (y == 0 ? calls % static_cast<int>(years.size()) : 0);
      s.callLog.yearMonthCalls[static_cast<std::size_t>(years[y] - kFirstHistoryYear)]
                              [static_cast<std::size_t>(m - 1)] = share;
    }
    s.callLog.monthCalls[0][static_cast<std::size_t>(m)] = calls;
    s.users.newUsers[static_cast<std::size_t>(m)] = 3 + (m * 5) % 11;
    int left = calls;
    // Nodes 1 to 3 get 4, 3 and 2 elevenths, rounded down, and node 4 what is left, so the four
    // add up to row 0. January: 289 + 217 + 144 + 147 = 797.
    for (int n = 1; n <= 4; ++n) {
      int share = n == 4 ? left : calls * (5 - n) / 11;
      s.callLog.monthCalls[static_cast<std::size_t>(n)][static_cast<std::size_t>(m)] = share;
      left -= share;
    }
  }

  s.users.ages.users = 420;
  for (int age = 8; age <= 80; ++age) {
    int d = age - 31;
    // A curve with its peak of 22 at age 31. It reaches 0 at 61 and would go negative after that,
    // which the next line cuts off.
    int count = 22 - d * d / 40;
    s.users.ages.ageCount[static_cast<std::size_t>(age)] = count < 0 ? 0 : count;
  }
  s.users.ages.ageSum = 420 * 33;
  s.users.ages.unknown = 12;  // of the 432 users
  // The users by their first call, from the BBS's opening in 2019.
  for (int y = 2019; y <= 2024; ++y) {
    for (int m = 1; m <= (y == 2024 ? 3 : 12); ++m) {
      s.users.yearMonthNewUsers[static_cast<std::size_t>(y - kFirstHistoryYear)]
                               [static_cast<std::size_t>(m - 1)] = (y - 2018) + (m * 5) % 7;
    }
  }

  UserTables& t = s.users;
  t.totalDownloads = 48211;
  t.totalDownloadKB = 9123456;
  t.totalUploads = 6120;
  t.totalUploadKB = 1544321;
  t.totalMessages = 38002;
  t.userCount = 432;
  t.usersByCalls = {61, 88, 72, 90, 55, 31, 23};
  SystemTables& system = s.system;
  system.systemCalls = 10470;
  system.fileGroupCount = 6;
  system.fileAreaCount = 48;
  system.indexedFileCount = 23410;
  system.messageGroupCount = 4;
  system.messageAreaCount = 37;
  // The year in these texts is counted from 1900: 122 stands for 2022, as in the count on the next
  // line.
  s.callLog.firstCallDateText = "14.3.122";
  s.callLog.firstCallDate = Count(2022, 3, 14);
  s.callLog.lastCallDateText = "10.3.124";
  s.callLog.lastCallDate = today;
  s.callLog.onlineSeconds = 10470 * 1260;
  const int levels[][2] = {{5, 12}, {10, 210}, {20, 120}, {50, 61}, {80, 11}, {100, 5}, {32000, 1}};
  for (std::size_t k = 0; k < 7; ++k) {
    system.levels[k + 1] = levels[k][0];
    t.levelUsers[k + 1] = levels[k][1];
  }
  // The call log's records: its 10470 calls by weekday and hour (evenings
  // and weekends busiest), and its extremes.
  for (std::size_t w = 0; w < 7; ++w) {
    for (std::size_t h = 0; h < 24; ++h) {
      s.callLog.records.callsByWeekdayHour[w][h] =
          static_cast<std::int32_t>((h >= 18  ? 90
                                     : h >= 8 ? 60
                                              : 12) +
                                    (w >= 5 ? 25 : 0) + (w * 7 + h * 3) % 11);
    }
  }
  s.callLog.records.busiestDay = {2023, 12, 31};
  s.callLog.records.busiestDayCalls = 61;
  s.callLog.records.longestCallName = kNames[4];
  s.callLog.records.longestCallDate = {2023, 1, 7};
  s.callLog.records.longestCallLogin = {21, 4, 9};
  s.callLog.records.longestCallSeconds = 4 * 3600 + 12 * 60 + 7;
  s.callLog.records.longestCallNode = 2;
  s.callLog.records.mostCallsName = kNames[7];
  s.callLog.records.mostCallsDate = {2024, 2, 29};
  s.callLog.records.mostCalls = 9;

  ProBoardSystem& p = bbs.system;
  p.config.sysopName = "Wim Sysop";
  p.config.bbsName = "The Harbour Light BBS";
  p.config.locationText = "Gent, Belgium";
  p.config.phoneText = "+32-9-555-0173";
  p.config.nodeCount = 4;
  // The same seven levels in the same slots, 1 to 7, as in system.levels above; keep both lists
  // equal.
  const std::uint16_t limitLevels[] = {5, 10, 20, 50, 80, 100, 32000};
  const char* groups[] = {"NEW", "USER", "USER", "PRIV", "CO", "SYSOP", "SYSOP"};
  for (std::size_t k = 0; k < 7; ++k) {
    LimitsRecord& l = p.limits[k + 1];
    l.level = limitLevels[k];
    l.timeLimit = static_cast<std::int16_t>(30 + 15 * k);
    l.downloadLimit = static_cast<std::int16_t>(500 + 1000 * k);
    l.groupText = groups[k];
    l.uploadPercent = static_cast<std::uint8_t>(k < 4 ? 10 : 0);
  }
  TimeLogRecord& log = p.timeLog;
  log.count = 731;
  log.calls = 10470;
  double hours = 0;
  for (int h = 1; h <= 24; ++h) {
    int hour = h - 1;
    int d = hour - 21;
    // Slot h stands for the hour h - 1. The peak is at 21 hours with 9400 minutes, its neighbours
    // get 4900, and hour 0 gets 420. The online hours are summed from these slots, so the two
    // agree.
    log.hourMinutes[static_cast<std::size_t>(h)] = 400 + 9000 / (1 + d * d);
    hours += log.hourMinutes[static_cast<std::size_t>(h)] / 60.0;
  }
  p.onlineHours = hours;
  for (int d = 1; d <= 7; ++d)
    log.dayMinutes[static_cast<std::size_t>(d)] = 2100 + d * 230 + (d >= 6 ? 1800 : 0);
  for (int w = 1; w <= 53; ++w)
    log.weekMinutes[static_cast<std::size_t>(w)] = 900 + (w * 211) % 700;
  p.akas[0] = {2, 292, 854, 0};
  p.akas[1] = {21, 4, 101, 0};
  p.akas[2] = {92, 101, 12, 3};
}

}  // namespace korvan::support
