/*
 * Turns loaded statistics into one set of export files and hands them over in a single write.
 * WriteExport drives the work: it settles the target directory, begins the commit, reads the
 * earlier JSON document, collects the figures and applies the old ranks to them, then renders into
 * a list in memory. Nothing from that list goes out before commit.Write, so a failure up to there
 * ends the run with no new file handed over. ExportLocationOf just computes paths, while
 * ExportDirectory may also create the directory.
 */
#include "export/export.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "export/bulletins.h"
#include "export/export_files.h"
#include "export/figures.h"
#include "export/json_document.h"
#include "export/screen_text.h"
#include "export/web_page.h"
#include "export/web_style.h"
#include "host/dos_path.h"
#include "host/file_io.h"
#include "host/platform.h"
#include "terminal/virtual_terminal.h"

namespace korvan {
namespace {

// "22.12.2026 04:30" from "2026-12-22T04:30"; empty without a time.
std::string StampTime(std::string_view iso) {
  // 16 is the length of "2026-12-22T04:30"; the check also keeps substr from throwing on a start
  // past the end.
  if (iso.size() < 16) return {};
  // Picks by fixed position: day at 8, month at 5, year at 0, time at 11. Seconds after the
  // minutes are dropped.
  return std::string(iso.substr(8, 2)) + "." + std::string(iso.substr(5, 2)) + "." +
         std::string(iso.substr(0, 4)) + " " + std::string(iso.substr(11, 5));
}

// `shown` must already have been fed `ansi`, because the .ASC text is taken from its screen and
// not from the bytes.
void AddBulletin(std::string_view name, const std::string& ansi, const std::string& avatar,
                 const VirtualTerminal& shown, std::vector<ExportFile>& files) {
  files.push_back({std::string(name) + ".ANS", ansi});
  files.push_back({std::string(name) + ".AVT", avatar});
  files.push_back({std::string(name) + ".ASC", AsciiScreen(shown)});
}

// The korvan.json found in the export directory, for the rank movement. One
// that cannot be read or is refused (json_document.h) is passed over with a
// line on the diagnostics; the lists are then compared with nothing, as in a
// first export.
PreviousExport ReadPrevious(const RunContext& run, const std::string& path) {
  std::string document;
  // The bound is one byte over the limit, so a document of exactly the limit can be told from a
  // longer one.
  Status read = doorkit::ReadRegularFile(path, kMaxPreviousDocument + 1, document);
  // No earlier file is the normal state of a first export, so this returns without a line on the
  // diagnostics.
  if (read.IsNotFound()) return {};
  PreviousExport previous;
  if (read.ok()) {
    previous = ReadPreviousExport(document);
    if (!previous.refused.empty()) previous.refused = path + ": " + previous.refused;
  } else {
    previous.refused = read.message();
  }
  // Both ways of failing fill `refused`, so this one test covers an unreadable file and a rejected
  // document.
  if (!previous.refused.empty() && run.diagnostics != nullptr) {
    *run.diagnostics << "KORVAN: the previous " << kJsonName << " is passed over ("
                     << previous.refused << "); the top lists show no moves this time\n";
  }
  return previous;
}

// A path that says where it starts: at a root ("/", "\\") or on a drive
// ("C:"). Any other is taken from KORVAN's directory, as the default
// "export" is.
bool NamesItsStart(std::string_view path) {
  return doorkit::HasDriveLetter(path) || path.starts_with('/') || path.starts_with('\\');
}

// A file of KORVAN's own directory.
std::string KorvanFile(const RunContext& run, std::string_view name) {
  // The lock, journal and undo paths come from here and don't depend on EXPORTDIR, so runs from
  // one program directory share them even when they export to different places.
  return run.paths.ForWriting(doorkit::JoinDos(run.programDir, name));
}

}  // namespace

ExportLocation ExportLocationOf(const RunContext& run, const Settings& settings) {
  ExportLocation place;
  place.dosDir = settings.exportDir.empty() ? std::string(kDefaultExportDir) : settings.exportDir;
  // "stats" is joined to the program directory, while "C:\STATS" and "/srv/stats" stay as written.
  if (!NamesItsStart(place.dosDir)) place.dosDir = doorkit::JoinDos(run.programDir, place.dosDir);
  // An empty result marks an unmapped drive and passes through the trimming unchanged.
  // "/srv/export//" becomes "/srv/export", and the size test keeps a bare "/" from becoming empty.
  place.hostDir = run.paths.ForWriting(place.dosDir);
  while (place.hostDir.size() > 1 && place.hostDir.back() == '/') place.hostDir.pop_back();
  return place;
}

Status ExportDirectory(const RunContext& run, const Settings& settings, std::string& hostDir) {
  const ExportLocation place = ExportLocationOf(run, settings);
  const std::string& dosDir = place.dosDir;
  // Set before the checks, so the caller has the path even when an error is returned.
  hostDir = place.hostDir;
  if (hostDir.empty()) {
    return Status::IoError(kErrPathNotFound, "EXPORTDIR " + dosDir + ": the drive is not mapped (" +
                                                 doorkit::DosPaths::DriveVariable(dosDir) +
                                                 " is not set)");
  }
  doorkit::FileInfo info;
  // A failed lookup isn't reported here; the attempt to create the directory below decides which
  // error is given.
  if (doorkit::InfoOfPath(hostDir, true, info).ok()) {
    if (info.directory) return Status::Ok();
    return Status::IoError(kErrPathNotFound,
                           "EXPORTDIR " + dosDir + ": " + hostDir + " is not a directory");
  }
  const doorkit::HostError made = doorkit::MakeDirectory(hostDir);
  if (made.ok()) return Status::Ok();
  // One level is created at most, so a missing parent (ENOENT) or a file in its place (ENOTDIR)
  // ends here.
  if (made.number() == ENOENT || made.number() == ENOTDIR) {
    const std::string hint = run.paths.OwnDriveHint(dosDir);
    return Status::IoError(kErrPathNotFound, "EXPORTDIR " + dosDir + ": cannot create " + hostDir +
                                                 ": the directory above it is missing" +
                                                 (hint.empty() ? "" : " (" + hint + ")"));
  }
  if (made.number() == EEXIST) {
    // Made meanwhile by another run, or a link that leads to no directory.
    if (doorkit::InfoOfPath(hostDir, true, info).ok() && info.directory) return Status::Ok();
    return Status::IoError(kErrPathNotFound, "EXPORTDIR " + dosDir + ": " + hostDir +
                                                 " is a link to no directory (its target is "
                                                 "missing, or the links lead round in a circle)");
  }
  return Status::IoError(doorkit::ErrorNumberFor(made, true),
                         "EXPORTDIR " + dosDir + ": cannot create " + hostDir + ": " + made.text());
}

Status WriteExport(const RunContext& run, const Settings& settings, const ProBoardSystem& system,
                   const Statistics& stats, const ExportSnapshotInfo& snapshot,
                   ExportResult& result) {
  Status status = ExportDirectory(run, settings, result.directory);
  if (!status.ok()) return status;
  // The lock is held, and what an interrupted run left is whole again,
  // before the previous korvan.json is read.
  ExportCommit commit({result.directory, KorvanFile(run, kExportLockName),
                       KorvanFile(run, kExportJournalName), KorvanFile(run, kExportUndoName)});
  status = commit.Begin();
  if (!status.ok()) return status;

  // Has to come before commit.Write, which replaces this file; read later, the new ranks would be
  // compared with themselves.
  const PreviousExport previous =
      ReadPrevious(run, result.directory + "/" + std::string(kJsonName));
  FigureSources sources{snapshot.updateStamp, run.Now(), run.tzOffset, snapshot.callLogRecords,
                        snapshot.history};
  ExportFigures figures = CollectFigures(stats, system, sources);
  // Must precede the rendering below, since the pages and the JSON document are made from
  // `figures`.
  ApplyPreviousRanks(previous.ranks, figures);

  // The screens as no caller sees them.
  CallerStanding noStanding;
  const ScreenContext screens{settings, stats, system, noStanding, nullptr, run};
  std::vector<ExportFile> files;
  for (const StatisticsScreen& screen : kStatisticsScreens) {
    std::string ansi = ScreenBulletin(screen, doorkit::Emulation::kAnsi, run, screens);
    std::string avatar = ScreenBulletin(screen, doorkit::Emulation::kAvatar, run, screens);
    // A fresh terminal for each screen, so nothing of the one before shows through. The .ASC file
    // and the web page are both made from it.
    VirtualTerminal shown;
    shown.Feed(ansi);
    AddBulletin(screen.bulletin, ansi, avatar, shown, files);
    files.push_back({ScreenPageName(screen.key), ScreenPage(figures, screen, shown)});
  }
  const std::string figuresOf = StampTime(figures.analysisTime);
  std::string indexAnsi =
      IndexBulletin(doorkit::Emulation::kAnsi, system.config.bbsName, figuresOf);
  VirtualTerminal index;
  index.Feed(indexAnsi);
  AddBulletin(kIndexBulletinName, indexAnsi,
              IndexBulletin(doorkit::Emulation::kAvatar, system.config.bbsName, figuresOf), index,
              files);
  files.push_back({std::string(kStyleSheetName), StyleSheet()});
  files.push_back({std::string(kJsonName), JsonDocument(figures)});
  files.push_back({std::string(kIndexPageName), IndexPage(figures, previous.exportTime)});
  status = commit.Write(files);
  // Set on success alone. With 22 screens at four files each, three index bulletins and three web
  // files, the count is 94.
  if (status.ok()) result.files = files.size();
  return status;
}

}  // namespace korvan
