#pragma once
// The statistics screens as finished bulletin files for ProBoard's own
// menus: for each menu key the screen file and the values written over it,
// exactly the bytes a door session sends for that screen, with no caller;
// and a menu-like index of them. Each comes as ANSI (.ANS) and AVATAR
// (.AVT); the plain ASCII form (.ASC) is made from what the ANSI form shows
// (screen_text.h).

#include <string>
#include <string_view>

#include "context/run_context.h"
#include "screens/screen_table.h"
#include "terminal/terminal.h"

namespace korvan {

// The index's bulletin file, without extension (DOS 8.3, upper case; each
// screen's is in its row of kStatisticsScreens).
inline constexpr std::string_view kIndexBulletinName = "KVSTAT";

// What a door session that loaded the snapshot sends for `screen` when the
// caller opens it from the menu, from its screen file to its last value: the
// screen file (programDir + the screen's file + the emulation's extension) as
// the kit's screen-file display sends it, then the screen's values.
// `screens` should be the no-caller form.
std::string ScreenBulletin(const StatisticsScreen& screen, doorkit::Emulation emulation,
                           const RunContext& run, const ScreenContext& screens);

// The index: a menu of the bulletins with their keys, the BBS's name and the
// time of the analysis ("22.12.2026 04:30"). Texts in CP437.
std::string IndexBulletin(doorkit::Emulation emulation, std::string_view bbsName,
                          std::string_view figuresOf);

}  // namespace korvan
