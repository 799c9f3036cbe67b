#include "analysis/scan_support.h"

#include <ostream>

namespace korvan {

Status OpenProBoardFile(const RunContext& run, std::string_view dosPath, std::size_t recordSize,
                        doorkit::RecordReader& reader) {
  std::string hostPath = run.paths.ForReading(dosPath);
  std::string driveVariable = doorkit::DosPaths::DriveVariable(dosPath);
  Status opened = reader.Open(hostPath, recordSize);
  if (!opened.ok()) {
    std::string message = "cannot open " + std::string(dosPath);
    if (hostPath.empty()) {
      message += ": drive not mapped (" + driveVariable + " is not set)";
    } else {
      message += " (tried " + hostPath;
      if (!driveVariable.empty()) message += ", drive mapped by " + driveVariable;
      message += ")";
    }
    if (run.diagnostics != nullptr) *run.diagnostics << "KORVAN: " << message << '\n';
    if (opened.IsNotFound()) return Status::NotFound(message);
    return Status::IoError(opened.errorNumber(), message + ": " + opened.message());
  }
  if (reader.tailBytes() != 0 && run.diagnostics != nullptr) {
    *run.diagnostics << "KORVAN: " << dosPath << " (" << hostPath << "): " << reader.tailBytes()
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
