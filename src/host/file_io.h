#pragma once
// The kit's file handling: opening a regular file for reading, reading one
// whole, and replacing a file atomically, with the error numbers of the
// error exit for what fails. The reads report a Status that names the file;
// the writes report a WriteError (the step that failed and its HostError),
// which their callers word with their own names for the file.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "host/platform.h"

namespace korvan::doorkit {

// The error exit's number for a failed open, read or write.
int ErrorNumberFor(HostError error, bool writing);

// The name a caller is shown for the file at `path` (a host or a DOS path):
// its last component in capitals, the way ProBoard and KORVAN name their
// files (USERS.BBS, KORVAN.$$4).
std::string ShownFileName(std::string_view path);

// The failure "WHAT PATH: REASON" of error number `errorNumber` (NotFound
// when `notFound`), shown to a caller as "WHAT NAME: REASON" with the
// ShownFileName of the path.
Status FileStatus(std::string_view what, const std::string& path, std::string_view reason,
                  int errorNumber, bool notFound = false);

// A file opened for reading by OpenRegularFile.
struct OpenedFile {
  FileHandle handle;       // valid when the file is open
  std::uint64_t size = 0;  // its size when it was opened
  // Why it is not open: the failure of the open (ok when the open
  // succeeded), or a file that is no regular file.
  HostError error;
  bool notRegularFile = false;
  // Ok, or the kit's message: NotFound "cannot open PATH: ..." for a file or
  // directory that does not exist, an IoError of the open's error number
  // otherwise, and an access-denied IoError "cannot open PATH: not a regular
  // file".
  Status status;
};

// Opens `path` for reading when it names a regular file. The open does not
// wait: a named pipe would hold it until a writer came (and a caller with
// it); the flag is cleared again for the reads.
OpenedFile OpenRegularFile(const std::string& path);

// Reads the regular file at `path`: at most maxBytes of the bytes it held
// when opened (a longer file is cut there). Errors as OpenRegularFile's, a
// failed read as "cannot read PATH: ...", a file that ends sooner than its
// size said as "cannot read PATH: unexpected end of file"; `contents` then
// holds what came. An empty path is NotFound "cannot open (no path)".
Status ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& contents);

// The steps of writing a file.
enum class WriteStep { kCreate, kWrite, kSync, kRename };
// Asked before each step of a write; a non-zero error number (ENOSPC, EIO,
// ...) makes the step fail as if the system had returned it. Tests fail a
// write at a chosen step with it.
using WriteFault = std::function<int(WriteStep step)>;
// The same for the writes of a set of files (the snapshot, the export),
// asked with the name of the file the step is on.
using NamedWriteFault = std::function<int(std::string_view fileName, WriteStep step)>;
// The WriteFault of the file named `fileName` in a set (none when `fault` is
// none); it refers to both, which must outlive it.
WriteFault FaultOf(const NamedWriteFault& fault, std::string_view fileName);
// A failed step of a write and its failure; ok when nothing failed.
struct [[nodiscard]] WriteError {
  WriteStep step = WriteStep::kCreate;
  HostError error;
  bool ok() const { return error.ok(); }
};

// The temporary beside `path` that an atomic write goes through: the name
// plus ".tmp".
std::string TemporaryFor(const std::string& path);

// Creates `path` as a new file, writes `bytes`, syncs it to the disk and
// closes it. The file is opened O_CREAT | O_EXCL | O_NOFOLLOW: it is never
// an existing file, nor one that a link planted under its name points to.
WriteError WriteNewFile(const std::string& path, std::string_view bytes,
                        const WriteFault& fault = {});
// New files written one after another and made durable together: Write
// creates each by WriteNewFile's rules and writes its bytes, keeping it
// open; Sync starts the writes of all of them to the disk, then syncs each
// (so that the disk is waited for about once, not once a file) and closes
// them. Each file's fault is asked at its steps, its sync step included.
class NewFiles {
 public:
  NewFiles() = default;
  NewFiles(const NewFiles&) = delete;
  NewFiles& operator=(const NewFiles&) = delete;

  WriteError Write(const std::string& path, std::string_view bytes, const WriteFault& fault = {});
  // On a failure `failed` is the index of the file (in the order written)
  // whose step failed.
  WriteError Sync(std::size_t& failed);
  // Closes the files not yet closed (what a failed save does before it
  // removes them).
  void Close();

 private:
  std::vector<FileHandle> files_;
  std::vector<WriteFault> faults_;
};

// Renames `from` over `to`.
WriteError RenameFile(const std::string& from, const std::string& to, const WriteFault& fault = {});

// A file replaced at once: readers see the old file or the new one, never a
// part of it, and a write that fails or is abandoned leaves the old file as
// it was. Create makes the temporary (TemporaryFor: one left by an
// interrupted write is removed first, then it is made by WriteNewFile's
// rules); Commit writes it, syncs it, renames it over the file and syncs
// the directory. An uncommitted temporary is removed at destruction. Two
// writers of one file must not run at once.
class AtomicFile {
 public:
  explicit AtomicFile(WriteFault fault = {}) : fault_(std::move(fault)) {}
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  WriteError Create(const std::string& path);
  WriteError Commit(std::string_view bytes);

 private:
  void Abandon();

  WriteFault fault_;
  std::string path_;
  std::string temporary_;
  FileHandle file_;
};

// An AtomicFile's Create and Commit in one.
WriteError WriteFileAtomically(const std::string& path, std::string_view bytes,
                               const WriteFault& fault = {});

}  // namespace korvan::doorkit
