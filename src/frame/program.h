#pragma once
// The state of one run of the program, built by RunKorvan and passed to the
// run modes by reference, with the exit codes and what every mode shares.

#include <iostream>
#include <optional>
#include <string_view>

#include "analysis/analysis.h"
#include "analysis/caller_standing.h"
#include "analysis/exclusion.h"
#include "base/status.h"
#include "context/run_context.h"
#include "context/settings.h"
#include "frame/run_log.h"
#include "host/clock.h"
#include "host/diagnostic_stream.h"
#include "proboard/proboard_files.h"
#include "session/door.h"
#include "store/snapshot.h"
#include "store/statistics.h"

namespace korvan {

// The exit codes besides the error exit's numbers (2, 3, 5, 100, 101); the
// README and the man page list them all. A door session ends with 0 for
// every end the program makes (PROBOARD missing and a KORVAN.CFG fault
// included): the BBS has nothing to do about them. The command-line modes
// give each cause its code, for a cron job to tell them apart.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitNoDropFile = 1;
inline constexpr int kExitUsage = 2;          // a first word that starts with "-" and is no option
inline constexpr int kExitCheckProblems = 1;  // CHECK found something wrong
inline constexpr int kExitInternalFailure = 8;  // out of memory, or another failure nothing handled
inline constexpr int kExitNoProBoard = 10;      // PROBOARD not set (MAINT, EXCLUDE, EXPORT, HELP)
inline constexpr int kExitConfigFault =
    11;  // KORVAN.CFG: a malformed line, an unknown key, unreadable
inline constexpr int kExitCannotListen = 12;  // LISTEN: a bad [ADDRESS:]PORT, or no listening there

// The state of one run.
struct Program {
  RunContext run;
  Settings settings;
  ProBoardSystem system;
  Statistics stats;
  CallerStanding standing;
  ExcludeTable exclude;
  StoredSnapshot stored;
  doorkit::SystemClock clock;
  // Standard error, through the control filter.
  doorkit::DiagnosticStream errors{std::cerr};
  // The plain log of a command-line mode whose standard output is no
  // terminal; none on a terminal and in a door session.
  std::optional<RunLog> log;
};

// The threads of a fresh analysis by default: one per core up to this
// many. Beyond it the threads' reads wait for the memory more than they
// gain: on 15 cores of the 373 MB BBS MAINT took 0.89x cat's time on 8
// threads and 0.82x on 15, for 1.21x and 1.44x the CPU of one reader of the
// call log beside one of the user files (a plain parallel read of the files
// alone takes 2.4 times its one thread's CPU on 15 threads).
inline constexpr unsigned kDefaultScanThreads = 8;

// The threads a fresh analysis scans on: KORVAN_THREADS when that is a
// whole number from 1 on (any other value is not taken), else
// kDefaultScanThreads; never more than the machine's cores. `cores` is what
// the machine says it has (0 when it cannot say: one thread).
unsigned ScanThreads(unsigned cores, const doorkit::EnvLookup& env);

// "MAINT", "EXCLUDE", "EXPORT", "HELP", "CHECK", "LISTEN", "DOOR".
std::string_view ModeName(RunMode mode);

// Standard error is the sysop's, unless in door mode it is the caller's
// line (a BBS that runs the door on a pseudo-terminal gives it all three
// standard descriptors): what goes there then would reach the caller.
bool StandardErrorIsTheSysops(const Program& program, const doorkit::Door& door);

// The sysop's copy of a line that the screen or the plain log shows: "KORVAN: "
// and the line on standard error, when that is the sysop's and not the
// plain log itself.
void ToStandardError(Program& program, const doorkit::Door& door, std::string_view line);

// One step's line in the plain log; nothing on a terminal.
void LogStep(Program& program, std::string_view line);

// The end of a command-line mode that did its job: the exit screen on a
// terminal, the mode's last line in the plain log.
void EndOfRun(Program& program, doorkit::Door& door);

}  // namespace korvan
