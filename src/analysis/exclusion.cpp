/*
 * Loads the exclusion list into a fixed table, answers whether a name is on it, and writes a new
 * list. Loading fills an ExcludeTable by line position, and ExclusionLookup turns that table into
 * a set of trimmed names for quick tests during a scan. Writing runs Start, then
 * AppendExcludedUser for each name, then Finish; the text gathers in memory and reaches the file
 * only at the commit. Failures pass through ListStatus, which pairs a message holding the host
 * path with a shown text that omits it.
 */
#include "analysis/exclusion.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "analysis/scan_support.h"
#include "host/dos_path.h"
#include "host/platform.h"
#include "text/text.h"

namespace korvan {
namespace {

constexpr std::string_view kHeader = "*** TOP 15 Excluded Users ***";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kLineReadLength = 255;
constexpr int kCtrlZ = 0x1a;

// "cannot VERB KORVAN.EXC (PATH): REASON", shown to a caller without the path.
Status ListStatus(std::string_view verb, const std::string& path, const std::string& reason,
                  int errorNumber, bool notFound = false) {
  const std::string shown = "cannot " + std::string(verb) + " KORVAN.EXC: " + reason;
  const std::string message =
      "cannot " + std::string(verb) + " KORVAN.EXC (" + path + "): " + reason;
  Status status = notFound ? Status::NotFound(message) : Status::IoError(errorNumber, message);
  return std::move(status).ShownAs(shown);
}

Status WriteFailure(const std::string& path, doorkit::HostError error) {
  return ListStatus("write", path, error.text(), doorkit::ErrorNumberFor(error, true));
}

}  // namespace

std::size_t ExcludedNames(const ExcludeTable& table) {
  std::size_t names = 0;
  // Starts at 1 because entry 0 is the header line, which is no user.
  for (std::size_t k = 1; k < table.entries.size(); ++k) {
    if (!doorkit::Trim(table.entries[k]).empty()) ++names;
  }
  return names;
}

std::string ExclusionFilePath(const RunContext& run, bool forWriting) {
  std::string dosPath = doorkit::JoinDos(run.programDir, "KORVAN.EXC");
  return forWriting ? run.paths.ForWriting(dosPath) : run.paths.ForReading(dosPath);
}

Status LoadExclusionList(const RunContext& run, ExcludeTable& table) {
  std::string path = ExclusionFilePath(run, false);
  if (path.empty()) return ListStatus("open", path, "drive not mapped", kErrFileNotFound, true);
  // Only a regular file is read.
  doorkit::OpenedFile opened = doorkit::OpenRegularFile(path);
  if (!opened.error.ok()) {
    return ListStatus("open", path, opened.error.text(), kErrFileNotFound, true);
  }
  if (opened.notRegularFile) {
    return ListStatus("read", path, "not a regular file", kErrAccessDenied);
  }
  std::FILE* file = nullptr;
  const doorkit::HostError streamed = doorkit::StreamOf(opened.handle, "rb", file);
  if (!streamed.ok()) {
    return ListStatus("read", path, streamed.text(), doorkit::ErrorNumberFor(streamed, false));
  }
  // Cleared only once the stream is open, so an earlier failure leaves the caller's table as it
  // was; a read error further down leaves it partly filled.
  table = ExcludeTable{};
  std::size_t k = 0;
  std::string line;
  int c = std::getc(file);
  while (c != EOF && c != kCtrlZ && k < table.entries.size()) {
    line.clear();
    while (c != EOF && c != kCtrlZ && c != '\r' && c != '\n') {
      // Characters past the limit are dropped but still consumed, so an overlong line fills one
      // entry and its tail does not become the next.
      if (line.size() < kLineReadLength) line.push_back(static_cast<char>(c));
      c = std::getc(file);
    }
    // One character of look-ahead joins CR LF into a single line end: "A\r\n\r\nB" gives "A", an
    // empty entry and "B".
    if (c == '\r') {
      c = std::getc(file);
      if (c == '\n') c = std::getc(file);
    } else if (c == '\n') {
      c = std::getc(file);
    }
    table.entries[k++] = doorkit::Cut(line, kExcludeNameLength);
  }
  // The stream's failure is the C library's, in errno.
  const bool failed = std::ferror(file) != 0;
  // Taken before fclose, which may change errno.
  const doorkit::HostError error(errno);
  std::fclose(file);
  if (failed) {
    return ListStatus("read", path, error.text(), doorkit::ErrorNumberFor(error, false));
  }
  return Status::Ok();
}

ExclusionLookup::ExclusionLookup(const ExcludeTable& table) {
  // The set folds duplicates together, so all blank entries become one empty string.
  for (const std::string& entry : table.entries) trimmedEntries_.insert(doorkit::Trim(entry));
}

bool ExclusionLookup::IsExcluded(std::string_view lookupName) const {
  return trimmedEntries_.find(doorkit::TrimmedView(lookupName)) != trimmedEntries_.end();
}

Status ExclusionWriter::Start() {
  path_ = ExclusionFilePath(run_, true);
  if (path_.empty()) return WriteFailure(path_, doorkit::HostError(ENOENT));
  doorkit::WriteError created = file_.Create(path_);
  if (!created.ok()) return WriteFailure(path_, created.error);
  // Set only after Create succeeds, so Finish after a failed Start commits nothing.
  started_ = true;
  lines_.assign(kHeader);
  lines_ += kLineEnd;
  return Status::Ok();
}

void ExclusionWriter::AppendExcludedUser(std::string_view name) {
  lines_ += doorkit::Cut(name, kExcludeNameLength);
  lines_ += kLineEnd;
}

Status ExclusionWriter::Finish() {
  if (!started_) return Status::Ok();
  // Cleared before the commit, so a second Finish does nothing and returns Ok, even if the first
  // one failed.
  started_ = false;
  doorkit::WriteError written = file_.Commit(lines_);
  if (!written.ok()) return WriteFailure(path_, written.error);
  return Status::Ok();
}

}  // namespace korvan
