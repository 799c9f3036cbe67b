/*
 * Reads the extended user file for online minutes: a total, candidates for the top list and the
 * caller's own figure. ScanExtendedUserPart covers one range of records and writes only to its own
 * part; MergeExtendedUserParts then folds the parts into the shared results. ScanExtendedUsers
 * does both with a single part spanning the file, while ReadCallerOnlineMinutes fetches just the
 * caller's figure without the tables.
 */
#include "analysis/analysis.h"
#include "analysis/scan_parts.h"
#include "analysis/scan_support.h"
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
  // Without a NUL, find gives npos and substr keeps the whole field. The view is good only while
  // the record buffer is unchanged.
  return all.substr(0, all.find('\0'));
}

}  // namespace

Status OpenExtendedUsers(const RunContext& run, doorkit::RecordReader& file) {
  return OpenProBoardFile(run, doorkit::JoinDos(run.userFileDir, "userspb.bbs"), kExtUserRecordSize,
                          file);
}

Status ScanExtendedUserPart(const AnalysisInput& in, const AnalysisResults& out,
                            const doorkit::RecordReader& file, ExtUserPart& part,
                            doorkit::Terminal& terminal) {
  const std::string callerName = doorkit::Trim(in.run.caller.name);
  const std::string sysopName = doorkit::Trim(out.system.config.sysopName);
  const ExclusionLookup lookup(in.exclude);

  const std::uint64_t n = file.recordCount();
  ProgressLine progress(terminal, 3, "USERSPB.BBS");
  // Only the part that begins at record 0 starts the progress line, with the count of the whole
  // file. A false return from the progress line ends the scan as abandoned.
  if (part.range.from == 0 && !progress.Start("analysing Ext.data - [", n, "]->")) {
    return AnalysisAbandoned();
  }
  doorkit::RecordReader reader;
  reader.OpenPart(file, part.range.from, part.range.to - part.range.from);
  Bytes r;
  // Starting i at the range's first record makes it the record's index in the whole file, which
  // both the progress line and the top list receive.
  for (std::uint64_t i = part.range.from; reader.Next(r); ++i) {
    if (ProgressLine::IsShown(i) && !progress.Show(i)) return AnalysisAbandoned();
    // Shows the full count on the last record: with n = 10, i = 9 shows 10.
    if (i + 1 == n && !progress.Show(n)) return AnalysisAbandoned();
    const std::int32_t onlineMinutes = DecodeI32(r, 301);
    // Added before the name tests, so the sysop and excluded users still count in the total.
    part.onlineMinutes.Add(onlineMinutes);
    // The name ends at its first NUL: ProBoard leaves old bytes after it.
    const std::string_view name = CStringView(r, 0, kExtNameWidth);
    const std::string_view lookupName = doorkit::TrimmedView(name);
    if (doorkit::EqualIgnoringCase(lookupName, callerName)) {
      part.callerOnlineMinutes = onlineMinutes;
    }
    if (lookupName != sysopName && !lookup.IsExcluded(lookupName)) {
      part.topOnlineTime.Offer(name, onlineMinutes, i);
    }
  }
  // Next returns false at the end and on a read failure alike; the reader's status tells them
  // apart.
  return reader.status();
}

void MergeExtendedUserParts(std::span<const ExtUserPart> parts, const AnalysisResults& out) {
  OnlineTables& online = out.stats.online;
  std::vector<const TopCandidates*> candidates;
  for (const ExtUserPart& part : parts) {
    online.totalOnlineMinutes = part.onlineMinutes.After(online.totalOnlineMinutes);
    // A later part overrides an earlier one, so with parts in file order the last matching record
    // wins, as it does within a part.
    if (part.callerOnlineMinutes) out.standing.callerOnlineMinutes = *part.callerOnlineMinutes;
    candidates.push_back(&part.topOnlineTime);
  }
  MergeTopCandidates(candidates, online.topOnlineTime);
}

Status ScanExtendedUsers(const AnalysisInput& in, const AnalysisResults& out,
                         doorkit::Terminal& terminal) {
  out.standing.onlineMinutesRead = true;
  doorkit::RecordReader file;
  // A file that cannot be opened is no error here: the tables stay as they were and the analysis
  // goes on.
  if (!OpenExtendedUsers(in.run, file).ok()) return Status::Ok();
  std::vector<ExtUserPart> parts(1);
  parts[0].range = {0, file.recordCount()};
  Status status = ScanExtendedUserPart(in, out, file, parts[0], terminal);
  // Merging only after success keeps a failed or abandoned scan out of the totals.
  if (status.ok()) MergeExtendedUserParts(parts, out);
  return status;
}

Status ReadCallerOnlineMinutes(const RunContext& run, CallerStanding& standing) {
  // Set before the open, so the flag stays true even when the read fails.
  standing.onlineMinutesRead = true;
  doorkit::RecordReader reader;
  if (Status opened = OpenExtendedUsers(run, reader); !opened.ok()) return opened;
  const std::string callerName = doorkit::Trim(run.caller.name);
  Bytes r;
  // Runs to the end without stopping at a match, so duplicates resolve to the last record as in
  // the full scan.
  while (reader.Next(r)) {
    const std::string_view name = doorkit::TrimmedView(CStringView(r, 0, kExtNameWidth));
    if (doorkit::EqualIgnoringCase(name, callerName)) {
      standing.callerOnlineMinutes = DecodeI32(r, 301);
    }
  }
  return reader.status();
}

}  // namespace korvan
