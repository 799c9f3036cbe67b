#include "screens/screens.h"

#include <array>
#include <utility>

namespace korvan {
namespace {

// The screen-file names as the sysop's files are named; DOS matched them
// without regard to case, and so does the kit.
constexpr std::array<std::pair<char, std::string_view>, 22> kScreenFiles = {{
    {'1', "korvan-1"}, {'2', "korvan-2"}, {'3', "korvan-3"}, {'4', "korvan-4"}, {'5', "korvan-5"},
    {'6', "korvan-6"}, {'7', "korvan-7"}, {'F', "korvan-F"}, {'G', "korvan-g"}, {'M', "korvan-M"},
    {'C', "korvan-C"}, {'B', "korvan-b"}, {'U', "korvan-u"}, {'A', "korvan-A"}, {'S', "korvan-S"},
    {'T', "korvan-T"}, {'W', "korvan-W"}, {'I', "korvan-I"}, {'D', "korvan-D"}, {'X', "korvan-X"},
    {'E', "korvan-E"}, {'L', "korvan-L"},
}};

}  // namespace

std::string_view StatisticsScreenFile(char key) {
  for (const auto& [menuKey, file] : kScreenFiles) {
    if (menuKey == key) return file;
  }
  return {};
}

bool ShowStatisticsScreen(char key, const ScreenContext& context, doorkit::Terminal& terminal) {
  switch (key) {
    case '1':
      ShowTopList(CallerStanding::kCalls, context, terminal);
      return true;
    case '2':
      ShowOnlineTimeList(context, terminal);
      return true;
    case '3':
      ShowTopList(CallerStanding::kDownloads, context, terminal);
      return true;
    case '4':
      ShowTopList(CallerStanding::kDownloadKB, context, terminal);
      return true;
    case '5':
      ShowTopList(CallerStanding::kUploads, context, terminal);
      return true;
    case '6':
      ShowTopList(CallerStanding::kUploadKB, context, terminal);
      return true;
    case '7':
      ShowTopList(CallerStanding::kMessages, context, terminal);
      return true;
    case 'F':
      ShowAbsentUsers(context, terminal);
      return true;
    case 'G':
      ShowBirthdays(context, terminal);
      return true;
    case 'M':
      ShowDayActivity(context, terminal);
      return true;
    case 'C':
      ShowRecentCallers(context, terminal);
      return true;
    case 'B':
      ShowSpeeds(context, terminal);
      return true;
    case 'U':
      ShowAges(context, terminal);
      return true;
    case 'A':
      ShowMonthActivity(context, terminal);
      return true;
    case 'S':
      ShowHourScreen(context, terminal);
      return true;
    case 'T':
      ShowWeekdayScreen(context, terminal);
      return true;
    case 'W':
      ShowWeekScreen(context, terminal);
      return true;
    case 'I':
      ShowSystemInfoScreen(context, terminal);
      return true;
    case 'D':
      ShowFileScreen(context, terminal);
      return true;
    case 'X':
      ShowUserScreen(context, terminal);
      return true;
    case 'E':
      ShowMessageScreen(context, terminal);
      return true;
    case 'L':
      ShowLimitsScreen(context, terminal);
      return true;
    default:
      return false;
  }
}

}  // namespace korvan
