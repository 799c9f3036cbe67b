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

// The caller of the session and the standing that `screens` shows. What a
// session that did not analyse lacks of it, the menu counts when a screen
// first shows it: the places (and the caller's own counters) at the first
// counter list (keys 1, 3 to 7), the online minutes at the first key 2.
struct CallerRows {
  const CallerData& caller;
  CallerStanding& standing;
};

// Runs the menu loop. A caller may use the keys of `settings.enabledKeys`
// and always Q (or q); `settings.enabledKeys` becomes the full key set once
// the caller is recognised as the sysop. A statistics screen and a
// sysop-defined screen stay until a key. Returns when the caller pressed Q
// or the session ended (door.ended() tells which).
void RunStatisticsMenu(const RunContext& run, Settings& settings, const std::string& sysopName,
                       const ScreenContext& screens, const CallerRows& rows, doorkit::Door& door);

}  // namespace korvan
