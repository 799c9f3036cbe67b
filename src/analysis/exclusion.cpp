#include "analysis/exclusion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "analysis/scan_support.h"
#include "doorkit/dos_path.h"
#include "doorkit/record_file.h"
#include "doorkit/text.h"

namespace korvan {
namespace {

constexpr std::string_view kHeader = "*** TOP 15 Excluded Users ***";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kLineReadLength = 255;
constexpr int kCtrlZ = 0x1a;

Status WriteError(const std::string& path, int err) {
  return Status::IoError(doorkit::ErrorNumberFor(err, true),
                         "cannot write KORVAN.EXC (" + path + "): " + std::strerror(err));
}

bool WriteAll(std::FILE* file, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

}  // namespace

std::string ExclusionFilePath(const RunContext& run, bool forWriting) {
  std::string dosPath = doorkit::JoinDos(run.programDir, "KORVAN.EXC");
  return forWriting ? run.paths.ForWriting(dosPath) : run.paths.ForReading(dosPath);
}

Status StartExclusionFile(const RunContext& run) {
  std::string path = ExclusionFilePath(run, true);
  std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
  if (file == nullptr) return WriteError(path, path.empty() ? ENOENT : errno);
  bool written = WriteAll(file, kHeader) && WriteAll(file, kLineEnd);
  int err = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    err = errno;
  }
  if (!written) return WriteError(path, err);
  return Status::Ok();
}

Status LoadExclusionList(const RunContext& run, ExcludeTable& table) {
  std::string path = ExclusionFilePath(run, false);
  // O_NONBLOCK: a named pipe would hold the open until a writer comes; only
  // a regular file is read.
  int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return Status::NotFound("cannot open KORVAN.EXC (" + path + ")" +
                            (path.empty() ? "" : std::string(": ") + std::strerror(errno)));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::IoError(kErrAccessDenied,
                           "cannot read KORVAN.EXC (" + path + "): not a regular file");
  }
  if (int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    int err = errno;
    ::close(fd);
    return Status::IoError(doorkit::ErrorNumberFor(err, false),
                           "cannot read KORVAN.EXC (" + path + "): " + std::strerror(err));
  }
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
  for (const std::string& entry : table.entries) trimmedEntries_.insert(doorkit::Trim(entry));
}

bool ExclusionLookup::IsExcluded(std::string_view lookupName) const {
  return trimmedEntries_.find(doorkit::TrimmedView(lookupName)) != trimmedEntries_.end();
}

ExclusionWriter::~ExclusionWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

Status ExclusionWriter::AppendExcludedUser(std::string_view name) {
  if (file_ == nullptr) {
    path_ = ExclusionFilePath(run_, true);
    file_ = path_.empty() ? nullptr : std::fopen(path_.c_str(), "ab");
    if (file_ == nullptr) return WriteError(path_, path_.empty() ? ENOENT : errno);
  }
  if (!WriteAll(file_, doorkit::Cut(name, kExcludeNameLength)) || !WriteAll(file_, kLineEnd)) {
    return WriteError(path_, errno);
  }
  return Status::Ok();
}

Status ExclusionWriter::Finish() {
  if (file_ == nullptr) return Status::Ok();
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) return WriteError(path_, errno);
  return Status::Ok();
}

}  // namespace korvan
