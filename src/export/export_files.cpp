#include "export/export_files.h"

#include "host/platform.h"

namespace korvan {
namespace {

Status FileError(std::string_view what, const std::string& path, doorkit::HostError error) {
  return Status::IoError(doorkit::ErrorNumberFor(error, true),
                         std::string(what) + " " + path + ": " + error.text());
}

}  // namespace

Status WriteFilesTogether(const std::string& directory, const std::vector<ExportFile>& files,
                          const doorkit::NamedWriteFault& fault) {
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
    for (std::size_t i = first; i < temps.size(); ++i) (void)doorkit::RemoveFile(temps[i]);
  };
  removeFrom(0);
  for (std::size_t i = 0; i < files.size(); ++i) {
    doorkit::WriteError written =
        doorkit::WriteNewFile(temps[i], files[i].contents, doorkit::FaultOf(fault, files[i].name));
    if (!written.ok()) {
      removeFrom(0);
      return FileError(
          written.step == doorkit::WriteStep::kCreate ? "cannot create" : "cannot write", temps[i],
          written.error);
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    doorkit::WriteError renamed =
        doorkit::RenameFile(temps[i], finals[i], doorkit::FaultOf(fault, files[i].name));
    if (!renamed.ok()) {
      removeFrom(i);
      doorkit::SyncDirectory(directory);
      return FileError("cannot rename into place:", finals[i], renamed.error);
    }
  }
  doorkit::SyncDirectory(directory);
  return Status::Ok();
}

}  // namespace korvan
