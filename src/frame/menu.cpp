#include "frame/menu.h"

#include "doorkit/screen_file.h"
#include "doorkit/text.h"
#include "frame/run_modes.h"

namespace korvan {
namespace {

constexpr std::string_view kStopKeys = "sS";
constexpr std::string_view kMenuScreen = "Korvan";

constexpr std::string_view kSysopScreenKeys = "YZ890";

bool IsSysop(const std::string& callerName, const std::string& sysopName) {
  return doorkit::UpperCase(doorkit::Trim(callerName)) ==
         doorkit::UpperCase(doorkit::Trim(sysopName));
}

}  // namespace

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
