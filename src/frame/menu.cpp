#include "frame/menu.h"

#include <array>
#include <utility>

#include "doorkit/screen_file.h"
#include "doorkit/text.h"
#include "frame/run_modes.h"

namespace korvan {
namespace {

constexpr std::string_view kStopKeys = "sS";
constexpr std::string_view kMenuScreen = "Korvan";

// The screen-file names as the sysop's files are named; the kit matches them
// without regard to case, as DOS does.
constexpr std::array<std::pair<char, std::string_view>, 22> kScreenFiles = {{
    {'1', "korvan-1"}, {'2', "korvan-2"}, {'3', "korvan-3"}, {'4', "korvan-4"}, {'5', "korvan-5"},
    {'6', "korvan-6"}, {'7', "korvan-7"}, {'F', "korvan-F"}, {'G', "korvan-g"}, {'M', "korvan-M"},
    {'C', "korvan-C"}, {'B', "korvan-b"}, {'U', "korvan-u"}, {'A', "korvan-A"}, {'S', "korvan-S"},
    {'T', "korvan-T"}, {'W', "korvan-W"}, {'I', "korvan-I"}, {'D', "korvan-D"}, {'X', "korvan-X"},
    {'E', "korvan-E"}, {'L', "korvan-L"},
}};

constexpr std::string_view kSysopScreenKeys = "YZ890";

bool IsSysop(const std::string& callerName, const std::string& sysopName) {
  return doorkit::UpperCase(doorkit::Trim(callerName)) ==
         doorkit::UpperCase(doorkit::Trim(sysopName));
}

}  // namespace

std::string_view StatisticsScreenFile(char key) {
  for (const auto& [menuKey, file] : kScreenFiles) {
    if (menuKey == key) return file;
  }
  return {};
}

void RunStatisticsMenu(const RunContext& run, Settings& settings, const std::string& sysopName,
                       ScreenContext& screens, doorkit::Door& door) {
  doorkit::Terminal& terminal = door.terminal();
  for (;;) {
    doorkit::ShowScreenFile(door, run.paths,
                            run.programDir + std::string(kMenuScreen) + run.screenExt,
                            run.screenExt, kStopKeys, false);
    WriteTitleBanner(terminal);
    if (IsSysop(screens.callerName, sysopName)) settings.enabledKeys = std::string(kFullKeySet);
    auto typed = door.WaitForKey(settings.enabledKeys);
    if (!typed) return;
    char key = doorkit::UpperCase(*typed);
    if (key == 'Q') return;
    std::string_view file = StatisticsScreenFile(key);
    if (!file.empty()) {
      doorkit::ShowScreenFile(door, run.paths, run.programDir + std::string(file) + run.screenExt,
                              run.screenExt, kStopKeys, false);
      (void)ShowStatisticsScreen(key, screens, terminal);
      WriteTitleBanner(terminal);
      if (!door.WaitAnyKey()) return;
      continue;
    }
    std::size_t sysopIndex = kSysopScreenKeys.find(key);
    if (sysopIndex != std::string_view::npos) {
      bool paging = doorkit::UpperCase(settings.moreSetting[sysopIndex]) != "NO";
      doorkit::ShowScreenFile(door, run.paths, settings.sysopScreen[sysopIndex], run.screenExt,
                              kStopKeys, paging);
    }
    if (door.ended() != doorkit::SessionEnd::kNone) return;
  }
}

}  // namespace korvan
