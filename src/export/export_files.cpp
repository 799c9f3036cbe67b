#include "export/export_files.h"

#include <cerrno>
#include <cstring>

#include "doorkit/platform.h"
#include "doorkit/record_file.h"

namespace korvan {
namespace {

constexpr std::string_view kTempSuffix = ".tmp";

Status FileError(std::string_view what, const std::string& path, int err) {
  return Status::IoError(doorkit::ErrorNumberFor(err, true),
                         std::string(what) + " " + path + ": " + std::strerror(err));
}

int Injected(const ExportFault& fault, const std::string& name, ExportStep step) {
  return fault ? fault(name, step) : 0;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    long long n = doorkit::WriteToFile(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

Status WriteTemporary(const ExportFile& file, const std::string& temp, const ExportFault& fault) {
  int err = Injected(fault, file.name, ExportStep::kCreate);
  int fd = -1;
  if (err == 0) {
    fd = doorkit::CreateOrTruncateFile(temp);
    if (fd < 0) err = errno;
  }
  if (err != 0) return FileError("cannot create", temp, err);
  err = Injected(fault, file.name, ExportStep::kWrite);
  if (err == 0) err = WriteAll(fd, file.contents);
  if (err == 0) err = Injected(fault, file.name, ExportStep::kSync);
  if (err == 0 && doorkit::SyncFile(fd) != 0) err = errno;
  if (doorkit::CloseFile(fd) != 0 && err == 0) err = errno;
  if (err != 0) return FileError("cannot write", temp, err);
  return Status::Ok();
}

}  // namespace

Status WriteFilesTogether(const std::string& directory, const std::vector<ExportFile>& files,
                          const ExportFault& fault) {
  // The export directory is locked while one run writes into it: two runs at
  // once (the nightly MAINT and an EXPORT by hand) take turns, so the
  // temporaries of one are never those of the other.
  doorkit::DirectoryLock lock(directory);
  std::vector<std::string> finals;
  std::vector<std::string> temps;
  for (const ExportFile& file : files) {
    finals.push_back(directory + "/" + file.name);
    temps.push_back(finals.back() + std::string(kTempSuffix));
  }
  auto removeFrom = [&](std::size_t first) {
    for (std::size_t i = first; i < temps.size(); ++i) doorkit::RemoveFile(temps[i]);
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    Status written = WriteTemporary(files[i], temps[i], fault);
    if (!written.ok()) {
      removeFrom(0);
      return written;
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    int err = Injected(fault, files[i].name, ExportStep::kRename);
    if (err == 0 && doorkit::RenameOver(temps[i], finals[i]) != 0) err = errno;
    if (err != 0) {
      removeFrom(i);
      return FileError("cannot rename into place:", finals[i], err);
    }
  }
  lock.Sync();
  return Status::Ok();
}

}  // namespace korvan
