#include "doorkit/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvan::doorkit {
namespace {

constexpr std::size_t kBufferBytes = 1 << 17;

std::string Describe(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

}  // namespace

int ErrorNumberFor(int err, bool writing) {
  switch (err) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrAccessDenied;
    default:
      return writing ? kErrDiskWrite : kErrDiskRead;
  }
}

RecordReader::~RecordReader() {
  if (fd_ >= 0) ::close(fd_);
}

Status RecordReader::Open(const std::string& hostPath, std::size_t recordSize) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_ = hostPath;
  recordSize_ = recordSize == 0 ? 1 : recordSize;
  fileSize_ = recordCount_ = delivered_ = 0;
  begin_ = end_ = 0;
  status_ = Status::Ok();
  if (hostPath.empty()) return Status::NotFound("cannot open (no path)");
  // O_NONBLOCK: opening a named pipe for reading would wait for a writer
  // before fstat() could tell that it is no file. It is cleared again for
  // the reads (a regular file ignores it anyway).
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (err == ENOENT || err == ENOTDIR)
      return Status::NotFound(Describe("cannot open", hostPath, err));
    return Status::IoError(ErrorNumberFor(err, false), Describe("cannot open", hostPath, err));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::IoError(kErrAccessDenied, "cannot open " + hostPath + ": not a regular file");
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  fileSize_ = static_cast<std::uint64_t>(st.st_size);
  recordCount_ = fileSize_ / recordSize_;
  // Room for as many whole records as fit in kBufferBytes (at least one),
  // but no more than the file has.
  std::uint64_t records = kBufferBytes / recordSize_;
  if (records > recordCount_) records = recordCount_;
  if (records == 0) records = 1;
  bufferSize_ = static_cast<std::size_t>(records) * recordSize_;
  buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(bufferSize_);
  return Status::Ok();
}

bool RecordReader::Fill() {
  // Move a partial record to the front, then read until the buffer holds at
  // least one whole record or the file ends. Nothing past the records
  // counted at the opening is read, so the buffer never holds a record that
  // is not to be delivered (a file that grew meanwhile, its tail).
  std::size_t pending = end_ - begin_;
  if (pending > 0 && begin_ > 0) std::memmove(buffer_.get(), buffer_.get() + begin_, pending);
  begin_ = 0;
  end_ = pending;
  std::uint64_t unread = (recordCount_ - delivered_) * recordSize_ - pending;
  while (end_ < recordSize_) {
    std::size_t room = bufferSize_ - end_;
    if (unread < room) room = static_cast<std::size_t>(unread);
    ssize_t got = ::read(fd_, buffer_.get() + end_, room);
    if (got < 0) {
      if (errno == EINTR) continue;
      status_ =
          Status::IoError(ErrorNumberFor(errno, false), Describe("cannot read", path_, errno));
      return false;
    }
    if (got == 0) {
      // The file became shorter than it was when opened.
      status_ = Status::IoError(kErrDiskRead, "cannot read " + path_ + ": unexpected end of file");
      return false;
    }
    end_ += static_cast<std::size_t>(got);
    unread -= static_cast<std::uint64_t>(got);
  }
  return true;
}

bool RecordReader::Refill() {
  if (fd_ < 0 || !status_.ok() || delivered_ >= recordCount_) return false;
  return Fill();
}

Status ReadWholeFile(const std::string& hostPath, std::size_t maxBytes, std::string& contents) {
  contents.clear();
  RecordReader reader;
  Status opened = reader.Open(hostPath, 1);
  if (!opened.ok()) return opened;
  Bytes byte;
  while (contents.size() < maxBytes && reader.Next(byte)) {
    contents.push_back(static_cast<char>(byte[0]));
  }
  return reader.status();
}

}  // namespace korvan::doorkit
