#pragma once
// The values of one run that every subsystem may read: the mode, the
// directories, the caller, the run's date and time, the clock, the time
// zone and the environment.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "context/caller.h"
#include "host/clock.h"
#include "host/dos_path.h"

namespace korvan {

enum class RunMode { kHelp, kExclude, kMaint, kExport, kCheck, kListen, kDoor };

struct RunContext {
  RunMode mode = RunMode::kDoor;
  std::vector<std::string> params;  // the command-line parameters as given
  std::string programDir;           // host directory of KORVAN's own files, ending in '/'
  std::string proboardDir;          // PROBOARD as given (a host path or a DOS path)
  std::string userFileDir;          // from CONFIG.PRO, as stored there
  Caller caller;                    // the door session's; empty outside one
  doorkit::DateTime runDate;        // runDate and runTime, read together
  // The whole-hour offset of TZ (TimeZoneOffset), read once at the start.
  std::int16_t tzOffset = 0;
  std::string screenExt;  // ".ANS" or ".AVT"
  doorkit::DosPaths paths;
  doorkit::EnvLookup env;
  const doorkit::Clock* clock = nullptr;
  // MAINT and EXCLUDE: standard error, for the sysop's diagnostics (a file
  // that could not be opened, an ignored tail). Door mode: null, so nothing
  // of this reaches a caller.
  std::ostream* diagnostics = nullptr;
  // Every mode: standard error (in door mode only when it is not the
  // caller's line), for what keeps KORVAN from working as set up and the
  // sysop must mend: a snapshot file or KORVAN.CFG that exists but cannot be
  // opened or read, a KORVAN.CFG fault.
  std::ostream* alerts = nullptr;
  // The threads a fresh analysis may scan its files on (1: the files one
  // after the other, whole), and when not 0 the size in bytes of the parts
  // it cuts them into; 0 lets the analysis spread them over the threads
  // (tests cut small parts).
  unsigned scanThreads = 1;
  std::uint64_t scanPartBytes = 0;

  // The local date and time now: the clock's, for what a session shows or
  // counts later than its start (a session may run past midnight); runDate
  // without a clock.
  doorkit::DateTime Now() const { return clock != nullptr ? clock->Now() : runDate; }

  // A line for the sysop, after kSysopLinePrefix, on diagnostics or on
  // alerts; nothing where that stream is not set.
  void Diagnostic(std::string_view line) const { WriteTo(diagnostics, line); }
  void Alert(std::string_view line) const { WriteTo(alerts, line); }

  // What starts every line of KORVAN's on standard error.
  static constexpr std::string_view kSysopLinePrefix = "KORVAN: ";

 private:
  static void WriteTo(std::ostream* to, std::string_view line) {
    if (to != nullptr) *to << kSysopLinePrefix << line << '\n';
  }
};

}  // namespace korvan
