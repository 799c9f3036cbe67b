#include "store/snapshot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <ostream>

#include "doorkit/record_file.h"
#include "store/snapshot_records.h"

namespace korvan {
namespace {

using doorkit::ErrorNumberFor;
using doorkit::JoinDos;

constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::string_view kJournalHeader = "KORVAN snapshot journal";
constexpr std::string_view kJournalEnd = "end";
constexpr std::size_t kJournalMaxBytes = 8192;
// How long a run waits for another node's save or load before it gives up.
constexpr auto kLockWait = std::chrono::seconds(10);

// Hands each table entry of file `file` to `visit`, in file order. Works on
// a const Statistics (saving) and a mutable one (loading) alike.
template <class Stats, class Visit>
void ForEachRecord(std::size_t file, Stats& s, Visit&& visit) {
  auto list = [&](auto& top) {
    for (auto& entry : top.entries) visit(entry);
  };
  switch (file) {
    case 0:
      for (auto& group : s.monthActivity) {
        for (std::size_t month = 1; month <= 12; ++month) visit(group[month]);
      }
      break;
    case 1:
      visit(s.callsBySpeed);
      break;
    case 2:
    case 14:
      for (auto& entry : s.recent) visit(entry);
      break;
    case 3:
      visit(s.totals);
      break;
    case 4:
      list(s.topMessages);
      break;
    case 5:
      list(s.topDownloads);
      break;
    case 6:
      list(s.topUploads);
      break;
    case 7:
      list(s.topDownloadKB);
      break;
    case 8:
      list(s.topUploadKB);
      break;
    case 9:
      list(s.topCalls);
      break;
    case 10:
      list(s.topOnlineTime);
      break;
    case 11:
      for (std::size_t k = 1; k <= static_cast<std::size_t>(kLevels); ++k) visit(s.levels[k]);
      break;
    case 12:
      visit(s.ages);
      break;
    case 13:
      for (auto& entry : s.birthdays) visit(entry);
      break;
    case 15:
      list(s.topAbsent);
      break;
    default:
      break;
  }
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string InDirectory(const std::string& dir, const std::string& base) {
  return dir == "/" ? "/" + base : dir + "/" + base;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Status FileError(std::string_view what, const std::string& path, int err) {
  return Status::IoError(ErrorNumberFor(err, true),
                         std::string(what) + " " + path + ": " + std::strerror(err));
}

void Report(const RunContext& run, const std::string& line) {
  if (run.diagnostics != nullptr) *run.diagnostics << line << '\n';
}

// Makes the renames and removals in `dir` durable. Best effort: some file
// systems cannot sync a directory, and nothing better can be done then.
void SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// The advisory lock on KORVAN.LCK, held until destruction.
class SnapshotLock {
 public:
  SnapshotLock() = default;
  ~SnapshotLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  SnapshotLock(const SnapshotLock&) = delete;
  SnapshotLock& operator=(const SnapshotLock&) = delete;

  // Opens the lock file, creating it when the directory allows, and waits
  // for the lock. An existing lock file that this user may only read (made
  // by another node's user) serves as well: flock() needs no write access.
  Status Acquire(const std::string& path, bool exclusive) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileError("cannot open lock file", path, errno);
    auto deadline = std::chrono::steady_clock::now() + kLockWait;
    const int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    while (::flock(fd, operation) != 0) {
      int err = errno;
      if (err == EINTR) continue;
      if (err != EWOULDBLOCK) {
        ::close(fd);
        return FileError("cannot lock", path, err);
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ::close(fd);
        return Status::IoError(kErrAccessDenied,
                               "cannot lock " + path + ": another KORVAN process holds it");
      }
      struct timespec pause = {0, 1000000};  // 1 ms
      ::nanosleep(&pause, nullptr);
    }
    fd_ = fd;
    return Status::Ok();
  }

 private:
  int fd_ = -1;
};

// What a committed save still has to rename: temporary and final names,
// both in the journal's directory.
struct Journal {
  struct Entry {
    std::string tempName;
    std::string finalName;
  };
  std::string directory;
  std::vector<Entry> entries;
};

std::string JournalText(const std::vector<Journal::Entry>& entries) {
  std::string text(kJournalHeader);
  text += '\n';
  for (const Journal::Entry& e : entries) text += e.tempName + "/" + e.finalName + "\n";
  text += kJournalEnd;
  text += '\n';
  return text;
}

// Reads the journal at `path`; false when there is none or it is not one
// that a save wrote whole (which means no rename of that save began).
bool ReadJournal(const std::string& path, Journal& journal) {
  journal = Journal{};
  std::string text;
  if (!doorkit::ReadWholeFile(path, kJournalMaxBytes, text).ok()) return false;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) return false;  // every line ends with LF
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < 2 || lines.front() != kJournalHeader || lines.back() != kJournalEnd) {
    return false;
  }
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::size_t slash = line.find('/');
    if (slash == 0 || slash == std::string::npos || slash + 1 == line.size() ||
        line.find('/', slash + 1) != std::string::npos) {
      return false;
    }
    std::string temp = line.substr(0, slash);
    std::string final = line.substr(slash + 1);
    if (temp == "." || temp == ".." || final == "." || final == "..") return false;
    journal.entries.push_back({temp, final});
  }
  journal.directory = DirectoryOf(path);
  return true;
}

// The file to read for `finalPath`: the journal's temporary while it still
// exists, the file itself otherwise.
std::string ViewOf(const Journal& journal, const std::string& finalPath) {
  std::string base = BaseOf(finalPath);
  for (const Journal::Entry& e : journal.entries) {
    if (e.finalName != base) continue;
    std::string temp = InDirectory(journal.directory, e.tempName);
    if (IsRegularFile(temp)) return temp;
  }
  return finalPath;
}

// One file of a save: its name, where it goes, and its bytes.
struct PendingFile {
  std::string name;
  std::string finalPath;
  std::string tempPath;
  std::vector<std::uint8_t> contents;
};

std::string HostPath(const RunContext& run, std::string_view name, bool writing) {
  std::string dos = JoinDos(run.programDir, name);
  return writing ? run.paths.ForWriting(dos) : run.paths.ForReading(dos);
}

Status MakePending(const RunContext& run, std::string_view name, PendingFile& file) {
  file.name = std::string(name);
  file.finalPath = HostPath(run, name, true);
  if (file.finalPath.empty()) {
    return Status::IoError(kErrPathNotFound,
                           "cannot write " + JoinDos(run.programDir, name) + ": drive " +
                               doorkit::DosPaths::DriveVariable(run.programDir) + " not set");
  }
  file.tempPath = file.finalPath + std::string(kTempSuffix);
  return Status::Ok();
}

int Injected(const SaveFault& fault, const std::string& name, SaveStep step) {
  return fault ? fault(name, step) : 0;
}

int WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Writes the file's temporary and syncs it to the disk.
Status WriteTemporary(const PendingFile& file, const SaveFault& fault) {
  int err = Injected(fault, file.name, SaveStep::kCreate);
  int fd = -1;
  if (err == 0) {
    fd = ::open(file.tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) err = errno;
  }
  if (err != 0) return FileError("cannot create", file.tempPath, err);
  err = Injected(fault, file.name, SaveStep::kWrite);
  if (err == 0) err = WriteAll(fd, file.contents);
  if (err == 0) err = Injected(fault, file.name, SaveStep::kSync);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return FileError("cannot write", file.tempPath, err);
  return Status::Ok();
}

int RenameInto(const PendingFile& file, const SaveFault& fault) {
  int err = Injected(fault, file.name, SaveStep::kRename);
  if (err == 0 && ::rename(file.tempPath.c_str(), file.finalPath.c_str()) != 0) err = errno;
  return err;
}

void RemoveTemporaries(const std::vector<PendingFile>& files) {
  for (const PendingFile& file : files) ::unlink(file.tempPath.c_str());
}

// Under the exclusive lock: completes a committed save, or drops the
// temporaries of one that never committed.
Status RecoverLocked(const std::string& journalPath, const std::vector<PendingFile>& ownFiles) {
  Journal journal;
  if (ReadJournal(journalPath, journal)) {
    for (const Journal::Entry& e : journal.entries) {
      std::string temp = InDirectory(journal.directory, e.tempName);
      if (!IsRegularFile(temp)) continue;  // renamed before the interruption
      std::string target = InDirectory(journal.directory, e.finalName);
      if (::rename(temp.c_str(), target.c_str()) != 0) {
        return FileError("cannot complete the snapshot: rename to", target, errno);
      }
    }
    SyncDirectory(journal.directory);
  }
  if (::unlink(journalPath.c_str()) == 0) SyncDirectory(DirectoryOf(journalPath));
  ::unlink((journalPath + std::string(kTempSuffix)).c_str());
  RemoveTemporaries(ownFiles);
  return Status::Ok();
}

// The sixteen binary files and the stamp, in the order they are renamed;
// their contents only when `stats` is given.
Status CollectFiles(const RunContext& run, const Statistics* stats,
                    std::vector<PendingFile>& files) {
  files.clear();
  files.resize(kSnapshotFiles.size() + 1);
  for (std::size_t i = 0; i < kSnapshotFiles.size(); ++i) {
    Status made = MakePending(run, kSnapshotFiles[i].name, files[i]);
    if (!made.ok()) return made;
    if (stats != nullptr) files[i].contents = EncodeSnapshotFile(i, *stats);
  }
  Status made = MakePending(run, kUpdateStampName, files.back());
  if (!made.ok()) return made;
  if (stats != nullptr) {
    std::string stamp = FormatUpdateStamp(run.runDate);
    files.back().contents.assign(stamp.begin(), stamp.end());
  }
  return Status::Ok();
}

std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return value < 10 ? "0" + text : text;
}

}  // namespace

std::vector<std::uint8_t> EncodeSnapshotFile(std::size_t file, const Statistics& stats) {
  if (file >= kSnapshotFiles.size()) return {};
  const SnapshotFile& layout = kSnapshotFiles[file];
  std::vector<std::uint8_t> bytes(layout.recordSize * layout.records, 0);
  std::size_t index = 0;
  ForEachRecord(file, stats, [&](const auto& entry) {
    if (index >= layout.records) return;
    EncodeRecord(MutableBytes(bytes).subspan(index * layout.recordSize, layout.recordSize), entry);
    ++index;
  });
  return bytes;
}

std::size_t DecodeSnapshotFile(std::size_t file, Bytes contents, Statistics& stats) {
  if (file >= kSnapshotFiles.size()) return 0;
  const SnapshotFile& layout = kSnapshotFiles[file];
  std::size_t available = contents.size() / layout.recordSize;
  if (available > layout.records) available = layout.records;
  std::size_t index = 0;
  ForEachRecord(file, stats, [&](auto& entry) {
    if (index >= available) return;
    DecodeRecord(contents.subspan(index * layout.recordSize, layout.recordSize), entry);
    ++index;
  });
  return available;
}

std::string FormatUpdateStamp(const doorkit::DateTime& runDate) {
  return "date: " + TwoDigits(runDate.day) + "." + TwoDigits(runDate.month) + "." +
         std::to_string(runDate.year) + " clock : " + TwoDigits(runDate.hour) + ":" +
         TwoDigits(runDate.minute) + "\r\n";
}

Status SaveSnapshot(const RunContext& run, const Statistics& stats) {
  return SaveSnapshot(run, stats, SaveFault());
}

Status SaveSnapshot(const RunContext& run, const Statistics& stats, const SaveFault& fault) {
  std::vector<PendingFile> files;
  Status collected = CollectFiles(run, &stats, files);
  if (!collected.ok()) return collected;
  PendingFile journal;
  Status made = MakePending(run, kSnapshotJournalName, journal);
  if (!made.ok()) return made;

  // The lock covers the whole save: writing the temporaries under it keeps
  // two nodes saving at once from writing the same temporaries.
  SnapshotLock lock;
  Status locked = lock.Acquire(HostPath(run, kSnapshotLockName, true), true);
  if (!locked.ok()) return locked;
  Status recovered = RecoverLocked(journal.finalPath, files);
  if (!recovered.ok()) return recovered;

  for (const PendingFile& file : files) {
    Status written = WriteTemporary(file, fault);
    if (!written.ok()) {
      RemoveTemporaries(files);
      return written;
    }
  }
  std::vector<Journal::Entry> entries;
  for (const PendingFile& file : files) {
    entries.push_back({BaseOf(file.tempPath), BaseOf(file.finalPath)});
  }
  std::string text = JournalText(entries);
  journal.contents.assign(text.begin(), text.end());
  Status journalWritten = WriteTemporary(journal, fault);
  int err = journalWritten.ok() ? RenameInto(journal, fault) : 0;
  if (!journalWritten.ok() || err != 0) {
    ::unlink(journal.tempPath.c_str());
    RemoveTemporaries(files);
    return journalWritten.ok() ? FileError("cannot rename to", journal.finalPath, err)
                               : journalWritten;
  }
  const std::string directory = DirectoryOf(journal.finalPath);
  SyncDirectory(directory);

  // Committed: from here on every loader sees the new snapshot.
  for (const PendingFile& file : files) {
    err = RenameInto(file, fault);
    if (err != 0) {
      return FileError("cannot rename (the next save completes the snapshot) to", file.finalPath,
                       err);
    }
  }
  SyncDirectory(directory);
  ::unlink(journal.finalPath.c_str());
  SyncDirectory(directory);
  return Status::Ok();
}

Status RecoverSnapshot(const RunContext& run) {
  std::vector<PendingFile> files;
  Status collected = CollectFiles(run, nullptr, files);
  if (!collected.ok()) return collected;
  std::string journalPath = HostPath(run, kSnapshotJournalName, true);
  SnapshotLock lock;
  Status locked = lock.Acquire(HostPath(run, kSnapshotLockName, true), true);
  if (!locked.ok()) return locked;
  return RecoverLocked(journalPath, files);
}

Status LoadSnapshot(const RunContext& run, Statistics& stats) {
  SnapshotLock lock;
  Status locked = lock.Acquire(HostPath(run, kSnapshotLockName, true), false);
  if (!locked.ok()) Report(run, locked.message() + "; loading the snapshot without the lock");
  Journal journal;
  ReadJournal(HostPath(run, kSnapshotJournalName, false), journal);
  for (std::size_t i = 0; i < kSnapshotFiles.size(); ++i) {
    const SnapshotFile& layout = kSnapshotFiles[i];
    const std::size_t size = layout.recordSize * layout.records;
    std::string path = ViewOf(journal, HostPath(run, layout.name, false));
    const std::string name(layout.name);
    doorkit::RecordReader reader;
    Status opened = reader.Open(path, layout.recordSize);
    if (!opened.ok()) {
      Report(run, name + ": " + opened.message());
      continue;
    }
    std::vector<std::uint8_t> contents;
    contents.reserve(size);
    Bytes record;
    while (contents.size() < size && reader.Next(record)) {
      contents.insert(contents.end(), record.begin(), record.end());
    }
    if (!reader.status().ok()) Report(run, name + ": " + reader.status().message());
    std::size_t records = DecodeSnapshotFile(i, contents, stats);
    if (reader.status().ok() && reader.fileSize() < size) {
      Report(run, name + ": " + path + " holds " + std::to_string(reader.fileSize()) + " of " +
                      std::to_string(size) + " bytes; " + std::to_string(records) + " of " +
                      std::to_string(layout.records) + " records loaded");
    }
  }
  return Status::Ok();
}

std::string ReadUpdateStamp(const RunContext& run) {
  SnapshotLock lock;
  (void)lock.Acquire(HostPath(run, kSnapshotLockName, true), false);
  Journal journal;
  ReadJournal(HostPath(run, kSnapshotJournalName, false), journal);
  std::string path = ViewOf(journal, HostPath(run, kUpdateStampName, false));
  std::string text;
  Status read = doorkit::ReadWholeFile(path, kUpdateStampLength, text);
  if (!read.ok() && text.empty()) return std::string(kNoOldDataText);
  std::size_t end = text.find_first_of("\r\n\x1a");
  if (end != std::string::npos) text.resize(end);
  return text;
}

}  // namespace korvan
