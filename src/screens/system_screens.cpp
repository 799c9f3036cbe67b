// The system screens: time online by hour, weekday and week, the system
// information, the file transfers, the users, the messages and the limits.

#include <charconv>
#include <cmath>
#include <optional>
#include <span>

#include "calendar/date_time.h"
#include "screens/number_format.h"
#include "screens/screens.h"
#include "text/text.h"

namespace korvan {
namespace {

// Time-log screens (keys S, T, W).
constexpr int kHeadRow = 4;
constexpr int kOnlineHoursColumn = 20;
constexpr int kLogCountColumn = 43;
// Above what a slot can hold: the largest 32-bit minute count is under 36 million hours, so the
// first known slot replaces this start value.
constexpr std::int32_t kLowestStart = 999999999;

// A run of slots written below each other in one column; both ends belong to it.
struct SlotBlock {
  int firstSlot;
  int lastSlot;
  int column;
  int rowOffset;  // slot s on row s + rowOffset
};
// How one time-log screen searches and places its slots. The span does not own its blocks, so they
// must outlive the layout; the arrays below are constants of the file.
struct SlotLayout {
  int firstSlot;  // best and lowest are found among firstSlot..lastSlot
  int lastSlot;
  std::span<const SlotBlock> blocks;  // the slots shown
  int hoursWidth;
  int hoursDecimals;
  int shareWidth;
  int shareDecimals;
};

// Both halves of the day share rows 9 to 20: slot 12 goes to row 12 + 8 = 20, slot 13 starts the
// second column at row 13 - 4 = 9.
constexpr SlotBlock kHourBlocks[] = {{1, 12, 18, 8}, {13, 24, 59, -4}};
// Slots 1 to 7 on rows 10 to 16.
constexpr SlotBlock kWeekdayBlocks[] = {{1, 7, 18, 9}};
// Slot 1 (the last week of the year before) is not shown.
constexpr SlotBlock kWeekBlocks[] = {
    {2, 14, 9, 7}, {15, 27, 28, -6}, {28, 40, 47, -19}, {41, 53, 66, -32}};

constexpr SlotLayout kHourLayout = {1, 24, kHourBlocks, 8, 2, 10, 2};
constexpr SlotLayout kWeekdayLayout = {1, 7, kWeekdayBlocks, 8, 2, 10, 2};
// The search covers slot 1 although no block shows it. Where that week is the best or the lowest,
// no row on the screen carries that colour.
constexpr SlotLayout kWeekLayout = {1, 53, kWeekBlocks, 6, 2, 5, 1};

// System information (key I).
constexpr int kInfoColumn = 33;
constexpr int kInfoBbsNameRow = 7;
constexpr int kInfoLocationRow = 8;
constexpr int kInfoPhoneRow = 9;
constexpr int kInfoSysopRow = 10;
constexpr int kInfoLogCountRow = 11;
constexpr int kInfoNodesRow = 12;
constexpr int kInfoLogCallsRow = 13;
constexpr int kInfoOnlineHoursRow = 14;
constexpr int kInfoUsersRow = 15;
constexpr int kInfoDaysRow = 16;
// The span of the call log stands on the row of the day count, right of its field of 6 positions
// (columns 33 to 38).
constexpr int kInfoSpanColumn = 46;
constexpr int kInfoAllCallsRow = 17;
constexpr int kInfoTotalHoursRow = 18;
constexpr int kInfoCallsPerDayRow = 19;
constexpr int kInfoHoursPerDayRow = 20;
constexpr int kInfoMinutesPerCallRow = 21;
constexpr std::size_t kNameFieldWidth = 36;
constexpr std::size_t kPhoneFieldWidth = 26;
constexpr int kInfoIntWidth = 6;

// File transfers (key D).
constexpr int kFileColumn = 37;
constexpr int kFileGroupsRow = 7;
constexpr int kFileAreasRow = 8;
constexpr int kIndexedFilesRow = 9;
constexpr int kDownloadsRow = 11;
constexpr int kDownloadKBRow = 12;
constexpr int kUploadsRow = 13;
constexpr int kUploadKBRow = 14;
constexpr int kFileRatioRow = 15;
constexpr int kKBRatioRow = 16;
constexpr int kKBPerDownloadRow = 17;
constexpr int kKBPerUploadRow = 18;
constexpr int kDownloadsPerUserRow = 19;
constexpr int kUploadsPerUserRow = 20;
// The count of 10 positions at column 37 ends at 46, the megabytes of 9 fill 53 to 61 and the
// gigabytes start at 68. A wider field must keep clear of the next column.
constexpr int kMegabyteColumn = 53;
constexpr int kGigabyteColumn = 68;
// On the ratio rows the uploads stand at kFileColumn, the downloads here and their quotient at
// kRatioColumn.
constexpr int kCompareColumn = 49;
constexpr int kRatioColumn = 66;
constexpr int kPerUserKBColumn = 54;
constexpr int kFileIntWidth = 10;

// Users (key X).
constexpr int kUserColumn = 23;
// The buckets go down from here, one on each row. Rows 5 to 12 hold eight; a ninth would land on
// kCallsPerUserRow.
constexpr int kCallBucketFirstRow = 5;
constexpr int kCallsPerUserRow = 13;
constexpr int kLevelLeftColumn = 40;
constexpr int kLevelRightColumn = 62;
// Entry 17 ends the left column on row 21 and entry 18 starts the right one on row 18 - 13 = 5.
constexpr int kLevelsLeft = 17;  // entry k on row k + 4, then on row k - 13
constexpr int kLevelLeftRowOffset = 4;
constexpr int kLevelRightRowOffset = -13;

// Messages (key E).
constexpr int kMessageColumn = 39;
constexpr int kMessageGroupsRow = 7;
constexpr int kMessageAreasRow = 8;
constexpr int kMessagesRow = 9;
constexpr int kMessagesPerUserRow = 10;
constexpr int kMessagesPerCallRow = 11;
constexpr int kFirstAkaRow = 12;
// Rows 12 to 21.
constexpr int kShownAkas = 10;

// Limits (key L).
constexpr int kLimitLeftRowOffset = 4;
constexpr int kLimitRightRowOffset = -13;
constexpr int kLimitsLeft = 17;
// The start columns of the five fields of a limits row. Their widths (5, 8, 6, 6, 6) fill the row
// without a gap, so a field starts where the one before it ends: level 4 to 8, group 9 to 16, time
// 17 to 22.
struct LimitColumns {
  int level;
  int group;
  int time;
  int download;
  int upload;
};
constexpr LimitColumns kLimitLeft = {4, 9, 17, 23, 29};
// The left columns moved by 42; the two sets must change together to keep the halves alike.
constexpr LimitColumns kLimitRight = {46, 51, 59, 65, 71};
constexpr std::size_t kGroupTextWidth = 6;  // in a field of 8: two leading blanks

// The hours online of the time log: none when below zero (a damaged
// TIMELOG.PRO).
std::optional<double> OnlineHours(const ScreenContext& context) {
  return KnownAmount(context.system.onlineHours);
}

// Works in two passes, because the colour of a row depends on all slots: the first finds the best
// and the lowest slot, the second writes the rows. A slot number is the index into `slots`, so the
// span needs at least layout.lastSlot + 1 elements; element 0 is not read by the layouts above.
// Sets only the foreground: the caller chooses the background before the call.
void ShowTimeLogSlots(std::span<const std::int32_t> slots, const SlotLayout& layout,
                      const ScreenContext& context, doorkit::Terminal& terminal) {
  const Settings& settings = context.settings;
  // The log keeps minutes and the screen shows hours: 90 minutes give 1.50.
  auto hoursOf = [&slots](int s) {
    return KnownRatio(KnownCount(slots[static_cast<std::size_t>(s)]), 60.0);
  };
  // On ties the last slot wins: >= and <= replace. A slot that is not known
  // takes no part.
  int best = 0;
  // Slots count from 1, so 0 in best and lowest matches no row: with no known slot, all rows keep
  // the text colour.
  int lowest = 0;
  double bestValue = 0;
  double lowestValue = kLowestStart;
  for (int s = layout.firstSlot; s <= layout.lastSlot; ++s) {
    const std::optional<double> hours = hoursOf(s);
    if (!hours) continue;
    // Since the start value is 0 and equality replaces, a slot without time can be the best too.
    // With 5.00 hours in slots 3 and 9 as the highest value, slot 9 is marked.
    if (*hours >= bestValue) {
      bestValue = *hours;
      best = s;
    }
    if (*hours <= lowestValue) {
      lowestValue = *hours;
      lowest = s;
    }
  }
  // Shares are taken of the log's own total, not of the sum of the slots: 1.5 hours of 60 are 2.5
  // percent.
  const std::optional<double> onlineHours = OnlineHours(context);
  for (const SlotBlock& block : layout.blocks) {
    for (int s = block.firstSlot; s <= block.lastSlot; ++s) {
      const std::optional<double> hours = hoursOf(s);
      // The best is tested first, so a slot that is both takes the best colour. In a log with 0 in
      // all slots the last one is best and lowest at once.
      terminal.SetForeground(s == best     ? settings.bestValueColor
                             : s == lowest ? settings.lowValueColor
                                           : settings.textColor);
      terminal.GotoXY(block.column, s + block.rowOffset);
      terminal.Write(FormatKnownReal(hours, layout.hoursWidth, layout.hoursDecimals));
      // Follows the hours without a new position, so the hours field must keep its full width for
      // the shares to line up. On the hour screen 8 and 10 positions fill columns 18 to 35.
      terminal.Write(
          FormatKnownReal(KnownShare(hours, onlineHours), layout.shareWidth, layout.shareDecimals));
      terminal.LineEnd();
    }
  }
}

// Writes the total hours and the log count into the screen's head. It sets the text colour itself,
// since the slots may have left the best or lowest colour behind, and relies on the caller's
// background.
void WriteHeadValues(const ScreenContext& context, doorkit::Terminal& terminal) {
  terminal.SetForeground(context.settings.textColor);
  terminal.GotoXY(kOnlineHoursColumn, kHeadRow);
  terminal.Write(FormatKnownReal(OnlineHours(context), 8, 2));
  terminal.GotoXY(kLogCountColumn, kHeadRow);
  terminal.Write(FitKnown(KnownCount(context.system.timeLog.count), 0));
}

// A text of a fixed NUL-terminated field, ended at its first NUL and padded
// with blanks to its width.
void WriteFieldText(const std::string& text, std::size_t width, doorkit::Terminal& terminal) {
  terminal.WriteData(FieldText(doorkit::Cut(doorkit::TextFromArray(text), width), width));
}

// The digits of a text as a number; none for anything else (an empty text,
// a sign, other characters).
std::optional<std::int32_t> ParseWhole(std::string_view text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so the end test is what refuses
  // "12a". A number too large for 32 bits comes back as an error, and the last test refuses "-5",
  // which from_chars does read.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

// A date of the call log as the totals keep its text, "day.month.year byte"
// ("25.12.124"), with the year in full ("25.12.2024"); nothing for a text
// that is no such date (no call log, a record without a date, a damaged
// snapshot).
std::string CallLogDateText(const std::string& stored) {
  const std::string blank;
  const std::size_t first = stored.find('.');
  // Without a first dot the miss is carried into `second`, so the one test below covers both dots.
  const std::size_t second = first == std::string::npos ? first : stored.find('.', first + 1);
  if (second == std::string::npos) return blank;
  const std::optional<std::int32_t> day = ParseWhole(std::string_view(stored).substr(0, first));
  const std::optional<std::int32_t> month =
      ParseWhole(std::string_view(stored).substr(first + 1, second - first - 1));
  // Takes all that follows the second dot, so a third dot makes the number fail. For "25.12.124"
  // the dots are at 2 and 5, and the parts are "25", "12" and "124".
  const std::optional<std::int32_t> yearByte =
      ParseWhole(std::string_view(stored).substr(second + 1));
  // The year is stored in one byte, counted from kFirstHistoryYear; a larger number cannot come
  // from such a record.
  if (!day || !month || !yearByte || *yearByte > 255) return blank;
  const int year = kFirstHistoryYear + *yearByte;
  if (!IsDay(year, *month, *day)) return blank;
  // Day and month keep their stored digits, leading zeros included; only the year is replaced:
  // "25.12." and "2024".
  return stored.substr(0, second + 1) + std::to_string(year);
}

// The users screen writes its counts and shares side by side: a share of 5
// positions (real 5.1) after a count runs into it at 100.0 ("7100.0"), a
// count of 5 after a level at 10000 users. Each keeps its first position
// blank: the share is real 4.1 after a blank (" 100" for 100.0), the users of
// a level int 4 after one. Values that leave that blank anyway are written
// as real 5.1 and int 5 write them.
std::string ShareAfterCount(std::optional<double> share) {
  return " " + FormatKnownReal(share, 4, 1);
}

// Writes in the colours in force and does not end the line; callers that need either do it
// themselves.
void WriteAt(int column, int row, const std::string& text, doorkit::Terminal& terminal) {
  terminal.GotoXY(column, row);
  terminal.Write(text);
}

}  // namespace

void ShowHourScreen(const ScreenContext& context, doorkit::Terminal& terminal) {
  terminal.SetBackground(context.settings.backgroundColor);
  ShowTimeLogSlots(context.system.timeLog.hourMinutes, kHourLayout, context, terminal);
  // After the slots, so that the text colour is the one left in force.
  WriteHeadValues(context, terminal);
  terminal.SetBackground(context.settings.backgroundColor);
}

void ShowWeekdayScreen(const ScreenContext& context, doorkit::Terminal& terminal) {
  terminal.SetBackground(context.settings.backgroundColor);
  ShowTimeLogSlots(context.system.timeLog.dayMinutes, kWeekdayLayout, context, terminal);
  WriteHeadValues(context, terminal);
}

void ShowWeekScreen(const ScreenContext& context, doorkit::Terminal& terminal) {
  terminal.SetBackground(context.settings.backgroundColor);
  ShowTimeLogSlots(context.system.timeLog.weekMinutes, kWeekLayout, context, terminal);
  // This screen has no head values to restore the text colour, so it does so here; otherwise the
  // colour of week 53 would stay in force.
  terminal.SetForeground(context.settings.textColor);
}

// Draws on two logs that are counted separately: the log count, calls and online hours on rows 11,
// 13 and 14 come from the time log, while the days and the values from row 17 on come from the
// call log. The two call counts need not agree.
void ShowSystemInfoScreen(const ScreenContext& context, doorkit::Terminal& terminal) {
  const ProBoardConfig& config = context.system.config;
  const CallLogTables& calls = context.stats.callLog;
  terminal.SetBackground(context.settings.backgroundColor);
  terminal.SetForeground(context.settings.textColor);
  terminal.GotoXY(kInfoColumn, kInfoBbsNameRow);
  WriteFieldText(config.bbsName, kNameFieldWidth, terminal);
  terminal.GotoXY(kInfoColumn, kInfoLocationRow);
  WriteFieldText(config.locationText, kNameFieldWidth, terminal);
  terminal.GotoXY(kInfoColumn, kInfoPhoneRow);
  WriteFieldText(config.phoneText, kPhoneFieldWidth, terminal);
  terminal.GotoXY(kInfoColumn, kInfoSysopRow);
  WriteFieldText(config.sysopName, kNameFieldWidth, terminal);

  const std::optional<std::int64_t> allCalls = KnownCount(calls.callsBySpeed[kSpeedAll]);
  const std::optional<double> days = CallLogDays(calls);
  // Only the hours per day use the whole days; the calls per day divide by the unrounded span. For
  // 21 hours in 10.5 days the row shows 21 / 10 = 2.10, not 2.00.
  const std::optional<double> wholeDays =
      days ? std::optional<double>(std::floor(*days)) : std::nullopt;
  // Source of both the total hours and the minutes per call, so the two rows agree: 5400 seconds
  // are 1.50 hours, and over 30 calls 90 / 30 = 3.00 minutes.
  const std::optional<std::int64_t> seconds = KnownCount(calls.onlineSeconds);
  const std::optional<double> totalHours = KnownRatio(seconds, 3600.0);
  auto count = [](std::int64_t value) { return FitKnown(KnownCount(value), kInfoIntWidth); };
  WriteAt(kInfoColumn, kInfoLogCountRow, count(context.system.timeLog.count), terminal);
  WriteAt(kInfoColumn, kInfoNodesRow, count(config.nodeCount), terminal);
  WriteAt(kInfoColumn, kInfoLogCallsRow, count(context.system.timeLog.calls), terminal);
  WriteAt(kInfoColumn, kInfoOnlineHoursRow, FormatKnownReal(OnlineHours(context), 9, 2), terminal);
  WriteAt(kInfoColumn, kInfoUsersRow, count(context.stats.users.userCount), terminal);
  WriteAt(kInfoColumn, kInfoDaysRow, FormatKnownReal(days, 6, 0), terminal);
  terminal.GotoXY(kInfoSpanColumn, kInfoDaysRow);
  terminal.Write("(");
  // The two dates are converted separately, so one that cannot be read does not take the other
  // with it.
  terminal.WriteData(FieldText(CallLogDateText(calls.firstCallDateText), 0));
  terminal.Write(" - ");
  terminal.WriteData(FieldText(CallLogDateText(calls.lastCallDateText), 0));
  terminal.Write(")");
  WriteAt(kInfoColumn, kInfoAllCallsRow, FitKnown(allCalls, kInfoIntWidth), terminal);
  WriteAt(kInfoColumn, kInfoTotalHoursRow, FormatKnownReal(totalHours, 9, 2), terminal);
  WriteAt(kInfoColumn, kInfoCallsPerDayRow, FormatKnownReal(KnownRatio(allCalls, days), 6, 1),
          terminal);
  WriteAt(kInfoColumn, kInfoHoursPerDayRow,
          FormatKnownReal(KnownRatio(totalHours, wholeDays), 6, 2), terminal);
  WriteAt(kInfoColumn, kInfoMinutesPerCallRow,
          FormatKnownReal(KnownRatio(KnownRatio(seconds, 60.0), allCalls), 6, 2), terminal);
}

// Shows the transfer totals of all users and the figures derived from them. The totals are read
// once as optionals and passed on as such, so a count that is not known reaches the ratio helpers
// as unknown rather than as a number.
void ShowFileScreen(const ScreenContext& context, doorkit::Terminal& terminal) {
  const UserTables& t = context.stats.users;
  const SystemTables& areas = context.stats.system;
  terminal.SetForeground(context.settings.textColor);
  terminal.SetBackground(context.settings.backgroundColor);
  auto count = [](std::optional<std::int64_t> value) { return FitKnown(value, kFileIntWidth); };
  const std::optional<std::int64_t> downloads = KnownCount(t.totalDownloads);
  const std::optional<std::int64_t> downloadKB = KnownCount(t.totalDownloadKB);
  const std::optional<std::int64_t> uploads = KnownCount(t.totalUploads);
  const std::optional<std::int64_t> uploadKB = KnownCount(t.totalUploadKB);
  const std::optional<std::int64_t> users = KnownCount(t.userCount);
  // Each step divides by 1024, and the gigabytes below are made from this value: 5242880 KB are
  // 5120.00 MB and 5.00 GB.
  const std::optional<double> downloadMB = KnownRatio(downloadKB, 1024.0);
  const std::optional<double> uploadMB = KnownRatio(uploadKB, 1024.0);
  WriteAt(kFileColumn, kFileGroupsRow, count(KnownCount(areas.fileGroupCount)), terminal);
  WriteAt(kFileColumn, kFileAreasRow, count(KnownCount(areas.fileAreaCount)), terminal);
  WriteAt(kFileColumn, kIndexedFilesRow, count(KnownCount(areas.indexedFileCount)), terminal);
  WriteAt(kFileColumn, kDownloadsRow, count(downloads), terminal);
  WriteAt(kFileColumn, kDownloadKBRow, count(downloadKB), terminal);
  WriteAt(kMegabyteColumn, kDownloadKBRow, FormatKnownReal(downloadMB, 9, 2), terminal);
  WriteAt(kGigabyteColumn, kDownloadKBRow, FormatKnownReal(KnownRatio(downloadMB, 1024.0), 6, 2),
          terminal);
  WriteAt(kFileColumn, kUploadsRow, count(uploads), terminal);
  WriteAt(kFileColumn, kUploadKBRow, count(uploadKB), terminal);
  WriteAt(kMegabyteColumn, kUploadKBRow, FormatKnownReal(uploadMB, 9, 2), terminal);
  WriteAt(kGigabyteColumn, kUploadKBRow, FormatKnownReal(KnownRatio(uploadMB, 1024.0), 6, 2),
          terminal);
  WriteAt(kFileColumn, kFileRatioRow, count(uploads), terminal);
  WriteAt(kCompareColumn, kFileRatioRow, count(downloads), terminal);
  // Downloads for one upload, the reverse of the order on the row: 120 uploads and 300 downloads
  // give 2.5. The KB row below divides the same way.
  WriteAt(kRatioColumn, kFileRatioRow, FormatKnownReal(KnownRatio(downloads, uploads), 4, 1),
          terminal);
  WriteAt(kFileColumn, kKBRatioRow, count(uploadKB), terminal);
  WriteAt(kCompareColumn, kKBRatioRow, count(downloadKB), terminal);
  WriteAt(kRatioColumn, kKBRatioRow, FormatKnownReal(KnownRatio(downloadKB, uploadKB), 4, 1),
          terminal);
  // Average size of a transfer in KB: 6000 KB in 40 downloads are 150.0. The next row does the
  // same for uploads.
  WriteAt(kFileColumn, kKBPerDownloadRow, FormatKnownReal(KnownRatio(downloadKB, downloads), 5, 1),
          terminal);
  WriteAt(kFileColumn, kKBPerUploadRow, FormatKnownReal(KnownRatio(uploadKB, uploads), 5, 1),
          terminal);
  // The two per-user rows carry a pair each: transfers per user here, KB per user at
  // kPerUserKBColumn.
  WriteAt(kFileColumn, kDownloadsPerUserRow, FormatKnownReal(KnownRatio(downloads, users), 5, 1),
          terminal);
  WriteAt(kPerUserKBColumn, kDownloadsPerUserRow,
          FormatKnownReal(KnownRatio(downloadKB, users), 7, 1), terminal);
  WriteAt(kFileColumn, kUploadsPerUserRow, FormatKnownReal(KnownRatio(uploads, users), 5, 1),
          terminal);
  WriteAt(kPerUserKBColumn, kUploadsPerUserRow, FormatKnownReal(KnownRatio(uploadKB, users), 7, 1),
          terminal);
}

// Left, the users by number of calls with the calls per user below; right, the security levels
// with their users, in two columns. Both kinds of share are of the same user count.
void ShowUserScreen(const ScreenContext& context, doorkit::Terminal& terminal) {
  const UserTables& t = context.stats.users;
  const SystemTables& system = context.stats.system;
  const std::optional<std::int64_t> userCount = KnownCount(t.userCount);
  terminal.SetBackground(context.settings.backgroundColor);
  terminal.SetForeground(context.settings.textColor);
  int row = kCallBucketFirstRow;
  for (std::int32_t bucket : t.usersByCalls) {
    const std::optional<std::int64_t> users = KnownCount(bucket);
    WriteAt(kUserColumn, row++, FitKnown(users, 5) + ShareAfterCount(KnownShare(users, userCount)),
            terminal);
    terminal.LineEnd();
  }
  // The calls here are the system's own counter, not the calls of the call log that the
  // information screen shows.
  WriteAt(kUserColumn, kCallsPerUserRow,
          FormatKnownReal(KnownRatio(KnownCount(system.systemCalls), userCount), 5, 2), terminal);
  terminal.LineEnd();
  // levels and levelUsers are parallel tables used from index 1, so both need kLevels + 1
  // elements; entry k of one belongs to entry k of the other.
  for (int k = 1; k <= kLevels; ++k) {
    const std::int32_t level = system.levels[static_cast<std::size_t>(k)];
    const std::optional<std::int64_t> users = KnownCount(t.levelUsers[static_cast<std::size_t>(k)]);
    // Level 0 ends the table: entries after it are not shown, even if they are filled.
    if (level == 0) break;
    bool left = k <= kLevelsLeft;
    // Entry 17 goes to column 40, row 21; entry 18 to column 62, row 5. The text takes 5 + 1 + 4 +
    // 5 = 15 positions, so the left column ends at 54.
    WriteAt(left ? kLevelLeftColumn : kLevelRightColumn,
            k + (left ? kLevelLeftRowOffset : kLevelRightRowOffset),
            FitKnown(KnownLevel(level), 5) + " " + FitKnown(users, 4) +
                ShareAfterCount(KnownShare(users, userCount)),
            terminal);
  }
}

void ShowMessageScreen(const ScreenContext& context, doorkit::Terminal& terminal) {
  const UserTables& t = context.stats.users;
  const SystemTables& system = context.stats.system;
  const std::optional<std::int64_t> messages = KnownCount(t.totalMessages);
  terminal.SetBackground(context.settings.backgroundColor);
  terminal.SetForeground(context.settings.textColor);
  WriteAt(kMessageColumn, kMessageGroupsRow, FitKnown(KnownCount(system.messageGroupCount), 5),
          terminal);
  WriteAt(kMessageColumn, kMessageAreasRow, FitKnown(KnownCount(system.messageAreaCount), 5),
          terminal);
  WriteAt(kMessageColumn, kMessagesRow, FitKnown(messages, 5), terminal);
  // Both averages divide the same message total, here by the users and on the next row by the
  // system's call counter.
  WriteAt(kMessageColumn, kMessagesPerUserRow,
          FormatKnownReal(KnownRatio(messages, KnownCount(t.userCount)), 5, 2), terminal);
  WriteAt(kMessageColumn, kMessagesPerCallRow,
          FormatKnownReal(KnownRatio(messages, KnownCount(system.systemCalls)), 5, 2), terminal);
  // Counted from 0, unlike the level and limits tables, so the first address stands on
  // kFirstAkaRow itself.
  for (int a = 0; a < kShownAkas; ++a) {
    const AkaAddress& aka = context.system.akas[static_cast<std::size_t>(a)];
    // Zone 0 marks the end of the list; addresses behind it are not shown.
    if (aka.zone == 0) break;
    // The parts have no padding and are joined as zone:net/node.point; a point of 0 is written
    // too.
    WriteAt(kMessageColumn, kFirstAkaRow + a,
            FitInt(aka.zone, 0) + ":" + FitInt(aka.net, 0) + "/" + FitInt(aka.node, 0) + "." +
                FitInt(aka.point, 0),
            terminal);
  }
}

// One row for each limits record, in two halves of the screen: records 1 to 17 on rows 5 to 21 on
// the left, the rest from row 5 on the right. The values come straight from the limits table and,
// unlike the counts of the other screens, do not pass through KnownCount.
void ShowLimitsScreen(const ScreenContext& context, doorkit::Terminal& terminal) {
  terminal.SetBackground(context.settings.backgroundColor);
  terminal.SetForeground(context.settings.textColor);
  for (int k = 1; k <= kLevels; ++k) {
    const LimitsRecord& limit = context.system.limits[static_cast<std::size_t>(k)];
    // The first record with level 0 ends the list, so an empty table leaves the screen file as it
    // is.
    if (limit.level == 0) break;
    bool left = k <= kLimitsLeft;
    // Columns and row offset must be chosen by the same test, or a record would land in one half
    // with the row of the other.
    const LimitColumns& columns = left ? kLimitLeft : kLimitRight;
    int row = k + (left ? kLimitLeftRowOffset : kLimitRightRowOffset);
    WriteAt(columns.level, row, FitInt(limit.level, 5), terminal);
    terminal.LineEnd();
    terminal.GotoXY(columns.group, row);
    // The two blanks and the 6 characters of the text fill the 8 positions up to the time column,
    // writing over what the screen file has there.
    terminal.Write("  ");
    WriteFieldText(limit.groupText, kGroupTextWidth, terminal);
    terminal.LineEnd();
    WriteAt(columns.time, row, FitInt(limit.timeLimit, 6), terminal);
    terminal.LineEnd();
    WriteAt(columns.download, row, FitInt(limit.downloadLimit, 6), terminal);
    terminal.LineEnd();
    WriteAt(columns.upload, row, FitInt(limit.uploadPercent, 6), terminal);
    terminal.LineEnd();
  }
}

}  // namespace korvan
