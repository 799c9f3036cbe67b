#include "analysis/exclusion.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "analysis/scan_support.h"
#include "doorkit/dos_path.h"
#include "doorkit/platform.h"
#include "doorkit/text.h"

namespace korvan {
namespace {

constexpr std::string_view kHeader = "*** TOP 15 Excluded Users ***";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kLineReadLength = 255;
constexpr int kCtrlZ = 0x1a;

Status WriteFailure(const std::string& path, int err) {
  return Status::IoError(doorkit::ErrorNumberFor(err, true),
                         "cannot write KORVAN.EXC (" + path + "): " + std::strerror(err));
}

}  // namespace

std::string ExclusionFilePath(const RunContext& run, bool forWriting) {
  std::string dosPath = doorkit::JoinDos(run.programDir, "KORVAN.EXC");
  return forWriting ? run.paths.ForWriting(dosPath) : run.paths.ForReading(dosPath);
}

Status LoadExclusionList(const RunContext& run, ExcludeTable& table) {
  std::string path = ExclusionFilePath(run, false);
  if (path.empty()) return Status::NotFound("cannot open KORVAN.EXC ()");
  // Only a regular file is read.
  doorkit::OpenedFile opened = doorkit::OpenRegularFile(path);
  if (opened.err != 0) {
    return Status::NotFound("cannot open KORVAN.EXC (" + path + "): " + std::strerror(opened.err));
  }
  if (opened.notRegularFile) {
    return Status::IoError(kErrAccessDenied,
                           "cannot read KORVAN.EXC (" + path + "): not a regular file");
  }
  std::FILE* file = doorkit::StreamOf(opened.fd.get(), "rb");
  if (file == nullptr) {
    int err = errno;
    return Status::IoError(doorkit::ErrorNumberFor(err, false),
                           "cannot read KORVAN.EXC (" + path + "): " + std::strerror(err));
  }
  opened.fd.Release();  // the FILE owns it now
  table = ExcludeTable{};
  std::size_t k = 0;
  std::string line;
  int c = std::getc(file);
  while (c != EOF && c != kCtrlZ && k < table.entries.size()) {
    line.clear();
    while (c != EOF && c != kCtrlZ && c != '\r' && c != '\n') {
      if (line.size() < kLineReadLength) line.push_back(static_cast<char>(c));
      c = std::getc(file);
    }
    if (c == '\r') {
      c = std::getc(file);
      if (c == '\n') c = std::getc(file);
    } else if (c == '\n') {
      c = std::getc(file);
    }
    table.entries[k++] = doorkit::Cut(line, kExcludeNameLength);
  }
  bool failed = std::ferror(file) != 0;
  int err = errno;
  std::fclose(file);
  if (failed) {
    return Status::IoError(doorkit::ErrorNumberFor(err, false),
                           "cannot read KORVAN.EXC (" + path + "): " + std::strerror(err));
  }
  return Status::Ok();
}

ExclusionLookup::ExclusionLookup(const ExcludeTable& table) {
  for (const std::string& entry : table.entries) {
    std::string trimmed = doorkit::Trim(entry);
    shapes_[ShapeIndex(trimmed)] |= ShapeBit(trimmed);
    trimmedEntries_.insert(std::move(trimmed));
  }
}

bool ExclusionLookup::IsExcluded(std::string_view lookupName) const {
  const std::string_view trimmed = TrimmedView(lookupName);
  if ((shapes_[ShapeIndex(trimmed)] & ShapeBit(trimmed)) == 0) return false;
  return trimmedEntries_.find(trimmed) != trimmedEntries_.end();
}

Status ExclusionWriter::Start() {
  path_ = ExclusionFilePath(run_, true);
  if (path_.empty()) return WriteFailure(path_, ENOENT);
  doorkit::WriteError created = file_.Create(path_);
  if (!created.ok()) return WriteFailure(path_, created.err);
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
  started_ = false;
  doorkit::WriteError written = file_.Commit(lines_);
  if (!written.ok()) return WriteFailure(path_, written.err);
  return Status::Ok();
}

}  // namespace korvan
