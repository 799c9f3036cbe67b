/*
 * Turns the command line and the environment into one run: it answers options, fills the
 * RunContext, prepares the terminal and the log, hands Program and Door to the chosen mode and
 * returns that mode's exit code. The functions ahead of the unnamed namespace also serve the run
 * modes; they read program.run.mode and program.log, so both must be settled before their first
 * use. A standard exception passes through RunProgram and ends in RunKorvan as one line on
 * standard error and kExitInternalFailure.
 */
#include "frame/korvan.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "calendar/date_time.h"
#include "frame/messages.h"
#include "frame/program.h"
#include "frame/run_modes.h"
#include "host/platform.h"
#include "host/program_dir.h"
#include "text/text.h"

namespace korvan {

bool StandardErrorIsTheSysops(const Program& program, const doorkit::Door& door) {
  return program.run.mode != RunMode::kDoor || !door.SharesLineWith(doorkit::kStandardError);
}

void ToStandardError(Program& program, const doorkit::Door& door, std::string_view line) {
  if (!StandardErrorIsTheSysops(program, door)) return;
  // With both outputs in one file, as after 2>&1, the terminal's copy of the line is already there
  // and this one would repeat it.
  if (program.log && program.log->errorsAreTheLog()) return;
  program.errors << "KORVAN: " << line << '\n';
}

void LogStep(Program& program, std::string_view line) {
  if (program.log) program.log->Step(line);
}

void EndOfRun(Program& program, doorkit::Door& door) {
  // A run with neither a log nor an emulation, such as HELP written to a file, ends without a
  // closing line.
  if (program.log) {
    program.log->Step(std::string(ModeName(program.run.mode)) + " done in " +
                      program.log->Elapsed());
  } else if (door.terminal().emulation() != doorkit::Emulation::kPlain) {
    WriteExitScreen(door, program.system.config.bbsName);
  }
}

std::string_view ModeName(RunMode mode) {
  switch (mode) {
    case RunMode::kHelp:
      return "HELP";
    case RunMode::kExclude:
      return "EXCLUDE";
    case RunMode::kMaint:
      return "MAINT";
    case RunMode::kExport:
      return "EXPORT";
    case RunMode::kCheck:
      return "CHECK";
    case RunMode::kListen:
      return "LISTEN";
    case RunMode::kDoor:
      break;
  }
  return "DOOR";
}

unsigned ScanThreads(unsigned cores, const doorkit::EnvLookup& env) {
  // The machine may report 0 cores; counting that as 1 keeps every result at least 1.
  const unsigned machine = std::max(cores, 1u);
  const unsigned byDefault = std::min(machine, kDefaultScanThreads);
  const std::optional<std::string> wanted = env("KORVAN_THREADS");
  // Six digits at most keep the value below 1,000,000, so the sum in the loop cannot overflow.
  if (!wanted || wanted->empty() || wanted->size() > 6) return byDefault;
  unsigned value = 0;
  for (char c : *wanted) {
    // One character that is no digit discards the whole value: "4x" gives the default, not 4.
    if (c < '0' || c > '9') return byDefault;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  // On 16 cores "12" gives 12, above the default of 8; on 4 cores it gives 4. "0" gives the
  // default.
  return value >= 1 ? std::min(machine, value) : byDefault;
}

namespace {

RunMode ModeOf(const std::vector<std::string>& params) {
  std::string first = params.empty() ? std::string() : doorkit::UpperCase(params[0]);
  if (first == "HELP") return RunMode::kHelp;
  if (first == "EXCLUDE") return RunMode::kExclude;
  if (first == "MAINT") return RunMode::kMaint;
  if (first == "EXPORT") return RunMode::kExport;
  if (first == "CHECK") return RunMode::kCheck;
  if (first == "LISTEN") return RunMode::kListen;
  // No word, an empty one or an unknown one means a door session, so a mistyped mode name ends up
  // here too.
  return RunMode::kDoor;
}

// --help, -h and --version: answered without a drop file or PROBOARD. Any
// other first word that starts with "-" is a mistyped option, not a door
// session: the usage goes to standard error.
std::optional<int> AnswerOption(const std::vector<std::string>& params, doorkit::Door& door,
                                std::ostream& errors) {
  const UsageHost host = doorkit::HostHasDriveLetters() ? UsageHost::kWindows : UsageHost::kLinux;
  if (params.empty() || params[0].empty() || params[0][0] != '-') return std::nullopt;
  // Text alone, in the host's line ends.
  door.terminal().SetEmulation(doorkit::Emulation::kPlain);
  if (params[0] == "--help" || params[0] == "-h") {
    WriteUsage(door.terminal(), host);
    door.Close();
    return kExitNormal;
  }
  if (params[0] == "--version") {
    WriteVersion(door.terminal());
    door.Close();
    return kExitNormal;
  }
  // WriteUsage needs a Terminal and `errors` is a stream, so the usage is rendered in memory
  // first. Standard output gets none of it.
  doorkit::StringSink usage;
  doorkit::Terminal usageTerminal(usage, doorkit::Emulation::kAnsi);
  WriteUsage(usageTerminal, host);
  errors << "KORVAN: unknown option " << params[0] << "\n" << usage.bytes() << std::flush;
  door.Close();
  return kExitUsage;
}

int RunProgram(int argc, char** argv, unsigned closedAtStart) {
  // Declared before Program and so destroyed after it: program.log is built on this door's
  // terminal.
  doorkit::Door door(closedAtStart);
  Program program;
  RunContext& run = program.run;
  for (int i = 1; i < argc; ++i) run.params.emplace_back(argv[i]);
  if (auto code = AnswerOption(run.params, door, program.errors)) return *code;

  // The environment comes first, because the program directory, the DOS paths, the time zone and
  // the thread count are all worked out from it.
  run.env = doorkit::ProcessEnvironment();
  run.clock = &program.clock;
  run.programDir = doorkit::ProgramDir(run.env);
  run.paths = doorkit::DosPaths::FromEnvironment(run.env);
  // An unset PROBOARD and an empty one become the same here; the test for a missing PROBOARD
  // relies on that.
  run.proboardDir = run.env("PROBOARD").value_or("");
  run.tzOffset = TimeZone(run.env).TimeZoneOffset();
  run.scanThreads = ScanThreads(std::thread::hardware_concurrency(), run.env);
  run.mode = ModeOf(run.params);
  SetStartValues(program.stats);
  if (run.mode != RunMode::kDoor) doorkit::TakeFileSizeLimitAsWriteError();
  // CHECK finds PROBOARD missing among the rest, in plain lines everywhere.
  if (run.mode == RunMode::kCheck) {
    door.terminal().SetEmulation(doorkit::Emulation::kPlain);
    return RunCheck(program, door);
  }
  // A command-line mode that no one watches (cron, a service, a file) writes
  // a plain log; HELP its text without colours.
  if (run.mode != RunMode::kDoor && !doorkit::StandardOutputIsConsole()) {
    if (run.mode == RunMode::kHelp) {
      door.terminal().SetEmulation(doorkit::Emulation::kPlain);
    } else {
      program.log.emplace(door.terminal(), program.clock, program.errors,
                          doorkit::SameFile(doorkit::kStandardOutput, doorkit::kStandardError));
    }
  }
  if (run.mode != RunMode::kDoor) {
    // Must follow the choice of the log, whose notes() is used when there is one. In door mode
    // both pointers keep what RunContext gave them.
    run.diagnostics = run.alerts = program.log ? &program.log->notes() : &program.errors;
  }
  LogStep(program, "KORVAN " + std::string(kVersion) + " " + std::string(ModeName(run.mode)) +
                       ", KORVAN's directory " + run.programDir +
                       (run.env("KORVAN_HOME").value_or("").empty() ? "" : " (KORVAN_HOME)"));

  int code = kExitNormal;
  if (run.proboardDir.empty()) {
    WriteProBoardMissing(door.terminal());
    // A door session shows the screen and still ends with kExitNormal; a command-line mode also
    // copies the lines to standard error and returns its own code.
    if (run.mode != RunMode::kDoor) {
      for (std::string_view line : kProBoardMissing) ToStandardError(program, door, line);
      code = kExitNoProBoard;
    }
  } else {
    switch (run.mode) {
      case RunMode::kHelp:
        WriteHelpText(door.terminal());
        EndOfRun(program, door);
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
      case RunMode::kCheck:  // answered above
        break;
      case RunMode::kListen:
        code = RunListen(program, door);
        break;
      case RunMode::kDoor:
        code = RunDoor(program, door);
        break;
    }
  }
  // The reset is an escape sequence, which would be stray bytes in plain text.
  if (run.mode != RunMode::kDoor && door.terminal().emulation() != doorkit::Emulation::kPlain) {
    ResetColours(door.terminal());
  }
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
    // Stops at n = 511, which leaves line[511] for the line end. After the 8 bytes of the prefix,
    // 503 bytes of `what` fit; the rest is cut.
    if (n + 1 >= sizeof line) break;
    // A plain char may be signed, and bytes from 128 up would then compare as negative. They pass
    // unchanged, while an ESC (27) becomes a space.
    auto u = static_cast<unsigned char>(c);
    line[n++] = ((u >= 1 && u <= 31) || u == 127) ? ' ' : c;
  }
  line[n++] = '\n';
  doorkit::WriteStandardError(std::string_view(line, n));
}

}  // namespace

int RunKorvan(int argc, char** argv) {
  // Comes before anything opens a file, which could otherwise be given the number of a closed
  // standard descriptor and receive output meant for the terminal.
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
