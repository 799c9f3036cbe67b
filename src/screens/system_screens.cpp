// The system screens: time online by hour, weekday and week, the system
// information, the file transfers, the users, the messages and the limits.

#include <charconv>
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
constexpr std::int32_t kLowestStart = 999999999;

struct SlotBlock {
  int firstSlot;
  int lastSlot;
  int column;
  int rowOffset;  // slot s on row s + rowOffset
};
struct SlotLayout {
  int firstSlot;  // best and lowest are found among firstSlot..lastSlot
  int lastSlot;
  std::span<const SlotBlock> blocks;  // the slots shown
  int hoursWidth;
  int hoursDecimals;
  int shareWidth;
  int shareDecimals;
};

constexpr SlotBlock kHourBlocks[] = {{1, 12, 18, 8}, {13, 24, 59, -4}};
constexpr SlotBlock kWeekdayBlocks[] = {{1, 7, 18, 9}};
// Slot 1 (the last week of the year before) is not shown.
constexpr SlotBlock kWeekBlocks[] = {
    {2, 14, 9, 7}, {15, 27, 28, -6}, {28, 40, 47, -19}, {41, 53, 66, -32}};

constexpr SlotLayout kHourLayout = {1, 24, kHourBlocks, 8, 2, 10, 2};
constexpr SlotLayout kWeekdayLayout = {1, 7, kWeekdayBlocks, 8, 2, 10, 2};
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
constexpr int kMegabyteColumn = 53;
constexpr int kGigabyteColumn = 68;
constexpr int kCompareColumn = 49;
constexpr int kRatioColumn = 66;
constexpr int kPerUserKBColumn = 54;
constexpr int kFileIntWidth = 10;

// Users (key X).
constexpr int kUserColumn = 23;
constexpr int kCallBucketFirstRow = 5;
constexpr int kCallsPerUserRow = 13;
constexpr int kLevelLeftColumn = 40;
constexpr int kLevelRightColumn = 62;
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
constexpr int kShownAkas = 10;

// Limits (key L).
constexpr int kLimitLeftRowOffset = 4;
constexpr int kLimitRightRowOffset = -13;
constexpr int kLimitsLeft = 17;
struct LimitColumns {
  int level;
  int group;
  int time;
  int download;
  int upload;
};
constexpr LimitColumns kLimitLeft = {4, 9, 17, 23, 29};
constexpr LimitColumns kLimitRight = {46, 51, 59, 65, 71};
constexpr std::size_t kGroupTextWidth = 6;  // in a field of 8: two leading blanks

void ShowTimeLogSlots(std::span<const std::int32_t> slots, const SlotLayout& layout,
                      const ScreenContext& context, doorkit::Terminal& terminal) {
  const Settings& settings = context.settings;
  // On ties the last slot wins: >= and <= replace.
  int best = 0;
  int lowest = 0;
  double bestValue = 0;
  double lowestValue = kLowestStart;
  for (int s = layout.firstSlot; s <= layout.lastSlot; ++s) {
    double hours = slots[static_cast<std::size_t>(s)] / 60.0;
    if (hours >= bestValue) {
      bestValue = hours;
      best = s;
    }
    if (hours <= lowestValue) {
      lowestValue = hours;
      lowest = s;
    }
  }
  for (const SlotBlock& block : layout.blocks) {
    for (int s = block.firstSlot; s <= block.lastSlot; ++s) {
      double hours = slots[static_cast<std::size_t>(s)] / 60.0;
      terminal.SetForeground(s == best     ? settings.bestValueColor
                             : s == lowest ? settings.lowValueColor
                                           : settings.textColor);
      terminal.GotoXY(block.column, s + block.rowOffset);
      terminal.Write(FormatReal(hours, layout.hoursWidth, layout.hoursDecimals));
      terminal.Write(FormatReal(Share(hours, context.system.onlineHours), layout.shareWidth,
                                layout.shareDecimals));
      terminal.LineEnd();
    }
  }
}

void WriteHeadValues(const ScreenContext& context, doorkit::Terminal& terminal) {
  terminal.SetForeground(context.settings.textColor);
  terminal.GotoXY(kOnlineHoursColumn, kHeadRow);
  terminal.Write(FormatReal(context.system.onlineHours, 8, 2));
  terminal.GotoXY(kLogCountColumn, kHeadRow);
  terminal.Write(FitInt(context.system.timeLog.count, 0));
}

// A text of a fixed NUL-terminated field, ended at its first NUL and padded
// with blanks to its width.
void WriteFieldText(const std::string& text, std::size_t width, doorkit::Terminal& terminal) {
  terminal.WriteData(FieldText(doorkit::Cut(doorkit::TextFromArray(text), width), width));
}

// A date of the call log as the totals keep its text, "day.month.year byte"
// ("25.12.124"), with the year in full ("25.12.2024"); a text of another form
// (only a damaged snapshot holds one) as it stands.
std::string CallLogDateText(const std::string& stored) {
  const std::size_t first = stored.find('.');
  const std::size_t second = first == std::string::npos ? first : stored.find('.', first + 1);
  if (second == std::string::npos) return stored;
  const std::string_view year = std::string_view(stored).substr(second + 1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(year.data(), year.data() + year.size(), value);
  if (error != std::errc{} || end != year.data() + year.size() || year.empty() || value < 0 ||
      value > 255) {
    return stored;
  }
  return stored.substr(0, second + 1) + std::to_string(1900 + value);
}

// The users screen writes its counts and shares side by side: a share of 5
// positions (real 5.1) after a count runs into it at 100.0 ("7100.0"), a
// count of 5 after a level at 10000 users. Each keeps its first position
// blank: the share is real 4.1 after a blank (" 100" for 100.0), the users of
// a level int 4 after one. Values that leave that blank anyway are written
// as real 5.1 and int 5 write them.
std::string ShareAfterCount(double share) { return " " + FormatReal(share, 4, 1); }

void WriteAt(int column, int row, const std::string& text, doorkit::Terminal& terminal) {
  terminal.GotoXY(column, row);
  terminal.Write(text);
}

}  // namespace

void ShowHourScreen(const ScreenContext& context, doorkit::Terminal& terminal) {
  terminal.SetBackground(context.settings.backgroundColor);
  ShowTimeLogSlots(context.system.timeLog.hourMinutes, kHourLayout, context, terminal);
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
  terminal.SetForeground(context.settings.textColor);
}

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

  const double allCalls = calls.callsBySpeed[kSpeedAll];
  const double span = static_cast<double>(calls.lastCallDate) - calls.firstCallDate;
  const double days = span / kSecondsPerDay;
  const std::int64_t wholeDays =
      (static_cast<std::int64_t>(calls.lastCallDate) - calls.firstCallDate) / kSecondsPerDay;
  const double totalHours = static_cast<double>(calls.onlineSeconds) / 3600.0;
  WriteAt(kInfoColumn, kInfoLogCountRow, FitInt(context.system.timeLog.count, kInfoIntWidth),
          terminal);
  WriteAt(kInfoColumn, kInfoNodesRow, FitInt(config.nodeCount, kInfoIntWidth), terminal);
  WriteAt(kInfoColumn, kInfoLogCallsRow, FitInt(context.system.timeLog.calls, kInfoIntWidth),
          terminal);
  WriteAt(kInfoColumn, kInfoOnlineHoursRow, FormatReal(context.system.onlineHours, 9, 2), terminal);
  WriteAt(kInfoColumn, kInfoUsersRow, FitInt(context.stats.users.userCount, kInfoIntWidth),
          terminal);
  WriteAt(kInfoColumn, kInfoDaysRow, FormatReal(days, 6, 0), terminal);
  terminal.GotoXY(kInfoSpanColumn, kInfoDaysRow);
  terminal.Write("(");
  terminal.WriteData(FieldText(CallLogDateText(calls.firstCallDateText), 0));
  terminal.Write(" - ");
  terminal.WriteData(FieldText(CallLogDateText(calls.lastCallDateText), 0));
  terminal.Write(")");
  WriteAt(kInfoColumn, kInfoAllCallsRow, FitInt(calls.callsBySpeed[kSpeedAll], kInfoIntWidth),
          terminal);
  WriteAt(kInfoColumn, kInfoTotalHoursRow, FormatReal(totalHours, 9, 2), terminal);
  WriteAt(kInfoColumn, kInfoCallsPerDayRow, FormatReal(Ratio(allCalls, days), 6, 1), terminal);
  WriteAt(kInfoColumn, kInfoHoursPerDayRow,
          FormatReal(Ratio(totalHours, static_cast<double>(wholeDays)), 6, 2), terminal);
  WriteAt(kInfoColumn, kInfoMinutesPerCallRow,
          FormatReal(Ratio(static_cast<double>(calls.onlineSeconds) / 60.0, allCalls), 6, 2),
          terminal);
}

void ShowFileScreen(const ScreenContext& context, doorkit::Terminal& terminal) {
  const UserTables& t = context.stats.users;
  const SystemTables& areas = context.stats.system;
  terminal.SetForeground(context.settings.textColor);
  terminal.SetBackground(context.settings.backgroundColor);
  auto count = [](std::int64_t value) { return FitInt(value, kFileIntWidth); };
  const double downloadKB = t.totalDownloadKB;
  const double uploadKB = t.totalUploadKB;
  WriteAt(kFileColumn, kFileGroupsRow, count(areas.fileGroupCount), terminal);
  WriteAt(kFileColumn, kFileAreasRow, count(areas.fileAreaCount), terminal);
  WriteAt(kFileColumn, kIndexedFilesRow, count(areas.indexedFileCount), terminal);
  WriteAt(kFileColumn, kDownloadsRow, count(t.totalDownloads), terminal);
  WriteAt(kFileColumn, kDownloadKBRow, count(t.totalDownloadKB), terminal);
  WriteAt(kMegabyteColumn, kDownloadKBRow, FormatReal(downloadKB / 1024, 9, 2), terminal);
  WriteAt(kGigabyteColumn, kDownloadKBRow, FormatReal(downloadKB / 1024 / 1024, 6, 2), terminal);
  WriteAt(kFileColumn, kUploadsRow, count(t.totalUploads), terminal);
  WriteAt(kFileColumn, kUploadKBRow, count(t.totalUploadKB), terminal);
  WriteAt(kMegabyteColumn, kUploadKBRow, FormatReal(uploadKB / 1024, 9, 2), terminal);
  WriteAt(kGigabyteColumn, kUploadKBRow, FormatReal(uploadKB / 1024 / 1024, 6, 2), terminal);
  WriteAt(kFileColumn, kFileRatioRow, count(t.totalUploads), terminal);
  WriteAt(kCompareColumn, kFileRatioRow, count(t.totalDownloads), terminal);
  WriteAt(kRatioColumn, kFileRatioRow, FormatReal(Ratio(t.totalDownloads, t.totalUploads), 4, 1),
          terminal);
  WriteAt(kFileColumn, kKBRatioRow, count(t.totalUploadKB), terminal);
  WriteAt(kCompareColumn, kKBRatioRow, count(t.totalDownloadKB), terminal);
  WriteAt(kRatioColumn, kKBRatioRow, FormatReal(Ratio(downloadKB, uploadKB), 4, 1), terminal);
  WriteAt(kFileColumn, kKBPerDownloadRow, FormatReal(Ratio(downloadKB, t.totalDownloads), 5, 1),
          terminal);
  WriteAt(kFileColumn, kKBPerUploadRow, FormatReal(Ratio(uploadKB, t.totalUploads), 5, 1),
          terminal);
  WriteAt(kFileColumn, kDownloadsPerUserRow, FormatReal(Ratio(t.totalDownloads, t.userCount), 5, 1),
          terminal);
  WriteAt(kPerUserKBColumn, kDownloadsPerUserRow, FormatReal(Ratio(downloadKB, t.userCount), 7, 1),
          terminal);
  WriteAt(kFileColumn, kUploadsPerUserRow, FormatReal(Ratio(t.totalUploads, t.userCount), 5, 1),
          terminal);
  WriteAt(kPerUserKBColumn, kUploadsPerUserRow, FormatReal(Ratio(uploadKB, t.userCount), 7, 1),
          terminal);
}

void ShowUserScreen(const ScreenContext& context, doorkit::Terminal& terminal) {
  const UserTables& t = context.stats.users;
  const SystemTables& system = context.stats.system;
  terminal.SetBackground(context.settings.backgroundColor);
  terminal.SetForeground(context.settings.textColor);
  int row = kCallBucketFirstRow;
  for (std::int32_t bucket : t.usersByCalls) {
    WriteAt(kUserColumn, row++, FitInt(bucket, 5) + ShareAfterCount(Share(bucket, t.userCount)),
            terminal);
    terminal.LineEnd();
  }
  WriteAt(kUserColumn, kCallsPerUserRow, FormatReal(Ratio(system.systemCalls, t.userCount), 5, 2),
          terminal);
  terminal.LineEnd();
  for (int k = 1; k <= kLevels; ++k) {
    const std::int32_t level = system.levels[static_cast<std::size_t>(k)];
    const std::int32_t users = t.levelUsers[static_cast<std::size_t>(k)];
    if (level == 0) break;
    bool left = k <= kLevelsLeft;
    WriteAt(left ? kLevelLeftColumn : kLevelRightColumn,
            k + (left ? kLevelLeftRowOffset : kLevelRightRowOffset),
            FitInt(level, 5) + " " + FitInt(users, 4) + ShareAfterCount(Share(users, t.userCount)),
            terminal);
  }
}

void ShowMessageScreen(const ScreenContext& context, doorkit::Terminal& terminal) {
  const UserTables& t = context.stats.users;
  const SystemTables& system = context.stats.system;
  terminal.SetBackground(context.settings.backgroundColor);
  terminal.SetForeground(context.settings.textColor);
  WriteAt(kMessageColumn, kMessageGroupsRow, FitInt(system.messageGroupCount, 5), terminal);
  WriteAt(kMessageColumn, kMessageAreasRow, FitInt(system.messageAreaCount, 5), terminal);
  WriteAt(kMessageColumn, kMessagesRow, FitInt(t.totalMessages, 5), terminal);
  WriteAt(kMessageColumn, kMessagesPerUserRow,
          FormatReal(Ratio(t.totalMessages, t.userCount), 5, 2), terminal);
  WriteAt(kMessageColumn, kMessagesPerCallRow,
          FormatReal(Ratio(t.totalMessages, system.systemCalls), 5, 2), terminal);
  for (int a = 0; a < kShownAkas; ++a) {
    const AkaAddress& aka = context.system.akas[static_cast<std::size_t>(a)];
    if (aka.zone == 0) break;
    WriteAt(kMessageColumn, kFirstAkaRow + a,
            FitInt(aka.zone, 0) + ":" + FitInt(aka.net, 0) + "/" + FitInt(aka.node, 0) + "." +
                FitInt(aka.point, 0),
            terminal);
  }
}

void ShowLimitsScreen(const ScreenContext& context, doorkit::Terminal& terminal) {
  terminal.SetBackground(context.settings.backgroundColor);
  terminal.SetForeground(context.settings.textColor);
  for (int k = 1; k <= kLevels; ++k) {
    const LimitsRecord& limit = context.system.limits[static_cast<std::size_t>(k)];
    if (limit.level == 0) break;
    bool left = k <= kLimitsLeft;
    const LimitColumns& columns = left ? kLimitLeft : kLimitRight;
    int row = k + (left ? kLimitLeftRowOffset : kLimitRightRowOffset);
    WriteAt(columns.level, row, FitInt(limit.level, 5), terminal);
    terminal.LineEnd();
    terminal.GotoXY(columns.group, row);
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
