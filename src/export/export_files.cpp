#include "export/export_files.h"

#include <cstring>

#include "host/platform.h"

namespace korvan {
namespace {

Status FileError(std::string_view what, const std::string& path, int err) {
  return Status::IoError(doorkit::ErrorNumberFor(err, true),
                         std::string(what) + " " + path + ": " + std::strerror(err));
}

// The hook for the steps on one file.
doorkit::WriteFault StepsOf(const ExportFault& fault, const ExportFile& file) {
  if (!fault) return {};
  return [&fault, &file](ExportStep step) { return fault(file.name, step); };
}

}  // namespace

Status WriteFilesTogether(const std::string& directory, const std::vector<ExportFile>& files,
                          const ExportFault& fault) {
  // The export directory is locked while one run writes into it: two runs at
  // once (the nightly MAINT and an EXPORT by hand) take turns, so the
  // temporaries of one are never those of the other, and a temporary found
  // is one that an interrupted run left behind.
  doorkit::DirectoryLock lock(directory);
  std::vector<std::string> finals;
  std::vector<std::string> temps;
  for (const ExportFile& file : files) {
    finals.push_back(directory + "/" + file.name);
    temps.push_back(doorkit::TemporaryFor(finals.back()));
  }
  auto removeFrom = [&](std::size_t first) {
    for (std::size_t i = first; i < temps.size(); ++i) doorkit::RemoveFile(temps[i]);
  };
  removeFrom(0);
  for (std::size_t i = 0; i < files.size(); ++i) {
    doorkit::WriteError written =
        doorkit::WriteNewFile(temps[i], files[i].contents, StepsOf(fault, files[i]));
    if (!written.ok()) {
      removeFrom(0);
      return FileError(written.step == ExportStep::kCreate ? "cannot create" : "cannot write",
                       temps[i], written.err);
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    doorkit::WriteError renamed =
        doorkit::RenameFile(temps[i], finals[i], StepsOf(fault, files[i]));
    if (!renamed.ok()) {
      removeFrom(i);
      doorkit::SyncDirectory(directory);
      return FileError("cannot rename into place:", finals[i], renamed.err);
    }
  }
  doorkit::SyncDirectory(directory);
  return Status::Ok();
}

}  // namespace korvan
