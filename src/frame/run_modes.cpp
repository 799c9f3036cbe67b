#include "frame/run_modes.h"

#include <string>
#include <vector>

#include "bridge/listener.h"
#include "bridge/session_report.h"
#include "export/export.h"
#include "frame/config_file.h"
#include "frame/menu.h"
#include "frame/messages.h"
#include "host/file_io.h"
#include "host/platform.h"
#include "screens/screens.h"
#include "session/error_exit.h"
#include "text/text.h"

namespace korvan {
namespace {

// The error exit; the sysop also finds the line on standard error (a cron
// job's mail, the BBS's log), with the host path of the file.
int EndWithError(Program& program, doorkit::Door& door, const Status& status) {
  ToStandardError(program, door, doorkit::ErrorExitLine(status));
  return doorkit::ErrorExit(door, status);
}

// The caller of the door session that `door` started; empty without one.
Caller CallerOf(const doorkit::Door& door) {
  Caller caller;
  if (door.started()) {
    caller.name = door.caller().callerName;
    caller.counters = door.caller().callerCounters;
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
  if (!doorkit::InfoOfPath(host, true, info).ok() || !info.directory) {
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

// The analysis and the snapshot write. In a door session the analysis is
// given up when the session ends during it (door.ended() tells); nothing is
// saved then.
Status AnalyseAndSave(Program& program, doorkit::Door& door) {
  Status status =
      RunAnalysisSequence({program.run, program.settings, program.exclude},
                          {program.system, program.stats, program.standing}, door.terminal());
  if (status.IsCancelled()) return Status::Ok();
  if (!status.ok()) return status;
  if (!door.terminal().KeepAlive()) return Status::Ok();
  return SaveSnapshot(program.run, program.stats);
}

// The tables a session shows instead of a fresh analysis's, and whether the
// snapshot held the records of the call log (its KORVAN.$17).
struct LoadedTables {
  ProBoardSystem& system;
  Statistics& stats;
  bool callLogRecords = false;
};

// What a session reads instead of analysing: LIMITS.PRO, TIMELOG.PRO and
// AKA.PRO afresh, and the snapshot `stored`.
Status LoadStored(const Program& program, const StoredSnapshot& stored, doorkit::Terminal& terminal,
                  LoadedTables& into) {
  const RunContext& run = program.run;
  Status status = ReadLimits(run, into.system);
  if (status.ok()) {
    TakeLevelsOfLimits(into.system, into.stats.system);
    status = ReadTimeLog(run, into.system);
    // The screens that follow write in the text colour.
    terminal.SetForeground(program.settings.textColor);
  }
  if (status.ok()) status = ReadAkas(run, into.system);
  if (status.ok()) into.callLogRecords = ApplyStoredSnapshot(run, stored, into.stats);
  return status;
}

// The export of the snapshot `stored`, loaded as a door session loads it, so
// that the bulletins are what a session shows. NotFound without a snapshot.
Status ExportSnapshot(Program& program, doorkit::Door& door, const StoredSnapshot& stored) {
  if (!stored.present) {
    return Status::NotFound("no snapshot to export in " + program.run.programDir +
                            " (KORVAN.$$$ is missing): run korvan MAINT first")
        .ShownAs("no snapshot to export (KORVAN.$$$ is missing): run korvan MAINT first");
  }
  ProBoardSystem system;
  system.config = program.system.config;
  Statistics stats;
  SetStartValues(stats);
  LoadedTables loaded{system, stats};
  Status status = LoadStored(program, stored, door.terminal(), loaded);
  if (!status.ok()) return status;
  ExportResult result;
  status = WriteExport(program.run, program.settings, system, stats,
                       {stored.updateText, loaded.callLogRecords}, result);
  if (!status.ok()) return status;
  WriteExportDone(door.terminal(), result.files, result.directory);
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
  if (!path.empty() && doorkit::InfoOfPath(path, false, info).ok()) {
    ToStandardError(program, door, loaded.message() + "; the lists leave out only the sysop");
  }
}

// The end of a session that the connection or a time-out made: nothing more
// goes to the caller.
int SessionEnded(doorkit::Door& door) {
  door.Close();
  return kExitNormal;
}

}  // namespace

int RunExclude(Program& program, doorkit::Door& door) {
  if (auto code = ReadSettings(program, door)) return *code;
  door.terminal().Clear();
  // The new list's temporary first, so that a directory that cannot take
  // the file is said before the scan.
  ExclusionWriter list(program.run);
  Status status = list.Start();
  std::vector<std::string> excluded;
  if (status.ok()) {
    status =
        ScanUsers({program.run, program.settings, program.exclude},
                  {program.system, program.stats, program.standing, &excluded}, door.terminal());
  }
  if (status.ok()) {
    for (const std::string& name : excluded) list.AppendExcludedUser(name);
    status = list.Finish();
  }
  if (!status.ok()) return EndWithError(program, door, status);
  WriteExitScreen(door, program.system.config.bbsName);
  return kExitNormal;
}

int RunMaint(Program& program, doorkit::Door& door) {
  if (auto code = ReadSettings(program, door)) return *code;
  door.terminal().Clear();
  LoadMaintExclusions(program, door);
  Status status = AnalyseAndSave(program, door);
  // The export of the snapshot just saved, as the files hold it.
  if (status.ok() && !program.settings.exportDir.empty()) {
    status = ExportSnapshot(program, door, SavedSnapshot(program.run, program.stats));
  }
  if (!status.ok()) return EndWithError(program, door, status);
  WriteExitScreen(door, program.system.config.bbsName);
  return kExitNormal;
}

int RunExport(Program& program, doorkit::Door& door) {
  if (auto code = ReadSettings(program, door)) return *code;
  door.terminal().Clear();
  // The stamp and the sixteen files under one lock, as a door session
  // loads them.
  Status status = ExportSnapshot(program, door, ReadStoredSnapshot(program.run));
  if (!status.ok()) return EndWithError(program, door, status);
  WriteExitScreen(door, program.system.config.bbsName);
  return kExitNormal;
}

namespace {

// The door session; `quit` is set when the caller left the menu with Q.
int RunDoorSession(Program& program, doorkit::Door& door, bool& quit) {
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

  program.run.caller = CallerOf(door);
  program.standing.callerCounters = program.run.caller.counters;
  if (door.caller().avatarFlag) {
    program.run.screenExt = ".AVT";
  } else if (door.caller().ansiFlag) {
    program.run.screenExt = ".ANS";
  } else {
    WriteNoAsciiSupported(terminal);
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
      WriteExclusionListMissing(terminal);
      door.Close();
      return kExitNormal;
    }
    if (status.ok()) status = AnalyseAndSave(program, door);
  } else {
    LoadedTables loaded{program.system, program.stats};  // the screens show no records
    status = LoadStored(program, program.stored, terminal, loaded);
  }
  if (door.ended() != doorkit::SessionEnd::kNone) return SessionEnded(door);
  if (!status.ok()) return EndWithError(program, door, status);

  terminal.Clear();
  const ScreenContext screens{program.settings, program.stats,       program.system,
                              program.standing, &program.run.caller, program.run};
  RunStatisticsMenu(program.run, program.settings, program.system.config.sysopName, screens,
                    program.standing, door);
  if (door.ended() != doorkit::SessionEnd::kNone) return SessionEnded(door);
  quit = true;
  terminal.Clear();
  WriteExitScreen(door, program.system.config.bbsName);
  door.Close();
  return kExitNormal;
}

// How the session ended, for the korvan LISTEN that started it: one word
// into the file KORVAN_SESSION_END names (a new file in the listener's
// private directory of the session). Nothing without the variable.
void ReportSessionEnd(const RunContext& run, const doorkit::Door& door, bool quit) {
  auto path = run.env(kSessionEndVariable);
  if (!path || path->empty()) return;
  DoorEnd end = DoorEnd::kOther;
  if (quit) {
    end = DoorEnd::kQuit;
  } else if (door.ended() == doorkit::SessionEnd::kHangUp) {
    end = DoorEnd::kHangUp;
  } else if (door.ended() == doorkit::SessionEnd::kInactivity) {
    end = DoorEnd::kInactivity;
  } else if (door.ended() == doorkit::SessionEnd::kTimeUp) {
    end = DoorEnd::kTimeUp;
  }
  (void)doorkit::WriteNewFile(*path, std::string(WordOf(end)) + "\n");
}

}  // namespace

int RunDoor(Program& program, doorkit::Door& door) {
  bool quit = false;
  int code = RunDoorSession(program, door, quit);
  ReportSessionEnd(program.run, door, quit);
  return code;
}

int RunListen(Program& program, doorkit::Door& door) {
  // First, before the listener's threads: they keep the signals blocked.
  doorkit::StopRequests stop;
  const std::vector<std::string>& params = program.run.params;
  ListenAddress where;
  Status status =
      params.size() >= 2
          ? ParseListenAddress(params[1], where)
          : Status::Damaged("LISTEN needs [ADDRESS:]PORT, for example korvan LISTEN 5150");
  if (!status.ok()) {
    ToStandardError(program, door, status.message());
    return kExitCannotListen;
  }
  // The sessions read the same settings: a fault in them is said now.
  if (auto code = ReadSettings(program, door)) return *code;
  ListenerLog log(program.errors, "KORVAN: ");
  status = RunListener(where, doorkit::ExecutablePath(), stop, log);
  if (!status.ok()) {
    ToStandardError(program, door, status.message());
    return kExitCannotListen;
  }
  return kExitNormal;
}

}  // namespace korvan
