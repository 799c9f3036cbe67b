#pragma once
// The result of an operation that can fail, with the error number that the
// kit's error exit reports and turns into the exit code.

#include <string>
#include <utility>

namespace korvan {

// Error numbers of the error exit (documented in the README): the DOS
// run-time error numbers that sysops know from door programs.
enum ErrorNumber : int {
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrAccessDenied = 5,
  kErrDiskRead = 100,
  kErrDiskWrite = 101,
};

class [[nodiscard]] Status {
 public:
  // kCancelled: the work was given up because what it was for is gone (the
  // caller of a door session hung up during a fresh analysis); no error.
  enum class Code { kOk, kNotFound, kDamaged, kIoError, kCancelled };

  Status() = default;
  static Status Ok() { return Status(); }
  static Status NotFound(std::string message) {
    return Status(Code::kNotFound, kErrFileNotFound, std::move(message));
  }
  static Status Damaged(std::string message) {
    return Status(Code::kDamaged, kErrDiskRead, std::move(message));
  }
  static Status IoError(int errorNumber, std::string message) {
    return Status(Code::kIoError, errorNumber, std::move(message));
  }
  static Status Cancelled(std::string message) {
    return Status(Code::kCancelled, 0, std::move(message));
  }

  bool ok() const { return code_ == Code::kOk; }
  bool IsNotFound() const { return code_ == Code::kNotFound; }
  bool IsCancelled() const { return code_ == Code::kCancelled; }
  Code code() const { return code_; }
  // The error exit's number (0 when ok).
  int errorNumber() const { return errorNumber_; }
  // What failed, naming the file: "cannot read /srv/pb/BINLOG.PB". For the
  // sysop (standard error, the local screen of the command-line modes).
  const std::string& message() const { return message_; }
  // What failed as a caller may read it: the file named as ProBoard or
  // KORVAN names it ("cannot read BINLOG.PB"), never by its host path. The
  // message itself when it names no file.
  const std::string& shownMessage() const { return shown_.empty() ? message_ : shown_; }
  // This status with `shown` as the text a caller may read.
  Status ShownAs(std::string shown) && {
    shown_ = std::move(shown);
    return std::move(*this);
  }

 private:
  Status(Code code, int errorNumber, std::string message)
      : code_(code), errorNumber_(errorNumber), message_(std::move(message)) {}

  Code code_ = Code::kOk;
  int errorNumber_ = 0;
  std::string message_;
  std::string shown_;
};

}  // namespace korvan
