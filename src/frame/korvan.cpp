#include "frame/korvan.h"

#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/scan_support.h"
#include "calendar/date_time.h"
#include "context/run_context.h"
#include "context/settings.h"
#include "export/export.h"
#include "frame/config_file.h"
#include "frame/menu.h"
#include "frame/run_modes.h"
#include "host/diagnostic_stream.h"
#include "host/platform.h"
#include "host/program_dir.h"
#include "proboard/proboard_files.h"
#include "screens/screens.h"
#include "session/door.h"
#include "session/error_exit.h"
#include "store/snapshot.h"
#include "store/statistics.h"
#include "text/text.h"

namespace korvan {
namespace {

// The exit codes besides the error exit's numbers (2, 3, 5, 100, 101); the
// README and the man page list them all. A door session ends with 0 for
// every end the program makes (PROBOARD missing and a KORVAN.CFG fault
// included): the BBS has nothing to do about them. The command-line modes
// give each cause its code, for a cron job to tell them apart.
constexpr int kExitNormal = 0;
constexpr int kExitNoDropFile = 1;
constexpr int kExitInternalFailure = 8;  // out of memory, or another failure nothing handled
constexpr int kExitNoProBoard = 10;      // PROBOARD not set (MAINT, EXCLUDE, EXPORT, HELP)
constexpr int kExitConfigFault = 11;     // KORVAN.CFG: a malformed line, an unknown key, unreadable

// The state of one run, built here and passed down by reference.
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
};

RunMode ModeOf(const std::vector<std::string>& params) {
  std::string first = params.empty() ? std::string() : doorkit::UpperCase(params[0]);
  if (first == "HELP") return RunMode::kHelp;
  if (first == "EXCLUDE") return RunMode::kExclude;
  if (first == "MAINT") return RunMode::kMaint;
  if (first == "EXPORT") return RunMode::kExport;
  return RunMode::kDoor;
}

// Standard error is the sysop's, unless in door mode it is the caller's
// line (a BBS that runs the door on a pseudo-terminal gives it all three
// standard descriptors): what goes there then would reach the caller.
bool StandardErrorIsTheSysops(const Program& program, const doorkit::Door& door) {
  return program.run.mode != RunMode::kDoor || !door.SharesLineWith(doorkit::kStandardError);
}

// "KORVAN: " and the line on standard error, when that is the sysop's.
void ToStandardError(Program& program, const doorkit::Door& door, std::string_view line) {
  if (StandardErrorIsTheSysops(program, door)) program.errors << "KORVAN: " << line << '\n';
}

// The error exit; the sysop also finds the line on standard error (a cron
// job's mail, the BBS's log), with the host path of the file.
int EndWithError(Program& program, doorkit::Door& door, const Status& status) {
  ToStandardError(program, door, doorkit::ErrorExitLine(status));
  return doorkit::ErrorExit(door, status);
}

CallerData CallerOf(const doorkit::Door& door) {
  CallerData caller;
  if (door.started()) {
    caller.callerName = door.caller().callerName;
    caller.callerCounters = door.caller().callerCounters;
    caller.hasCounters = door.caller().hasCounters;
  }
  return caller;
}

// PROBOARD names a directory that exists: one line instead of one for each
// file that cannot be found in it.
Status CheckProBoardDirectory(const RunContext& run) {
  std::string host = run.paths.ForReading(run.proboardDir);
  const std::string shown = "PROBOARD names no directory that exists";
  if (host.empty()) {
    return Status::IoError(kErrPathNotFound, "PROBOARD " + run.proboardDir + ": drive " +
                                                 run.proboardDir.substr(0, 2) + " is not mapped (" +
                                                 doorkit::DosPaths::DriveVariable(run.proboardDir) +
                                                 " is not set)")
        .ShownAs(shown);
  }
  doorkit::FileInfo info;
  if (!doorkit::InfoOfPath(host, true, info) || !info.directory) {
    return Status::IoError(kErrPathNotFound, "PROBOARD " + run.proboardDir + ": " + host +
                                                 " is not a directory that exists")
        .ShownAs(shown);
  }
  return Status::Ok();
}

// The date and time of the run, KORVAN.CFG, PROBOARD's directory and
// CONFIG.PRO, as EXCLUDE, MAINT and the door session read them. The exit
// code when the run ends here.
std::optional<int> ReadSettings(Program& program, doorkit::Door& door) {
  const bool commandLine = program.run.mode != RunMode::kDoor;
  program.run.runDate = program.clock.Now();
  switch (ReadConfigFile(program.run, program.settings, door.terminal())) {
    case ConfigOutcome::kMalformed:
      door.Close();
      return commandLine ? kExitConfigFault : kExitNormal;
    case ConfigOutcome::kUnknownKey:
    case ConfigOutcome::kUnreadable:
      // The settings after the fault would be wrong (EXCLUDESECURITY 0
      // lists every user, YEAR 0 counts other new users): a command-line
      // run leaves the list and the snapshot as they are. A caller goes on.
      if (commandLine) return kExitConfigFault;
      break;
    case ConfigOutcome::kRead:
      break;
  }
  Status status = CheckProBoardDirectory(program.run);
  if (status.ok()) status = ReadProBoardConfig(program.run, program.system.config);
  if (!status.ok()) return EndWithError(program, door, status);
  program.run.userFileDir = program.system.config.userFileDir;
  return std::nullopt;
}

int RunExclude(Program& program, doorkit::Door& door) {
  if (auto code = ReadSettings(program, door)) return *code;
  door.terminal().Clear();
  const CallerData caller = CallerOf(door);
  Status status = ScanUsers({program.run, program.settings, caller, program.exclude},
                            {program.system, program.stats, program.standing}, door.terminal());
  if (!status.ok()) return EndWithError(program, door, status);
  WriteExitScreen(door, program.system.config.bbsName);
  return kExitNormal;
}

// The analysis and the snapshot write. In a door session the analysis is
// given up when the session ends during it (door.ended() tells); nothing is
// saved then.
Status AnalyseAndSave(Program& program, doorkit::Door& door) {
  const CallerData caller = CallerOf(door);
  Status status;
  try {
    status =
        RunAnalysisSequence({program.run, program.settings, caller, program.exclude},
                            {program.system, program.stats, program.standing}, door.terminal());
  } catch (const AnalysisAbandoned&) {
    return Status::Ok();
  }
  if (!status.ok()) return status;
  if (!door.terminal().KeepAlive()) return Status::Ok();
  return SaveSnapshot(program.run, program.stats);
}

// What a session reads instead of analysing: LIMITS.PRO, TIMELOG.PRO and
// AKA.PRO afresh, and the snapshot read before. `callLogRecords` tells
// whether the snapshot held the records of the call log (its KORVAN.$17).
Status LoadStored(const RunContext& run, const Settings& settings, const StoredSnapshot& stored,
                  ProBoardSystem& system, Statistics& stats, doorkit::Terminal& terminal,
                  bool& callLogRecords) {
  Status status = ReadLimits(run, system);
  if (status.ok()) {
    TakeLevelsOfLimits(system, stats.levels);
    status = ReadTimeLog(run, system);
    // The screens that follow write in the text colour.
    terminal.SetForeground(settings.textColor);
  }
  if (status.ok()) status = ReadAkas(run, system);
  if (status.ok()) callLogRecords = ApplyStoredSnapshot(run, stored, stats);
  return status;
}

// The export of the stored snapshot, loaded as a door session loads it (the
// stamp and the sixteen files under one lock), so that the bulletins are
// what a session shows. NotFound without a snapshot.
Status ExportSnapshot(Program& program, doorkit::Door& door) {
  const StoredSnapshot stored = ReadStoredSnapshot(program.run);
  if (stored.updateText == kNoOldDataText) {
    return Status::NotFound("no snapshot to export in " + program.run.programDir +
                            " (KORVAN.$$$ is missing): run korvan MAINT first")
        .ShownAs("no snapshot to export (KORVAN.$$$ is missing): run korvan MAINT first");
  }
  ProBoardSystem system;
  system.config = program.system.config;
  Statistics stats;
  SetStartValues(stats);
  bool callLogRecords = false;
  Status status = LoadStored(program.run, program.settings, stored, system, stats, door.terminal(),
                             callLogRecords);
  if (!status.ok()) return status;
  TimeZone timeZone(program.run.env);
  ExportResult result;
  status = WriteExport(program.run, program.settings, system, stats,
                       {stored.updateText, timeZone.TimeZoneOffset(), callLogRecords}, result);
  if (!status.ok()) return status;
  doorkit::Terminal& terminal = door.terminal();
  terminal.LineEnd();
  terminal.WriteData("export: " + std::to_string(result.files) + " files in " + result.directory);
  terminal.LineEnd();
  return Status::Ok();
}

// The exclusion list of a maintenance run: KORVAN.EXC when it can be read,
// as a caller's fresh analysis uses it (the nightly run is what most callers
// see); without it the lists leave out only the sysop. A file that is there
// but cannot be read is said on standard error.
void LoadMaintExclusions(Program& program, doorkit::Door& door) {
  Status loaded = LoadExclusionList(program.run, program.exclude);
  if (loaded.ok()) return;
  program.exclude = ExcludeTable{};
  const std::string path = ExclusionFilePath(program.run, false);
  doorkit::FileInfo info;
  if (!path.empty() && doorkit::InfoOfPath(path, false, info)) {
    ToStandardError(program, door, loaded.message() + "; the lists leave out only the sysop");
  }
}

int RunMaint(Program& program, doorkit::Door& door) {
  if (auto code = ReadSettings(program, door)) return *code;
  door.terminal().Clear();
  LoadMaintExclusions(program, door);
  Status status = AnalyseAndSave(program, door);
  if (status.ok() && !program.settings.exportDir.empty()) status = ExportSnapshot(program, door);
  if (!status.ok()) return EndWithError(program, door, status);
  WriteExitScreen(door, program.system.config.bbsName);
  return kExitNormal;
}

int RunExport(Program& program, doorkit::Door& door) {
  if (auto code = ReadSettings(program, door)) return *code;
  door.terminal().Clear();
  Status status = ExportSnapshot(program, door);
  if (!status.ok()) return EndWithError(program, door, status);
  WriteExitScreen(door, program.system.config.bbsName);
  return kExitNormal;
}

// The tables of the snapshot read before the update prompt, with what is
// read afresh.
Status LoadStoredStatistics(Program& program, doorkit::Door& door) {
  bool callLogRecords = false;  // the screens show none of them
  return LoadStored(program.run, program.settings, program.stored, program.system, program.stats,
                    door.terminal(), callLogRecords);
}

// The end of a session that the connection or a time-out made: nothing more
// goes to the caller.
int SessionEnded(doorkit::Door& door) {
  door.Close();
  return kExitNormal;
}

int RunDoor(Program& program, doorkit::Door& door) {
  Status started = door.DoorStart(program.run.env);
  if (!started.ok()) {
    // Before the door start the terminal is the local screen, which may be
    // the caller's; the sysop finds the paths on standard error.
    door.terminal().WriteData(started.shownMessage());
    door.terminal().LineEnd();
    ToStandardError(program, door, started.message());
    door.Close();
    return kExitNoDropFile;
  }
  if (StandardErrorIsTheSysops(program, door)) program.run.alerts = &program.errors;
  doorkit::Terminal& terminal = door.terminal();
  if (auto code = ReadSettings(program, door)) {
    door.Close();
    return *code;
  }

  const doorkit::DropInfo& caller = door.caller();
  program.standing.callerCounters = caller.callerCounters;
  if (caller.avatarFlag) {
    program.run.screenExt = ".AVT";
  } else if (caller.ansiFlag) {
    program.run.screenExt = ".ANS";
  } else {
    terminal.Write("sorry .. no ASCII supported .. switch your settings to ANSI or AVT ");
    terminal.LineEnd();
    (void)door.Pause(1000);
    door.Close();
    return kExitNormal;
  }
  // The stamp and the snapshot under one lock: the figures a caller who
  // answers N is shown are those of the update the prompt names.
  program.stored = ReadStoredSnapshot(program.run);
  terminal.Clear();

  const std::vector<std::string>& params = program.run.params;
  bool direct = params.size() >= 2 && doorkit::UpperCase(params[1]) == "DIRECT";
  char answer = 'N';
  if (!direct) {
    auto key = AskForUpdate(door, program.stored.updateText);
    if (!key) return SessionEnded(door);
    answer = *key;
  }
  Status status;
  if (answer == 'Y') {
    terminal.Clear();
    status = LoadExclusionList(program.run, program.exclude);
    if (status.IsNotFound()) {
      terminal.Clear();
      terminal.Write("ERROR : File : KORVAN.EXC not found ");
      terminal.LineEnd();
      terminal.Write("please run KORVAN.EXE EXCLUDE from the commandline");
      terminal.LineEnd();
      door.Close();
      return kExitNormal;
    }
    if (status.ok()) status = AnalyseAndSave(program, door);
  } else {
    status = LoadStoredStatistics(program, door);
  }
  if (door.ended() != doorkit::SessionEnd::kNone) return SessionEnded(door);
  if (!status.ok()) return EndWithError(program, door, status);

  terminal.Clear();
  TimeZone timeZone(program.run.env);
  ScreenContext screens{program.settings,         program.stats,     program.system,
                        program.standing,         caller.callerName, program.clock,
                        timeZone.TimeZoneOffset()};
  const CallerData rowsCaller = CallerOf(door);
  RunStatisticsMenu(program.run, program.settings, program.system.config.sysopName, screens,
                    CallerRows{rowsCaller, program.standing}, door);
  if (door.ended() != doorkit::SessionEnd::kNone) return SessionEnded(door);
  terminal.Clear();
  WriteExitScreen(door, program.system.config.bbsName);
  door.Close();
  return kExitNormal;
}

// --help, -h and --version: answered without a drop file or PROBOARD.
std::optional<int> AnswerOption(const std::vector<std::string>& params, doorkit::Door& door) {
  if (params.empty()) return std::nullopt;
  if (params[0] == "--help" || params[0] == "-h") {
    WriteUsage(door.terminal());
  } else if (params[0] == "--version") {
    WriteVersion(door.terminal());
  } else {
    return std::nullopt;
  }
  door.Close();
  return kExitNormal;
}

int RunProgram(int argc, char** argv, unsigned closedAtStart) {
  doorkit::Door door(closedAtStart);
  Program program;
  RunContext& run = program.run;
  for (int i = 1; i < argc; ++i) run.params.emplace_back(argv[i]);
  if (auto code = AnswerOption(run.params, door)) return *code;

  run.env = doorkit::ProcessEnvironment();
  run.clock = &program.clock;
  run.programDir = doorkit::ProgramDir(run.env);
  run.paths = doorkit::DosPaths::FromEnvironment(run.env);
  run.proboardDir = run.env("PROBOARD").value_or("");
  run.mode = ModeOf(run.params);
  SetStartValues(program.stats);
  if (run.mode != RunMode::kDoor) {
    run.diagnostics = run.alerts = &program.errors;
    doorkit::TakeFileSizeLimitAsWriteError();
  }

  int code = kExitNormal;
  if (run.proboardDir.empty()) {
    WriteProBoardMissing(door.terminal());
    if (run.mode != RunMode::kDoor) {
      ToStandardError(program, door, "Enviroment Variable : PROBOARD not found");
      ToStandardError(program, door,
                      "THIS Program will NOT work on any OTHER BBS-SYSTEM than PROBOARD");
      code = kExitNoProBoard;
    }
  } else {
    switch (run.mode) {
      case RunMode::kHelp:
        WriteHelpText(door.terminal());
        WriteExitScreen(door, std::string());
        break;
      case RunMode::kExclude:
        code = RunExclude(program, door);
        break;
      case RunMode::kMaint:
        code = RunMaint(program, door);
        break;
      case RunMode::kExport:
        code = RunExport(program, door);
        break;
      case RunMode::kDoor:
        code = RunDoor(program, door);
        break;
    }
  }
  if (run.mode != RunMode::kDoor) ResetColours(door.terminal());
  door.Close();
  return code;
}

// The last line of a run that an exception ended, written without
// allocating (it may be the memory that ran out) and through the control
// filter.
void LastWords(std::string_view what) {
  char line[512];
  std::size_t n = 0;
  for (char c : std::string_view("KORVAN: ")) line[n++] = c;
  for (char c : what) {
    if (n + 1 >= sizeof line) break;
    auto u = static_cast<unsigned char>(c);
    line[n++] = ((u >= 1 && u <= 31) || u == 127) ? ' ' : c;
  }
  line[n++] = '\n';
  doorkit::WriteStandardError(std::string_view(line, n));
}

}  // namespace

int RunKorvan(int argc, char** argv) {
  const unsigned closedAtStart = doorkit::OpenClosedStandardDescriptors();
  // An exception that nothing below handles unwinds through the Door, which
  // gives the terminal and the line back on the way.
  try {
    return RunProgram(argc, argv, closedAtStart);
  } catch (const std::bad_alloc&) {
    LastWords("out of memory");
  } catch (const std::exception& failure) {
    LastWords(failure.what());
  }
  return kExitInternalFailure;
}

}  // namespace korvan
