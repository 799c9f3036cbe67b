#pragma once
// Showing a screen file (an ANSI or AVATAR text file made by the sysop).

#include <string_view>

#include "host/dos_path.h"
#include "session/door.h"

namespace korvan::doorkit {

// The more-prompt of paged display; it is erased again after the key.
inline constexpr std::string_view kMorePrompt = "-- more --";

enum class ScreenFileResult {
  kNotOpened,  // no file opened: nothing was shown
  kShown,      // shown to its end
  kStopped,    // a stop key ended the display
  kEnded,      // the session ended during the display
};

// Shows a screen file. A name holding "\", "/" or "." is opened by that very
// name (a DOS or host path, matched case-insensitively through `paths`); any
// other name gets `screenExt` appended. The bytes are sent as they stand, in
// chunks; between chunks the stop keys are checked, other keys stay queued.
// A ^Z byte ends the file (what follows is a SAUCE record or padding). With
// `paging`, a more-prompt waits for a key after each full screen (the
// caller's screen length less one line); a stop key there ends the display.
ScreenFileResult ShowScreenFile(Door& door, const DosPaths& paths, std::string_view name,
                                std::string_view screenExt, std::string_view stopKeys, bool paging);

// The name ShowScreenFile opens for `name`: the name itself, or the name and
// `screenExt`.
std::string ScreenFileName(std::string_view name, std::string_view screenExt);

}  // namespace korvan::doorkit
