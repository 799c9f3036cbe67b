#include "host/file_io.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "host/dos_path.h"
#include "host/platform.h"
#include "text/text.h"

namespace korvan::doorkit {
namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";

int Injected(const WriteFault& fault, WriteStep step) { return fault ? fault(step) : 0; }

// Opens `path` as a new file for writing.
WriteError CreateExclusive(const std::string& path, FileDescriptor& fd, const WriteFault& fault) {
  int err = Injected(fault, WriteStep::kCreate);
  if (err == 0) {
    fd = FileDescriptor(CreateNewFile(path));
    if (!fd.valid()) err = errno;
  }
  return {WriteStep::kCreate, err};
}

int WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    long long n = WriteToFile(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Writes `bytes` to the new file `fd`, syncs and closes it.
WriteError WriteSyncClose(FileDescriptor& fd, std::string_view bytes, const WriteFault& fault) {
  WriteError error{WriteStep::kWrite, Injected(fault, WriteStep::kWrite)};
  if (error.ok()) error.err = WriteAll(fd.get(), bytes);
  if (error.ok()) error = {WriteStep::kSync, Injected(fault, WriteStep::kSync)};
  if (error.ok() && SyncFile(fd.get()) != 0) error.err = errno;
  int closed = fd.Close();
  if (error.ok() && closed != 0) error.err = closed;
  return error;
}

}  // namespace

int ErrorNumberFor(int err, bool writing) {
  switch (err) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP:  // a symbolic link where the program opens without following one
      return kErrAccessDenied;
    default:
      return writing ? kErrDiskWrite : kErrDiskRead;
  }
}

std::string ShownFileName(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  return UpperCase(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

Status FileStatus(std::string_view what, const std::string& path, std::string_view reason,
                  int errorNumber, bool notFound) {
  std::string tail = ": " + std::string(reason);
  std::string message = std::string(what) + " " + path + tail;
  std::string shown = std::string(what) + " " + ShownFileName(path) + tail;
  Status status = notFound ? Status::NotFound(std::move(message))
                           : Status::IoError(errorNumber, std::move(message));
  return std::move(status).ShownAs(std::move(shown));
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

int FileDescriptor::Release() { return std::exchange(fd_, -1); }

int FileDescriptor::Close() {
  if (fd_ < 0) return 0;
  int err = CloseFile(Release()) == 0 ? 0 : errno;
  return err;
}

OpenedFile OpenRegularFile(const std::string& path) {
  OpenedFile file;
  file.fd = FileDescriptor(OpenForReading(path));
  if (!file.fd.valid()) {
    file.err = errno;
    file.status =
        FileStatus("cannot open", path, std::strerror(file.err), ErrorNumberFor(file.err, false),
                   file.err == ENOENT || file.err == ENOTDIR);
    return file;
  }
  FileInfo info;
  if (!InfoOfFile(file.fd.get(), info) || !info.regular) {
    file.fd.Close();
    file.notRegularFile = true;
    file.status = FileStatus("cannot open", path, "not a regular file", kErrAccessDenied);
    return file;
  }
  file.size = info.size;
  return file;
}

Status ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& contents) {
  contents.clear();
  if (path.empty()) return Status::NotFound("cannot open (no path)");
  OpenedFile file = OpenRegularFile(path);
  if (!file.status.ok()) return file.status;
  std::size_t want = file.size < maxBytes ? static_cast<std::size_t>(file.size) : maxBytes;
  contents.resize(want);
  std::size_t got = 0;
  while (got < want) {
    long long n = ReadFromFile(file.fd.get(), contents.data() + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = errno;
      contents.resize(got);
      if (n == 0) return FileStatus("cannot read", path, "unexpected end of file", kErrDiskRead);
      return FileStatus("cannot read", path, std::strerror(err), ErrorNumberFor(err, false));
    }
    got += static_cast<std::size_t>(n);
  }
  return Status::Ok();
}

std::string TemporaryFor(const std::string& path) { return path + std::string(kTemporarySuffix); }

WriteError WriteNewFile(const std::string& path, std::string_view bytes, const WriteFault& fault) {
  FileDescriptor fd;
  WriteError created = CreateExclusive(path, fd, fault);
  if (!created.ok()) return created;
  return WriteSyncClose(fd, bytes, fault);
}

WriteError RenameFile(const std::string& from, const std::string& to, const WriteFault& fault) {
  WriteError error{WriteStep::kRename, Injected(fault, WriteStep::kRename)};
  if (error.ok() && RenameOver(from, to) != 0) error.err = errno;
  return error;
}

void SyncDirectory(const std::string& directory) { FlushDirectory(directory); }

AtomicFile::~AtomicFile() { Abandon(); }

void AtomicFile::Abandon() {
  if (temporary_.empty()) return;
  fd_.Close();
  RemoveFile(temporary_);
  temporary_.clear();
}

WriteError AtomicFile::Create(const std::string& path) {
  Abandon();
  path_ = path;
  std::string temporary = TemporaryFor(path);
  RemoveFile(temporary);
  WriteError created = CreateExclusive(temporary, fd_, fault_);
  if (created.ok()) temporary_ = temporary;
  return created;
}

WriteError AtomicFile::Commit(std::string_view bytes) {
  if (temporary_.empty()) return {WriteStep::kCreate, EBADF};
  WriteError error = WriteSyncClose(fd_, bytes, fault_);
  if (error.ok()) error = RenameFile(temporary_, path_, fault_);
  if (!error.ok()) {
    Abandon();
    return error;
  }
  temporary_.clear();
  SyncDirectory(DirectoryOf(path_));
  return error;
}

WriteError WriteFileAtomically(const std::string& path, std::string_view bytes,
                               const WriteFault& fault) {
  AtomicFile file(fault);
  WriteError created = file.Create(path);
  if (!created.ok()) return created;
  return file.Commit(bytes);
}

}  // namespace korvan::doorkit
