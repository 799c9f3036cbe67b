#pragma once
// The statistics snapshot: sixteen binary files KORVAN.$$1 .. KORVAN.$16,
// each the records of one table back to back (no header, fixed size);
// KORVAN.$17, the counts that the sixteen keep in fields narrower than 32
// bits at their full width and the records of the call log, and KORVAN.$18,
// the counts of every month of every year and what else the sixteen have no
// field for (each with a header: snapshot_records.h has their layouts); and
// the update stamp KORVAN.$$$, one text line saying when the snapshot was
// made. All live in the program directory, and one save writes them all.
//
// Crash safety and sharing between nodes. Several KORVAN processes (one per
// node, and the nightly maintenance run) share one program directory; the
// files must keep their names, sizes and contents, so there is no room for a
// generation number inside them. The set is therefore guarded by an advisory
// lock and made atomic by a small journal:
//  - KORVAN.LCK is locked with flock(): shared while a session loads (all
//    sixteen files, or the stamp), exclusive while a save writes and renames.
//    The kernel drops the lock when its holder dies, so a killed run blocks
//    nobody.
//  - A save writes every file under a temporary name (the final name plus
//    ".tmp", created anew and exclusively) and fsyncs it; then it writes
//    KORVAN.JNL, the list of the temporaries and their final names, fsyncs
//    it and renames it into place. That rename is the commit. Then the
//    nineteen temporaries are renamed over their files, the stamp last,
//    and the journal is removed.
//  - A run killed before the commit leaves the old files untouched (its
//    temporaries are garbage, removed by the next save). A run killed
//    after it leaves a journal: a loader reads, for each file the journal
//    lists, the temporary while it still exists, so it sees the new snapshot
//    whole; the next save finishes the renames first.
// A loader thus always gets one complete snapshot, old or new, and the stamp
// belongs to the files it is read with.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/coding.h"
#include "base/status.h"
#include "context/run_context.h"
#include "host/file_io.h"
#include "store/statistics.h"

namespace korvan {

// One binary file of the snapshot: its name, the size of a record and the
// number of records.
struct SnapshotFile {
  std::string_view name;
  std::size_t recordSize;
  std::size_t records;
};

inline constexpr std::size_t kSnapshotFileCount = 16;
// The binary files in the order they are written and loaded, KORVAN.$$1 ..
// KORVAN.$16 (snapshot.cpp says which table each holds).
extern const std::array<SnapshotFile, kSnapshotFileCount> kSnapshotFiles;

inline constexpr std::string_view kWideFileName = "KORVAN.$17";
inline constexpr std::string_view kHistoryFileName = "KORVAN.$18";
inline constexpr std::string_view kUpdateStampName = "KORVAN.$$$";
inline constexpr std::string_view kSnapshotLockName = "KORVAN.LCK";
inline constexpr std::string_view kSnapshotJournalName = "KORVAN.JNL";
inline constexpr std::string_view kNoOldDataText = "No old data found - press Y ";
inline constexpr std::size_t kUpdateStampLength = 30;  // longest text read

// The bytes of binary file `file` (index into kSnapshotFiles), exactly
// recordSize * records of them. Empty for an index out of range.
std::vector<std::uint8_t> EncodeSnapshotFile(std::size_t file, const Statistics& stats);

// Fills the table entries of file `file` from the whole records in
// `contents`, in file order; entries beyond them are left as they were, and
// bytes beyond the file's size are ignored. Returns the records taken.
std::size_t DecodeSnapshotFile(std::size_t file, Bytes contents, Statistics& stats);

// Writes the sixteen binary files (their narrower fields saturated from the
// whole counts), KORVAN.$17, KORVAN.$18 and then the stamp ("date:
// DD.MM.YYYY clock : HH:MM" and CR LF, from run.runDate). First it completes the
// renames of a save that was interrupted after its commit, or removes the
// temporaries of one interrupted before it. An IoError naming the file when
// any of them cannot be written; until the commit (see above) the previous
// snapshot is left as it was and the temporaries are removed. A failure in
// the renames after the commit is reported too, but the new snapshot is
// then already the one every loader sees, and the next save completes it.
// `fault` is a test's hook, asked before each step on a file with its name
// (e.g. "KORVAN.$$4", "KORVAN.$$$" or the journal's): nothing else can fail
// a write or a sync at a chosen file.
Status SaveSnapshot(const RunContext& run, const Statistics& stats);
Status SaveSnapshot(const RunContext& run, const Statistics& stats,
                    const doorkit::NamedWriteFault& fault);

// The snapshot as one shared lock saw it: the stamp and the bytes of the
// sixteen files, read now and put into the tables later. A door session
// reads it before the update prompt, so that the "Last Data Update" the
// caller reads belongs to the figures the caller is then shown, whatever a
// save does meanwhile.
struct StoredSnapshot {
  // The first line of the stamp (as ReadUpdateStamp gives it).
  std::string updateText;
  // The stamp could be read: there is a snapshot (updateText is
  // kNoOldDataText otherwise).
  bool present = false;
  struct File {
    std::string path;   // the host path read
    bool read = false;  // false when the file could not be opened
    std::uint64_t fileSize = 0;
    std::vector<std::uint8_t> bytes;  // its whole records, at most the file's size
  };
  std::array<File, kSnapshotFileCount> files;
  File wide;     // KORVAN.$17
  File history;  // KORVAN.$18
};

// What a load took besides the sixteen files: the statistics then hold the
// tables of that file as the snapshot saved them; otherwise those tables
// stay as they were (at their start values after SetStartValues).
struct LoadedParts {
  bool callLogRecords = false;  // KORVAN.$17: the full counts, the call log's records
  bool history = false;         // KORVAN.$18
};

// Reads the stamp, the sixteen files, KORVAN.$17 and KORVAN.$18 under one shared lock. A
// missing file is reported on run.diagnostics; one that exists but cannot be
// opened or read on run.alerts (and run.diagnostics).
StoredSnapshot ReadStoredSnapshot(const RunContext& run);
// Puts the files read into the tables in order, KORVAN.$15 after KORVAN.$$3.
// A missing or short file leaves the entries it cannot supply as they were
// (a short one is reported on run.diagnostics). Then the wide counts and the
// call-log records from KORVAN.$17 when it belongs to the sixteen files
// read; otherwise (a snapshot of an earlier version, a damaged file: said on
// run.diagnostics) the counts stay those of the sixteen files' narrower
// fields, and the records stay as they were. Likewise the tables of
// KORVAN.$18 when it belongs to them.
LoadedParts ApplyStoredSnapshot(const RunContext& run, const StoredSnapshot& stored,
                                Statistics& stats);

// The snapshot that SaveSnapshot writes for `stats`, as ReadStoredSnapshot
// reads it back: the files' bytes made by the same codecs, in memory (the
// paths those of the files).
StoredSnapshot SavedSnapshot(const RunContext& run, const Statistics& stats);

// ReadStoredSnapshot and ApplyStoredSnapshot at once. Never fails: the
// result is always ok.
Status LoadSnapshot(const RunContext& run, Statistics& stats);

// The first line of the stamp (at most 30 characters, ended by CR, LF or the
// DOS end-of-file mark), or kNoOldDataText when it cannot be opened (one that
// exists is reported on run.alerts).
std::string ReadUpdateStamp(const RunContext& run);

}  // namespace korvan
