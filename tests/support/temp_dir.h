#pragma once
// A fresh directory under $TMPDIR (or /tmp), removed with everything in it
// when the object goes.

#include <string>

namespace korvan::testing {

class TempDir {
 public:
  TempDir();
  // Under `base` instead (when it is a writable directory; else as above).
  explicit TempDir(const std::string& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, without a trailing '/'.
  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes `contents` to `path`, replacing the file; false on failure.
bool WriteFile(const std::string& path, const std::string& contents);
// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace korvan::testing
