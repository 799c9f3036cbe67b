#pragma once
// Buffered reading of files of fixed-size binary records.
//
// A file's number of records is its size divided by the record size, rounded
// down; a shorter tail is not read (tailBytes() tells how long it is, so the
// caller can report it). Records are handed out one at a time as views into
// the reader's own buffer, valid until the next call. A reader may also read
// a part of the records of a file that another reader has open (OpenPart),
// so that threads read the parts of one file side by side.

#include <cstdint>
#include <memory>
#include <string>

#include "base/coding.h"
#include "base/status.h"
#include "host/file_io.h"

namespace korvan::doorkit {

class RecordReader {
 public:
  RecordReader() = default;
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Opens hostPath for records of recordSize bytes. NotFound when the file
  // does not exist (or the path is empty), IoError when it exists but cannot
  // be opened or is not a regular file.
  Status Open(const std::string& hostPath, std::size_t recordSize);

  // Reads the records first .. first + count - 1 (numbered from 0) of the
  // file that `whole` has open, through its handle, without moving the
  // whole's place: `whole` must stay open (not be opened again) while this
  // reader is used. The part ends at the last record `whole` counted.
  // recordCount() is the part's count, fileSize() and tailBytes() are the
  // file's.
  void OpenPart(const RecordReader& whole, std::uint64_t first, std::uint64_t count);

  std::uint64_t fileSize() const { return fileSize_; }
  std::uint64_t recordCount() const { return recordCount_; }
  std::uint64_t tailBytes() const { return fileSize_ % recordSize_; }

  // The next whole record; false after the last one or on a read error
  // (status() then tells which).
  bool Next(Bytes& record) {
    if (end_ - begin_ < recordSize_ && !Refill()) return false;
    record = Bytes(buffer_.get() + begin_, recordSize_);
    begin_ += recordSize_;
    ++delivered_;
    return true;
  }
  const Status& status() const { return status_; }

 private:
  // Makes a whole record ready in the buffer; false at the end or on an
  // error (no record left, no file open, the file shrank, a read failed).
  bool Refill();
  bool Fill();
  void MakeBuffer();

  FileHandle file_;           // the file this reader opened
  NativeHandle handle_;       // the file read: file_'s, or a whole's for a part
  std::uint64_t offset_ = 0;  // where the next read starts
  std::string path_;
  std::size_t recordSize_ = 1;
  std::uint64_t fileSize_ = 0;
  std::uint64_t recordCount_ = 0;
  std::uint64_t delivered_ = 0;
  std::unique_ptr<std::uint8_t[]> buffer_;  // bufferSize_ bytes, not cleared
  std::size_t bufferSize_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  Status status_;
};

}  // namespace korvan::doorkit
