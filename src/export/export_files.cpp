#include "export/export_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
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
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) err = errno;
  }
  if (err != 0) return FileError("cannot create", temp, err);
  err = Injected(fault, file.name, ExportStep::kWrite);
  if (err == 0) err = WriteAll(fd, file.contents);
  if (err == 0) err = Injected(fault, file.name, ExportStep::kSync);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return FileError("cannot write", temp, err);
  return Status::Ok();
}

// The export directory, opened and locked while one run writes into it: two
// runs at once (the nightly MAINT and an EXPORT by hand) take turns, so the
// temporaries of one are never those of the other.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& directory)
      : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Makes the renames durable; best effort, as some file systems cannot
  // sync a directory.
  void Sync() {
    if (fd_ >= 0) (void)::fsync(fd_);
  }

 private:
  int fd_;
};

}  // namespace

Status WriteFilesTogether(const std::string& directory, const std::vector<ExportFile>& files,
                          const ExportFault& fault) {
  DirectoryLock lock(directory);
  std::vector<std::string> finals;
  std::vector<std::string> temps;
  for (const ExportFile& file : files) {
    finals.push_back(directory + "/" + file.name);
    temps.push_back(finals.back() + std::string(kTempSuffix));
  }
  auto removeFrom = [&](std::size_t first) {
    for (std::size_t i = first; i < temps.size(); ++i) ::unlink(temps[i].c_str());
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
    if (err == 0 && ::rename(temps[i].c_str(), finals[i].c_str()) != 0) err = errno;
    if (err != 0) {
      removeFrom(i);
      return FileError("cannot rename into place:", finals[i], err);
    }
  }
  lock.Sync();
  return Status::Ok();
}

}  // namespace korvan
