#pragma once
// Writing the files of an export all together: whatever happens to a run (a
// full disk, a file that cannot be replaced, a kill at any moment), the
// export directory holds the previous export or the new one, whole, at the
// latest once the next run has begun (before it writes anything new).
//
//  - A run holds KORVAN.XLK, a lock file in KORVAN's own directory that only
//    KORVAN's user can open, from before it looks at the directory to its
//    end; a run that finds it held waits at most 10 s, then gives up.
//  - It first brings back whatever a run before it left half done (below).
//  - Every file goes to a temporary beside it (its name and ".tmp", made new
//    by WriteNewFile, never through a link planted under that name) and is
//    synced. A file of the previous export is kept under its name and
//    ".old.tmp": a hard link to it, where the file system makes them.
//  - The journal KORVAN.XJN in KORVAN's directory (the export directory and
//    its files, each with whether it had a previous one) is written whole
//    and renamed into place: the commit. A failure before it removes the
//    temporaries and the kept links; nothing of the export was touched.
//  - The switch: each temporary is renamed over its file (a previous file
//    that could not be linked is renamed to its ".old.tmp" first); then the
//    kept files go, and the journal.
//  - A rename that fails undoes the switch: the journal is renamed to
//    KORVAN.XUN, each file already switched gets its kept previous one back
//    (a file that had none is removed), and the temporaries go.
//  - The next run finds what a killed one left: KORVAN.XJN (it completes
//    the switch, or undoes it when a rename fails), KORVAN.XUN (it completes
//    the undoing), or only temporaries and kept links (no file of the
//    export was touched; its write removes them first).
// A reader of the directory sees each file whole, the old one or the new
// one. During the switch (milliseconds), and after a run killed in it until
// the next run, some files may be new and others old; where the file
// system makes no hard links, a file is missing for the instant between
// its two renames.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "host/file_io.h"
#include "store/run_lock.h"

namespace korvan {

inline constexpr std::string_view kExportLockName = "KORVAN.XLK";
inline constexpr std::string_view kExportJournalName = "KORVAN.XJN";
inline constexpr std::string_view kExportUndoName = "KORVAN.XUN";
// What follows a file's name for the previous file kept during the switch.
inline constexpr std::string_view kKeptSuffix = ".old.tmp";

struct ExportFile {
  std::string name;  // in the export directory
  std::string contents;
};

// Where an export goes: host paths of the export directory and of the lock
// and the journals in KORVAN's directory.
struct ExportTarget {
  std::string directory;
  std::string lockPath;     // KORVAN.XLK
  std::string journalPath;  // KORVAN.XJN
  std::string undoPath;     // KORVAN.XUN
};

struct ExportOptions {
  // A test's hook: asked before each step on a file (an export file's name,
  // or KORVAN.XJN for the journal, KORVAN.XUN for its rename to the undo
  // journal), in the writing, the switch, its undoing and the recovery
  // alike; a non-zero error number makes the step fail as if the system had
  // returned it.
  doorkit::NamedWriteFault fault;
  std::chrono::milliseconds lockWait = kLockWait;  // tests wait less
};

// One run's hold on the export directory, from Begin until the object goes.
class ExportCommit {
 public:
  ExportCommit(ExportTarget target, ExportOptions options = {})
      : target_(std::move(target)), options_(std::move(options)) {}

  // Takes the lock and brings back what an interrupted run left: an IoError
  // when the lock cannot be had, or a switch cannot be completed or undone
  // (the journal then stays for the next run).
  Status Begin();
  // Writes `files` together (see above). An IoError naming the file when one
  // cannot be written or renamed; the previous export is then as it was.
  Status Write(const std::vector<ExportFile>& files);

 private:
  ExportTarget target_;
  ExportOptions options_;
  RunLock lock_;
};

// Begin and Write at once.
Status WriteFilesTogether(const ExportTarget& target, const std::vector<ExportFile>& files,
                          const ExportOptions& options = {});

}  // namespace korvan
