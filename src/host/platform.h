#pragma once
// What differs between the hosts KORVAN runs on, behind one small interface:
// files and directories, file locks, the bytes of a socket, the program's
// own path, the local time and the environment. platform_posix.cpp and
// platform_windows.cpp implement it; the build takes the one of its host.
// The session's line is the other part that differs (transport.h, with
// posix_transport.cpp and windows_transport.cpp).
//
// Handles. A NativeHandle is the value of one of the host's handles, not
// owned: a descriptor on POSIX, a HANDLE or a SOCKET on Windows. Only the
// host's own files look inside it (host/posix/descriptor.h,
// host/windows/native_handle.h); the code above passes it on as it is. A
// FileHandle owns one and closes it when it goes.
//
// Failures. A call that can fail returns a HostError: ok, or the C library's
// error number of what went wrong (ENOENT, EACCES, EEXIST, ENOSPC,
// EWOULDBLOCK, ...), the same number for the same fault on every host (the
// Windows side translates the system's codes). No call leaves its failure in
// errno for the caller to read, and none fails with EINTR: a call that a
// signal interrupts is made again inside the layer. A HostError and not a
// Status, because a Status is too heavy here: its callers tell failures
// apart by their number (a missing file, a name taken, a lock another
// process holds, a line that takes nothing now), word the message
// themselves with the path and what they were doing (file_io.h: FileStatus,
// ErrorNumberFor), and call some of these in loops (a lock waited for, every
// read of a session's line), where a failure must cost no allocation. A
// question with a yes-or-no answer returns a bool; what is best effort
// (SyncDirectory, DirectoryEntries, WriteStandardError) reports nothing.
//
// Paths are UTF-8; '/' separates their components on every host, and on
// Windows '\' does as well.
//
// The listener of the bridge (korvan LISTEN) adds TCP listening, local
// socket pairs, a wait on several sockets, child processes with their
// standard handles given, private temporary directories and the requests
// to stop (a signal, a console's Ctrl-C) as a handle to wait on. Every
// socket and handle these calls make is kept from the child processes
// except those a child is given.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvan::doorkit {

// The failure of a host call: 0 (ok) or the C library's error number.
class [[nodiscard]] HostError {
 public:
  constexpr HostError() = default;
  constexpr explicit HostError(int number) : number_(number) {}

  constexpr bool ok() const { return number_ == 0; }
  // The error number: ENOENT, EACCES, ..., 0 when ok.
  constexpr int number() const { return number_; }
  // The C library's words for it ("No such file or directory").
  std::string text() const { return std::strerror(number_); }
  friend constexpr bool operator==(HostError, HostError) = default;

 private:
  int number_ = 0;
};

// The value of a host handle, not owned; none by default.
class NativeHandle {
 public:
  constexpr NativeHandle() = default;
  constexpr explicit NativeHandle(std::intptr_t value) : value_(value) {}

  constexpr std::intptr_t value() const { return value_; }
  constexpr bool valid() const { return value_ != kNone; }
  friend constexpr bool operator==(NativeHandle, NativeHandle) = default;

 private:
  // No descriptor, INVALID_HANDLE_VALUE, INVALID_SOCKET.
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t value_ = kNone;
};

// The owner of one open handle, closed by Kind::Close when the object goes;
// move-only. FileHandle holds a file (or a directory, or a device),
// SocketHandle a socket (Windows closes sockets with closesocket, not as
// files).
template <typename Kind>
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(NativeHandle handle) : handle_(handle) {}
  ~OwnedHandle() { (void)Close(); }
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.Release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      (void)Close();
      handle_ = other.Release();
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  NativeHandle get() const { return handle_; }
  bool valid() const { return handle_.valid(); }
  // Hands the handle over; this object then holds none.
  NativeHandle Release() {
    NativeHandle handle = handle_;
    handle_ = NativeHandle();
    return handle;
  }
  // Closes now (nothing when none is held).
  HostError Close() { return valid() ? Kind::Close(Release()) : HostError(); }

 private:
  NativeHandle handle_;
};

// How each kind of handle is closed, on the host.
struct FileKind {
  static HostError Close(NativeHandle handle);
};
struct SocketKind {
  static HostError Close(NativeHandle handle);
};
using FileHandle = OwnedHandle<FileKind>;
using SocketHandle = OwnedHandle<SocketKind>;

// The characters that separate the components of a host path.
std::string_view PathSeparators();
// True when a drive letter without a KORVAN_DRIVE_x mapping names a drive of
// the host itself (Windows), so that C:\PB is used as it stands.
bool HostHasDriveLetters();
// The line end of the host's text files and consoles: LF, or CR LF on
// Windows (whose console, as KORVAN sets it up, does not return the carriage
// at a LF alone).
std::string_view HostLineEnd();

// What a path or an open file is.
struct FileInfo {
  bool regular = false;
  bool directory = false;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // the last change, in ns since 1970
};
// The path's entry (ENOENT when it does not exist). With `followLinks`
// false a symbolic link is taken as itself.
HostError InfoOfPath(const std::string& path, bool followLinks, FileInfo& info);
// The open file's entry.
HostError InfoOfFile(NativeHandle file, FileInfo& info);
// True when the last component of `path` names an entry spelled exactly so
// (a link counts as itself). A POSIX name is its spelling; a Windows file
// system finds a name in any case, so there the entry's own spelling must
// match as well.
bool ExistsAsSpelled(const std::string& path);

// Opens an existing file for reading without waiting for anything (a named
// pipe would hold a plain open until a writer came); reads from the handle
// then wait as usual. Any kind of file opens: the caller checks InfoOfFile.
HostError OpenForReading(const std::string& path, FileHandle& file);
// Creates `path` as a new file for writing. It fails (EEXIST) when anything
// has that name already, a link to elsewhere included: it never opens an
// existing file nor follows a link planted under the name.
HostError CreateNewFile(const std::string& path, FileHandle& file);
// Reads at most `size` bytes: the count read in `got` (0 at the end of the
// file, or of a pipe whose writer closed it). A handle made non-blocking
// fails with EAGAIN or EWOULDBLOCK when nothing has arrived.
HostError ReadFromFile(NativeHandle file, char* buffer, std::size_t size, std::size_t& got);
// Reads at most `size` bytes of a regular file from byte `offset` on: the
// count read in `got` (0 at or past the end). Reads at given offsets do not
// depend on one another, so threads may read one handle at once; where a
// plain read of the handle starts after one is not said (Windows moves it).
HostError ReadFromFileAt(NativeHandle file, std::uint64_t offset, char* buffer, std::size_t size,
                         std::size_t& got);
// Writes at most `size` bytes: the count written in `written`. A handle made
// non-blocking fails with EAGAIN or EWOULDBLOCK when it takes nothing now.
HostError WriteToFile(NativeHandle file, const char* bytes, std::size_t size, std::size_t& written);
// Writes the file's data through to the disk.
HostError SyncFile(NativeHandle file);
// Starts writing the file's data to the disk and returns without waiting,
// so that the syncs of several files that follow find most of it written
// and wait for the disk about once. Best effort: nothing where the host has
// no such call.
void StartWriteBack(NativeHandle file);
// A C stream (fopen's `mode`) over the open file, which then owns it:
// fclose closes the file, and `file` holds none. On failure `file` stays
// open.
HostError StreamOf(FileHandle& file, const char* mode, std::FILE*& stream);

// Sends at most `size` bytes on a connected socket without waiting for room
// and without a signal when the far end is gone: the count sent in `sent`;
// EWOULDBLOCK or EAGAIN when the socket takes nothing now.
HostError SendToSocket(NativeHandle socket, const char* bytes, std::size_t size, std::size_t& sent);
// Receives at most `size` bytes of what has arrived on a connected socket,
// without waiting: the count in `got` (0 once the far end has closed it);
// EWOULDBLOCK or EAGAIN when nothing has arrived.
HostError ReceiveFromSocket(NativeHandle socket, char* buffer, std::size_t size, std::size_t& got);

// Listens for TCP connections on `address` (a numeric IPv4 or IPv6 address,
// or a host name; its first address is taken) and `port` (0: one the system
// picks, LocalAddressOf tells which). The socket does not block
// (AcceptConnection returns at once). EINVAL for an address that names no
// host; EADDRINUSE, EACCES, EADDRNOTAVAIL as the system reports them.
HostError ListenOnTcp(const std::string& address, std::uint16_t port, SocketHandle& socket);
// The address of the socket's own end as "127.0.0.1" or "::1", and its port.
HostError LocalAddressOf(NativeHandle socket, std::string& address, std::uint16_t& port);
// Takes a connection that waits on `listening`: a socket that does not block
// (SendToSocket and ReceiveFromSocket never wait on it) and sends small
// writes at once (no Nagle delay); the far end as "address:port" in `peer`.
// EWOULDBLOCK when none waits.
HostError AcceptConnection(NativeHandle listening, SocketHandle& connection, std::string& peer);
// Two connected stream sockets that do not block: what one sends the other
// receives. A local socket pair on POSIX; on Windows, which has none, a
// loopback TCP connection whose two ends are checked to be each other's.
HostError ConnectedSocketPair(SocketHandle& first, SocketHandle& second);

// One socket of WaitForSockets: what to wait for, and what came.
struct SocketWait {
  NativeHandle socket;
  bool forInput = false;   // data, the far end's close, a failure
  bool forOutput = false;  // room to send
  bool readable = false;   // set by the wait: a receive returns at once
  bool writable = false;   // set by the wait: a send takes bytes
};
// Waits at most `timeout` until one of `sockets` is ready for what it waits
// for (StopRequests::handle() may be among them); readable and writable say
// which. A socket that is closed at the far end or failed is readable (the
// receive says which). Ok with nothing ready when the time ran out.
HostError WaitForSockets(std::span<SocketWait> sockets, std::chrono::milliseconds timeout);

// A child process to start: the program, its arguments, the variables its
// environment has besides (or instead of) this process's, and its standard
// handles.
struct ChildLaunch {
  std::string program;            // the program's path
  std::vector<std::string> args;  // the arguments after the program's name
  std::vector<std::pair<std::string, std::string>> environment;
  NativeHandle input;   // standard input
  NativeHandle output;  // standard output
  NativeHandle error;   // standard error; none: this process's
};

// A started child process. It is waited for and its end collected; a child
// still running when the object goes is killed first, so none is left
// behind.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() {
    if (running()) Kill();
  }
  ChildProcess(ChildProcess&& other) noexcept : id_(std::exchange(other.id_, kNone)) {}
  ChildProcess& operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
      if (running()) Kill();
      id_ = std::exchange(other.id_, kNone);
    }
    return *this;
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // True while there is a child whose end was not collected.
  bool running() const { return id_ != kNone; }
  // Waits at most `timeout` for the child's end: true once it has ended,
  // with its exit status in `code` (-1 when a signal ended it).
  bool Wait(std::chrono::milliseconds timeout, int& code);
  // Ends the child at once (SIGKILL, TerminateProcess) and collects its end.
  void Kill();

 private:
  friend HostError StartChildProcess(const ChildLaunch& launch, ChildProcess& child);
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t id_ = kNone;  // the process id (POSIX), the process's HANDLE (Windows)
};

// Starts the child `launch` describes. On POSIX it runs in a process group of
// its own (a Ctrl-C at the listener's terminal is the listener's alone),
// with no signal blocked and SIGPIPE at its default; on Windows without a
// console of its own. Only the handles of `launch` are inherited.
HostError StartChildProcess(const ChildLaunch& launch, ChildProcess& child);

// Makes a new directory that only this user may enter, in the system's
// temporary directory ($TMPDIR, else /tmp; on Windows GetTempPath's), named
// `prefix` and a unique tail; its path in `path`. Mode 0700 on POSIX; on
// Windows an access list of this user alone, not inherited from above.
HostError MakePrivateDirectory(std::string_view prefix, std::string& path);
// Removes the empty directory `path`.
HostError RemoveEmptyDirectory(const std::string& path);

// Tells the service manager that the program is ready (systemd's Type=notify:
// READY=1 to the socket that NOTIFY_SOCKET names), so that what is ordered
// after the service starts once it serves. Nothing without NOTIFY_SOCKET,
// and nothing on Windows.
void NotifyServiceReady();

// The requests to stop the program while this object lives: SIGTERM,
// SIGINT and SIGHUP on POSIX, the console's Ctrl-C, Ctrl-Break, a closed
// window, logoff and shutdown on Windows. They no longer end the program;
// each makes handle() readable for WaitForSockets until Take takes it. On
// POSIX the signals are blocked in the thread that makes it, and so in the
// threads it starts later: make it first. Make one at a time (on Windows
// a second one made meanwhile is inactive). A closed window or a shutdown
// gives the program a few seconds, and its end waits until this object goes.
class StopRequests {
 public:
  StopRequests();
  ~StopRequests();
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;

  // False when the requests could not be taken over.
  bool active() const { return state_ != nullptr; }
  // What a stop makes readable: a signalfd on POSIX, on Windows a socket
  // that the console's handler writes to. None when inactive.
  NativeHandle handle() const;
  // True when a stop was requested since the last call.
  bool Take();

  struct State;  // the host's own (processes_posix.cpp, processes_windows.cpp)

 private:
  std::unique_ptr<State> state_;
};

// Renames `from` to `to` at once, replacing a file `to`.
HostError RenameOver(const std::string& from, const std::string& to);
// Removes the file `path` (a link itself, not what it names).
HostError RemoveFile(const std::string& path);
// Gives the file `existing` the second name `link` (a hard link; EEXIST when
// something has that name). File systems without hard links (FAT) refuse
// it with EPERM, ENOTSUP or EXDEV, and the caller then does without.
HostError MakeHardLink(const std::string& existing, const std::string& link);
// Lets only the file's owner read and write `path` (mode 0600). Windows
// keeps such rights in the directory's ACL, so it does nothing there.
HostError RestrictToOwner(const std::string& path);
// Creates the directory `path` (EEXIST when something is there).
HostError MakeDirectory(const std::string& path);
// Makes the renames and removals in `directory` (empty: the current one)
// durable where the host can. Best effort: some file systems cannot sync a
// directory, and nothing better can be done then.
void SyncDirectory(const std::string& directory);
// The names in `directory` (empty: the current one), without "." and "..";
// empty when it cannot be read.
std::vector<std::string> DirectoryEntries(const std::string& directory);
// True when this user may create files in `directory`, as far as the host
// tells without trying (its permissions; a file system mounted read-only).
bool MayWriteIn(const std::string& directory);

// Opens the lock file `path` for TryLockFile, creating it when the directory
// allows; an existing one that this user may only read serves as well. A
// symbolic link of that name is not followed (ELOOP).
HostError OpenLockFile(const std::string& path, FileHandle& file);
// Takes a lock on the whole of `file`, shared or exclusive, without waiting:
// EWOULDBLOCK when another process holds a lock that conflicts. Closing the
// file releases it.
HostError TryLockFile(NativeHandle file, bool exclusive);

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

 private:
  NativeHandle handle_;  // a descriptor of the directory, or a Windows mutex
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
