/*
 * Forms DOS paths in the system directory and opens ProBoard files through a RecordReader. A
 * failed open becomes a status with two texts: a full message with the paths and the drive
 * mapping, and a short one for display. Callers that can do without the file may drop the status,
 * since the diagnostic line is written here.
 */
#include "proboard/proboard_file.h"

#include <ostream>

#include "host/dos_path.h"
#include "text/text.h"

namespace korvan {

std::string ProBoardPath(const RunContext& run, std::string_view name) {
  return doorkit::JoinDos(run.proboardDir, name);
}

Status OpenProBoardFile(const RunContext& run, std::string_view dosPath, std::size_t recordSize,
                        doorkit::RecordReader& reader, bool required) {
  std::string hostPath = run.paths.ForReading(dosPath);
  std::string driveVariable = run.paths.VariableFor(dosPath);
  Status opened = reader.Open(hostPath, recordSize);
  if (!opened.ok()) {
    // "No such file or directory": what the reader says after the path.
    std::string reason = opened.message();
    // The reason is cut out of the reader's message only when this exact prefix stands before it,
    // so the path is not named twice and a message of another form stays whole.
    std::string prefix = "cannot open " + hostPath + ": ";
    if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
    std::string message;
    // Three cases: no drive variable applies to the path, the variable applies but gives no host
    // path, or the mapped path was tried and failed. The first two characters of the DOS path,
    // such as "C:", name the drive in the last two.
    if (driveVariable.empty()) {
      message = "cannot open " + hostPath + ": " + reason;
      const std::string hint = run.paths.OwnDriveHint(dosPath);
      if (opened.IsNotFound() && !hint.empty()) message += " (" + hint + ")";
    } else if (hostPath.empty()) {
      message = "cannot open " + std::string(dosPath) + ": drive " +
                std::string(dosPath.substr(0, 2)) + " is not mapped (" + driveVariable +
                " is not set)";
    } else {
      message = "cannot open " + std::string(dosPath) + ": tried " + hostPath + " (drive " +
                std::string(dosPath.substr(0, 2)) + " mapped by " + driveVariable + "): " + reason;
    }
    if (!required) run.Diagnostic(message);
    std::string shown = "cannot open " + doorkit::ShownFileName(dosPath) + ": " +
                        (hostPath.empty() ? std::string("drive not mapped") : reason);
    // NotFound is kept apart from other errors so that a caller can still tell a missing file; the
    // others carry their error number on.
    Status failed = opened.IsNotFound() ? Status::NotFound(message)
                                        : Status::IoError(opened.errorNumber(), message);
    return std::move(failed).ShownAs(std::move(shown));
  }
  // A tail does not fail the open: a 58-byte file read in records of 28 gives two records and a
  // line about 2 bytes.
  if (reader.tailBytes() != 0) {
    run.Diagnostic(hostPath + ": " + std::to_string(reader.tailBytes()) +
                   " bytes after the last whole record of " + std::to_string(recordSize) +
                   " bytes ignored");
  }
  return Status::Ok();
}

}  // namespace korvan
