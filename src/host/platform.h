#pragma once
// What differs between the hosts KORVAN runs on, behind one small interface:
// files and directories, file locks, the program's own path, the local time
// and the environment. platform_posix.cpp and platform_windows.cpp implement
// it; the build takes the one of its host. The session's line is the other
// part that differs (transport.h, with posix_transport.cpp and
// windows_transport.cpp).
//
// The calls keep the shape of the POSIX calls they stand for, so that the
// code above them reads the same on every host: a file is an int handle (a
// descriptor on POSIX; on Windows a HANDLE, whose value always fits an int),
// -1 is none; a call that fails returns -1 (or false) and leaves an errno
// value (ENOENT, EACCES, ENOSPC, ...) in errno, which the Windows side
// translates from the system's error codes. Paths are UTF-8; '/' separates
// their components on every host, and on Windows '\' does as well.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::doorkit {

// The characters that separate the components of a host path.
std::string_view PathSeparators();
// True when a drive letter without a KORVAN_DRIVE_x mapping names a drive of
// the host itself (Windows), so that C:\PB is used as it stands.
bool HostHasDriveLetters();

// What a path or an open file is.
struct FileInfo {
  bool regular = false;
  bool directory = false;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // the last change, in ns since 1970
};
// The path's entry; false (and errno) when it does not exist. With
// `followLinks` false a symbolic link is taken as itself.
bool InfoOfPath(const std::string& path, bool followLinks, FileInfo& info);
// The open file's entry; false (and errno) when it cannot be had.
bool InfoOfFile(int fd, FileInfo& info);
// True when the last component of `path` names an entry spelled exactly so
// (a link counts as itself). A POSIX name is its spelling; a Windows file
// system finds a name in any case, so there the entry's own spelling must
// match as well.
bool ExistsAsSpelled(const std::string& path);

// Opens an existing file for reading without waiting for anything (a named
// pipe would hold a plain open until a writer came); reads from the handle
// then wait as usual. Any kind of file opens: the caller checks InfoOfFile.
int OpenForReading(const std::string& path);
// Creates `path` as a new file for writing. It fails (EEXIST) when anything
// has that name already, a link to elsewhere included: it never opens an
// existing file nor follows a link planted under the name.
int CreateNewFile(const std::string& path);
// Creates `path`, or empties the file that has that name, for writing.
int CreateOrTruncateFile(const std::string& path);
// At most `size` bytes: the count read (0 at the end of the file), or -1.
long long ReadFromFile(int fd, char* buffer, std::size_t size);
// At most `size` bytes: the count written, or -1.
long long WriteToFile(int fd, const char* bytes, std::size_t size);
// Writes the file's data through to the disk: 0, or -1.
int SyncFile(int fd);
// 0, or -1.
int CloseFile(int fd);
// A C stream (fopen's `mode`) over the open file, which it then owns:
// fclose closes the file. Null (and errno) on failure; the file stays open.
std::FILE* StreamOf(int fd, const char* mode);

// Renames `from` to `to` at once, replacing a file `to`: 0, or -1.
int RenameOver(const std::string& from, const std::string& to);
// Removes the file `path` (a link itself, not what it names): 0, or -1.
int RemoveFile(const std::string& path);
// Creates the directory `path`: 0, or -1 (EEXIST when something is there).
int MakeDirectory(const std::string& path);
// Makes the renames and removals in `directory` (empty: the current one)
// durable where the host can; best effort, nothing is reported.
void FlushDirectory(const std::string& directory);
// The names in `directory` (empty: the current one), without "." and "..";
// empty when it cannot be read.
std::vector<std::string> DirectoryEntries(const std::string& directory);

// Opens the lock file `path` for TryLockFile, creating it when the directory
// allows; an existing one that this user may only read serves as well. A
// symbolic link of that name is not followed (ELOOP).
int OpenLockFile(const std::string& path);
// Takes a lock on the whole of `fd`, shared or exclusive, without waiting:
// 0, or -1 with EWOULDBLOCK when another process holds a lock that
// conflicts. Closing the file releases it.
int TryLockFile(int fd, bool exclusive);

// A directory that one writer at a time fills with a set of files: the lock
// is held from construction (which waits for another process's) to
// destruction. Best effort: where it cannot be had, writers are not kept
// apart.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& directory);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Makes the renames in the directory durable where the host can.
  void Sync();

 private:
  std::intptr_t handle_ = -1;  // a descriptor, or a Windows mutex
};

// The full path of the running program; empty when it cannot be had.
std::string ExecutablePath();
// The local time of `seconds` since 1970; false when it cannot be had.
bool LocalTimeOf(std::time_t seconds, std::tm& local);
// Writes `bytes` to standard error as they are, without allocating (for the
// last words of a run that ran out of memory); nothing is reported.
void WriteStandardError(std::string_view bytes);
// An environment variable; nullopt when it is not set.
std::optional<std::string> EnvironmentValue(const std::string& name);

}  // namespace korvan::doorkit
