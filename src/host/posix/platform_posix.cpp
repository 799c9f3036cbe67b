// The platform interface on POSIX hosts: the system calls themselves.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "host/platform.h"

namespace korvan::doorkit {
namespace {

void FillInfo(const struct stat& st, FileInfo& info) {
  info.regular = S_ISREG(st.st_mode);
  info.directory = S_ISDIR(st.st_mode);
  info.size = info.regular ? static_cast<std::uint64_t>(st.st_size) : 0;
  info.modifiedNs =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

std::string_view PathSeparators() { return "/"; }

bool HostHasDriveLetters() { return false; }

bool InfoOfPath(const std::string& path, bool followLinks, FileInfo& info) {
  struct stat st;
  int result = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (result != 0) return false;
  FillInfo(st, info);
  return true;
}

bool InfoOfFile(int fd, FileInfo& info) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  FillInfo(st, info);
  return true;
}

bool ExistsAsSpelled(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

int OpenForReading(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int CreateNewFile(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int CreateOrTruncateFile(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

long long ReadFromFile(int fd, char* buffer, std::size_t size) { return ::read(fd, buffer, size); }

long long WriteToFile(int fd, const char* bytes, std::size_t size) {
  return ::write(fd, bytes, size);
}

int SyncFile(int fd) { return ::fsync(fd); }

int CloseFile(int fd) { return ::close(fd); }

std::FILE* StreamOf(int fd, const char* mode) { return ::fdopen(fd, mode); }

int RenameOver(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

int RemoveFile(const std::string& path) { return ::unlink(path.c_str()); }

int MakeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0777); }

void FlushDirectory(const std::string& directory) {
  int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

std::vector<std::string> DirectoryEntries(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

int OpenLockFile(const std::string& path) {
  // flock() needs no write access: a lock file made by another node's user
  // serves as well.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 && errno != ELOOP) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  return fd;
}

int TryLockFile(int fd, bool exclusive) {
  return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
}

DirectoryLock::DirectoryLock(const std::string& directory)
    : handle_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (handle_ >= 0) {
    while (::flock(static_cast<int>(handle_), LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

DirectoryLock::~DirectoryLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));  // closing releases the lock
}

void DirectoryLock::Sync() {
  if (handle_ >= 0) (void)::fsync(static_cast<int>(handle_));
}

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    buffer.resize(buffer.size() * 2);  // cut off: try again with more room
  }
}

bool LocalTimeOf(std::time_t seconds, std::tm& local) {
  return ::localtime_r(&seconds, &local) != nullptr;
}

void WriteStandardError(std::string_view bytes) {
  ssize_t written = ::write(STDERR_FILENO, bytes.data(), bytes.size());
  (void)written;
}

std::optional<std::string> EnvironmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace korvan::doorkit
