#include "analysis/analysis.h"
#include "analysis/scan_support.h"
#include "analysis/top_list.h"
#include "base/coding.h"
#include "host/dos_path.h"
#include "proboard/proboard_file.h"
#include "text/text.h"

namespace korvan {
namespace {

constexpr std::size_t kExtNameWidth = 36;

// The characters of a fixed NUL-terminated field before its first NUL, as a
// view into the record; empty when the field does not fit.
std::string_view CStringView(Bytes r, std::size_t at, std::size_t width) {
  if (!FieldFits(r.size(), at, width)) return {};
  std::string_view all(reinterpret_cast<const char*>(r.data()) + at, width);
  return all.substr(0, all.find('\0'));
}

}  // namespace

Status ScanExtendedUsers(const AnalysisInput& in, const AnalysisResults& out,
                         doorkit::Terminal& terminal) {
  const RunContext& run = in.run;
  out.standing.onlineMinutesRead = true;
  doorkit::RecordReader reader;
  if (!OpenProBoardFile(run, doorkit::JoinDos(run.userFileDir, "userspb.bbs"), kExtUserRecordSize,
                        reader)
           .ok()) {
    return Status::Ok();
  }
  const std::string callerName = doorkit::Trim(in.run.caller.name);
  const std::string sysopName = doorkit::Trim(out.system.config.sysopName);
  const ExclusionLookup lookup(in.exclude);

  const std::uint64_t n = reader.recordCount();
  ProgressLine progress(terminal, 3, "USERSPB.BBS");
  if (!progress.Start("analysing Ext.data - [", n, "]->")) return AnalysisAbandoned();
  Bytes r;
  for (std::uint64_t i = 0; reader.Next(r); ++i) {
    if (ProgressLine::IsShown(i) && !progress.Show(i)) return AnalysisAbandoned();
    if (i + 1 == n && !progress.Show(n)) return AnalysisAbandoned();
    const std::int32_t onlineMinutes = DecodeI32(r, 301);
    SaturatingAdd(out.stats.online.totalOnlineMinutes, onlineMinutes);
    // The name ends at its first NUL: ProBoard leaves old bytes after it.
    const std::string_view name = CStringView(r, 0, kExtNameWidth);
    const std::string_view lookupName = doorkit::TrimmedView(name);
    if (doorkit::EqualIgnoringCase(lookupName, callerName)) {
      out.standing.callerOnlineMinutes = onlineMinutes;
    }
    if (lookupName != sysopName && !lookup.IsExcluded(lookupName)) {
      OfferAscending(out.stats.online.topOnlineTime, name, onlineMinutes);
    }
  }
  return reader.status();
}

Status ReadCallerOnlineMinutes(const RunContext& run, CallerStanding& standing) {
  standing.onlineMinutesRead = true;
  doorkit::RecordReader reader;
  Status opened = OpenProBoardFile(run, doorkit::JoinDos(run.userFileDir, "userspb.bbs"),
                                   kExtUserRecordSize, reader);
  if (!opened.ok()) return opened;
  const std::string callerName = doorkit::Trim(run.caller.name);
  Bytes r;
  while (reader.Next(r)) {
    const std::string_view name = doorkit::TrimmedView(CStringView(r, 0, kExtNameWidth));
    if (doorkit::EqualIgnoringCase(name, callerName)) {
      standing.callerOnlineMinutes = DecodeI32(r, 301);
    }
  }
  return reader.status();
}

}  // namespace korvan
