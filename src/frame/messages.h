#pragma once
// The texts the frame writes itself: the title banner, the help text, the
// update prompt, the exit screen and the program's own stops.
//
// These texts are the program's own and stay exactly as they are, spelling
// and spacing included ("Enviroment Variable", "use last data update",
// ".. no ASCII supported .."): callers, sysops and their scripts know them
// word for word. New texts of this program (the usage, the export's line)
// follow the house style instead.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/version.h"
#include "session/door.h"
#include "terminal/terminal.h"

namespace korvan {

// "KORVAN" in bright red and " Version " and kVersion in cyan at column 1, row 1, the
// colours as ANSI sequences of its own, then a line end.
void WriteTitleBanner(doorkit::Terminal& terminal);

// The command-line parameters (HELP).
void WriteHelpText(doorkit::Terminal& terminal);

// The host whose paths and documentation the usage speaks of.
enum class UsageHost { kLinux, kWindows };

// The short usage of --help: modes, environment, files, where the
// documentation is; plain text, lines ended by LF, at most 80 columns.
void WriteUsage(doorkit::Terminal& terminal, UsageHost host);

// "korvan ", kVersion and LF (--version).
void WriteVersion(doorkit::Terminal& terminal);

// Resets the terminal's colours at the end of a command-line mode, so that
// the shell prompt that follows is in the terminal's own.
void ResetColours(doorkit::Terminal& terminal);

// The two lines of a run without PROBOARD, and their screen (on standard
// error too, for a command-line mode).
inline constexpr std::array<std::string_view, 2> kProBoardMissing = {
    "Enviroment Variable : PROBOARD not found",
    "THIS Program will NOT work on any OTHER BBS-SYSTEM than PROBOARD"};
void WriteProBoardMissing(doorkit::Terminal& terminal);

// Shows the update prompt and waits for Y or N; 'Y' or 'N', or nullopt when
// the session ended.
std::optional<char> AskForUpdate(doorkit::Door& door, const std::string& lastUpdateText);

// Two line ends, "now returning to " and the BBS name, a pause of 500 ms.
void WriteExitScreen(doorkit::Door& door, const std::string& bbsName);

// The line of a caller whose drop file asks for neither ANSI nor AVATAR,
// and its line end.
void WriteNoAsciiSupported(doorkit::Terminal& terminal);

// "1 node", "4 nodes": a count and its thing, in the plural but for one.
std::string CountOf(std::int64_t n, std::string_view thing);

// The line of a finished export: "export: 94 files in /srv/bbs/export",
// between line ends.
void WriteExportDone(doorkit::Terminal& terminal, std::size_t files, const std::string& directory);

}  // namespace korvan
