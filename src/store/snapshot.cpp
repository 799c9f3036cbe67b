#include "store/snapshot.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <ostream>

#include "host/dos_path.h"
#include "host/platform.h"
#include "host/record_file.h"
#include "store/journal_lines.h"
#include "store/run_lock.h"
#include "store/snapshot_records.h"

namespace korvan {
namespace {

using doorkit::JoinDos;
using doorkit::JoinHost;
using doorkit::WriteError;

constexpr std::string_view kJournalHeader = "KORVAN snapshot journal";
constexpr std::size_t kJournalMaxBytes = 8192;

// The records of each file and where they stand in the tables: Walk hands
// the table entries to `visit` one by one, in file order, for the const
// tables of a save and the mutable ones of a load alike; kSize is the size
// of one record, kCount the number of records.

// One table that is one record.
template <auto kTable, std::size_t kRecordSize>
struct OneRecord {
  static constexpr std::size_t kSize = kRecordSize;
  static constexpr std::size_t kCount = 1;
  template <class Stats, class Visit>
  static void Walk(Stats& s, Visit&& visit) {
    visit(s.*kTable);
  }
};

// The type of a table, from the pointer to it.
template <class Member>
struct TableOf;
template <class Table>
struct TableOf<Table Statistics::*> {
  using Type = Table;
};

// A table whose every entry is a record, from the first.
template <auto kTable, std::size_t kRecordSize>
struct EveryEntry {
  static constexpr std::size_t kSize = kRecordSize;
  static constexpr std::size_t kCount = std::tuple_size_v<typename TableOf<decltype(kTable)>::Type>;
  template <class Stats, class Visit>
  static void Walk(Stats& s, Visit&& visit) {
    for (auto& entry : s.*kTable) visit(entry);
  }
};

// A top list: its entries 0..15.
template <TopList Statistics::*kList>
struct TopRecords {
  static constexpr std::size_t kSize = kTopEntrySize;
  static constexpr std::size_t kCount = std::tuple_size_v<decltype(TopList::entries)>;
  template <class Stats, class Visit>
  static void Walk(Stats& s, Visit&& visit) {
    for (auto& entry : (s.*kList).entries) visit(entry);
  }
};

// MonthActivity: group 0 months 1..12, then group 1, ... group 6.
struct MonthRecords {
  static constexpr std::size_t kSize = kMonthCellSize;
  static constexpr std::size_t kCount = kMonthGroups * 12;
  template <class Stats, class Visit>
  static void Walk(Stats& s, Visit&& visit) {
    for (auto& group : s.monthActivity) {
      for (std::size_t month = 1; month <= 12; ++month) visit(group[month]);
    }
  }
};

// LevelTable: entries 1..34.
struct LevelRecords {
  static constexpr std::size_t kSize = kLevelEntrySize;
  static constexpr std::size_t kCount = kLevels;
  template <class Stats, class Visit>
  static void Walk(Stats& s, Visit&& visit) {
    for (std::size_t k = 1; k <= kCount; ++k) visit(s.levels[k]);
  }
};

using SpeedRecords = OneRecord<&Statistics::callsBySpeed, kCallsBySpeedSize>;
using RecentRecords = EveryEntry<&Statistics::recent, kRecentEntrySize>;
using TotalsRecords = OneRecord<&Statistics::totals, kSystemTotalsSize>;
using AgeRecords = OneRecord<&Statistics::ages, kAgeStatsSize>;
using BirthdayRecords = EveryEntry<&Statistics::birthdays, kBirthdayEntrySize>;

// One file of the snapshot: its layout and the coding of its records.
struct FileCodec {
  SnapshotFile layout;
  // Writes the records into `out`, which holds recordSize * records bytes.
  void (*encode)(const Statistics& stats, MutableBytes out);
  // Fills the entries of the first `count` records of `in`.
  void (*decode)(Bytes in, std::size_t count, Statistics& stats);
};

template <class Records>
void EncodeRecords(const Statistics& stats, MutableBytes out) {
  std::size_t index = 0;
  Records::Walk(stats, [&](const auto& entry) {
    EncodeRecord(out.subspan(index * Records::kSize, Records::kSize), entry);
    ++index;
  });
}

template <class Records>
void DecodeRecords(Bytes in, std::size_t count, Statistics& stats) {
  std::size_t index = 0;
  Records::Walk(stats, [&](auto& entry) {
    if (index >= count) return;
    DecodeRecord(in.subspan(index * Records::kSize, Records::kSize), entry);
    ++index;
  });
}

template <class Records>
constexpr FileCodec Codec(std::string_view name) {
  return {
      {name, Records::kSize, Records::kCount}, &EncodeRecords<Records>, &DecodeRecords<Records>};
}

// The snapshot's files in the order they are written and loaded.
constexpr std::array<FileCodec, kSnapshotFileCount> kFiles = {{
    Codec<MonthRecords>("KORVAN.$$1"),
    Codec<SpeedRecords>("KORVAN.$$2"),
    Codec<RecentRecords>("KORVAN.$$3"),
    Codec<TotalsRecords>("KORVAN.$$4"),
    Codec<TopRecords<&Statistics::topMessages>>("KORVAN.$$5"),
    Codec<TopRecords<&Statistics::topDownloads>>("KORVAN.$$6"),
    Codec<TopRecords<&Statistics::topUploads>>("KORVAN.$$7"),
    Codec<TopRecords<&Statistics::topDownloadKB>>("KORVAN.$$8"),
    Codec<TopRecords<&Statistics::topUploadKB>>("KORVAN.$$9"),
    Codec<TopRecords<&Statistics::topCalls>>("KORVAN.$10"),
    Codec<TopRecords<&Statistics::topOnlineTime>>("KORVAN.$11"),
    Codec<LevelRecords>("KORVAN.$12"),
    Codec<AgeRecords>("KORVAN.$13"),
    Codec<BirthdayRecords>("KORVAN.$14"),
    // The recent table once more, the same bytes as KORVAN.$$3; loaded
    // after it, so this copy is the one that counts.
    Codec<RecentRecords>("KORVAN.$15"),
    Codec<TopRecords<&Statistics::topAbsent>>("KORVAN.$16"),
}};

constexpr std::array<SnapshotFile, kSnapshotFileCount> Layouts() {
  std::array<SnapshotFile, kSnapshotFileCount> layouts{};
  for (std::size_t i = 0; i < kFiles.size(); ++i) layouts[i] = kFiles[i].layout;
  return layouts;
}

bool IsRegularFile(const std::string& path) {
  doorkit::FileInfo info;
  return doorkit::InfoOfPath(path, false, info) && info.regular;
}

// "WHAT PATH: REASON", shown to a caller as "WHAT NAME: REASON" with the
// name KORVAN gives the file (the temporary of KORVAN.$$4 is KORVAN.$$4).
Status FileError(std::string_view what, const std::string& path, int err, std::string_view name) {
  const std::string reason = std::strerror(err);
  return Status::IoError(doorkit::ErrorNumberFor(err, true),
                         std::string(what) + " " + path + ": " + reason)
      .ShownAs(std::string(what) + " " + std::string(name) + ": " + reason);
}

void Report(const RunContext& run, const std::string& line) {
  if (run.diagnostics != nullptr) *run.diagnostics << "KORVAN: " << line << '\n';
}

// A file that exists but cannot be read: the sysop hears of it in every
// mode.
void Alert(const RunContext& run, const std::string& line) {
  if (run.alerts != nullptr) *run.alerts << "KORVAN: " << line << '\n';
  if (run.diagnostics != nullptr && run.diagnostics != run.alerts) Report(run, line);
}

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
  std::vector<std::string> lines;
  for (const Journal::Entry& e : entries) lines.push_back(e.tempName + "/" + e.finalName);
  return korvan::JournalText(kJournalHeader, lines);
}

// Reads the journal at `path`; false when there is none or it is not one
// that a save wrote whole (which means no rename of that save began).
bool ReadJournal(const std::string& path, Journal& journal) {
  journal = Journal{};
  std::vector<std::string> lines;
  if (!ReadJournalLines(path, kJournalHeader, kJournalMaxBytes, lines)) return false;
  for (const std::string& line : lines) {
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
  journal.directory = doorkit::DirectoryOf(path);
  return true;
}

// The file to read for `finalPath`: the journal's temporary while it still
// exists, the file itself otherwise.
std::string ViewOf(const Journal& journal, const std::string& finalPath) {
  std::string base = doorkit::BaseNameOf(finalPath);
  for (const Journal::Entry& e : journal.entries) {
    if (e.finalName != base) continue;
    std::string temp = JoinHost(journal.directory, e.tempName);
    if (IsRegularFile(temp)) return temp;
  }
  return finalPath;
}

// One file of a save: its name, where it goes, and its bytes.
struct PendingFile {
  std::string name;
  std::string finalPath;
  std::string tempPath;
  std::string contents;
};

std::string HostPath(const RunContext& run, std::string_view name, bool writing) {
  std::string dos = JoinDos(run.programDir, name);
  return writing ? run.paths.ForWriting(dos) : run.paths.ForReading(dos);
}

// KORVAN.LCK: shared while a session loads, exclusive while a save writes.
Status LockSnapshot(const RunContext& run, bool exclusive, RunLock& lock) {
  return lock.Acquire({HostPath(run, kSnapshotLockName, true), kSnapshotLockName, exclusive});
}

Status MakePending(const RunContext& run, std::string_view name, PendingFile& file) {
  file.name = std::string(name);
  file.finalPath = HostPath(run, name, true);
  if (file.finalPath.empty()) {
    return Status::IoError(kErrPathNotFound,
                           "cannot write " + JoinDos(run.programDir, name) + ": drive " +
                               doorkit::DosPaths::DriveVariable(run.programDir) + " not set")
        .ShownAs("cannot write " + std::string(name) + ": drive not mapped");
  }
  file.tempPath = doorkit::TemporaryFor(file.finalPath);
  return Status::Ok();
}

// The save's fault hook for the steps on one file.
doorkit::WriteFault StepsOf(const SaveFault& fault, const PendingFile& file) {
  if (!fault) return {};
  return [&fault, &file](SaveStep step) { return fault(file.name, step); };
}

// What a failed step of writing `file` reports.
Status WriteFailure(const PendingFile& file, const WriteError& error) {
  switch (error.step) {
    case SaveStep::kCreate:
      return FileError("cannot create", file.tempPath, error.err, file.name);
    case SaveStep::kWrite:
    case SaveStep::kSync:
      return FileError("cannot write", file.tempPath, error.err, file.name);
    case SaveStep::kRename:
      break;
  }
  return FileError("cannot rename to", file.finalPath, error.err, file.name);
}

void RemoveTemporaries(const std::vector<PendingFile>& files) {
  for (const PendingFile& file : files) doorkit::RemoveFile(file.tempPath);
}

// Under the exclusive lock: completes a committed save, or drops the
// temporaries of one that never committed.
Status RecoverLocked(const std::string& journalPath, const std::vector<PendingFile>& ownFiles) {
  Journal journal;
  if (ReadJournal(journalPath, journal)) {
    for (const Journal::Entry& e : journal.entries) {
      std::string temp = JoinHost(journal.directory, e.tempName);
      if (!IsRegularFile(temp)) continue;  // renamed before the interruption
      std::string target = JoinHost(journal.directory, e.finalName);
      if (doorkit::RenameOver(temp, target) != 0) {
        return FileError("cannot complete the snapshot: rename to", target, errno, e.finalName);
      }
    }
    doorkit::SyncDirectory(journal.directory);
  }
  if (doorkit::RemoveFile(journalPath) == 0) {
    doorkit::SyncDirectory(doorkit::DirectoryOf(journalPath));
  }
  doorkit::RemoveFile(doorkit::TemporaryFor(journalPath));
  RemoveTemporaries(ownFiles);
  return Status::Ok();
}

std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return value < 10 ? "0" + text : text;
}

// "date: DD.MM.YYYY clock : HH:MM" followed by CR LF.
std::string FormatUpdateStamp(const doorkit::DateTime& runDate) {
  return "date: " + TwoDigits(runDate.day) + "." + TwoDigits(runDate.month) + "." +
         std::to_string(runDate.year) + " clock : " + TwoDigits(runDate.hour) + ":" +
         TwoDigits(runDate.minute) + "\r\n";
}

// The first line of the stamp as `journal` lets it be seen (at most 30
// characters, ended by CR, LF or the DOS end-of-file mark), or
// kNoOldDataText when it cannot be opened.
std::string ReadStampOf(const RunContext& run, const Journal& journal) {
  std::string path = ViewOf(journal, HostPath(run, kUpdateStampName, false));
  std::string text;
  Status read = doorkit::ReadRegularFile(path, kUpdateStampLength, text);
  if (!read.ok() && !read.IsNotFound()) {
    Alert(run, std::string(kUpdateStampName) + ": " + read.message());
  }
  if (!read.ok() && text.empty()) return std::string(kNoOldDataText);
  std::size_t end = text.find_first_of("\r\n\x1a");
  if (end != std::string::npos) text.resize(end);
  return text;
}

// The sixteen binary files, KORVAN.$17 and the stamp, in the order they are
// renamed.
Status CollectFiles(const RunContext& run, const Statistics& stats,
                    std::vector<PendingFile>& files) {
  files.clear();
  files.resize(kFiles.size() + 2);
  Statistics narrowed = stats;
  NarrowFromWide(narrowed);
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    Status made = MakePending(run, kFiles[i].layout.name, files[i]);
    if (!made.ok()) return made;
    std::vector<std::uint8_t> bytes = EncodeSnapshotFile(i, narrowed);
    crc = Crc32(crc, bytes);
    files[i].contents.assign(bytes.begin(), bytes.end());
  }
  PendingFile& wide = files[kFiles.size()];
  Status made = MakePending(run, kWideFileName, wide);
  if (!made.ok()) return made;
  std::vector<std::uint8_t> bytes = EncodeWideFile(narrowed, crc);
  wide.contents.assign(bytes.begin(), bytes.end());
  made = MakePending(run, kUpdateStampName, files.back());
  if (!made.ok()) return made;
  files.back().contents = FormatUpdateStamp(run.runDate);
  return Status::Ok();
}

// Reads one binary file of `size` bytes (`recordSize` a record) into `file`.
void ReadStoredFile(const RunContext& run, const Journal& journal, std::string_view name,
                    std::size_t recordSize, std::size_t size, StoredSnapshot::File& file) {
  file.path = ViewOf(journal, HostPath(run, name, false));
  doorkit::RecordReader reader;
  Status opened = reader.Open(file.path, recordSize);
  if (!opened.ok()) {
    if (opened.IsNotFound()) {
      Report(run, std::string(name) + ": " + opened.message());
    } else {
      Alert(run, std::string(name) + ": " + opened.message());
    }
    return;
  }
  file.read = true;
  file.fileSize = reader.fileSize();
  file.bytes.reserve(size);
  Bytes record;
  while (file.bytes.size() < size && reader.Next(record)) {
    file.bytes.insert(file.bytes.end(), record.begin(), record.end());
  }
  if (!reader.status().ok()) {
    Alert(run, std::string(name) + ": " + reader.status().message());
    file.fileSize = file.bytes.size();
  }
}

}  // namespace

constinit const std::array<SnapshotFile, kSnapshotFileCount> kSnapshotFiles = Layouts();

std::vector<std::uint8_t> EncodeSnapshotFile(std::size_t file, const Statistics& stats) {
  if (file >= kFiles.size()) return {};
  const FileCodec& codec = kFiles[file];
  std::vector<std::uint8_t> bytes(codec.layout.recordSize * codec.layout.records, 0);
  codec.encode(stats, bytes);
  return bytes;
}

std::size_t DecodeSnapshotFile(std::size_t file, Bytes contents, Statistics& stats) {
  if (file >= kFiles.size()) return 0;
  const FileCodec& codec = kFiles[file];
  std::size_t available = contents.size() / codec.layout.recordSize;
  if (available > codec.layout.records) available = codec.layout.records;
  codec.decode(contents, available, stats);
  return available;
}

Status SaveSnapshot(const RunContext& run, const Statistics& stats) {
  return SaveSnapshot(run, stats, SaveFault());
}

Status SaveSnapshot(const RunContext& run, const Statistics& stats, const SaveFault& fault) {
  std::vector<PendingFile> files;
  Status collected = CollectFiles(run, stats, files);
  if (!collected.ok()) return collected;
  PendingFile journal;
  Status made = MakePending(run, kSnapshotJournalName, journal);
  if (!made.ok()) return made;

  // The lock covers the whole save: writing the temporaries under it keeps
  // two nodes saving at once from writing the same temporaries.
  RunLock lock;
  Status locked = LockSnapshot(run, true, lock);
  if (!locked.ok()) return locked;
  Status recovered = RecoverLocked(journal.finalPath, files);
  if (!recovered.ok()) return recovered;

  for (const PendingFile& file : files) {
    WriteError written = doorkit::WriteNewFile(file.tempPath, file.contents, StepsOf(fault, file));
    if (!written.ok()) {
      RemoveTemporaries(files);
      return WriteFailure(file, written);
    }
  }
  std::vector<Journal::Entry> entries;
  for (const PendingFile& file : files) {
    entries.push_back({doorkit::BaseNameOf(file.tempPath), doorkit::BaseNameOf(file.finalPath)});
  }
  // The commit: the journal, written whole and renamed into place.
  WriteError committed = doorkit::WriteFileAtomically(journal.finalPath, JournalText(entries),
                                                      StepsOf(fault, journal));
  if (!committed.ok()) {
    RemoveTemporaries(files);
    return WriteFailure(journal, committed);
  }

  // Committed: from here on every loader sees the new snapshot.
  const std::string directory = doorkit::DirectoryOf(journal.finalPath);
  for (const PendingFile& file : files) {
    WriteError renamed = doorkit::RenameFile(file.tempPath, file.finalPath, StepsOf(fault, file));
    if (!renamed.ok()) {
      return FileError("cannot rename (the next save completes the snapshot) to", file.finalPath,
                       renamed.err, file.name);
    }
  }
  doorkit::SyncDirectory(directory);
  doorkit::RemoveFile(journal.finalPath);
  doorkit::SyncDirectory(directory);
  return Status::Ok();
}

StoredSnapshot ReadStoredSnapshot(const RunContext& run) {
  StoredSnapshot stored;
  RunLock lock;
  Status locked = LockSnapshot(run, false, lock);
  if (!locked.ok()) Report(run, locked.message() + "; reading the snapshot without the lock");
  Journal journal;
  ReadJournal(HostPath(run, kSnapshotJournalName, false), journal);
  stored.updateText = ReadStampOf(run, journal);
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    const SnapshotFile& layout = kFiles[i].layout;
    ReadStoredFile(run, journal, layout.name, layout.recordSize, layout.recordSize * layout.records,
                   stored.files[i]);
  }
  ReadStoredFile(run, journal, kWideFileName, kWideFileSize, kWideFileSize, stored.wide);
  return stored;
}

bool ApplyStoredSnapshot(const RunContext& run, const StoredSnapshot& stored, Statistics& stats) {
  std::uint32_t crc = 0;
  for (const StoredSnapshot::File& file : stored.files) crc = Crc32(crc, file.bytes);
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    const StoredSnapshot::File& file = stored.files[i];
    if (!file.read) continue;
    const SnapshotFile& layout = kFiles[i].layout;
    const std::size_t size = layout.recordSize * layout.records;
    std::size_t records = DecodeSnapshotFile(i, file.bytes, stats);
    if (file.fileSize < size) {
      Report(run, std::string(layout.name) + ": " + file.path + " holds " +
                      std::to_string(file.fileSize) + " of " + std::to_string(size) + " bytes; " +
                      std::to_string(records) + " of " + std::to_string(layout.records) +
                      " records loaded");
    }
  }
  if (stored.wide.read) {
    std::string refused = stored.wide.fileSize < kWideFileSize
                              ? "holds " + std::to_string(stored.wide.fileSize) + " of " +
                                    std::to_string(kWideFileSize) + " bytes"
                              : DecodeWideFile(stored.wide.bytes, crc, stats);
    if (refused.empty()) return true;
    Report(run, std::string(kWideFileName) + ": " + stored.wide.path + ": " + refused +
                    "; the counts of the sixteen files are shown");
  }
  WideFromNarrow(stats);
  return false;
}

Status LoadSnapshot(const RunContext& run, Statistics& stats) {
  ApplyStoredSnapshot(run, ReadStoredSnapshot(run), stats);
  return Status::Ok();
}

std::string ReadUpdateStamp(const RunContext& run) {
  RunLock lock;
  (void)LockSnapshot(run, false, lock);
  Journal journal;
  ReadJournal(HostPath(run, kSnapshotJournalName, false), journal);
  return ReadStampOf(run, journal);
}

}  // namespace korvan
