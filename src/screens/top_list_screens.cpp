// The ranking screens: the counter lists, the online-time list, the users
// absent longest and the coming birthdays.

#include <array>

#include "calendar/date_time.h"
#include "screens/number_format.h"
#include "screens/screens.h"
#include "text/text.h"

namespace korvan {
namespace {

// Counter lists (keys 1, 3..7) and the online-time list (key 2).
constexpr int kFirstPlaceRow = 5;  // entry 15 on row 5, entry 1 on row 19
constexpr int kListNameColumn = 25;
constexpr std::size_t kCounterNameWidth = 30;
constexpr int kCounterValueWidth = 6;
constexpr int kCallerRow = 21;
constexpr int kCallerPlaceColumn = 19;
constexpr int kCallerPlaceWidth = 4;
constexpr std::size_t kOnlineNameWidth = 27;

// Users absent longest (key F).
constexpr int kAbsentRowBase = 21;  // entry e on row 21 - e (rows 6..20)
// A row covers columns 17..65: name 30, date 10 and day count 9 characters. A blank place
// therefore has to be 49 blanks wide to cover all of it.
constexpr int kAbsentColumn = 17;
constexpr std::size_t kAbsentNameWidth = 30;
constexpr int kAbsentDayWidth = 2;
constexpr int kAbsentMonthWidth = 2;
constexpr int kAbsentYearWidth = 4;
constexpr int kAbsentDaysWidth = 9;
// Date "DD.MM.YYYY" and the day count, blanked for a place without a user.
constexpr std::size_t kAbsentTailWidth = 10 + kAbsentDaysWidth;

// Birthdays (key G).
constexpr int kBirthdayFirstRow = 7;
constexpr int kBirthdayLeftLastRow = 21;
// Counted on: row r - 15 of the right column.
constexpr int kBirthdayRightLastRow = kBirthdayFirstRow + kShownBirthdays - 1;
constexpr int kBirthdayRightShift = 15;
constexpr int kLeftDateColumn = 2;
constexpr std::size_t kBirthDateWidth = 10;  // "DD.MM.YYYY"
constexpr int kLeftNameColumn = 13;
constexpr int kLeftAgeColumn = 34;
constexpr int kRightDateColumn = 42;
constexpr int kRightNameColumn = 53;
constexpr int kRightAgeColumn = 74;
// A name keeps a blank before the age: 20 of the table's 23 characters (a
// longer one ran into the age, which wrote over its end).
constexpr std::size_t kBirthdayNameWidth = kLeftAgeColumn - kLeftNameColumn - 1;

// Places run from 1 to 15 and index the entries directly; entry 0 of a list is not shown.
constexpr int kPlaces = 15;

// The birth date as the table keeps it, "DD.MM.YYYY"; with "?" for the
// year's last digit where that is lost ("04.05.201?": the table holds a
// guess there).
std::string BirthDateText(const BirthdayEntry& entry) {
  std::string text = entry.dateText;
  if (!entry.ageKnown && text.size() == 10) text.back() = '?';
  return text;
}

const TopList& CounterList(const Statistics& stats, CallerStanding::Category category) {
  switch (category) {
    case CallerStanding::kCalls:
      return stats.users.topCalls;
    case CallerStanding::kDownloads:
      return stats.users.topDownloads;
    case CallerStanding::kDownloadKB:
      return stats.users.topDownloadKB;
    case CallerStanding::kUploads:
      return stats.users.topUploads;
    case CallerStanding::kUploadKB:
      return stats.users.topUploadKB;
    case CallerStanding::kMessages:
      break;
  }
  return stats.users.topMessages;
}

// The caller's own number for the category that CounterList resolves, widened to 64 bits; messages
// are the fallback here too.
std::int64_t CallerCounter(const doorkit::CallerCounters& counters,
                           CallerStanding::Category category) {
  switch (category) {
    case CallerStanding::kCalls:
      return counters.calls;
    case CallerStanding::kDownloads:
      return counters.downloads;
    case CallerStanding::kDownloadKB:
      return counters.downloadKB;
    case CallerStanding::kUploads:
      return counters.uploads;
    case CallerStanding::kUploadKB:
      return counters.uploadKB;
    case CallerStanding::kMessages:
      break;
  }
  return counters.messagesPosted;
}

}  // namespace

void ShowTopList(CallerStanding::Category category, const ScreenContext& context,
                 doorkit::Terminal& terminal) {
  const Settings& settings = context.settings;
  const TopList& list = CounterList(context.stats, category);
  terminal.SetBackground(settings.backgroundColor);
  terminal.SetForeground(settings.textColor);
  // The caller's place: the list's own where the caller stands in it (the
  // first such place), else the one the user file gives.
  std::int32_t callerPlace = context.standing.callerRank[category];
  bool listed = false;
  for (int e = kPlaces; e >= 1; --e) {
    const TopEntry& entry = list.entries[static_cast<std::size_t>(e)];
    terminal.GotoXY(kListNameColumn, kFirstPlaceRow + (kPlaces - e));
    bool isCaller = context.caller != nullptr &&
                    doorkit::EqualIgnoringCase(doorkit::Trim(entry.name), context.caller->name);
    if (isCaller && !listed) {
      callerPlace = kPlaces + 1 - e;
      listed = true;
    }
    terminal.SetForeground(isCaller ? settings.bestValueColor : settings.textColor);
    terminal.WriteData(FieldText(entry.name, kCounterNameWidth));
    terminal.Write(FitKnown(KnownCount(entry.value), kCounterValueWidth));
  }
  if (context.caller == nullptr) return;
  terminal.SetBackground(settings.dateBackgroundColor);
  terminal.SetForeground(settings.bestValueColor);
  terminal.GotoXY(kCallerPlaceColumn, kCallerRow);
  terminal.Write(FitInt(callerPlace, kCallerPlaceWidth));
  terminal.SetBackground(settings.backgroundColor);
  terminal.SetForeground(settings.textColor);
  terminal.GotoXY(kListNameColumn, kCallerRow);
  terminal.WriteData(FieldText(context.caller->name, kCounterNameWidth));
  terminal.Write(FitKnown(KnownCount(CallerCounter(context.standing.callerCounters, category)),
                          kCounterValueWidth));
}

void ShowOnlineTimeList(const ScreenContext& context, doorkit::Terminal& terminal) {
  const Settings& settings = context.settings;
  terminal.SetBackground(settings.backgroundColor);
  terminal.SetForeground(settings.textColor);
  for (int e = kPlaces; e >= 1; --e) {
    const TopEntry& entry = context.stats.online.topOnlineTime.entries[static_cast<std::size_t>(e)];
    terminal.GotoXY(kListNameColumn, kFirstPlaceRow + (kPlaces - e));
    std::string trimmed = doorkit::Trim(entry.name);
    bool isCaller =
        context.caller != nullptr && doorkit::EqualIgnoringCase(trimmed, context.caller->name);
    // The caller's own row keeps the name as stored; the others are trimmed.
    terminal.SetForeground(isCaller ? settings.bestValueColor : settings.textColor);
    terminal.WriteData(FieldText(isCaller ? entry.name : trimmed, kOnlineNameWidth));
    terminal.Write(FormatKnownHoursAndMinutes(KnownCount(entry.value)));
    terminal.LineEnd();
  }
  if (context.caller == nullptr) return;
  terminal.SetBackground(settings.backgroundColor);
  terminal.SetForeground(settings.textColor);
  terminal.GotoXY(kListNameColumn, kCallerRow);
  terminal.WriteData(FieldText(context.caller->name, kOnlineNameWidth));
  terminal.Write(FormatKnownHoursAndMinutes(KnownCount(context.standing.callerOnlineMinutes)));
  terminal.LineEnd();
}

void ShowAbsentUsers(const ScreenContext& context, doorkit::Terminal& terminal) {
  const Settings& settings = context.settings;
  doorkit::DateTime today = context.run.Now();
  std::int32_t now = 0;  // a clock outside 1970..2038 counts from 1970-01-01
  if (!DateToCount(context.run.tzOffset, today.year, today.month, today.day, 0, 0, 0, now)) now = 0;
  terminal.SetBackground(settings.backgroundColor);
  terminal.SetForeground(settings.textColor);
  for (int e = kPlaces; e >= 1; --e) {
    const TopEntry& entry = context.stats.users.topAbsent.entries[static_cast<std::size_t>(e)];
    terminal.GotoXY(kAbsentColumn, kAbsentRowBase - e);
    // A place that holds no user is a blank row: its start value is no date
    // of a real last call.
    if (IsUnfilledPlace(entry, kAbsentStartValue)) {
      terminal.Write(std::string(kAbsentNameWidth + kAbsentTailWidth, ' '));
      continue;
    }
    terminal.WriteData(FieldText(entry.name, kAbsentNameWidth));
    CalendarTime lastCall;
    if (!CountToDate(context.run.tzOffset, entry.value, lastCall)) {
      // A count that is no date (only a damaged snapshot holds one).
      terminal.Write(std::string(kAbsentTailWidth, ' '));
      continue;
    }
    // A last call after today (a clock set back, a damaged snapshot) is no
    // count of days absent.
    const std::int64_t days = (static_cast<std::int64_t>(now) - entry.value) / kSecondsPerDay;
    terminal.Write(FitInt(lastCall.day, kAbsentDayWidth) + "." +
                   FitInt(lastCall.month, kAbsentMonthWidth) + "." +
                   FitInt(lastCall.year, kAbsentYearWidth) +
                   FitKnown(KnownCount(days), kAbsentDaysWidth));
  }
}

void ShowBirthdays(const ScreenContext& context, doorkit::Terminal& terminal) {
  const Settings& settings = context.settings;
  const std::string sysopName = doorkit::TextFromArray(context.system.config.sysopName);
  int r = kBirthdayFirstRow;
  for (const BirthdayEntry& entry : context.stats.users.birthdays) {
    if (entry.daysKey == 0 || entry.name == sysopName) continue;
    if (r <= kBirthdayRightLastRow) {
      bool left = r <= kBirthdayLeftLastRow;
      int row = left ? r : r - kBirthdayRightShift;
      terminal.SetForeground(entry.isToday == 1 ? settings.bestValueColor : settings.textColor);
      terminal.SetBackground(settings.dateBackgroundColor);
      terminal.GotoXY(left ? kLeftDateColumn : kRightDateColumn, row);
      terminal.WriteData(DayAndMonthOfText(entry.dateText) ? FieldText(BirthDateText(entry), 0)
                                                           : std::string(kBirthDateWidth, ' '));
      terminal.LineEnd();
      terminal.SetBackground(settings.backgroundColor);
      terminal.GotoXY(left ? kLeftNameColumn : kRightNameColumn, row);
      terminal.WriteData(FieldText(doorkit::Cut(entry.name, kBirthdayNameWidth), 0));
      terminal.LineEnd();
      terminal.GotoXY(left ? kLeftAgeColumn : kRightAgeColumn, row);
      // The age reached on the birthday; none for a birth year not known.
      if (const std::optional<std::int64_t> age = BirthdayAge(entry)) {
        terminal.Write(FitInt(*age, 0));
      }
      terminal.LineEnd();
    }
    ++r;
  }
}

}  // namespace korvan
