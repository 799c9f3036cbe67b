// The platform interface on Windows: the Win32 and Winsock calls, with
// UTF-8 paths turned into UTF-16 for them and the system's error codes
// turned into the C library's error numbers.

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winsock2.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/platform.h"
#include "host/windows/native_handle.h"
#include "host/windows/win32.h"

namespace korvan::doorkit {

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  for (UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_OEMCP)}) {
    DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    int length = ::MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
    if (length <= 0) continue;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), wide.data(),
                          length);
    return wide;
  }
  return {};
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                     nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                        nullptr, nullptr);
  return text;
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_NETWORK_ACCESS_DENIED:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    default:
      return EIO;
  }
}

int ErrnoOfSocketError(int error) {
  switch (error) {
    case WSAEWOULDBLOCK:
      return EWOULDBLOCK;
    case WSAENOTSOCK:
    case WSAEBADF:
      return EBADF;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETRESET:
      return ECONNRESET;
    case WSAENOTCONN:
    case WSAESHUTDOWN:
      return ENOTCONN;
    case WSAENOBUFS:
      return ENOBUFS;
    case WSAEADDRINUSE:
      return EADDRINUSE;
    case WSAEADDRNOTAVAIL:
      return EADDRNOTAVAIL;
    case WSAEACCES:
      return EACCES;
    case WSAEINVAL:
    case WSAEAFNOSUPPORT:
      return EINVAL;
    case WSAECONNREFUSED:
      return ECONNREFUSED;
    default:
      return EIO;
  }
}

bool WinsockStarted() {
  // Started once for the process and never cleaned up: that would close
  // every socket of the process.
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

namespace {

// A rename over a file that another program has open for a moment (a
// virus scanner, a bulletin being shown) is tried again for this long.
constexpr auto kBusyRetry = std::chrono::milliseconds(2000);
constexpr auto kBusyStep = std::chrono::milliseconds(10);

// The file that a Create call opened, in `file`.
HostError Opened(HANDLE handle, FileHandle& file) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return LastError();
  file = FileHandle(NativeHandleOf(handle));
  return HostError();
}

// The count of a socket call, in `count`; a call that a blocking hook
// interrupted (WSAEINTR) is made again.
template <typename Call>
HostError SocketCount(Call call, std::size_t& count) {
  count = 0;
  for (;;) {
    int n = call();
    if (n >= 0) {
      count = static_cast<std::size_t>(n);
      return HostError();
    }
    int error = ::WSAGetLastError();
    if (error != WSAEINTR) return HostError(ErrnoOfSocketError(error));
  }
}

// The most that one call of recv or send moves.
int SocketChunk(std::size_t size) { return static_cast<int>(size < (1u << 20) ? size : 1u << 20); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::int64_t NanosecondsSince1970(FILETIME time) {
  // FILETIME counts 100 ns since 1601.
  constexpr std::int64_t k1601To1970 = 116444736000000000LL;
  std::int64_t ticks = (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (ticks - k1601To1970) * 100;
}

void FillInfo(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, FILETIME written, FileInfo& info) {
  info.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.regular = !info.directory && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  info.size = info.regular ? (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow : 0;
  info.modifiedNs = NanosecondsSince1970(written);
}

HostError InfoOfHandle(HANDLE handle, FileInfo& info) {
  info = FileInfo{};
  // A console, a device such as NUL or COM1, a pipe: none of them a file.
  if (::GetFileType(handle) != FILE_TYPE_DISK) return HostError();
  BY_HANDLE_FILE_INFORMATION entry;
  if (!::GetFileInformationByHandle(handle, &entry)) return LastError();
  FillInfo(entry.dwFileAttributes, entry.nFileSizeHigh, entry.nFileSizeLow, entry.ftLastWriteTime,
           info);
  return HostError();
}

bool Busy(DWORD error) { return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION; }

}  // namespace

HostError FileKind::Close(NativeHandle handle) {
  return ::CloseHandle(HandleOf(handle)) ? HostError() : LastError();
}

std::string_view PathSeparators() { return "/\\"; }

bool HostHasDriveLetters() { return true; }

std::string_view HostLineEnd() { return "\r\n"; }

HostError InfoOfPath(const std::string& path, bool followLinks, FileInfo& info) {
  std::wstring wide = Widen(path);
  if (!followLinks) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return LastError();
    FillInfo(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime,
             info);
    return HostError();
  }
  FileHandle file;
  HostError opened = Opened(::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr),
                            file);
  if (!opened.ok()) return opened;
  return InfoOfHandle(HandleOf(file.get()), info);
}

HostError InfoOfFile(NativeHandle file, FileInfo& info) {
  return InfoOfHandle(HandleOf(file), info);
}

bool ExistsAsSpelled(const std::string& path) {
  std::wstring wide = Widen(path);
  std::size_t cut = wide.find_last_of(L"/\\");
  std::wstring name = cut == std::wstring::npos ? wide : wide.substr(cut + 1);
  // A drive, a root, "." and "..": no name of their own to compare.
  bool drive = name.size() == 2 && name[1] == L':';
  if (name.empty() || name == L"." || name == L".." || drive) {
    return ::GetFileAttributesW((drive ? name + L"\\" : wide).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  if (name.find_first_of(L"*?") != std::wstring::npos) return false;  // no wildcards
  WIN32_FIND_DATAW entry;
  HANDLE find = ::FindFirstFileW(wide.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  ::FindClose(find);
  return name == entry.cFileName;
}

HostError OpenForReading(const std::string& path, FileHandle& file) {
  // Others may go on reading, writing and renaming the file meanwhile; a
  // directory opens too, so that the caller finds it is none.
  return Opened(::CreateFileW(Widen(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr),
                file);
}

HostError CreateNewFile(const std::string& path, FileHandle& file) {
  // CREATE_NEW fails for any name that exists, a link included; the link
  // itself would be opened, never what it names.
  return Opened(::CreateFileW(Widen(path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
                file);
}

HostError ReadFromFile(NativeHandle file, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  DWORD read = 0;
  DWORD want = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  if (!::ReadFile(HandleOf(file), buffer, want, &read, nullptr)) {
    DWORD error = ::GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return HostError();
    return HostError(ErrnoOf(error));
  }
  got = read;
  return HostError();
}

HostError ReadFromFileAt(NativeHandle file, std::uint64_t offset, char* buffer, std::size_t size,
                         std::size_t& got) {
  got = 0;
  DWORD read = 0;
  DWORD want = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  // On a handle opened for synchronous reads the offset of the OVERLAPPED
  // is where the read starts, and the call waits for it.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  if (!::ReadFile(HandleOf(file), buffer, want, &read, &at)) {
    DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) return HostError();
    return HostError(ErrnoOf(error));
  }
  got = read;
  return HostError();
}

HostError WriteToFile(NativeHandle file, const char* bytes, std::size_t size,
                      std::size_t& written) {
  written = 0;
  DWORD done = 0;
  DWORD want = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  if (!::WriteFile(HandleOf(file), bytes, want, &done, nullptr)) return LastError();
  written = done;
  return HostError();
}

HostError SyncFile(NativeHandle file) {
  return ::FlushFileBuffers(HandleOf(file)) ? HostError() : LastError();
}

void StartWriteBack(NativeHandle) {}

HostError StreamOf(FileHandle& file, const char* mode, std::FILE*& stream) {
  // The C run-time's own descriptor over a copy of the handle, then the
  // stream over that (binary, as every file KORVAN reads); the handle itself
  // is closed once the stream owns its copy.
  stream = nullptr;
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), HandleOf(file.get()), ::GetCurrentProcess(), &copy,
                         0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return LastError();
  }
  bool readOnly = std::strchr(mode, 'r') != nullptr && std::strchr(mode, '+') == nullptr;
  int runtimeFd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(copy),
                                    _O_BINARY | (readOnly ? _O_RDONLY : 0));
  if (runtimeFd < 0) {
    HostError failed(errno);
    ::CloseHandle(copy);
    return failed;
  }
  stream = ::_fdopen(runtimeFd, mode);
  if (stream == nullptr) {
    HostError failed(errno);
    ::_close(runtimeFd);  // and the copy with it
    return failed;
  }
  (void)file.Close();
  return HostError();
}

// The socket is non-blocking while a session runs (the transport makes it
// so): send and recv never wait then.
HostError SendToSocket(NativeHandle socket, const char* bytes, std::size_t size,
                       std::size_t& sent) {
  return SocketCount([&] { return ::send(SocketOf(socket), bytes, SocketChunk(size), 0); }, sent);
}

HostError ReceiveFromSocket(NativeHandle socket, char* buffer, std::size_t size, std::size_t& got) {
  return SocketCount([&] { return ::recv(SocketOf(socket), buffer, SocketChunk(size), 0); }, got);
}

HostError RenameOver(const std::string& from, const std::string& to) {
  std::wstring source = Widen(from);
  std::wstring target = Widen(to);
  auto giveUp = std::chrono::steady_clock::now() + kBusyRetry;
  for (;;) {
    if (::MoveFileExW(source.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return HostError();
    }
    if (!Busy(::GetLastError()) || std::chrono::steady_clock::now() >= giveUp) return LastError();
    std::this_thread::sleep_for(kBusyStep);
  }
}

HostError RemoveFile(const std::string& path) {
  return ::DeleteFileW(Widen(path).c_str()) ? HostError() : LastError();
}

HostError MakeDirectory(const std::string& path) {
  return ::CreateDirectoryW(Widen(path).c_str(), nullptr) ? HostError() : LastError();
}

HostError MakeHardLink(const std::string& existing, const std::string& link) {
  return ::CreateHardLinkW(Widen(link).c_str(), Widen(existing).c_str(), nullptr) ? HostError()
                                                                                  : LastError();
}

HostError RestrictToOwner(const std::string&) { return HostError(); }

// Windows has no way to sync a directory: a rename is on the disk once the
// file system has written its journal.
void SyncDirectory(const std::string&) {}

std::vector<std::string> DirectoryEntries(const std::string& directory) {
  std::vector<std::string> names;
  std::wstring pattern = Widen(directory.empty() ? std::string(".") : directory) + L"\\*";
  WIN32_FIND_DATAW entry;
  HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                   nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring_view name(entry.cFileName);
    if (name != L"." && name != L"..") names.push_back(Narrow(name));
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
  return names;
}

bool MayWriteIn(const std::string& directory) {
  constexpr int kWriteAccess = 2;
  return ::_waccess(Widen(directory).c_str(), kWriteAccess) == 0;
}

HostError OpenLockFile(const std::string& path, FileHandle& file) {
  std::wstring wide = Widen(path);
  // A link of that name is opened as itself, never followed, and refused.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                OPEN_ALWAYS, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    handle = ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, flags,
                           nullptr);
  }
  FileHandle opened;
  HostError error = Opened(handle, opened);
  if (!error.ok()) return error;
  BY_HANDLE_FILE_INFORMATION entry;
  if (::GetFileInformationByHandle(handle, &entry) &&
      (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return HostError(ELOOP);
  }
  file = std::move(opened);
  return HostError();
}

HostError TryLockFile(NativeHandle file, bool exclusive) {
  OVERLAPPED from{};  // the whole file, from its first byte on
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (::LockFileEx(HandleOf(file), flags, 0, MAXDWORD, MAXDWORD, &from)) return HostError();
  DWORD error = ::GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return HostError(EWOULDBLOCK);
  return HostError(ErrnoOf(error));
}

// A directory cannot be locked as a file on Windows: the lock is a mutex
// named after the directory's full path in capitals (the file system
// ignores case), which the system also releases when a process ends.
DirectoryLock::DirectoryLock(const std::string& directory) {
  std::wstring wide = Widen(directory);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    DWORD length =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return;
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  ::CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a over the UTF-16 units
  for (wchar_t unit : full) {
    hash = (hash ^ static_cast<std::uint16_t>(unit)) * 1099511628211ULL;
  }
  wchar_t name[64];
  ::wsprintfW(name, L"Global\\korvan-directory-%08lx%08lx", static_cast<unsigned long>(hash >> 32),
              static_cast<unsigned long>(hash & 0xffffffffU));
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) mutex = ::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name);
  if (mutex == nullptr) return;
  DWORD waited = ::WaitForSingleObject(mutex, INFINITE);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(mutex);
    return;
  }
  handle_ = NativeHandleOf(mutex);
}

DirectoryLock::~DirectoryLock() {
  if (!handle_.valid()) return;
  HANDLE mutex = HandleOf(handle_);
  ::ReleaseMutex(mutex);
  ::CloseHandle(mutex);
}

std::string ExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return Narrow(std::wstring_view(buffer.data(), length));
    buffer.resize(buffer.size() * 2);  // cut off: try again with more room
  }
}

bool LocalTimeOf(std::time_t seconds, std::tm& local) {
  __time64_t wide = seconds;
  return ::_localtime64_s(&local, &wide) == 0;
}

void WriteStandardError(std::string_view bytes) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
              &written, nullptr);
}

std::optional<std::string> EnvironmentValue(const std::string& name) {
  std::wstring wideName = Widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD length =
        ::GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) return Narrow(std::wstring_view(value.data(), length));
    value.resize(length);  // the room it needs, its terminating NUL included
  }
}

}  // namespace korvan::doorkit
