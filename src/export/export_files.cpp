#include "export/export_files.h"

#include <cerrno>

#include "host/dos_path.h"
#include "host/platform.h"
#include "store/journal_lines.h"

namespace korvan {
namespace {

using doorkit::WriteError;

constexpr std::string_view kJournalHeader = "KORVAN export journal";
constexpr std::size_t kJournalMaxBytes = 1 << 16;
// A line of the journal: "k NAME" for a file that had a previous one,
// "n NAME" for one that had none.
constexpr char kHadPrevious = 'k';
constexpr char kNew = 'n';

// The export directory and its files, as the commit names them.
struct Journal {
  struct Entry {
    std::string name;
    bool hadPrevious = false;
  };
  std::string directory;
  std::vector<Entry> entries;
};

// One file of the export: where it goes, its temporary, and where its
// previous file is kept during the switch.
struct FilePaths {
  std::string final;
  std::string temp;
  std::string kept;
};

FilePaths PathsOf(const std::string& directory, std::string_view name) {
  std::string final = doorkit::JoinHost(directory, name);
  std::string temp = doorkit::TemporaryFor(final);
  std::string kept = final + std::string(kKeptSuffix);
  return {std::move(final), std::move(temp), std::move(kept)};
}

// Something has that name: a file, a link (never followed), anything.
bool Exists(const std::string& path) {
  doorkit::FileInfo info;
  return doorkit::InfoOfPath(path, false, info).ok();
}

Status FileError(std::string_view what, const std::string& path, doorkit::HostError error) {
  return Status::IoError(doorkit::ErrorNumberFor(error, true),
                         std::string(what) + " " + path + ": " + error.text());
}

Status WriteFailure(const std::string& path, const WriteError& error) {
  switch (error.step) {
    case doorkit::WriteStep::kCreate:
      return FileError("cannot create", path, error.error);
    case doorkit::WriteStep::kWrite:
    case doorkit::WriteStep::kSync:
      return FileError("cannot write", path, error.error);
    case doorkit::WriteStep::kRename:
      break;
  }
  return FileError("cannot rename into place:", path, error.error);
}

// `status` with more said after its message.
Status Extended(const Status& status, std::string_view more) {
  return Status::IoError(status.errorNumber(), status.message() + std::string(more));
}

// The journal's lines: the directory, then one line for each file.
std::string JournalText(const Journal& journal) {
  std::vector<std::string> lines = {journal.directory};
  for (const Journal::Entry& e : journal.entries) {
    lines.push_back(std::string(1, e.hadPrevious ? kHadPrevious : kNew) + " " + e.name);
  }
  return korvan::JournalText(kJournalHeader, lines);
}

// A name of the export directory: no separator, no "." or "..".
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(doorkit::PathSeparators()) == std::string_view::npos;
}

// Reads the journal at `path`; false when there is none or it is not one
// that a run wrote whole.
bool ReadJournal(const std::string& path, Journal& journal) {
  journal = Journal{};
  std::vector<std::string> lines;
  if (!ReadJournalLines(path, kJournalHeader, kJournalMaxBytes, lines) || lines.empty() ||
      lines.front().empty()) {
    return false;
  }
  journal.directory = lines.front();
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() < 3 || (line[0] != kHadPrevious && line[0] != kNew) || line[1] != ' ' ||
        !IsPlainName(std::string_view(line).substr(2))) {
      return false;
    }
    journal.entries.push_back({line.substr(2), line[0] == kHadPrevious});
  }
  return true;
}

// Keeps the previous file `final` under `kept` as a hard link, which leaves
// it where it is. Where the file system makes none (FAT), nothing is kept
// now: the switch renames the file there just before its new one comes.
void KeepByLink(const std::string& final, const std::string& kept) {
  (void)doorkit::MakeHardLink(final, kept);
}

// Renames every temporary of `journal` that is still there over its file;
// a file that had a previous one which is not kept yet is first renamed to
// its kept name. Safe to repeat after an interruption.
Status Switch(const Journal& journal, const doorkit::NamedWriteFault& fault) {
  for (const Journal::Entry& e : journal.entries) {
    const FilePaths p = PathsOf(journal.directory, e.name);
    if (!Exists(p.temp)) continue;  // switched before
    doorkit::WriteFault steps = doorkit::FaultOf(fault, e.name);
    if (e.hadPrevious && !Exists(p.kept) && Exists(p.final)) {
      WriteError kept = doorkit::RenameFile(p.final, p.kept, steps);
      if (!kept.ok()) return FileError("cannot rename into place:", p.final, kept.error);
    }
    WriteError renamed = doorkit::RenameFile(p.temp, p.final, steps);
    if (!renamed.ok()) return FileError("cannot rename into place:", p.final, renamed.error);
  }
  doorkit::SyncDirectory(journal.directory);
  return Status::Ok();
}

// Puts the previous export of `journal` back: a switched file (its
// temporary gone) gets its kept previous file, or goes when it had none; a
// file not switched keeps what it has. Safe to repeat after an interruption.
Status Undo(const Journal& journal, const doorkit::NamedWriteFault& fault) {
  for (const Journal::Entry& e : journal.entries) {
    const FilePaths p = PathsOf(journal.directory, e.name);
    const bool switched = !Exists(p.temp);
    if (Exists(p.kept)) {
      // Not switched but kept: the hard link, or the file renamed away just
      // before its switch (then it is missing).
      if (switched || !Exists(p.final)) {
        WriteError back = doorkit::RenameFile(p.kept, p.final, doorkit::FaultOf(fault, e.name));
        if (!back.ok()) return FileError("cannot put back the previous", p.final, back.error);
      }
      (void)doorkit::RemoveFile(p.kept);
    } else if (switched && !e.hadPrevious) {
      (void)doorkit::RemoveFile(p.final);
    }
    (void)doorkit::RemoveFile(p.temp);
  }
  doorkit::SyncDirectory(journal.directory);
  return Status::Ok();
}

void RemoveJournal(const std::string& path) {
  if (doorkit::RemoveFile(path).ok()) doorkit::SyncDirectory(doorkit::DirectoryOf(path));
}

// After a whole switch: the kept files go, then the journal.
void Finish(const Journal& journal, const std::string& journalPath) {
  for (const Journal::Entry& e : journal.entries) {
    (void)doorkit::RemoveFile(PathsOf(journal.directory, e.name).kept);
  }
  doorkit::SyncDirectory(journal.directory);
  RemoveJournal(journalPath);
}

// Undoes a switch that could not be completed. The journal becomes the undo
// journal first, so that a run killed while undoing leaves the next run to
// go on undoing, never to switch what was put back.
Status UndoSwitch(const Journal& journal, const ExportTarget& target,
                  const doorkit::NamedWriteFault& fault) {
  WriteError marked = doorkit::RenameFile(target.journalPath, target.undoPath,
                                          doorkit::FaultOf(fault, kExportUndoName));
  if (!marked.ok()) {
    return FileError("cannot undo the switch: cannot rename the journal to", target.undoPath,
                     marked.error);
  }
  doorkit::SyncDirectory(doorkit::DirectoryOf(target.undoPath));
  Status undone = Undo(journal, fault);
  if (!undone.ok()) return Extended(undone, " (the next run puts back the rest)");
  RemoveJournal(target.undoPath);
  return Status::Ok();
}

}  // namespace

Status ExportCommit::Begin() {
  LockRequest request{target_.lockPath, kExportLockName};
  request.ownerOnly = true;
  request.wait = options_.lockWait;
  Status locked = lock_.Acquire(request);
  if (!locked.ok()) return locked;
  Journal journal;
  if (ReadJournal(target_.undoPath, journal)) {
    Status undone = Undo(journal, options_.fault);
    if (!undone.ok()) return Extended(undone, " (undoing the switch of an interrupted export)");
  } else if (ReadJournal(target_.journalPath, journal)) {
    Status switched = Switch(journal, options_.fault);
    if (switched.ok()) {
      Finish(journal, target_.journalPath);
    } else {
      Status undone = UndoSwitch(journal, target_, options_.fault);
      if (!undone.ok()) return Extended(undone, " (undoing the switch of an interrupted export)");
    }
  }
  // What is left: journals that no run wrote whole, done with, or put back.
  RemoveJournal(target_.undoPath);
  RemoveJournal(target_.journalPath);
  (void)doorkit::RemoveFile(doorkit::TemporaryFor(target_.journalPath));
  return Status::Ok();
}

Status ExportCommit::Write(const std::vector<ExportFile>& files) {
  Journal journal{target_.directory, {}};
  if (journal.directory.find('\n') != std::string::npos) {
    return Status::IoError(kErrPathNotFound, "cannot export into " + journal.directory +
                                                 ": its name holds a line end");
  }
  std::vector<FilePaths> paths;
  for (const ExportFile& file : files) {
    paths.push_back(PathsOf(target_.directory, file.name));
    doorkit::FileInfo info;
    if (doorkit::InfoOfPath(paths.back().final, false, info).ok() && info.directory) {
      return FileError("cannot replace", paths.back().final, doorkit::HostError(EISDIR));
    }
  }
  // Temporaries and kept links of a run interrupted before its commit are
  // garbage; so are this run's own once it fails before the commit.
  auto removeOwn = [&paths] {
    for (const FilePaths& p : paths) {
      (void)doorkit::RemoveFile(p.temp);
      (void)doorkit::RemoveFile(p.kept);
    }
  };
  removeOwn();
  // The temporaries are written, then synced together: the disk is waited
  // for about once, not once a file.
  doorkit::NewFiles written;
  for (std::size_t i = 0; i < files.size(); ++i) {
    WriteError error = written.Write(paths[i].temp, files[i].contents,
                                     doorkit::FaultOf(options_.fault, files[i].name));
    if (!error.ok()) {
      written.Close();
      removeOwn();
      return WriteFailure(paths[i].temp, error);
    }
  }
  std::size_t failed = 0;
  if (WriteError error = written.Sync(failed); !error.ok()) {
    written.Close();
    removeOwn();
    return WriteFailure(paths[failed].temp, error);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    doorkit::FileInfo info;
    bool hadPrevious = doorkit::InfoOfPath(paths[i].final, false, info).ok();
    if (hadPrevious && info.regular) KeepByLink(paths[i].final, paths[i].kept);
    journal.entries.push_back({files[i].name, hadPrevious});
  }
  doorkit::SyncDirectory(target_.directory);

  // The commit: the journal, written whole and renamed into place.
  WriteError committed =
      doorkit::WriteFileAtomically(target_.journalPath, JournalText(journal),
                                   doorkit::FaultOf(options_.fault, kExportJournalName));
  if (!committed.ok()) {
    removeOwn();
    doorkit::SyncDirectory(target_.directory);
    return WriteFailure(target_.journalPath, committed);
  }
  Status switched = Switch(journal, options_.fault);
  if (!switched.ok()) {
    Status undone = UndoSwitch(journal, target_, options_.fault);
    if (!undone.ok()) return Extended(switched, "; " + undone.message());
    return Extended(switched, "; the previous export is kept");
  }
  Finish(journal, target_.journalPath);
  return Status::Ok();
}

Status WriteFilesTogether(const ExportTarget& target, const std::vector<ExportFile>& files,
                          const ExportOptions& options) {
  ExportCommit commit(target, options);
  Status begun = commit.Begin();
  if (!begun.ok()) return begun;
  return commit.Write(files);
}

}  // namespace korvan
