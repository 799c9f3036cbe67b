#include "analysis/analysis.h"
#include "analysis/date_time.h"

namespace korvan {

Status RunAnalysisSequence(const RunContext& run, const Settings& settings,
                           const CallerData& caller, const ExcludeTable& exclude,
                           ProBoardSystem& system, Statistics& stats, CallerStanding& standing,
                           doorkit::Terminal& terminal) {
  const std::int16_t tz = TimeZone(run.env).TimeZoneOffset();
  SetUpDayWindow(run, tz, stats);
  for (auto count : {CountFileGroups, CountFileAreas, CountIndexedFiles, CountMessageGroups,
                     CountMessageAreas}) {
    Status status = count(run, stats);
    if (!status.ok()) return status;
  }
  if (Status s = ReadLimits(run, system, stats.levels); !s.ok()) return s;
  if (Status s = ReadTimeLog(run, settings, system, terminal); !s.ok()) return s;
  if (Status s = ScanCallLog(run, tz, stats, terminal); !s.ok()) return s;
  if (Status s = ScanUsers(run, settings, caller, exclude, system, stats, standing, terminal);
      !s.ok()) {
    return s;
  }
  if (Status s =
          ScanExtendedUsers(run, settings, caller, exclude, system, stats, standing, terminal);
      !s.ok()) {
    return s;
  }
  return ReadAkas(run, system);
}

}  // namespace korvan
