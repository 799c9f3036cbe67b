// The demo BBS: a population of users with long-tailed habits, a call log of
// two years with a daily and a weekly rhythm, and the files that go with it.

#include "demo_bbs.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <queue>
#include <system_error>
#include <unordered_set>

#include "demo_internal.h"
#include "demo_tables.h"

namespace korvan::demo {

// Counts years from March, so that a leap day is the last day of its year and the month starts
// follow one formula. An era is 400 years or 146097 days, and 719468 moves day 0 to 1970-01-01.
// For that date y is 1969, era 4, yoe 369, mp 10, doy 306 and doe 135080, and 584388 + 135080 -
// 719468 gives 0.
std::int64_t DaysFromCivil(const CivilDate& date) {
  const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (date.month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  // The leap days have to come out before the division by 365, or they would push the result into
  // a later year. For 1970-01-01, doe 135080 gives (135080 - 92 + 3 - 0) / 365 = 369.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const auto year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return CivilDate{year, month, day};
}

namespace {

constexpr int kSpanDays = 730;         // the call log covers two years
constexpr int kOpenDaysBefore = 2920;  // the BBS opened eight years ago
constexpr int kSecondsPerDay = 86400;

// Share of the calls per hour, 00:00 first: a night trough and an evening
// peak; at weekends the day hours are busier.
constexpr std::array<double, 24> kHourWeekday = {5.0, 3.5, 2.2, 1.4, 0.9, 0.8, 1.2, 2.0,
                                                 2.8, 3.2, 3.4, 3.6, 4.0, 3.8, 3.7, 3.9,
                                                 4.4, 5.0, 5.8, 6.8, 7.8, 8.4, 8.0, 6.6};
constexpr std::array<double, 24> kHourWeekend = {6.2, 4.6, 3.0, 1.8, 1.0, 0.8, 0.9, 1.3,
                                                 2.4, 4.0, 5.2, 5.6, 5.8, 5.6, 5.5, 5.6,
                                                 5.6, 5.8, 6.2, 6.8, 7.6, 8.2, 8.0, 7.0};
// Monday first.
constexpr std::array<double, 7> kWeekdayFactor = {0.90, 0.87, 0.92, 0.95, 1.06, 1.38, 1.30};

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
int DaysInMonth(int month, int year) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}
// Monday = 0; day 0 (1970-01-01) was a Thursday.
int WeekdayOf(std::int64_t day) { return static_cast<int>(((day % 7) + 7 + 3) % 7); }

// Index into the 53 week slots: days 1-7 of the year are week 1 in slot 2,
// and week 53 (the last day or two) goes to slot 1.
int WeekSlotOf(std::int64_t day) {
  const CivilDate date = CivilFromDays(day);
  const std::int64_t dayOfYear = day - DaysFromCivil(CivilDate{date.year, 1, 1});
  // dayOfYear counts from 0: days 0 to 6 give index 1, days 357 to 363 index 52, and days 364 and
  // 365 wrap to index 0.
  return static_cast<int>((dayOfYear / 7 + 1) % 53);
}

// Turns 24 hourly weights into running sums, which map a second of the day to the weight before it
// (At) and back (SecondAt), evenly within an hour. Build has to run first: with all sums at 0,
// SecondAt would place every login at 23:00.
struct HourCurve {
  std::array<double, 25> cumulative{};
  void Build(const std::array<double, 24>& weights) {
    for (std::size_t h = 0; h < 24; ++h) cumulative[h + 1] = cumulative[h] + weights[h];
  }
  double total() const { return cumulative[24]; }
  double At(int second) const {
    const auto h = static_cast<std::size_t>(std::clamp(second / 3600, 0, 23));
    return cumulative[h] + (cumulative[h + 1] - cumulative[h]) * (second % 3600) / 3600.0;
  }
  // Finds the hour that holds x and interpolates in it. On the weekday curve, x = 6.75 lies past
  // the 5.0 of hour 0 and halfway into the 3.5 of hour 1, which gives 5400, or 01:30. An x equal
  // to the total is held to the last second of the day.
  int SecondAt(double x) const {
    std::size_t h = 0;
    while (h < 23 && cumulative[h + 1] <= x) ++h;
    const double width = cumulative[h + 1] - cumulative[h];
    const double frac = width > 0 ? (x - cumulative[h]) / width : 0.0;
    return std::clamp(static_cast<int>(h) * 3600 + static_cast<int>(frac * 3600.0), 0,
                      kSecondsPerDay - 1);
  }
};

// Picks an index from a table of cumulative weights.
template <typename Table>
std::size_t PickWeighted(const Table& table, Random& random) {
  // An entry is drawn in proportion to its weight: with weights 3 and 1, x from 0 to 2 picks index
  // 0 and x = 3 picks index 1. The total must be above 0 and fit in 32 bits.
  std::uint32_t total = 0;
  for (const auto& entry : table) total += entry.weight;
  auto x = static_cast<std::uint32_t>(random.Below(total));
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (x < table[i].weight) return i;
    x -= table[i].weight;
  }
  return table.size() - 1;
}

int LevelMinutes(std::uint16_t security) {
  for (const Level& level : kLevels) {
    if (level.level == security) return level.dailyMinutes;
  }
  return 60;
}

// The dates that the steps share, in days since 1970-01-01. The log runs from spanStart through
// today, both included. callsPerWeightDay can be set only once the users exist, since it depends
// on their weights and active days.
struct Plan {
  std::int32_t today = 0;
  std::int32_t spanStart = 0;
  std::int32_t openDay = 0;
  int todayEndSecond = 0;
  double callsPerWeightDay = 0;  // expected calls per unit of weight and active day
};

// Returns a name that is not yet in taken and adds it there. The first two tries are plain, the
// next four add a middle initial, and later ones a second surname, so the choice widens as names
// run out. The loop has no limit and counts on the name tables to leave room.
std::string DrawName(Random& random, std::unordered_set<std::string>& taken) {
  for (int attempt = 0;; ++attempt) {
    std::string name(kFirstNames[random.Below(kFirstNames.size())]);
    name += ' ';
    if (attempt >= 2 && attempt < 6) {
      name += static_cast<char>('A' + random.Below(26));
      name += ". ";
    }
    name += kLastNames[random.Below(kLastNames.size())];
    if (attempt >= 6) {
      name += '-';
      name += kLastNames[random.Below(kLastNames.size())];
    }
    if (name.size() <= 35 && taken.insert(name).second) return name;
  }
}

CivilDate DrawBirth(Random& random, const CivilDate& today) {
  // A retro BBS draws an older crowd, with some younger callers.
  const double pick = random.Uniform();
  double age = pick < 0.68   ? 52 + 9 * random.Normal()
               : pick < 0.90 ? 37 + 7 * random.Normal()
                             : 23 + 5 * random.Normal();
  age = std::clamp(age, 13.0, 88.0);
  CivilDate birth;
  birth.year = today.year - static_cast<int>(age);
  birth.month = 1 + static_cast<int>(random.Below(12));
  // No one is born on 29 February here; the one birthday of today may be.
  const int days = birth.month == 2 ? 28 : DaysInMonth(birth.month, birth.year);
  birth.day = 1 + static_cast<int>(random.Below(static_cast<std::uint64_t>(days)));
  return birth;
}

// Draws the traits of each user; levels, calls and totals come later. The order of the draws is
// part of the result: one more or one fewer changes what the same seed gives from there on. The
// final sort must stay, because PickCaller takes index 0 for the sysop and CallLogWriter::Write
// meets the registrations in this order.
std::vector<DemoUser> BuildUsers(const DemoOptions& options, const Plan& plan, Random& random) {
  const CivilDate today = CivilFromDays(plan.today);
  std::vector<DemoUser> users(static_cast<std::size_t>(options.users));
  std::unordered_set<std::string> taken;
  taken.reserve(users.size() * 2);
  taken.insert(std::string(kSysopName));
  for (std::size_t i = 0; i < users.size(); ++i) {
    DemoUser& u = users[i];
    u.role = i == 0                ? Role::kSysop
             : i <= 3              ? Role::kStaff
             : random.Chance(0.25) ? Role::kTourist
                                   : Role::kRegular;
    u.name = u.role == Role::kSysop ? std::string(kSysopName) : DrawName(random, taken);
    if (random.Chance(0.3)) u.handle = kHandles[random.Below(kHandles.size())];
    u.place =
        static_cast<std::uint16_t>(u.role == Role::kSysop ? 0 : PickWeighted(kPlaces, random));
    u.speed = static_cast<std::uint8_t>(PickWeighted(kSpeeds, random));
    const std::int32_t range = plan.today - plan.openDay;
    switch (u.role) {
      case Role::kSysop:
        u.firstDay = plan.openDay;
        u.lastActiveDay = plan.today;
        u.weight = 20;
        break;
      case Role::kStaff:
        u.firstDay = plan.openDay + 1 + static_cast<std::int32_t>(random.Below(120));
        u.lastActiveDay = plan.today;
        u.weight = 5 + 5 * random.Uniform();
        break;
      case Role::kTourist:
      case Role::kRegular: {
        // Registrations grow over the years.
        const double x = std::sqrt(random.Uniform());
        // The square root favours late days: a draw of 0.25 gives x = 0.5, so only a quarter of
        // these users join in the first half of the range. The added 1 keeps them behind the
        // sysop.
        u.firstDay = std::min(plan.today, plan.openDay + 1 + static_cast<std::int32_t>(x * range));
        if (u.role == Role::kTourist) {
          u.lastActiveDay = u.firstDay;
        } else if (random.Chance(0.35)) {
          // An exponential stay with a mean of 360 days on top of 30: a draw of 0.5 gives about
          // 280 days. A draw of 0 would have an infinite logarithm.
          const double stay = 30 - 360 * std::log(random.UniformOpen());
          u.lastActiveDay =
              static_cast<std::int32_t>(std::min<double>(plan.today, u.firstDay + stay));
        } else {
          u.lastActiveDay = plan.today;
        }
        // A long tail of heavy callers: a draw of 0.5 gives a weight of about 1.8, 0.01 about 46,
        // and 0.001 would give 316 but is cut to 120. The tourist's 0 keeps them out of the draw
        // in PickCaller.
        u.weight = u.role == Role::kTourist
                       ? 0
                       : std::min(120.0, std::pow(random.UniformOpen(), -1 / 1.2));
        break;
      }
    }
    const bool staff = u.role == Role::kSysop || u.role == Role::kStaff;
    u.downloadRate = std::min(8.0, random.LogNormal(0.45, 1.0));
    // The rates are mean counts per call, used by Transfer and FinishUsers. Staff and 15 percent
    // of the others may reach 3 uploads a call, the rest 0.5.
    u.uploadRate = staff || random.Chance(0.15) ? std::min(3.0, random.LogNormal(0.2, 0.8))
                                                : std::min(0.5, random.LogNormal(0.008, 1.0));
    u.messageRate = staff                ? random.LogNormal(1.5, 0.5)
                    : random.Chance(0.4) ? random.LogNormal(0.03, 0.8)
                                         : std::min(10.0, random.LogNormal(0.5, 1.0));
    u.fileKb = random.LogNormal(320, 0.6);
    u.birth = DrawBirth(random, today);
    u.sex = static_cast<std::uint8_t>(random.Chance(0.1) ? 0 : 1 + random.Below(2));
    u.avatar = random.Chance(0.12);
    if (random.Chance(0.55)) {
      u.streetNumber = static_cast<std::uint16_t>(1 + random.Below(999));
      u.street = static_cast<std::uint16_t>(random.Below(kStreets.size()));
    }
    u.phoneNumber = static_cast<std::uint16_t>(random.Below(10000));
    u.passwordCrc = static_cast<std::uint32_t>(random.Next());
  }
  // ProBoard appends new users: the file is in order of registration, and
  // the sysop, who opened the BBS, comes first.
  std::stable_sort(users.begin(), users.end(),
                   [](const DemoUser& a, const DemoUser& b) { return a.firstDay < b.firstDay; });
  return users;
}

bool SameMonthDay(const CivilDate& a, const CivilDate& b) {
  return a.month == b.month && a.day == b.day;
}

// Exactly one birthday today, and a few in the coming week.
std::size_t ArrangeBirthdays(std::vector<DemoUser>& users, const Plan& plan, Random& random) {
  const CivilDate today = CivilFromDays(plan.today);
  std::vector<std::size_t> regulars;
  for (std::size_t i = 0; i < users.size(); ++i) {
    if (users[i].role == Role::kRegular) regulars.push_back(i);
    while (SameMonthDay(users[i].birth, today)) users[i].birth = DrawBirth(random, today);
  }
  if (regulars.empty()) {
    for (std::size_t i = 1; i < users.size(); ++i) regulars.push_back(i);
  }
  const std::size_t celebrant = regulars[random.Below(regulars.size())];
  CivilDate& birth = users[celebrant].birth;
  // Only month and day are replaced, which keeps the age group. If today is 29 February, the year
  // then goes back to a leap year: 1971 becomes 1968.
  birth.month = today.month;
  birth.day = today.day;
  while (birth.month == 2 && birth.day == 29 && !IsLeap(birth.year)) --birth.year;

  std::size_t coming = 0;
  for (const DemoUser& u : users) {
    for (int k = 1; k <= 7; ++k) {
      if (SameMonthDay(u.birth, CivilFromDays(plan.today + k))) ++coming;
    }
  }
  // At least 3 birthdays, or one user in 90: 900 users give 10. It is a target and not a promise,
  // since the loop stops after four tries for each one wanted.
  const std::size_t wanted = std::max<std::size_t>(3, users.size() / 90);
  for (std::size_t n = 0; coming < wanted && n < 4 * wanted; ++n) {
    const std::size_t i = regulars[random.Below(regulars.size())];
    if (i == celebrant) continue;
    const CivilDate day =
        CivilFromDays(plan.today + 1 + static_cast<std::int64_t>(random.Below(7)));
    if (day.month == 2 && day.day == 29 && !IsLeap(users[i].birth.year)) continue;
    users[i].birth.month = day.month;
    users[i].birth.day = day.day;
    ++coming;
  }
  return celebrant;
}

std::int32_t ActiveDaysInLog(const DemoUser& u, const Plan& plan) {
  // The registration call is counted apart; the weight draws the calls after it.
  const std::int32_t from = std::max(u.firstDay + 1, plan.spanStart);
  // Must count the same days as the test in PickCaller: after firstDay, up to and including
  // lastActiveDay. A user registered on day 10 of the log and last active on day 19 has 9; a
  // tourist has 0.
  return std::max(0, u.lastActiveDay - from + 1);
}

// Levels follow how much a user is expected to call and what they do.
void AssignSecurity(std::vector<DemoUser>& users, const Plan& plan, Random& random) {
  for (DemoUser& u : users) {
    // Expected calls over the whole membership and not only the log, with 1 for the registration.
    // This needs callsPerWeightDay, and MakeCall needs the level chosen here, so it runs between
    // the two.
    const double expected = 1 + plan.callsPerWeightDay * u.weight * (u.lastActiveDay - u.firstDay);
    const std::int32_t age = plan.today - u.firstDay;
    if (u.role == Role::kSysop) {
      u.security = kSysopLevel;
    } else if (u.role == Role::kStaff) {
      u.security = kStaffLevel;
    } else if (random.Chance(0.01)) {
      u.security = kTwitLevel;
    } else if (u.role == Role::kTourist || expected < 3) {
      u.security = age < 120 ? kNewLevel : kValidatedLevel;
    } else if (expected < 15) {
      u.security = kValidatedLevel;
    } else if (u.uploadRate > 0.2) {
      // The order of the tests decides: 500 expected calls with an upload rate of 0.3 end here and
      // are not tried for the VIP level. A Chance is drawn only by users who get that far.
      u.security = kUploaderLevel;
    } else if (expected > 400 && random.Chance(0.35)) {
      u.security = kVipLevel;
    } else if (random.Chance(0.01)) {
      u.security = kPatronLevel;
    } else {
      u.security = kRegularLevel;
    }
  }
}

struct DayInfo {
  CivilDate date;
  int weekday = 0;
  int weekSlot = 0;
};

// Simulates the calls in order of login, adds each one to its user and to the totals, and writes
// the records in order of logout. The options, plan, users and random stream are held by reference
// and must outlive the object. eligible_ holds indexes into users, so the vector must not be
// reordered after construction. An object serves for one Write, since busyUntil_ is not reset.
class CallLogWriter {
 public:
  CallLogWriter(const DemoOptions& options, const Plan& plan, std::vector<DemoUser>& users,
                Random& random)
      : options_(options),
        plan_(plan),
        users_(users),
        random_(random),
        busyUntil_(static_cast<std::size_t>(options.nodes), 0) {
    weekday_.Build(kHourWeekday);
    weekend_.Build(kHourWeekend);
    // Two days more than the log, so that minutes after midnight of a late call still find their
    // weekday and week.
    for (int i = 0; i < kSpanDays + 2; ++i) {
      const std::int64_t day = plan.spanStart + i;
      days_.push_back(DayInfo{CivilFromDays(day), WeekdayOf(day), WeekSlotOf(day)});
    }
    // Users who may be drawn for a call in the log, by weight.
    for (std::size_t i = 0; i < users.size(); ++i) {
      if (users[i].weight > 0 && ActiveDaysInLog(users[i], plan) > 0) {
        eligible_.push_back(i);
        cumulative_.push_back((cumulative_.empty() ? 0 : cumulative_.back()) + users[i].weight);
      }
    }
  }

  // Goes through the days, draws login times in rising order and gives each to a new registrant or
  // a known caller. Finished records wait in pending until their turn. written is advanced and not
  // reset, so the caller has to pass 0.
  Status Write(const std::filesystem::path& path, TimeLogTotals& totals, std::int64_t& written) {
    RecordSink sink;
    if (Status status = sink.Open(path); !status.ok()) return status;
    const std::vector<std::int64_t> perDay = CallsPerDay();
    std::size_t nextRegistrant = 0;
    while (nextRegistrant < users_.size() && users_[nextRegistrant].firstDay < plan_.spanStart) {
      ++nextRegistrant;
    }
    std::int32_t firstCallDay = -1;
    // The calls in progress, ended first on top (at most a few per node).
    const auto endsLater = [](const Pending& a, const Pending& b) {
      // priority_queue puts the greatest element on top, so the comparison is reversed to bring up
      // the earliest logout. Equal times go by order of login.
      return a.logoutAt != b.logoutAt ? a.logoutAt > b.logoutAt : a.order > b.order;
    };
    std::priority_queue<Pending, std::vector<Pending>, decltype(endsLater)> pending(endsLater);
    for (int di = 0; di < kSpanDays; ++di) {
      const std::int32_t day = plan_.spanStart + di;
      std::vector<std::size_t> registrants;
      while (nextRegistrant < users_.size() && users_[nextRegistrant].firstDay == day) {
        registrants.push_back(nextRegistrant++);
      }
      const std::int64_t count = perDay[static_cast<std::size_t>(di)];
      if (count > 0 && firstCallDay < 0) firstCallDay = day;
      const HourCurve& curve =
          days_[static_cast<std::size_t>(di)].weekday >= 5 ? weekend_ : weekday_;
      const double upper = day == plan_.today ? curve.At(plan_.todayEndSecond) : curve.total();
      // Registrants beyond the day's calls lost their first call from the log.
      std::size_t registrantsLeft =
          std::min<std::size_t>(registrants.size(), static_cast<std::size_t>(count));
      std::size_t registrantIndex = 0;
      double previous = 0;  // ascending uniform order statistics give sorted logins
      for (std::int64_t k = 0; k < count; ++k) {
        const auto remaining = static_cast<double>(count - k);
        // Draws the least of the remaining uniform values directly, so the times need no sorting
        // or storing. With 2 calls, a draw of 0.25 gives 1 - sqrt(0.25) = 0.5, and then a draw of
        // 0.5 gives 1 - 0.5 * 0.5 = 0.75.
        previous = 1 - (1 - previous) * std::pow(random_.UniformOpen(), 1 / remaining);
        const int login = curve.SecondAt(previous * upper);
        // Scatters the registrations over the day's calls: with 4 calls and 2 registrants left,
        // the chance is 2 in 4. Once as many calls as registrants remain, the test is true each
        // time, so none is left over.
        const bool registration =
            registrantsLeft > 0 &&
            random_.Below(static_cast<std::uint64_t>(count - k)) < registrantsLeft;
        std::size_t who = 0;
        if (registration) {
          who = registrants[registrantIndex++];
          --registrantsLeft;
        } else {
          who = PickCaller(day);
        }
        // ProBoard logs a call when it ends: calls that ended before this
        // login go first.
        const std::int64_t loginAt = static_cast<std::int64_t>(di) * kSecondsPerDay + login;
        // Later logins are no earlier than this one, so what has ended by now can be written.
        // Calls still running wait, as a later one may end before them.
        while (!pending.empty() && pending.top().logoutAt <= loginAt) {
          sink.Append(pending.top().record);
          pending.pop();
        }
        Pending call;
        call.logoutAt = MakeCall(di, login, registration, users_[who], call.record, totals);
        call.order = written++;
        pending.push(call);
      }
    }
    for (; !pending.empty(); pending.pop()) sink.Append(pending.top().record);
    totals.daysLogged = firstCallDay < 0 ? 0 : plan_.today - firstCallDay + 1;
    return sink.Close();
  }

 private:
  // A finished record that waits for its turn. logoutAt counts seconds from the start of the log,
  // not of the day, so calls that run past midnight sort correctly.
  struct Pending {
    std::int64_t logoutAt = 0;
    std::int64_t order = 0;
    std::array<std::uint8_t, kCallRecordSize> record{};
  };

  // The calls of each day: a growing trend, the week's rhythm, winters a
  // little busier, some noise; rounded so that they add up to the total.
  std::vector<std::int64_t> CallsPerDay() {
    std::vector<double> weights(kSpanDays);
    for (int di = 0; di < kSpanDays; ++di) {
      const DayInfo& info = days_[static_cast<std::size_t>(di)];
      const std::int64_t day = plan_.spanStart + di;
      const double dayOfYear =
          static_cast<double>(day - DaysFromCivil(CivilDate{info.date.year, 1, 1}));
      // The trend climbs from 0.75 to almost 1.25 over the log; the cosine adds up to 12 percent
      // around 16 January and takes as much off in July.
      double w = kWeekdayFactor[static_cast<std::size_t>(info.weekday)] *
                 (0.75 + 0.5 * di / kSpanDays) *
                 (1 + 0.12 * std::cos(6.283185307179586 * (dayOfYear - 15) / 365.25)) *
                 random_.LogNormal(1.0, 0.15);
      if (day == plan_.today) {
        const HourCurve& curve = info.weekday >= 5 ? weekend_ : weekday_;
        w *= curve.At(plan_.todayEndSecond) / curve.total();
      }
      weights[static_cast<std::size_t>(di)] = w;
    }
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    std::vector<std::int64_t> perDay(kSpanDays, 0);
    double running = 0;
    std::int64_t assigned = 0;
    for (std::size_t i = 0; i < perDay.size(); ++i) {
      running += weights[i];
      // Rounds the running total and not each day, so that errors do not pile up: 10 calls over
      // three equal days have targets 3, 7 and 10 and give 3, 4 and 3. The last day aims at the
      // full number, which makes the sum exact.
      const std::int64_t target =
          i + 1 == perDay.size()
              ? options_.calls
              : std::llround(static_cast<double>(options_.calls) * running / total);
      perDay[i] = std::max<std::int64_t>(0, target - assigned);
      assigned += perDay[i];
    }
    return perDay;
  }

  // A caller by weight among the users active that day (registered before
  // it and not yet gone); the sysop when the draw keeps missing.
  std::size_t PickCaller(std::int32_t day) {
    if (cumulative_.empty()) return 0;
    for (int attempt = 0; attempt < 64; ++attempt) {
      // Weights 2, 3 and 5 have the sums 2, 5 and 10, so x = 4.9 finds the second user. Someone
      // not active that day leads to a new draw, which keeps the proportions among those who are.
      const double x = random_.Uniform() * cumulative_.back();
      const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), x);
      const std::size_t who = eligible_[std::min<std::size_t>(
          static_cast<std::size_t>(it - cumulative_.begin()), eligible_.size() - 1)];
      if (users_[who].firstDay < day && users_[who].lastActiveDay >= day) return who;
    }
    return 0;
  }

  // Files and kilobytes of one direction of one call, within what the line
  // can carry in the session.
  void Transfer(double rate, double fileKb, std::uint32_t speed, int seconds, std::uint32_t& files,
                std::uint32_t& kb) {
    files = random_.Poisson(rate);
    double total = 0;
    for (std::uint32_t f = 0; f < files; ++f)
      total += std::max(1.0, random_.LogNormal(fileKb, 0.9));
    if (speed != 0) {
      // Ten bits on the line per byte, used at 85 percent: 28800 bps for 600 seconds carry about
      // 1434 KB. Four files of 2000 KB together are cut to 4 * 1434 / 2000, rounded down to 2
      // files, and 1434 KB. If no whole file fits, the kilobytes become 0 too.
      const double capacity = seconds * (speed / 10.0) * 0.85 / 1024.0;
      if (total > capacity) {
        files = static_cast<std::uint32_t>(files * capacity / total);
        total = files == 0 ? 0 : capacity;
      }
    }
    kb = static_cast<std::uint32_t>(std::llround(total));
  }

  // Makes one call and returns when it ends, in seconds from the log's start.
  std::int64_t MakeCall(int di, int login, bool registration, DemoUser& u,
                        std::array<std::uint8_t, kCallRecordSize>& record, TimeLogTotals& totals) {
    const std::int32_t day = plan_.spanStart + di;
    CallRecord call;
    call.date = days_[static_cast<std::size_t>(di)].date;
    call.loginSecond = login;
    // The registration call is logged at the newcomer's level, whatever level AssignSecurity has
    // given the user.
    call.level = registration ? kNewLevel : u.security;
    const bool local = u.role == Role::kSysop && random_.Chance(0.8);
    call.speed = local                  ? 0
                 : random_.Chance(0.88) ? kSpeeds[u.speed].bps
                                        : kSpeeds[PickWeighted(kSpeeds, random_)].bps;
    double seconds = registration ? 420 + static_cast<double>(random_.Below(1320))
                                  : random_.LogNormal(u.role == Role::kSysop ? 1500 : 780, 0.8);
    const int limit = LevelMinutes(call.level);
    // A call stays within the daily minutes of its level and within 4 hours. std::clamp needs a
    // lower bound no higher than the upper one, so a level must allow at least one minute.
    seconds = std::clamp(seconds, 40.0, std::min(4 * 3600.0, limit * 60.0));
    // Today's calls have all ended by the end of the log.
    if (day == plan_.today && login + seconds > plan_.todayEndSecond) {
      seconds = std::max(30.0, (plan_.todayEndSecond - login) * (0.2 + 0.75 * random_.Uniform()));
    }
    const int duration = static_cast<int>(seconds);
    // Wraps at midnight: a login at 86000 with 900 seconds ends at 500. The time returned below
    // does not wrap.
    call.logoutSecond = (login + duration) % kSecondsPerDay;

    // Hunt group: the first free node takes the call.
    const std::int64_t start = static_cast<std::int64_t>(di) * kSecondsPerDay + login;
    std::size_t node = 0;
    // If no node is free, the loop ends on the one that gets free soonest, the lower number on a
    // tie, and the call keeps its login time.
    for (std::size_t n = 0; n < busyUntil_.size(); ++n) {
      if (busyUntil_[n] <= start) {
        node = n;
        break;
      }
      if (busyUntil_[n] < busyUntil_[node]) node = n;
    }
    busyUntil_[node] = start + duration + 45;
    call.node = static_cast<std::uint16_t>(node + 1);

    std::uint32_t filesDown = 0;
    std::uint32_t filesUp = 0;
    Transfer(registration ? 0.3 : u.downloadRate, u.fileKb, call.speed, duration, filesDown,
             call.kbDown);
    Transfer(registration ? 0.0 : u.uploadRate, u.fileKb, call.speed, duration, filesUp, call.kbUp);
    const std::uint32_t messages = std::min<std::uint32_t>(20, random_.Poisson(u.messageRate));
    call.yells = random_.Chance(0.02) ? 1 : 0;

    const int minutes = std::max(1, (duration + 30) / 60);
    // Each minute online counts in the hour, weekday and week it starts in;
    // the minutes are added an hour at a time.
    for (int m = 0; m < minutes;) {
      const std::int64_t t = start + 60LL * m;
      const std::int64_t secondOfHour = t % 3600;
      // The minutes that start in this hour, rounded up. A call of 25 minutes that begins at 50:30
      // past the hour has (570 + 59) / 60 = 10 here and 15 in the next. The result is at least 1,
      // so the loop moves on.
      const int inHour =
          std::min<int>(minutes - m, static_cast<int>((3600 - secondOfHour + 59) / 60));
      const auto dayIndex = static_cast<std::size_t>(t / kSecondsPerDay);
      const DayInfo& info = days_[std::min(dayIndex, days_.size() - 1)];
      totals.hourMinutes[static_cast<std::size_t>(t % kSecondsPerDay / 3600)] += inHour;
      totals.dayMinutes[static_cast<std::size_t>(info.weekday)] += inHour;
      totals.weekMinutes[static_cast<std::size_t>(info.weekSlot)] += inHour;
      m += inHour;
    }
    if (call.speed != 0) ++totals.remoteCalls;

    ++u.logCalls;
    u.downloads += filesDown;
    u.uploads += filesUp;
    u.downloadKb += call.kbDown;
    u.uploadKb += call.kbUp;
    u.messages += messages;
    u.minutes += static_cast<std::uint32_t>(minutes);
    if (day == plan_.today) {
      u.todayKb += call.kbDown;
      u.todayMinutes += static_cast<std::uint32_t>(minutes);
    }
    // Calls are made in order of login, so the latest one leaves its date here. FinishUsers takes
    // a negative day as no call in the log.
    u.lastCallDay = day;
    u.lastCallSecond = login;
    EncodeCallRecord(call, u, record);
    return start + duration;
  }

  const DemoOptions& options_;
  const Plan& plan_;
  std::vector<DemoUser>& users_;
  Random& random_;
  HourCurve weekday_;
  HourCurve weekend_;
  std::vector<DayInfo> days_;
  std::vector<std::size_t> eligible_;
  std::vector<double> cumulative_;
  std::vector<std::int64_t> busyUntil_;
};

// The calls before the log, and the dates of users who are not in it.
void FinishUsers(std::vector<DemoUser>& users, const Plan& plan, Random& random) {
  // Has to run after the log is written, because it reads the logCalls and lastCallDay that
  // MakeCall leaves in the users.
  HourCurve evening;
  evening.Build(kHourWeekday);
  for (DemoUser& u : users) {
    std::uint32_t prior = 0;
    if (u.firstDay < plan.spanStart) {
      // Active days after registration and before the log. A rate of 0.02, a weight of 5 and 300
      // days give 1 + 30 = 31 earlier calls, the 1 being the registration.
      const std::int32_t before = std::min(u.lastActiveDay, plan.spanStart - 1) - u.firstDay;
      prior = 1 + static_cast<std::uint32_t>(
                      std::llround(plan.callsPerWeightDay * u.weight * std::max(0, before)));
    } else if (u.logCalls == 0) {
      prior = 1;  // the first call, lost from a crowded day of the log
    }
    u.calls = u.logCalls + prior;
    const auto expected = [prior](double perCall) {
      return static_cast<std::uint32_t>(std::llround(prior * perCall));
    };
    const std::uint32_t downloads = expected(u.downloadRate);
    const std::uint32_t uploads = expected(u.uploadRate);
    u.downloads += downloads;
    u.uploads += uploads;
    u.downloadKb += static_cast<std::uint32_t>(std::llround(downloads * u.fileKb));
    u.uploadKb += static_cast<std::uint32_t>(std::llround(uploads * u.fileKb));
    u.messages += expected(u.messageRate);
    u.minutes += prior * 14;
    // Users without a call in the log must not seem to have been active in it: their last day
    // moves back to before the log, or to the registration day if that lies within it.
    if (u.lastCallDay < 0) {
      u.lastActiveDay =
          u.firstDay < plan.spanStart ? std::min(u.lastActiveDay, plan.spanStart - 1) : u.firstDay;
      u.lastCallSecond = evening.SecondAt(random.Uniform() * evening.total());
    }
  }
}

// A caller for the demo session: an ordinary user with some of everything.
std::size_t ChooseDemoCaller(const std::vector<DemoUser>& users) {
  // The preset is index 4, or the last user of a shorter list, which must not be empty. A regular
  // of fitting level with more than one call can replace it; the first to meet all the conditions
  // is returned at once.
  std::size_t fallback = users.size() > 4 ? 4 : users.size() - 1;
  for (std::size_t i = 0; i < users.size(); ++i) {
    const DemoUser& u = users[i];
    if (u.role != Role::kRegular || u.security < kValidatedLevel || u.security > kVipLevel)
      continue;
    if (fallback == 4 && u.calls > 1) fallback = i;
    if (u.calls >= 25 && u.calls <= 600 && u.downloads > 0 && u.uploads > 0 && u.messages > 0 &&
        u.name.size() <= 23 && u.lastCallDay >= 0) {
      return i;
    }
  }
  return fallback;
}

// Record i of both files belongs to the same user, so the two must be written in the same order
// and without gaps.
Status WriteUserFiles(const std::filesystem::path& msgbase, const std::vector<DemoUser>& users,
                      std::int32_t today) {
  RecordSink usersFile;
  RecordSink extFile;
  if (Status s = usersFile.Open(msgbase / "USERS.BBS"); !s.ok()) return s;
  if (Status s = extFile.Open(msgbase / "USERSPB.BBS"); !s.ok()) return s;
  std::array<std::uint8_t, kUserRecordSize> record{};
  std::array<std::uint8_t, kUserExtRecordSize> ext{};
  for (std::size_t i = 0; i < users.size(); ++i) {
    EncodeUserRecord(users[i], static_cast<std::uint32_t>(i), today, record);
    usersFile.Append(record);
    EncodeUserExtRecord(users[i], ext);
    extFile.Append(ext);
  }
  if (Status s = usersFile.Close(); !s.ok()) return s;
  return extFile.Close();
}

Status WriteDoor32(const std::filesystem::path& dir, const DemoUser& user,
                   std::size_t recordIndex) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Status::IoError(kErrPathNotFound, "cannot create " + dir.string());
  // Eleven lines in the order of the DOOR32.SYS format. The leading zeros describe a local
  // session, the record number counts from 1, and a user without a handle has the name in both
  // places. The 60 minutes, ANSI display and node 1 are fixed.
  const std::string text = "0\r\n0\r\n0\r\nProBoard 2.22\r\n" + std::to_string(recordIndex + 1) +
                           "\r\n" + user.name + "\r\n" +
                           (user.handle.empty() ? user.name : user.handle) + "\r\n" +
                           std::to_string(user.security) + "\r\n60\r\n1\r\n1\r\n";
  RecordSink sink;
  if (Status s = sink.Open(dir / "DOOR32.SYS"); !s.ok()) return s;
  sink.AppendText(text);
  return sink.Close();
}

// Takes the whole text or nothing: an empty text, a trailing character, an overflow or a number
// out of range gives false and leaves value as it was.
bool ParseNumber(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t& value) {
  std::int64_t parsed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) {
    return false;
  }
  value = parsed;
  return true;
}

bool ParseDate(std::string_view text, CivilDate& date) {
  std::int64_t y = 0;
  std::int64_t m = 0;
  std::int64_t d = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!ParseNumber(text.substr(0, 4), 1990, 2037, y) || !ParseNumber(text.substr(5, 2), 1, 12, m) ||
      !ParseNumber(text.substr(8, 2), 1, 31, d)) {
    return false;
  }
  // The test above lets 31 pass for each month; 2023-02-29 fails only here, as that February has
  // 28 days.
  if (d > DaysInMonth(static_cast<int>(m), static_cast<int>(y))) return false;
  date = CivilDate{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
  return true;
}

}  // namespace

// The defaults are plain text and not read from DemoOptions, so a change has to be made in both
// places.
std::string DemoUsage() {
  return "usage: korvan-demo-bbs [--out DIR] [--users N] [--calls N] [--seed S]\n"
         "                       [--today YYYY-MM-DD] [--nodes N] [--dropfile DIR]\n"
         "Writes a ProBoard data tree: DIR/BBS (system files, call log) and\n"
         "DIR/BBS/MSGBASE (user files). Defaults: --out demo-bbs --users 300\n"
         "--calls 40000 --seed 1 --nodes 4, today from the clock.\n"
         "--dropfile DIR also writes DIR/DOOR32.SYS for a demo caller.\n";
}

// Fills options as it goes, so after an error the earlier arguments are already applied, and a
// repeated option takes its last value. A request for help does not stop the check of the others.
Status ParseDemoOptions(std::span<const std::string_view> args, DemoOptions& options,
                        bool& todayGiven, bool& helpWanted) {
  todayGiven = false;
  helpWanted = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view option = args[i];
    std::string_view value;
    bool hasValue = false;
    if (const std::size_t eq = option.find('=');
        option.starts_with("--") && eq != std::string_view::npos) {
      value = option.substr(eq + 1);
      option = option.substr(0, eq);
      hasValue = true;
    }
    if (option == "--help" || option == "-h") {
      helpWanted = true;
      continue;
    }
    if (!hasValue) {
      if (i + 1 >= args.size())
        return Status::Damaged("option " + std::string(option) + " needs a value");
      // Takes the next argument whatever it looks like, even another option, and does so before
      // the option's name is checked.
      value = args[++i];
    }
    const std::string bad = "bad value for " + std::string(option) + ": " + std::string(value);
    std::int64_t number = 0;
    if (option == "--out") {
      if (value.empty()) return Status::Damaged(bad);
      options.out = std::filesystem::path(value);
    } else if (option == "--dropfile") {
      if (value.empty()) return Status::Damaged(bad);
      options.dropfileDir = std::filesystem::path(value);
    } else if (option == "--users") {
      if (!ParseNumber(value, 6, 2000000, number)) return Status::Damaged(bad + " (6 to 2000000)");
      options.users = number;
    } else if (option == "--calls") {
      if (!ParseNumber(value, 0, 20000000, number))
        return Status::Damaged(bad + " (0 to 20000000)");
      options.calls = number;
    } else if (option == "--seed") {
      if (!ParseNumber(value, 0, INT64_MAX, number)) return Status::Damaged(bad);
      options.seed = static_cast<std::uint64_t>(number);
    } else if (option == "--nodes") {
      if (!ParseNumber(value, 1, 250, number)) return Status::Damaged(bad + " (1 to 250)");
      options.nodes = static_cast<int>(number);
    } else if (option == "--today") {
      if (!ParseDate(value, options.today))
        return Status::Damaged(bad + " (YYYY-MM-DD, 1990 to 2037)");
      todayGiven = true;
    } else {
      return Status::Damaged("unknown option " + std::string(option));
    }
  }
  return Status::Ok();
}

// Runs the steps in the order the data needs: users, birthdays, call rate, levels, log, earlier
// calls and then the files made from them. The first error ends the run without removing what was
// already written, and summary is filled only on success.
Status GenerateDemoBbs(const DemoOptions& options, DemoSummary& summary) {
  // Six users leave at least two beside the sysop and three staff; MakeCall needs a node to put
  // calls on.
  if (options.users < 6 || options.nodes < 1 || options.calls < 0) {
    return Status::Damaged("the demo BBS needs at least 6 users and 1 node");
  }
  const std::filesystem::path bbs = options.out / "BBS";
  const std::filesystem::path msgbase = bbs / "MSGBASE";
  std::error_code ec;
  std::filesystem::create_directories(msgbase, ec);
  if (ec) return Status::IoError(kErrPathNotFound, "cannot create " + msgbase.string());

  Plan plan;
  plan.today = static_cast<std::int32_t>(DaysFromCivil(options.today));
  plan.spanStart = plan.today - (kSpanDays - 1);
  plan.openDay = plan.today - kOpenDaysBefore;
  plan.todayEndSecond = std::clamp(options.todayEndSecond, 0, kSecondsPerDay - 1);

  // Separate streams, so that the users stay the same whatever the number of
  // calls, and the file index whatever both.
  Random userRandom(options.seed);
  Random callRandom(options.seed ^ 0x5DEECE66DULL);
  Random fileRandom(options.seed ^ 0xA5A5A5A5A5A5ULL);

  std::vector<DemoUser> users = BuildUsers(options, plan, userRandom);
  const std::size_t celebrant = ArrangeBirthdays(users, plan, userRandom);
  std::int64_t registrationsInLog = 0;
  double weightDays = 0;
  for (const DemoUser& u : users) {
    if (u.firstDay >= plan.spanStart) ++registrationsInLog;
    weightDays += u.weight * ActiveDaysInLog(u, plan);
  }
  const double drawnCalls =
      static_cast<double>(std::max<std::int64_t>(0, options.calls - registrationsInLog));
  // Registrations use up calls of their own, so 40000 calls with 100 registrations and 399000
  // weight days give 39900 / 399000 = 0.1.
  plan.callsPerWeightDay = weightDays > 0 ? drawnCalls / weightDays : 0;
  AssignSecurity(users, plan, userRandom);

  TimeLogTotals totals;
  std::int64_t calls = 0;
  CallLogWriter log(options, plan, users, callRandom);
  if (Status s = log.Write(bbs / "BINLOG.PB", totals, calls); !s.ok()) return s;
  FinishUsers(users, plan, userRandom);
  if (Status s = WriteUserFiles(msgbase, users, plan.today); !s.ok()) return s;

  const std::int64_t files = std::clamp<std::int64_t>(options.users * 8, 1000, 250000);
  // The writers run from first to last, all eight even if one fails; the loop then returns the
  // first error in this order.
  const std::array<Status, 8> written = {
      WriteConfig(bbs / "CONFIG.PRO", options.nodes),
      WriteLimits(bbs / "LIMITS.PRO"),
      WriteTimeLog(bbs / "TIMELOG.PRO", totals, options.today),
      WriteAkas(bbs / "AKA.PRO"),
      WriteGroups(bbs / "FGROUPS.PB", kFileGroups, 0),
      WriteFileAreas(bbs / "FILECFG.PRO"),
      WriteFileIndex(bbs / "FILESIDX.PB", files, fileRandom),
      WriteGroups(bbs / "MGROUPS.PB", kMessageGroups, 1),
  };
  for (const Status& s : written) {
    if (!s.ok()) return s;
  }
  if (Status s = WriteMessageAreas(bbs / "MSGAREAS.PB"); !s.ok()) return s;

  // Needs the totals from FinishUsers. The index is also the user's place in USERS.BBS, which
  // WriteDoor32 passes on.
  const std::size_t caller = ChooseDemoCaller(users);
  if (!options.dropfileDir.empty()) {
    if (Status s = WriteDoor32(options.dropfileDir, users[caller], caller); !s.ok()) return s;
  }

  summary.proboardDir = bbs;
  summary.driveD = options.out;
  summary.bbsName = kBbsName;
  summary.sysopName = kSysopName;
  summary.staffNames.clear();
  for (const DemoUser& u : users) {
    if (u.role != Role::kStaff) continue;
    if (!summary.staffNames.empty()) summary.staffNames += ", ";
    summary.staffNames += u.name;
  }
  summary.demoCallerName = users[caller].name;
  summary.birthdayTodayName = users[celebrant].name;
  summary.nodes = options.nodes;
  summary.users = static_cast<std::int64_t>(users.size());
  summary.calls = calls;
  summary.indexedFiles = files;
  return Status::Ok();
}

}  // namespace korvan::demo
