#include "analysis/analysis.h"
#include "analysis/date_time.h"

namespace korvan {

Status RunAnalysisSequence(const AnalysisInput& in, const AnalysisResults& out,
                           doorkit::Terminal& terminal) {
  const RunContext& run = in.run;
  const std::int16_t tz = TimeZone(run.env).TimeZoneOffset();
  SetUpDayWindow(run, tz, out.stats);
  for (auto count : {CountFileGroups, CountFileAreas, CountIndexedFiles, CountMessageGroups,
                     CountMessageAreas}) {
    Status status = count(run, out.stats);
    if (!status.ok()) return status;
  }
  if (Status s = ReadLimits(run, out.system, out.stats.levels); !s.ok()) return s;
  if (Status s = ReadTimeLog(run, in.settings, out.system, terminal); !s.ok()) return s;
  if (Status s = ScanCallLog(run, tz, out.stats, terminal); !s.ok()) return s;
  if (Status s = ScanUsers(in, out, terminal); !s.ok()) return s;
  if (Status s = ScanExtendedUsers(in, out, terminal); !s.ok()) return s;
  return ReadAkas(run, out.system);
}

}  // namespace korvan
