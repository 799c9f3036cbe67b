#pragma once
// The statistics menu: the menu screen, one hotkey, the key's screen, until
// the caller presses Q or the session ends.

#include <string>
#include <string_view>

#include "analysis/analysis.h"
#include "context/run_context.h"
#include "context/settings.h"
#include "screens/screens.h"
#include "session/door.h"

namespace korvan {

// Every letter in both cases, the digits, and 0 once more.
inline constexpr std::string_view kFullKeySet =
    "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ01234567890";

// Runs the menu loop. A caller may use the keys of `settings.enabledKeys`
// and always Q (or q); `settings.enabledKeys` becomes the full key set once
// the caller is recognised as the sysop. A statistics screen and a
// sysop-defined screen stay until a key. Returns when the caller pressed Q
// or the session ended (door.ended() tells which).
//
// `standing` is what `screens` shows of run.caller. What a session that did
// not analyse lacks of it, the menu counts when a screen first shows it (the
// screen's CallerRow): the places (and the caller's own counters) at the
// first counter list, the online minutes at the first online-time list.
void RunStatisticsMenu(const RunContext& run, Settings& settings, const std::string& sysopName,
                       const ScreenContext& screens, CallerStanding& standing, doorkit::Door& door);

}  // namespace korvan
