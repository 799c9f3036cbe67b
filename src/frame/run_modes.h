#pragma once
// The texts the frame writes itself: the title banner, the help text, the
// update prompt and the exit screen.

#include <optional>
#include <string>

#include "doorkit/door.h"
#include "doorkit/terminal.h"

namespace korvan {

// "KORVAN" in bright red and " Version 1.11" in cyan at column 1, row 1, the
// colours as ANSI sequences of its own, then a line end.
void WriteTitleBanner(doorkit::Terminal& terminal);

// The command-line parameters.
void WriteHelpText(doorkit::Terminal& terminal);

// The two lines written when PROBOARD is not set.
void WriteProBoardMissing(doorkit::Terminal& terminal);

// Shows the update prompt and waits for Y or N; 'Y' or 'N', or nullopt when
// the session ended.
std::optional<char> AskForUpdate(doorkit::Door& door, const std::string& lastUpdateText);

// Two line ends, "now returning to " and the BBS name, a pause of 500 ms.
void WriteExitScreen(doorkit::Door& door, const std::string& bbsName);

}  // namespace korvan
