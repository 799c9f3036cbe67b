#pragma once
// The run modes: EXCLUDE, MAINT, EXPORT, CHECK, LISTEN and the door session.
// Each returns the program's exit code; the exit screen is theirs, the
// start-up and the mode's choice are RunKorvan's (korvan.h).

#include "frame/program.h"
#include "session/door.h"

namespace korvan {

// Whether PROBOARD names a directory that exists: one line instead of one
// for each file that cannot be found in it. IoError 3 naming the path tried,
// or the drive that is not mapped.
Status CheckProBoardDirectory(const RunContext& run);

// CHECK: reads KORVAN.CFG, PROBOARD's files, the screen files, KORVAN.EXC,
// the snapshot and EXPORTDIR, writes nothing, and says what it found in
// plain lines, each "ok", "note" or "problem" and what. 0 when no problem
// was found, else kExitCheckProblems.
int RunCheck(Program& program, doorkit::Door& door);

// EXCLUDE: the user scan, writing KORVAN.EXC with the users whose security
// level is at least EXCLUDESECURITY.
int RunExclude(Program& program, doorkit::Door& door);

// MAINT: the analysis, the snapshot, and the export when KORVAN.CFG sets
// EXPORTDIR.
int RunMaint(Program& program, doorkit::Door& door);

// EXPORT: the export of the stored snapshot.
int RunExport(Program& program, doorkit::Door& door);

// LISTEN [ADDRESS:]PORT: the host side of KORVDOOR.COM, a door session
// for each caller that a ProBoard inside a DOS emulator sends (bridge/).
int RunListen(Program& program, doorkit::Door& door);

// The door session: the drop file, the update prompt, a fresh analysis or
// the stored snapshot, the menu. When KORVAN_SESSION_END names a file (korvan
// LISTEN's sessions), how the session ended is written there.
int RunDoor(Program& program, doorkit::Door& door);

}  // namespace korvan
