// The platform interface on POSIX hosts: the system calls themselves, each
// made again when a signal interrupts it.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "host/platform.h"
#include "host/posix/descriptor.h"

namespace korvan::doorkit {
namespace {

// Ok for a call's result of 0, else the failure.
HostError Checked(int result) { return result == 0 ? HostError() : LastError(); }

// The descriptor an open of `path` gave, in `file`.
HostError Opened(int fd, FileHandle& file) {
  // Nothing runs between the open and this test, so errno is still the open's own. On failure
  // `file` keeps the handle it came with.
  if (fd < 0) return LastError();
  file = FileHandle(HandleOfDescriptor(fd));
  return HostError();
}

// The mode 0666 counts only when `flags` has O_CREAT, and the umask takes bits away from it: with
// a umask of 022 a new file gets 0644.
HostError OpenPath(const std::string& path, int flags, FileHandle& file) {
  return Opened(Uninterrupted([&] { return ::open(path.c_str(), flags, 0666); }), file);
}

// The count of a read or a write, in `count`.
HostError Counted(ssize_t n, std::size_t& count) {
  // Cleared first, so that a failed call reports 0 bytes. A count below the size asked for is
  // still Ok: a caller that needs the rest must call again.
  count = 0;
  if (n < 0) return LastError();
  count = static_cast<std::size_t>(n);
  return HostError();
}

// The size is left at 0 for what is not a regular file, since st_size is no length of readable
// content there.
void FillInfo(const struct stat& st, FileInfo& info) {
  info.regular = S_ISREG(st.st_mode);
  info.directory = S_ISDIR(st.st_mode);
  info.size = info.regular ? static_cast<std::uint64_t>(st.st_size) : 0;
  // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005. The cast comes before the
  // multiplication so that the product is computed in 64 bits.
  info.modifiedNs =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

HostError FileKind::Close(NativeHandle handle) {
  // The descriptor is gone after close() even when a signal interrupted it:
  // it is never closed twice.
  int result = ::close(DescriptorOf(handle));
  // EINTR counts as closed. A second close() could hit a descriptor that another thread has
  // meanwhile been given under the same number.
  return result == 0 || errno == EINTR ? HostError() : LastError();
}

// A socket is a descriptor like any other.
HostError SocketKind::Close(NativeHandle handle) { return FileKind::Close(handle); }

std::string_view PathSeparators() { return "/"; }

bool HostHasDriveLetters() { return false; }

std::string_view HostLineEnd() { return "\n"; }

// With followLinks a link is described by its target, and a dangling one fails with ENOENT.
// Without it the link itself is described, as neither regular nor a directory. `info` is written
// only on success.
HostError InfoOfPath(const std::string& path, bool followLinks, FileInfo& info) {
  struct stat st;
  int result = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (result != 0) return LastError();
  FillInfo(st, info);
  return HostError();
}

HostError InfoOfFile(NativeHandle file, FileInfo& info) {
  struct stat st;
  if (::fstat(DescriptorOf(file), &st) != 0) return LastError();
  FillInfo(st, info);
  return HostError();
}

// lstat() makes a dangling link count as existing. Any failure gives false, also that of a parent
// directory which may not be searched.
bool ExistsAsSpelled(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

HostError OpenForReading(const std::string& path, FileHandle& file) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here.
  HostError opened = OpenPath(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, file);
  if (!opened.ok()) return opened;
  int fd = DescriptorOf(file.get());
  // The flag was wanted for the open alone: it is taken off so that later reads wait for data
  // instead of failing with EAGAIN.
  if (int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return HostError();
}

// O_EXCL makes the open fail with EEXIST when the name is taken, even by a link, so of several
// processes creating the same file one succeeds.
HostError CreateNewFile(const std::string& path, FileHandle& file) {
  return OpenPath(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, file);
}

// One read, which may give less than `size`. Ok with a count of 0 means the end of the file, if
// `size` was not 0.
HostError ReadFromFile(NativeHandle file, char* buffer, std::size_t size, std::size_t& got) {
  int fd = DescriptorOf(file);
  return Counted(Uninterrupted([&] { return ::read(fd, buffer, size); }), got);
}

// One write, which may take only part of the bytes: the caller goes on from bytes + written.
HostError WriteToFile(NativeHandle file, const char* bytes, std::size_t size,
                      std::size_t& written) {
  int fd = DescriptorOf(file);
  return Counted(Uninterrupted([&] { return ::write(fd, bytes, size); }), written);
}

HostError SyncFile(NativeHandle file) {
  int fd = DescriptorOf(file);
  return Checked(Uninterrupted([&] { return ::fsync(fd); }));
}

// Ownership moves only on success: after a failed fdopen() `file` still closes the descriptor.
// `mode` must fit the access the file was opened with, and "w" does not truncate here.
HostError StreamOf(FileHandle& file, const char* mode, std::FILE*& stream) {
  stream = ::fdopen(DescriptorOf(file.get()), mode);
  if (stream == nullptr) return LastError();
  (void)file.Release();  // the stream owns it now
  return HostError();
}

// MSG_DONTWAIT makes a full send buffer fail with EAGAIN even on a blocking socket. MSG_NOSIGNAL
// turns a connection closed by the peer into EPIPE, where SIGPIPE would by default end the
// process.
HostError SendToSocket(NativeHandle socket, const char* bytes, std::size_t size,
                       std::size_t& sent) {
  int fd = DescriptorOf(socket);
  return Counted(
      Uninterrupted([&] { return ::send(fd, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL); }), sent);
}

// Ok with a count of 0 means that the peer has ended its stream. When nothing has arrived yet the
// result is the failure EAGAIN, so the two can be told apart.
HostError ReceiveFromSocket(NativeHandle socket, char* buffer, std::size_t size, std::size_t& got) {
  int fd = DescriptorOf(socket);
  return Counted(Uninterrupted([&] { return ::recv(fd, buffer, size, MSG_DONTWAIT); }), got);
}

// An existing `to` is replaced in one step: who opens it gets the old file or the new one. Both
// names must be on one file system, else it fails with EXDEV.
HostError RenameOver(const std::string& from, const std::string& to) {
  return Checked(Uninterrupted([&] { return ::rename(from.c_str(), to.c_str()); }));
}

HostError RemoveFile(const std::string& path) {
  return Checked(Uninterrupted([&] { return ::unlink(path.c_str()); }));
}

HostError MakeDirectory(const std::string& path) {
  return Checked(Uninterrupted([&] { return ::mkdir(path.c_str(), 0777); }));
}

// An existing `link` is not replaced but gives EEXIST.
HostError MakeHardLink(const std::string& existing, const std::string& link) {
  return Checked(Uninterrupted([&] { return ::link(existing.c_str(), link.c_str()); }));
}

// Mode 0600 exactly, as chmod() does not heed the umask.
HostError RestrictToOwner(const std::string& path) {
  return Checked(Uninterrupted([&] { return ::chmod(path.c_str(), S_IRUSR | S_IWUSR); }));
}

// A new or renamed entry is part of the directory, not of the file, so syncing the file alone need
// not make its name durable. Failures are dropped; an empty name means the current directory.
void SyncDirectory(const std::string& directory) {
  FileHandle dir;
  if (!OpenPath(directory.empty() ? "." : directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, dir)
           .ok()) {
    return;
  }
  (void)SyncFile(dir.get());
}

// The names come without the directory and in no particular order. A directory that cannot be
// opened gives the same empty list as one without entries.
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

// Adding an entry takes write and search permission, hence both bits. access() judges by the real
// user and group, not the effective ones.
bool MayWriteIn(const std::string& directory) {
  return ::access(directory.c_str(), W_OK | X_OK) == 0;
}

HostError OpenLockFile(const std::string& path, FileHandle& file) {
  // flock() needs no write access: a lock file made by another node's user
  // serves as well.
  HostError opened = OpenPath(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, file);
  // ELOOP is how O_NOFOLLOW refuses a link, and the second open would refuse it too. After other
  // failures, such as EACCES, the file is tried for reading, without O_CREAT, so it must exist by
  // then.
  if (opened.ok() || opened.number() == ELOOP) return opened;
  return OpenPath(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC, file);
}

// A lock held elsewhere fails at once with EWOULDBLOCK. The lock belongs to the open file, not to
// the process: two opens of the same path in one process exclude each other.
HostError TryLockFile(NativeHandle file, bool exclusive) {
  int fd = DescriptorOf(file);
  return Checked(
      Uninterrupted([&] { return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB); }));
}

// Waits without a limit for another holder to let go. A directory that cannot be opened leaves the
// object without a lock, and no failure is reported.
DirectoryLock::DirectoryLock(const std::string& directory) {
  FileHandle dir;
  if (!OpenPath(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, dir).ok()) return;
  int fd = DescriptorOf(dir.get());
  (void)Uninterrupted([&] { return ::flock(fd, LOCK_EX); });
  // Released from the local handle, whose end would otherwise close the descriptor and drop the
  // lock with it.
  handle_ = dir.Release();
}

DirectoryLock::~DirectoryLock() {
  (void)FileHandle(handle_).Close();  // closing releases the lock
}

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink() cuts a long path without an error and adds no terminator. A result that fills the
    // buffer may therefore be cut: 4096 bytes in 4096 lead to another try with 8192.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    buffer.resize(buffer.size() * 2);  // cut off: try again with more room
  }
}

// localtime_r() fills the caller's struct, not a static one shared between threads.
bool LocalTimeOf(std::time_t seconds, std::tm& local) {
  return ::localtime_r(&seconds, &local) != nullptr;
}

void WriteStandardError(std::string_view bytes) {
  ssize_t written =
      Uninterrupted([&] { return ::write(STDERR_FILENO, bytes.data(), bytes.size()); });
  (void)written;
}

// A variable that is set but empty gives an empty string, not nullopt. The copy stays valid when
// the environment changes later.
std::optional<std::string> EnvironmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace korvan::doorkit
