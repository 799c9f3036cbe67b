#include "host/record_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvan::doorkit {
namespace {

constexpr std::size_t kBufferBytes = 1 << 16;

}  // namespace

Status RecordReader::Open(const std::string& hostPath, std::size_t recordSize) {
  (void)file_.Close();
  handle_ = NativeHandle();
  path_ = hostPath;
  recordSize_ = recordSize == 0 ? 1 : recordSize;
  fileSize_ = recordCount_ = delivered_ = 0;
  begin_ = end_ = 0;
  status_ = Status::Ok();
  if (hostPath.empty()) return Status::NotFound("cannot open (no path)");
  OpenedFile file = OpenRegularFile(hostPath);
  if (!file.status.ok()) return file.status;
  file_ = std::move(file.handle);
  handle_ = file_.get();
  offset_ = 0;
  fileSize_ = file.size;
  recordCount_ = fileSize_ / recordSize_;
  MakeBuffer();
  return Status::Ok();
}

void RecordReader::OpenPart(const RecordReader& whole, std::uint64_t first, std::uint64_t count) {
  (void)file_.Close();
  handle_ = whole.handle_;
  path_ = whole.path_;
  recordSize_ = whole.recordSize_;
  fileSize_ = whole.fileSize_;
  first = std::min(first, whole.recordCount_);
  recordCount_ = std::min(count, whole.recordCount_ - first);
  offset_ = first * recordSize_;
  delivered_ = 0;
  begin_ = end_ = 0;
  status_ = Status::Ok();
  MakeBuffer();
}

void RecordReader::MakeBuffer() {
  // Room for as many whole records as fit in kBufferBytes (at least one),
  // but no more than the file or the part has.
  std::uint64_t records = kBufferBytes / recordSize_;
  if (records > recordCount_) records = recordCount_;
  if (records == 0) records = 1;
  bufferSize_ = static_cast<std::size_t>(records) * recordSize_;
  buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(bufferSize_);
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
    std::size_t got = 0;
    HostError error =
        ReadFromFileAt(handle_, offset_, reinterpret_cast<char*>(buffer_.get()) + end_, room, got);
    if (!error.ok()) {
      status_ = FileStatus("cannot read", path_, error.text(), ErrorNumberFor(error, false));
      return false;
    }
    if (got == 0) {
      // The file became shorter than it was when opened.
      status_ = FileStatus("cannot read", path_, "unexpected end of file", kErrDiskRead);
      return false;
    }
    end_ += got;
    offset_ += got;
    unread -= got;
  }
  return true;
}

bool RecordReader::Refill() {
  if (!handle_.valid() || !status_.ok() || delivered_ >= recordCount_) return false;
  return Fill();
}

}  // namespace korvan::doorkit
