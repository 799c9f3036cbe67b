#include "store/snapshot.h"

#include <type_traits>
#include <utility>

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

// The records of each file and where they stand in the tables. A file of
// entries that are records one to one (the recent table, a top list, the
// birthdays, the speeds, the age table) is walked by Walk, which hands the
// table entries to `visit` one by one in file order, for the const tables of
// a save and the mutable ones of a load alike; a file whose records stand
// for fields of several tables (the months, the levels, the totals) has its
// own Encode and Decode. kSize is the size of one record, kCount the number
// of records.

// Encode and Decode of a file walked entry by entry.
template <class Records>
struct Walked {
  static void Encode(const Statistics& stats, MutableBytes out) {
    std::size_t index = 0;
    Records::Walk(stats, [&](const auto& entry) {
      EncodeRecord(out.subspan(index * Records::kSize, Records::kSize), entry);
      ++index;
    });
  }
  // Fills the entries of the first `count` records of `in`.
  static void Decode(Bytes in, std::size_t count, Statistics& stats) {
    std::size_t index = 0;
    Records::Walk(stats, [&](auto& entry) {
      if (index >= count) return;
      DecodeRecord(in.subspan(index * Records::kSize, Records::kSize), entry);
      ++index;
    });
  }
};

// A table of the statistics: the table kTable of the tables kTables
// (&Statistics::callLog, &CallLogTables::recent).
template <auto kTables, auto kTable>
using TableType = std::remove_cvref_t<decltype((std::declval<Statistics&>().*kTables).*kTable)>;

// A table that is one record (the calls per speed, the age table).
template <auto kTables, auto kTable, std::size_t kRecordSize>
struct OneRecord : Walked<OneRecord<kTables, kTable, kRecordSize>> {
  static constexpr std::size_t kSize = kRecordSize;
  static constexpr std::size_t kCount = 1;
  template <class Stats, class Visit>
  static void Walk(Stats& s, Visit&& visit) {
    visit((s.*kTables).*kTable);
  }
};

// A table whose every entry is a record, from the first (the recent-activity
// table's entries 0..30, the birthdays' 0..300).
template <auto kTables, auto kTable, std::size_t kRecordSize>
struct EveryEntry : Walked<EveryEntry<kTables, kTable, kRecordSize>> {
  static constexpr std::size_t kSize = kRecordSize;
  static constexpr std::size_t kCount = std::tuple_size_v<TableType<kTables, kTable>>;
  template <class Stats, class Visit>
  static void Walk(Stats& s, Visit&& visit) {
    for (auto& entry : (s.*kTables).*kTable) visit(entry);
  }
};

// A top list of the user tables or of the online tables: its entries 0..15.
template <auto kTables, auto kList>
struct TopRecords : Walked<TopRecords<kTables, kList>> {
  static constexpr std::size_t kSize = kTopEntrySize;
  static constexpr std::size_t kCount = std::tuple_size_v<decltype(TopList::entries)>;
  template <class Stats, class Visit>
  static void Walk(Stats& s, Visit&& visit) {
    for (auto& entry : ((s.*kTables).*kList).entries) visit(entry);
  }
};

using SpeedRecords =
    OneRecord<&Statistics::callLog, &CallLogTables::callsBySpeed, kCallsBySpeedSize>;
using RecentRecords = EveryEntry<&Statistics::callLog, &CallLogTables::recent, kRecentEntrySize>;
using AgeRecords = OneRecord<&Statistics::users, &UserTables::ages, kAgeStatsSize>;
using BirthdayRecords = EveryEntry<&Statistics::users, &UserTables::birthdays, kBirthdayEntrySize>;

// The months: group 0 months 1..12, then group 1, ... group 6; a record has
// the calls of the call log and, in group 0, the new users of the user file.
struct MonthRecords {
  static constexpr std::size_t kSize = kMonthCellSize;
  static constexpr std::size_t kCount = kMonthGroups * 12;
  static void Encode(const Statistics& stats, MutableBytes out) {
    for (std::size_t index = 0; index < kCount; ++index) {
      const std::size_t group = index / 12, month = index % 12 + 1;
      const MonthCell cell{stats.callLog.monthCalls[group][month],
                           group == 0 ? stats.users.newUsers[month] : 0};
      EncodeRecord(out.subspan(index * kSize, kSize), cell);
    }
  }
  static void Decode(Bytes in, std::size_t count, Statistics& stats) {
    for (std::size_t index = 0; index < count && index < kCount; ++index) {
      const std::size_t group = index / 12, month = index % 12 + 1;
      MonthCell cell;
      DecodeRecord(in.subspan(index * kSize, kSize), cell);
      stats.callLog.monthCalls[group][month] = cell.monthCalls;
      if (group == 0) stats.users.newUsers[month] = cell.newUsers;
    }
  }
};

// The levels 1..34: LIMITS.PRO's level and the user file's users of it.
struct LevelRecords {
  static constexpr std::size_t kSize = kLevelEntrySize;
  static constexpr std::size_t kCount = kLevels;
  static void Encode(const Statistics& stats, MutableBytes out) {
    for (std::size_t k = 1; k <= kCount; ++k) {
      const LevelEntry entry{stats.system.levels[k], stats.users.levelUsers[k]};
      EncodeRecord(out.subspan((k - 1) * kSize, kSize), entry);
    }
  }
  static void Decode(Bytes in, std::size_t count, Statistics& stats) {
    for (std::size_t k = 1; k <= count && k <= kCount; ++k) {
      LevelEntry entry;
      DecodeRecord(in.subspan((k - 1) * kSize, kSize), entry);
      stats.system.levels[k] = entry.level;
      stats.users.levelUsers[k] = entry.users;
    }
  }
};

// The system totals: one record of the figures of every scan.
struct TotalsRecords {
  static constexpr std::size_t kSize = kSystemTotalsSize;
  static constexpr std::size_t kCount = 1;
  static void Encode(const Statistics& stats, MutableBytes out) {
    EncodeRecord(out, TotalsOf(stats));
  }
  static void Decode(Bytes in, std::size_t count, Statistics& stats) {
    if (count < 1) return;
    SystemTotals t;
    DecodeRecord(in, t);
    PutTotals(t, stats);
  }
};

// One file of the snapshot: its layout and the coding of its records.
struct FileCodec {
  SnapshotFile layout;
  // Writes the records into `out`, which holds recordSize * records bytes.
  void (*encode)(const Statistics& stats, MutableBytes out);
  // Fills the entries of the first `count` records of `in`.
  void (*decode)(Bytes in, std::size_t count, Statistics& stats);
};

template <class Records>
constexpr FileCodec Codec(std::string_view name) {
  return {{name, Records::kSize, Records::kCount}, &Records::Encode, &Records::Decode};
}

// The snapshot's files in the order they are written and loaded.
constexpr std::array<FileCodec, kSnapshotFileCount> kFiles = {{
    Codec<MonthRecords>("KORVAN.$$1"),
    Codec<SpeedRecords>("KORVAN.$$2"),
    Codec<RecentRecords>("KORVAN.$$3"),
    Codec<TotalsRecords>("KORVAN.$$4"),
    Codec<TopRecords<&Statistics::users, &UserTables::topMessages>>("KORVAN.$$5"),
    Codec<TopRecords<&Statistics::users, &UserTables::topDownloads>>("KORVAN.$$6"),
    Codec<TopRecords<&Statistics::users, &UserTables::topUploads>>("KORVAN.$$7"),
    Codec<TopRecords<&Statistics::users, &UserTables::topDownloadKB>>("KORVAN.$$8"),
    Codec<TopRecords<&Statistics::users, &UserTables::topUploadKB>>("KORVAN.$$9"),
    Codec<TopRecords<&Statistics::users, &UserTables::topCalls>>("KORVAN.$10"),
    Codec<TopRecords<&Statistics::online, &OnlineTables::topOnlineTime>>("KORVAN.$11"),
    Codec<LevelRecords>("KORVAN.$12"),
    Codec<AgeRecords>("KORVAN.$13"),
    Codec<BirthdayRecords>("KORVAN.$14"),
    // The recent table once more, the same bytes as KORVAN.$$3; loaded
    // after it, so this copy is the one that counts.
    Codec<RecentRecords>("KORVAN.$15"),
    Codec<TopRecords<&Statistics::users, &UserTables::topAbsent>>("KORVAN.$16"),
}};

constexpr std::array<SnapshotFile, kSnapshotFileCount> Layouts() {
  std::array<SnapshotFile, kSnapshotFileCount> layouts{};
  for (std::size_t i = 0; i < kFiles.size(); ++i) layouts[i] = kFiles[i].layout;
  return layouts;
}

bool IsRegularFile(const std::string& path) {
  doorkit::FileInfo info;
  return doorkit::InfoOfPath(path, false, info).ok() && info.regular;
}

// "WHAT PATH: REASON", shown to a caller as "WHAT NAME: REASON" with the
// name KORVAN gives the file (the temporary of KORVAN.$$4 is KORVAN.$$4).
Status FileError(std::string_view what, const std::string& path, doorkit::HostError error,
                 std::string_view name) {
  const std::string reason = error.text();
  return Status::IoError(doorkit::ErrorNumberFor(error, true),
                         std::string(what) + " " + path + ": " + reason)
      .ShownAs(std::string(what) + " " + std::string(name) + ": " + reason);
}

// A file that exists but cannot be read: the sysop hears of it in every
// mode.
void Alert(const RunContext& run, const std::string& line) {
  run.Alert(line);
  if (run.diagnostics != run.alerts) run.Diagnostic(line);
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

// What a failed step of writing `file` reports.
Status WriteFailure(const PendingFile& file, const WriteError& error) {
  switch (error.step) {
    case doorkit::WriteStep::kCreate:
      return FileError("cannot create", file.tempPath, error.error, file.name);
    case doorkit::WriteStep::kWrite:
    case doorkit::WriteStep::kSync:
      return FileError("cannot write", file.tempPath, error.error, file.name);
    case doorkit::WriteStep::kRename:
      break;
  }
  return FileError("cannot rename to", file.finalPath, error.error, file.name);
}

void RemoveTemporaries(const std::vector<PendingFile>& files) {
  for (const PendingFile& file : files) (void)doorkit::RemoveFile(file.tempPath);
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
      doorkit::HostError renamed = doorkit::RenameOver(temp, target);
      if (!renamed.ok()) {
        return FileError("cannot complete the snapshot: rename to", target, renamed, e.finalName);
      }
    }
    doorkit::SyncDirectory(journal.directory);
  }
  if (doorkit::RemoveFile(journalPath).ok()) {
    doorkit::SyncDirectory(doorkit::DirectoryOf(journalPath));
  }
  (void)doorkit::RemoveFile(doorkit::TemporaryFor(journalPath));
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

// The stamp's first line in `text`: up to CR, LF or the DOS end-of-file
// mark, at most 30 characters.
std::string FirstStampLine(std::string text) {
  if (text.size() > kUpdateStampLength) text.resize(kUpdateStampLength);
  std::size_t end = text.find_first_of("\r\n\x1a");
  if (end != std::string::npos) text.resize(end);
  return text;
}

// The first line of the stamp as `journal` lets it be seen (at most 30
// characters, ended by CR, LF or the DOS end-of-file mark), or
// kNoOldDataText when it cannot be opened (and then `present` false).
std::string ReadStampOf(const RunContext& run, const Journal& journal, bool& present) {
  present = false;
  std::string path = ViewOf(journal, HostPath(run, kUpdateStampName, false));
  std::string text;
  Status read = doorkit::ReadRegularFile(path, kUpdateStampLength, text);
  if (!read.ok() && !read.IsNotFound()) {
    Alert(run, std::string(kUpdateStampName) + ": " + read.message());
  }
  if (!read.ok() && text.empty()) return std::string(kNoOldDataText);
  present = true;
  return FirstStampLine(std::move(text));
}

// The sixteen binary files, KORVAN.$17, KORVAN.$18 and the stamp, in the
// order they are renamed.
Status CollectFiles(const RunContext& run, const Statistics& stats,
                    std::vector<PendingFile>& files) {
  const StoredSnapshot saved = SavedSnapshot(run, stats);
  files.clear();
  files.resize(kFiles.size() + 3);
  auto take = [&run](std::string_view name, const std::vector<std::uint8_t>& bytes,
                     PendingFile& file) {
    Status made = MakePending(run, name, file);
    if (made.ok()) file.contents.assign(bytes.begin(), bytes.end());
    return made;
  };
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    if (Status s = take(kFiles[i].layout.name, saved.files[i].bytes, files[i]); !s.ok()) return s;
  }
  if (Status s = take(kWideFileName, saved.wide.bytes, files[kFiles.size()]); !s.ok()) return s;
  if (Status s = take(kHistoryFileName, saved.history.bytes, files[kFiles.size() + 1]); !s.ok()) {
    return s;
  }
  Status made = MakePending(run, kUpdateStampName, files.back());
  if (made.ok()) files.back().contents = FormatUpdateStamp(run.runDate);
  return made;
}

// Reads one binary file of `size` bytes (`recordSize` a record) into `file`.
void ReadStoredFile(const RunContext& run, const Journal& journal, std::string_view name,
                    std::size_t recordSize, std::size_t size, StoredSnapshot::File& file) {
  file.path = ViewOf(journal, HostPath(run, name, false));
  doorkit::RecordReader reader;
  Status opened = reader.Open(file.path, recordSize);
  if (!opened.ok()) {
    if (opened.IsNotFound()) {
      run.Diagnostic(std::string(name) + ": " + opened.message());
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
  return SaveSnapshot(run, stats, doorkit::NamedWriteFault());
}

Status SaveSnapshot(const RunContext& run, const Statistics& stats,
                    const doorkit::NamedWriteFault& fault) {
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

  // The new files and the journal's temporary, the list of the temporaries
  // and their final names, are written and then synced together, before
  // the commit that names them.
  doorkit::NewFiles written;
  const auto failure = [&](const PendingFile& file, const WriteError& error) {
    written.Close();
    RemoveTemporaries(files);
    (void)doorkit::RemoveFile(journal.tempPath);
    return WriteFailure(file, error);
  };
  for (const PendingFile& file : files) {
    WriteError error =
        written.Write(file.tempPath, file.contents, doorkit::FaultOf(fault, file.name));
    if (!error.ok()) return failure(file, error);
  }
  std::vector<Journal::Entry> entries;
  for (const PendingFile& file : files) {
    entries.push_back({doorkit::BaseNameOf(file.tempPath), doorkit::BaseNameOf(file.finalPath)});
  }
  const doorkit::WriteFault journalFault = doorkit::FaultOf(fault, journal.name);
  WriteError error = written.Write(journal.tempPath, JournalText(entries), journalFault);
  if (!error.ok()) return failure(journal, error);
  std::size_t failed = 0;
  error = written.Sync(failed);
  if (!error.ok()) return failure(failed < files.size() ? files[failed] : journal, error);
  // The commit: the journal renamed into place once the temporaries' names
  // are durable too, and made durable before any old file goes.
  const std::string directory = doorkit::DirectoryOf(journal.finalPath);
  doorkit::SyncDirectory(directory);
  error = doorkit::RenameFile(journal.tempPath, journal.finalPath, journalFault);
  if (!error.ok()) return failure(journal, error);
  doorkit::SyncDirectory(directory);

  // Committed: from here on every loader sees the new snapshot.
  for (const PendingFile& file : files) {
    WriteError renamed =
        doorkit::RenameFile(file.tempPath, file.finalPath, doorkit::FaultOf(fault, file.name));
    if (!renamed.ok()) {
      return FileError("cannot rename (the next save completes the snapshot) to", file.finalPath,
                       renamed.error, file.name);
    }
  }
  doorkit::SyncDirectory(directory);
  (void)doorkit::RemoveFile(journal.finalPath);
  doorkit::SyncDirectory(directory);
  return Status::Ok();
}

StoredSnapshot SavedSnapshot(const RunContext& run, const Statistics& stats) {
  StoredSnapshot stored;
  auto keep = [&run](std::string_view name, std::vector<std::uint8_t> bytes,
                     StoredSnapshot::File& file) {
    file.path = HostPath(run, name, false);
    file.read = true;
    file.fileSize = bytes.size();
    file.bytes = std::move(bytes);
  };
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    std::vector<std::uint8_t> bytes = EncodeSnapshotFile(i, stats);
    crc = Crc32(crc, bytes);
    keep(kFiles[i].layout.name, std::move(bytes), stored.files[i]);
  }
  keep(kWideFileName, EncodeWideFile(stats, crc), stored.wide);
  keep(kHistoryFileName, EncodeHistoryFile(stats, crc), stored.history);
  stored.updateText = FirstStampLine(FormatUpdateStamp(run.runDate));
  stored.present = true;
  return stored;
}

StoredSnapshot ReadStoredSnapshot(const RunContext& run) {
  StoredSnapshot stored;
  RunLock lock;
  Status locked = LockSnapshot(run, false, lock);
  if (!locked.ok()) run.Diagnostic(locked.message() + "; reading the snapshot without the lock");
  Journal journal;
  ReadJournal(HostPath(run, kSnapshotJournalName, false), journal);
  stored.updateText = ReadStampOf(run, journal, stored.present);
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    const SnapshotFile& layout = kFiles[i].layout;
    ReadStoredFile(run, journal, layout.name, layout.recordSize, layout.recordSize * layout.records,
                   stored.files[i]);
  }
  ReadStoredFile(run, journal, kWideFileName, kWideFileSize, kWideFileSize, stored.wide);
  // Its size is a multiple of 4; a larger file than it can be is read no
  // further than that (and refused for its size).
  ReadStoredFile(run, journal, kHistoryFileName, 4, kHistoryFileMaxSize, stored.history);
  return stored;
}

LoadedParts ApplyStoredSnapshot(const RunContext& run, const StoredSnapshot& stored,
                                Statistics& stats) {
  LoadedParts parts;
  std::uint32_t crc = 0;
  for (const StoredSnapshot::File& file : stored.files) crc = Crc32(crc, file.bytes);
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    const StoredSnapshot::File& file = stored.files[i];
    if (!file.read) continue;
    const SnapshotFile& layout = kFiles[i].layout;
    const std::size_t size = layout.recordSize * layout.records;
    std::size_t records = DecodeSnapshotFile(i, file.bytes, stats);
    if (file.fileSize < size) {
      run.Diagnostic(std::string(layout.name) + ": " + file.path + " holds " +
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
    parts.callLogRecords = refused.empty();
    if (!refused.empty()) {
      run.Diagnostic(std::string(kWideFileName) + ": " + stored.wide.path + ": " + refused +
                     "; the counts of the sixteen files are shown");
    }
  }
  if (stored.history.read) {
    std::string refused = stored.history.fileSize != stored.history.bytes.size()
                              ? "holds " + std::to_string(stored.history.fileSize) +
                                    " bytes, not the size its counts give"
                              : DecodeHistoryFile(stored.history.bytes, crc, stats);
    parts.history = refused.empty();
    if (!refused.empty()) {
      run.Diagnostic(std::string(kHistoryFileName) + ": " + stored.history.path + ": " + refused +
                     "; what it holds needs a fresh analysis");
    }
  }
  return parts;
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
  bool present = false;
  return ReadStampOf(run, journal, present);
}

}  // namespace korvan
