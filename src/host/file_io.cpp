/*
 * Reads regular files whole and writes new files so that a failure tells which step failed. Reads
 * open the path, check the open handle, then loop until the wanted bytes are in, and FileStatus
 * words what goes wrong. Writes create the file exclusively, write, sync and close it, and ask the
 * fault before each of these steps but the close. AtomicFile adds a rename at the end and needs
 * Create before Commit; NewFiles delays the syncs of several files until Sync.
 */
#include "host/file_io.h"

#include <cerrno>
#include <utility>

#include "host/dos_path.h"
#include "text/text.h"

namespace korvan::doorkit {
namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";

// An empty fault counts as number 0, so normal writes pass straight through.
HostError Injected(const WriteFault& fault, WriteStep step) {
  return HostError(fault ? fault(step) : 0);
}

// Opens `path` as a new file for writing.
WriteError CreateExclusive(const std::string& path, FileHandle& file, const WriteFault& fault) {
  HostError error = Injected(fault, WriteStep::kCreate);
  if (error.ok()) error = CreateNewFile(path, file);
  return {WriteStep::kCreate, error};
}

// The system may take fewer bytes than offered: of 10 bytes it may take 6, and the next call then
// offers the 4 from offset 6. Empty input makes no call at all.
HostError WriteAll(NativeHandle file, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t written = 0;
    HostError error = WriteToFile(file, bytes.data() + done, bytes.size() - done, written);
    if (!error.ok()) return error;
    // Success with nothing written would repeat this loop forever, so it is reported as a full
    // disk.
    if (written == 0) return HostError(ENOSPC);
    done += written;
  }
  return HostError();
}

// Writes `bytes` to the new file, syncs and closes it.
WriteError WriteSyncClose(FileHandle& file, std::string_view bytes, const WriteFault& fault) {
  WriteError error{WriteStep::kWrite, Injected(fault, WriteStep::kWrite)};
  if (error.ok()) error.error = WriteAll(file.get(), bytes);
  if (error.ok()) error = {WriteStep::kSync, Injected(fault, WriteStep::kSync)};
  if (error.ok()) error.error = SyncFile(file.get());
  // Closed whatever failed before, but the first failure is the one reported. A failure of the
  // close alone appears under kSync, the step set last.
  HostError closed = file.Close();
  if (error.ok()) error.error = closed;
  return error;
}

}  // namespace

int ErrorNumberFor(HostError error, bool writing) {
  switch (error.number()) {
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

// The full path goes only into the message; the shown text has the bare name. When notFound is
// set, errorNumber is not used.
Status FileStatus(std::string_view what, const std::string& path, std::string_view reason,
                  int errorNumber, bool notFound) {
  std::string tail = ": " + std::string(reason);
  std::string message = std::string(what) + " " + path + tail;
  std::string shown = std::string(what) + " " + ShownFileName(path) + tail;
  Status status = notFound ? Status::NotFound(std::move(message))
                           : Status::IoError(errorNumber, std::move(message));
  return std::move(status).ShownAs(std::move(shown));
}

// Without this test an empty fault would come back wrapped in a callable one, and calling it would
// throw.
WriteFault FaultOf(const NamedWriteFault& fault, std::string_view fileName) {
  if (!fault) return {};
  return [&fault, fileName](WriteStep step) { return fault(fileName, step); };
}

OpenedFile OpenRegularFile(const std::string& path) {
  OpenedFile file;
  file.error = OpenForReading(path, file.handle);
  if (!file.error.ok()) {
    const int number = file.error.number();
    file.status =
        FileStatus("cannot open", path, file.error.text(), ErrorNumberFor(file.error, false),
                   number == ENOENT || number == ENOTDIR);
    return file;
  }
  FileInfo info;
  // Asks the open handle, not the path, so the answer holds for the very file that will be read. A
  // failed query is reported as "not a regular file" too, with `error` left ok.
  if (!InfoOfFile(file.handle.get(), info).ok() || !info.regular) {
    (void)file.handle.Close();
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
  // Compared before the cast, so a size beyond size_t cannot be truncated: with maxBytes 4096, a
  // file of 5000 bytes gives 4096 and one of 100 gives 100.
  std::size_t want = file.size < maxBytes ? static_cast<std::size_t>(file.size) : maxBytes;
  contents.resize(want);
  std::size_t got = 0;
  while (got < want) {
    std::size_t n = 0;
    HostError error = ReadFromFile(file.handle.get(), contents.data() + got, want - got, n);
    if (!error.ok() || n == 0) {
      // Drops the zero-filled tail that the resize above made, leaving only bytes really read.
      contents.resize(got);
      if (error.ok())
        return FileStatus("cannot read", path, "unexpected end of file", kErrDiskRead);
      return FileStatus("cannot read", path, error.text(), ErrorNumberFor(error, false));
    }
    got += n;
  }
  return Status::Ok();
}

std::string TemporaryFor(const std::string& path) { return path + std::string(kTemporarySuffix); }

WriteError WriteNewFile(const std::string& path, std::string_view bytes, const WriteFault& fault) {
  FileHandle file;
  WriteError created = CreateExclusive(path, file, fault);
  if (!created.ok()) return created;
  return WriteSyncClose(file, bytes, fault);
}

WriteError NewFiles::Write(const std::string& path, std::string_view bytes,
                           const WriteFault& fault) {
  FileHandle file;
  WriteError error = CreateExclusive(path, file, fault);
  if (!error.ok()) return error;
  error = {WriteStep::kWrite, Injected(fault, WriteStep::kWrite)};
  if (error.ok()) error.error = WriteAll(file.get(), bytes);
  // The file stays on disk and gets no entry in files_, so the indexes Sync reports count only
  // successful writes.
  if (!error.ok()) return error;  // closed as it goes
  files_.push_back(std::move(file));
  faults_.push_back(fault);
  return error;
}

WriteError NewFiles::Sync(std::size_t& failed) {
  std::vector<HostError> synced(files_.size());
  bool injected = false;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    // All faults are asked before any real sync; a single injected failure skips the syncs of the
    // whole set, though the files are still closed below.
    synced[i] = Injected(faults_[i], WriteStep::kSync);
    injected = injected || !synced[i].ok();
  }
  if (!injected) {
    // The writes of all of them start at once, so that the syncs wait for
    // the disk about once (the first makes the file system commit every
    // file's entry), and for nothing of other programs' files, as one sync
    // of the whole file system would.
    for (const FileHandle& file : files_) StartWriteBack(file.get());
    for (std::size_t i = 0; i < files_.size(); ++i) synced[i] = SyncFile(files_[i].get());
  }
  WriteError error{WriteStep::kSync, HostError()};
  // Stops at the first failure in writing order: results ok, EIO, ENOSPC give 1.
  for (failed = 0; failed < synced.size() && synced[failed].ok(); ++failed) {
  }
  if (failed < synced.size()) error.error = synced[failed];
  for (std::size_t i = 0; i < files_.size(); ++i) {
    HostError closed = files_[i].Close();
    if (error.ok() && !closed.ok()) {
      error.error = closed;
      failed = i;
    }
  }
  if (error.ok()) failed = 0;
  return error;
}

void NewFiles::Close() {
  for (FileHandle& file : files_) (void)file.Close();
}

WriteError RenameFile(const std::string& from, const std::string& to, const WriteFault& fault) {
  WriteError error{WriteStep::kRename, Injected(fault, WriteStep::kRename)};
  if (error.ok()) error.error = RenameOver(from, to);
  return error;
}

AtomicFile::~AtomicFile() { Abandon(); }

// A non-empty temporary_ marks a temporary that this object made and has not committed, so
// repeated calls do nothing.
void AtomicFile::Abandon() {
  if (temporary_.empty()) return;
  (void)file_.Close();
  (void)RemoveFile(temporary_);
  temporary_.clear();
}

WriteError AtomicFile::Create(const std::string& path) {
  Abandon();
  path_ = path;
  std::string temporary = TemporaryFor(path);
  (void)RemoveFile(temporary);
  WriteError created = CreateExclusive(temporary, file_, fault_);
  // Recorded only on success, so that Abandon never removes a file this object did not create.
  if (created.ok()) temporary_ = temporary;
  return created;
}

WriteError AtomicFile::Commit(std::string_view bytes) {
  if (temporary_.empty()) return {WriteStep::kCreate, HostError(EBADF)};
  // The data must be synced before the rename, or a crash could leave the final name on incomplete
  // contents.
  WriteError error = WriteSyncClose(file_, bytes, fault_);
  if (error.ok()) error = RenameFile(temporary_, path_, fault_);
  if (!error.ok()) {
    Abandon();
    return error;
  }
  // The temporary now bears the final name; clearing this keeps the destructor from trying to
  // remove it.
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
