#include "frame/menu.h"

#include "frame/messages.h"
#include "screens/screen_table.h"
#include "session/screen_file.h"
#include "text/text.h"

namespace korvan {
namespace {

constexpr std::string_view kStopKeys = "sS";

constexpr std::string_view kQuitKeys = "qQ";

bool IsSysop(const std::string& callerName, const std::string& sysopName) {
  return doorkit::UpperCase(doorkit::Trim(callerName)) ==
         doorkit::UpperCase(doorkit::Trim(sysopName));
}

// Counts what `screen` shows of the caller and is not known yet (a session
// that loaded the snapshot): once in the session. A user file that cannot be
// read leaves the rows as they are.
void CountCallerRows(const RunContext& run, const StatisticsScreen& screen,
                     CallerStanding& standing) {
  switch (screen.caller) {
    case CallerRow::kOnlineMinutes:
      if (!standing.onlineMinutesRead) (void)ReadCallerOnlineMinutes(run, standing);
      break;
    case CallerRow::kPlaces:
      if (!standing.placesCounted) (void)CountCallerPlaces(run, standing);
      break;
    case CallerRow::kNone:
      break;
  }
}

}  // namespace

void RunStatisticsMenu(const RunContext& run, Settings& settings, const std::string& sysopName,
                       const ScreenContext& screens, CallerStanding& standing,
                       doorkit::Door& door) {
  doorkit::Terminal& terminal = door.terminal();
  for (;;) {
    doorkit::ShowScreenFile(door, run.paths,
                            run.programDir + std::string(kMenuScreenFile) + run.screenExt,
                            run.screenExt, kStopKeys, false);
    WriteTitleBanner(terminal);
    if (IsSysop(run.caller.name, sysopName)) settings.enabledKeys = std::string(kFullKeySet);
    // Q leaves whatever ENABLE holds: a KORVAN.CFG whose reading stopped at a
    // mistyped key leaves ENABLE empty, and a caller would be kept waiting
    // for the inactivity time-out.
    auto typed = door.WaitForKey(settings.enabledKeys + std::string(kQuitKeys));
    if (!typed) return;
    char key = doorkit::UpperCase(*typed);
    if (key == 'Q') return;
    if (const StatisticsScreen* screen = FindStatisticsScreen(key)) {
      doorkit::ShowScreenFile(door, run.paths,
                              run.programDir + std::string(screen->file) + run.screenExt,
                              run.screenExt, kStopKeys, false);
      CountCallerRows(run, *screen, standing);
      screen->draw(screens, terminal);
      WriteTitleBanner(terminal);
      if (!door.WaitAnyKey()) return;
      continue;
    }
    std::size_t sysopIndex = kSysopScreenKeys.find(key);
    if (sysopIndex != std::string_view::npos) {
      bool paging = doorkit::UpperCase(settings.moreSetting[sysopIndex]) != "NO";
      const doorkit::ScreenFileResult shown = doorkit::ShowScreenFile(
          door, run.paths, settings.sysopScreen[sysopIndex], run.screenExt, kStopKeys, paging);
      // Its last page stays until a key, as a statistics screen does (the
      // screen is the sysop's own: no title banner over it). A file that
      // could not be opened showed nothing to wait over.
      if (shown == doorkit::ScreenFileResult::kShown ||
          shown == doorkit::ScreenFileResult::kStopped) {
        if (!door.WaitAnyKey()) return;
      }
    }
    if (door.ended() != doorkit::SessionEnd::kNone) return;
  }
}

}  // namespace korvan
