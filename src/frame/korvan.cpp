#include "frame/korvan.h"

#include <exception>
#include <new>
#include <optional>
#include <string>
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
  if (StandardErrorIsTheSysops(program, door)) program.errors << "KORVAN: " << line << '\n';
}

namespace {

RunMode ModeOf(const std::vector<std::string>& params) {
  std::string first = params.empty() ? std::string() : doorkit::UpperCase(params[0]);
  if (first == "HELP") return RunMode::kHelp;
  if (first == "EXCLUDE") return RunMode::kExclude;
  if (first == "MAINT") return RunMode::kMaint;
  if (first == "EXPORT") return RunMode::kExport;
  if (first == "LISTEN") return RunMode::kListen;
  return RunMode::kDoor;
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
  run.tzOffset = TimeZone(run.env).TimeZoneOffset();
  run.mode = ModeOf(run.params);
  SetStartValues(program.stats);
  if (run.mode != RunMode::kDoor) run.diagnostics = run.alerts = &program.errors;

  int code = kExitNormal;
  if (run.proboardDir.empty()) {
    WriteProBoardMissing(door.terminal());
    if (run.mode != RunMode::kDoor) {
      for (std::string_view line : kProBoardMissing) ToStandardError(program, door, line);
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
      case RunMode::kListen:
        code = RunListen(program, door);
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
