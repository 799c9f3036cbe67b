#include "frame/korvan.h"

#include <iostream>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/date_time.h"
#include "analysis/proboard_files.h"
#include "context/run_context.h"
#include "context/settings.h"
#include "doorkit/door.h"
#include "doorkit/error_exit.h"
#include "doorkit/program_dir.h"
#include "doorkit/text.h"
#include "frame/config_file.h"
#include "frame/menu.h"
#include "frame/run_modes.h"
#include "screens/screens.h"
#include "store/snapshot.h"
#include "store/statistics.h"

namespace korvan {
namespace {

constexpr int kExitNormal = 0;
constexpr int kExitNoDropFile = 1;

// The state of one run, built here and passed down by reference.
struct Program {
  RunContext run;
  Settings settings;
  ProBoardSystem system;
  Statistics stats;
  CallerStanding standing;
  ExcludeTable exclude;
  doorkit::SystemClock clock;
  std::string lastUpdateText;
};

RunMode ModeOf(const std::vector<std::string>& params) {
  std::string first = params.empty() ? std::string() : doorkit::UpperCase(params[0]);
  if (first == "HELP") return RunMode::kHelp;
  if (first == "EXCLUDE") return RunMode::kExclude;
  if (first == "MAINT") return RunMode::kMaint;
  return RunMode::kDoor;
}

// The error exit; during a session the sysop also finds the line on
// standard error, the BBS's log.
int EndWithError(doorkit::Door& door, const Status& status) {
  if (door.started()) std::cerr << "KORVAN: " << doorkit::ErrorExitLine(status) << "\n";
  return doorkit::ErrorExit(door, status);
}

CallerData CallerOf(const doorkit::Door& door) {
  CallerData caller;
  if (door.started()) {
    caller.callerName = door.caller().callerName;
    caller.callerCounters = door.caller().callerCounters;
  }
  return caller;
}

// The date and time of the run, KORVAN.CFG and CONFIG.PRO, as EXCLUDE, MAINT
// and the door session read them. False when KORVAN.CFG stops the program.
bool ReadSettings(Program& program, doorkit::Door& door, Status& status) {
  program.run.runDate = program.clock.Now();
  if (ReadConfigFile(program.run, program.settings, door.terminal()) == ConfigOutcome::kStop) {
    return false;
  }
  status = ReadProBoardConfig(program.run, program.system.config);
  return true;
}

int RunExclude(Program& program, doorkit::Door& door) {
  Status status;
  if (!ReadSettings(program, door, status)) return kExitNormal;
  if (!status.ok()) return EndWithError(door, status);
  program.run.userFileDir = program.system.config.userFileDir;
  door.terminal().Clear();
  status = StartExclusionFile(program.run);
  if (status.ok()) {
    const CallerData caller = CallerOf(door);
    status = ScanUsers({program.run, program.settings, caller, program.exclude},
                       {program.system, program.stats, program.standing}, door.terminal());
  }
  if (!status.ok()) return EndWithError(door, status);
  WriteExitScreen(door, program.system.config.bbsName);
  return kExitNormal;
}

Status AnalyseAndSave(Program& program, doorkit::Door& door) {
  const CallerData caller = CallerOf(door);
  Status status =
      RunAnalysisSequence({program.run, program.settings, caller, program.exclude},
                          {program.system, program.stats, program.standing}, door.terminal());
  if (!status.ok()) return status;
  return SaveSnapshot(program.run, program.stats);
}

int RunMaint(Program& program, doorkit::Door& door) {
  Status status;
  if (!ReadSettings(program, door, status)) return kExitNormal;
  if (!status.ok()) return EndWithError(door, status);
  program.run.userFileDir = program.system.config.userFileDir;
  door.terminal().Clear();
  status = AnalyseAndSave(program, door);
  if (!status.ok()) return EndWithError(door, status);
  WriteExitScreen(door, program.system.config.bbsName);
  return kExitNormal;
}

Status LoadStoredStatistics(Program& program, doorkit::Door& door) {
  Status status = ReadLimits(program.run, program.system, program.stats.levels);
  if (status.ok())
    status = ReadTimeLog(program.run, program.settings, program.system, door.terminal());
  if (status.ok()) status = ReadAkas(program.run, program.system);
  if (status.ok()) status = LoadSnapshot(program.run, program.stats);
  return status;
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
    // Before the door start the terminal is the local screen.
    door.terminal().WriteData(started.message());
    door.terminal().LineEnd();
    door.Close();
    return kExitNoDropFile;
  }
  doorkit::Terminal& terminal = door.terminal();
  Status status;
  if (!ReadSettings(program, door, status)) {
    door.Close();
    return kExitNormal;
  }
  if (!status.ok()) return EndWithError(door, status);

  const doorkit::DropInfo& caller = door.caller();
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
  program.run.userFileDir = program.system.config.userFileDir;
  program.lastUpdateText = ReadUpdateStamp(program.run);
  terminal.Clear();

  const std::vector<std::string>& params = program.run.params;
  bool direct = params.size() >= 2 && doorkit::UpperCase(params[1]) == "DIRECT";
  char answer = 'N';
  if (!direct) {
    auto key = AskForUpdate(door, program.lastUpdateText);
    if (!key) return SessionEnded(door);
    answer = *key;
  }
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
  if (!status.ok()) return EndWithError(door, status);
  if (door.ended() != doorkit::SessionEnd::kNone) return SessionEnded(door);

  terminal.Clear();
  TimeZone timeZone(program.run.env);
  ScreenContext screens{
      program.settings,  program.stats,         program.system, program.standing,
      caller.callerName, caller.callerCounters, program.clock,  timeZone.TimeZoneOffset()};
  RunStatisticsMenu(program.run, program.settings, program.system.config.sysopName, screens, door);
  if (door.ended() != doorkit::SessionEnd::kNone) return SessionEnded(door);
  terminal.Clear();
  WriteExitScreen(door, program.system.config.bbsName);
  door.Close();
  return kExitNormal;
}

}  // namespace

int RunKorvan(int argc, char** argv) {
  doorkit::Door door;
  Program program;
  RunContext& run = program.run;
  run.env = doorkit::ProcessEnvironment();
  run.clock = &program.clock;
  run.programDir = doorkit::ProgramDir(run.env);
  run.paths = doorkit::DosPaths::FromEnvironment(run.env);
  for (int i = 1; i < argc; ++i) run.params.emplace_back(argv[i]);
  run.proboardDir = run.env("PROBOARD").value_or("");
  SetStartValues(program.stats);

  if (run.proboardDir.empty()) {
    WriteProBoardMissing(door.terminal());
    door.Close();
    return kExitNormal;
  }
  run.mode = ModeOf(run.params);
  int code = kExitNormal;
  switch (run.mode) {
    case RunMode::kHelp:
      WriteHelpText(door.terminal());
      WriteExitScreen(door, std::string());
      break;
    case RunMode::kExclude:
      run.diagnostics = &std::cerr;
      code = RunExclude(program, door);
      break;
    case RunMode::kMaint:
      run.diagnostics = &std::cerr;
      code = RunMaint(program, door);
      break;
    case RunMode::kDoor:
      code = RunDoor(program, door);
      break;
  }
  door.Close();
  return code;
}

}  // namespace korvan
