#pragma once
// The export: the statistics of the snapshot for every caller and the web,
// written into one directory (EXPORTDIR, else "export" in KORVAN's own
// directory):
//   KVSTAT1.ANS .AVT .ASC .. KVSTATL.*   the 22 screens as bulletin files
//   KVSTAT.ANS .AVT .ASC                 their index, a menu of the bulletins
//   korvan.json                          every figure as data
//   index.html, korvan.css               the statistics web page
//   screen-1.html .. screen-l.html       the 22 screens as web pages
// All files are written together (export_files.h): a failed run leaves the
// previous export as it was.

#include <string>
#include <string_view>

#include "base/status.h"
#include "context/run_context.h"
#include "context/settings.h"
#include "proboard/proboard_files.h"
#include "store/statistics.h"

namespace korvan {

inline constexpr std::string_view kDefaultExportDir = "export";

// Where the export goes: EXPORTDIR as written (or "export"), taken from
// KORVAN's directory when it is relative, and its host path without a
// trailing '/' (empty for a drive that is not mapped). Nothing is made.
struct ExportLocation {
  std::string dosDir;
  std::string hostDir;
};
ExportLocation ExportLocationOf(const RunContext& run, const Settings& settings);

// The host directory of the export: EXPORTDIR mapped like PROBOARD (a host
// path, or a DOS path through KORVAN_DRIVE_<LETTER>), or "export" in the
// program directory; a relative EXPORTDIR is taken from the program
// directory too, never from the current one. A missing directory is created
// when the one above it exists. IoError 3 for a drive that is not mapped, a
// missing parent, a path that is no directory or a link that leads to none.
Status ExportDirectory(const RunContext& run, const Settings& settings, std::string& hostDir);

struct ExportResult {
  std::string directory;  // the host directory written
  std::size_t files = 0;
};

// What the export knows of the snapshot besides its tables.
struct ExportSnapshotInfo {
  std::string_view updateStamp;  // the stamp line: the time of the analysis
  // The snapshot held the records of the call log (its KORVAN.$17).
  bool callLogRecords = true;
  // The snapshot held its KORVAN.$18.
  bool history = true;
};

// Writes the export of `stats` and `system` as a door session shows them
// after loading the snapshot. The rank movement compares with the
// korvan.json found in the directory.
Status WriteExport(const RunContext& run, const Settings& settings, const ProBoardSystem& system,
                   const Statistics& stats, const ExportSnapshotInfo& snapshot,
                   ExportResult& result);

}  // namespace korvan
