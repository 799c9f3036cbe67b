#include <exception>
#include <sstream>
#include <thread>

#include "analysis/analysis.h"
#include "calendar/date_time.h"
#include "proboard/proboard_files.h"

namespace korvan {
namespace {

// What a scan wrote while it ran beside another: its terminal's bytes and
// its lines for the sysop, kept until they may go out in order.
struct Aside {
  doorkit::StringSink bytes;
  std::ostringstream notes;
};

// The run as a scan beside another sees it: its diagnostics and alerts
// (often the same stream) go into `aside`.
RunContext RunAside(const RunContext& run, Aside& aside) {
  RunContext copy = run;
  if (copy.diagnostics != nullptr) copy.diagnostics = &aside.notes;
  if (copy.alerts != nullptr) copy.alerts = &aside.notes;
  return copy;
}

// Sends what a scan wrote aside. The scans write their lines to the
// diagnostics (an alert is a diagnostic too).
void Release(const RunContext& run, Aside& aside, doorkit::Terminal& terminal) {
  terminal.Pass(aside.bytes.bytes());
  std::ostream* to = run.diagnostics != nullptr ? run.diagnostics : run.alerts;
  if (to != nullptr) *to << aside.notes.str();
}

// ScanCallLog beside ScanUsers and ScanExtendedUsers.
Status ScanAtOnce(const AnalysisInput& in, const AnalysisResults& out, std::int16_t tz,
                  doorkit::Terminal& terminal) {
  Aside callLog;
  const RunContext callLogRun = RunAside(in.run, callLog);
  doorkit::Terminal callLogTerminal(callLog.bytes, terminal.emulation());
  Status calls;
  std::exception_ptr callsFailed;
  std::thread worker([&] {
    try {
      calls = ScanCallLog(callLogRun, tz, out.stats.callLog, callLogTerminal);
    } catch (...) {
      callsFailed = std::current_exception();
    }
  });

  Aside userFiles;
  const RunContext userRun = RunAside(in.run, userFiles);
  doorkit::Terminal userTerminal(userFiles.bytes, terminal.emulation());
  const AnalysisInput userIn{userRun, in.settings, in.exclude};
  Status users;
  try {
    users = ScanUsers(userIn, out, userTerminal);
    if (users.ok()) users = ScanExtendedUsers(userIn, out, userTerminal);
  } catch (...) {
    worker.join();
    throw;
  }
  worker.join();
  if (callsFailed) std::rethrow_exception(callsFailed);

  Release(in.run, callLog, terminal);
  if (!calls.ok()) return calls;
  Release(in.run, userFiles, terminal);
  return users;
}

}  // namespace

void TakeLevelsOfLimits(const ProBoardSystem& system, SystemTables& tables) {
  for (std::size_t i = 1; i < tables.levels.size(); ++i) tables.levels[i] = system.limits[i].level;
}

void TakeTimeLogCalls(const ProBoardSystem& system, SystemTables& tables) {
  tables.systemCalls = system.timeLog.calls;
}

Status RunAnalysisSequence(const AnalysisInput& in, const AnalysisResults& out,
                           doorkit::Terminal& terminal) {
  const RunContext& run = in.run;
  const std::int16_t tz = run.tzOffset;
  SetUpDayWindow(run, tz, out.stats.callLog);
  for (auto count : {CountFileGroups, CountFileAreas, CountIndexedFiles, CountMessageGroups,
                     CountMessageAreas}) {
    Status status = count(run, out.stats.system);
    if (!status.ok()) return status;
  }
  if (Status s = ReadLimits(run, out.system); !s.ok()) return s;
  TakeLevelsOfLimits(out.system, out.stats.system);
  Status timeLog = ReadTimeLog(run, out.system);
  TakeTimeLogCalls(out.system, out.stats.system);
  // The screens that follow write in the text colour.
  terminal.SetForeground(in.settings.textColor);
  if (!timeLog.ok()) return timeLog;
  if (run.mode == RunMode::kMaint) {
    if (Status s = ScanAtOnce(in, out, tz, terminal); !s.ok()) return s;
  } else {
    if (Status s = ScanCallLog(run, tz, out.stats.callLog, terminal); !s.ok()) return s;
    if (Status s = ScanUsers(in, out, terminal); !s.ok()) return s;
    if (Status s = ScanExtendedUsers(in, out, terminal); !s.ok()) return s;
  }
  return ReadAkas(run, out.system);
}

}  // namespace korvan
