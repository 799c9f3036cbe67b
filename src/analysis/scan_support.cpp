#include "analysis/scan_support.h"

#include <ostream>

namespace korvan {

Status OpenProBoardFile(const RunContext& run, std::string_view dosPath, std::size_t recordSize,
                        doorkit::RecordReader& reader) {
  std::string hostPath = run.paths.ForReading(dosPath);
  std::string driveVariable = run.paths.VariableFor(dosPath);
  Status opened = reader.Open(hostPath, recordSize);
  if (!opened.ok()) {
    // "No such file or directory": what the reader says after the path.
    std::string reason = opened.message();
    std::string prefix = "cannot open " + hostPath + ": ";
    if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
    std::string message;
    if (driveVariable.empty()) {
      message = "cannot open " + hostPath + ": " + reason;
    } else if (hostPath.empty()) {
      message = "cannot open " + std::string(dosPath) + ": drive " +
                std::string(dosPath.substr(0, 2)) + " is not mapped (" + driveVariable +
                " is not set)";
    } else {
      message = "cannot open " + std::string(dosPath) + ": tried " + hostPath + " (drive " +
                std::string(dosPath.substr(0, 2)) + " mapped by " + driveVariable + "): " + reason;
    }
    if (run.diagnostics != nullptr) *run.diagnostics << "KORVAN: " << message << '\n';
    if (opened.IsNotFound()) return Status::NotFound(message);
    return Status::IoError(opened.errorNumber(), message);
  }
  if (reader.tailBytes() != 0 && run.diagnostics != nullptr) {
    *run.diagnostics << "KORVAN: " << hostPath << ": " << reader.tailBytes()
                     << " bytes after the last whole record of " << recordSize
                     << " bytes ignored\n";
  }
  return Status::Ok();
}

std::string RightAligned(std::int64_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() >= width) return digits;
  return std::string(width - digits.size(), ' ') + digits;
}

void ProgressLine::Start(std::string_view label, std::uint64_t count, std::string_view closing) {
  terminal_.GotoXY(1, row_);
  terminal_.Write(std::string(label) + RightAligned(static_cast<std::int64_t>(count), 6) +
                  std::string(closing));
}

void ProgressLine::Show(std::uint64_t number) {
  terminal_.GotoXY(30, row_);
  terminal_.Write(RightAligned(static_cast<std::int64_t>(number), 6));
}

}  // namespace korvan
