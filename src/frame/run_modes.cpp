#include "frame/run_modes.h"

#include <sstream>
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

// The date and time of the run, KORVAN.CFG, PROBOARD's directory and
// CONFIG.PRO, as EXCLUDE, MAINT and the door session read them. The exit
// code when the run ends here.
std::optional<int> ReadSettings(Program& program, doorkit::Door& door) {
  const bool commandLine = program.run.mode != RunMode::kDoor;
  program.run.runDate = program.clock.Now();
  const std::string stopped = std::string(ModeName(program.run.mode)) +
                              " stopped: KORVAN.CFG must be mended; nothing is written";
  switch (ReadConfigFile(program.run, program.settings, door.terminal())) {
    case ConfigOutcome::kMalformed:
      LogStep(program, stopped);
      door.Close();
      return commandLine ? kExitConfigFault : kExitNormal;
    case ConfigOutcome::kUnknownKey:
    case ConfigOutcome::kUnreadable:
      // The settings after the fault would be wrong (EXCLUDESECURITY 0
      // lists every user, YEAR 0 counts other new users): a command-line
      // run leaves the list and the snapshot as they are. A caller goes on.
      if (commandLine) {
        LogStep(program, stopped);
        return kExitConfigFault;
      }
      break;
    case ConfigOutcome::kRead:
      break;
  }
  if (program.log) {
    doorkit::FileInfo info;
    const std::string path = ConfigFilePath(program.run);
    LogStep(program, doorkit::InfoOfPath(path, true, info).ok()
                         ? "KORVAN.CFG: " + path
                         : "KORVAN.CFG: none in " + program.run.programDir + ", every setting 0");
  }
  Status status = CheckProBoardDirectory(program.run);
  if (status.ok()) status = ReadProBoardConfig(program.run, program.system.config);
  if (!status.ok()) return EndWithError(program, door, status);
  program.run.userFileDir = program.system.config.userFileDir;
  const ProBoardConfig& config = program.system.config;
  LogStep(program, "ProBoard: " + config.bbsName + ", sysop " + config.sysopName + ", " +
                       CountOf(config.nodeCount, "node") + ", in " + program.run.proboardDir);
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

// The tables a session shows instead of a fresh analysis's, and what the
// snapshot held besides its sixteen files.
struct LoadedTables {
  ProBoardSystem& system;
  Statistics& stats;
  LoadedParts parts;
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
  if (status.ok()) into.parts = ApplyStoredSnapshot(run, stored, into.stats);
  return status;
}

// The stored snapshot for EXPORT. Without its stamp there is none yet, and
// the one line of ExportSnapshot says so instead of a line for each of its
// files that cannot be opened; with it, what the read had to say is said.
StoredSnapshot ReadSnapshotToExport(const RunContext& run) {
  std::ostringstream notes;
  RunContext quiet = run;
  quiet.diagnostics = quiet.alerts = &notes;
  StoredSnapshot stored = ReadStoredSnapshot(quiet);
  std::ostream* to = run.diagnostics != nullptr ? run.diagnostics : run.alerts;
  if (stored.present && to != nullptr) *to << notes.str();
  return stored;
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
  LoadedTables loaded{system, stats, {}};
  Status status = LoadStored(program, stored, door.terminal(), loaded);
  if (!status.ok()) return status;
  ExportResult result;
  status =
      WriteExport(program.run, program.settings, system, stats,
                  {stored.updateText, loaded.parts.callLogRecords, loaded.parts.history}, result);
  if (!status.ok()) return status;
  WriteExportDone(door.terminal(), result.files, result.directory);
  return Status::Ok();
}

// The exclusion list of a fresh analysis (MAINT, a caller's Y): KORVAN.EXC
// when it can be read; without it the lists leave out only the sysop. A file
// that cannot be read is said on standard error (in a door session when that
// is the sysop's), a missing one there in a door session, and in MAINT's
// plain log (a nightly MAINT without one is a set-up, not a fault). A caller
// sees nothing of it.
void LoadExclusions(Program& program) {
  Status loaded = LoadExclusionList(program.run, program.exclude);
  if (loaded.ok()) {
    const auto names = static_cast<std::int64_t>(ExcludedNames(program.exclude));
    LogStep(program,
            "KORVAN.EXC: " + CountOf(names, "name") + ", left out of the top lists with the sysop");
    return;
  }
  program.exclude = ExcludeTable{};
  if (loaded.IsNotFound()) {
    const std::string missing =
        "KORVAN.EXC is missing: the lists leave out only the sysop (korvan EXCLUDE writes it)";
    if (program.run.mode == RunMode::kDoor) {
      program.run.Alert(missing);
    } else {
      LogStep(program, missing);
    }
  } else {
    program.run.Alert(loaded.message() + "; the lists leave out only the sysop");
  }
}

// The end of a session that the connection or a time-out made: nothing more
// goes to the caller.
int SessionEnded(doorkit::Door& door) {
  door.Close();
  return kExitNormal;
}

}  // namespace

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
    const std::string hint = run.paths.OwnDriveHint(run.proboardDir);
    return Status::IoError(kErrPathNotFound, "PROBOARD " + run.proboardDir + ": " + host +
                                                 " is not a directory that exists" +
                                                 (hint.empty() ? "" : " (" + hint + ")"))
        .ShownAs(shown);
  }
  return Status::Ok();
}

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
  LogStep(program,
          "KORVAN.EXC written: " + CountOf(static_cast<std::int64_t>(excluded.size()), "user") +
              " of security level " + std::to_string(program.settings.excludeSecurity) +
              " or more");
  EndOfRun(program, door);
  return kExitNormal;
}

int RunMaint(Program& program, doorkit::Door& door) {
  if (auto code = ReadSettings(program, door)) return *code;
  door.terminal().Clear();
  LoadExclusions(program);
  Status status = AnalyseAndSave(program, door);
  if (status.ok()) {
    LogStep(program,
            "snapshot saved: KORVAN.$$1 .. KORVAN.$17 and KORVAN.$$$ in " + program.run.programDir);
  }
  // The export of the snapshot just saved, as the files hold it.
  if (status.ok() && !program.settings.exportDir.empty()) {
    status = ExportSnapshot(program, door, SavedSnapshot(program.run, program.stats));
  }
  if (!status.ok()) return EndWithError(program, door, status);
  EndOfRun(program, door);
  return kExitNormal;
}

int RunExport(Program& program, doorkit::Door& door) {
  if (auto code = ReadSettings(program, door)) return *code;
  door.terminal().Clear();
  // The stamp and the sixteen files under one lock, as a door session
  // loads them.
  const StoredSnapshot stored = ReadSnapshotToExport(program.run);
  if (stored.present) LogStep(program, "snapshot: " + stored.updateText);
  Status status = ExportSnapshot(program, door, stored);
  if (!status.ok()) return EndWithError(program, door, status);
  EndOfRun(program, door);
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
    LoadExclusions(program);
    status = AnalyseAndSave(program, door);
  } else {
    LoadedTables loaded{program.system, program.stats, {}};  // the screens show no records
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
    program.run.Alert(status.message());
    return kExitCannotListen;
  }
  // The sessions read the same settings: a fault in them is said now.
  if (auto code = ReadSettings(program, door)) return *code;
  // The session lines go where the sysop's notes go: standard error, and the
  // plain log when there is one.
  ListenerLog log(*program.run.alerts, "KORVAN: ");
  status = RunListener(where, doorkit::ExecutablePath(), stop, log);
  if (!status.ok()) {
    program.run.Alert(status.message());
    return kExitCannotListen;
  }
  if (program.log) EndOfRun(program, door);
  return kExitNormal;
}

}  // namespace korvan
