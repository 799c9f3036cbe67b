#pragma once
// A fresh directory under $TMPDIR (or /tmp) for a test, removed with
// everything in it when the object goes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::testing {

// Writes `contents` to `path`, replacing the file; false on failure.
inline bool WriteFile(const std::string& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  return static_cast<bool>(out);
}

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempDir {
 public:
  // Under $TMPDIR, or /tmp.
  TempDir() : path_(MakeUnder(DefaultBase())) {}
  // Under `base` (e.g. /dev/shm for a fast loop), or the default when that
  // fails.
  explicit TempDir(const std::string& base) : path_(MakeUnder(base)) {
    if (path_.empty()) path_ = MakeUnder(DefaultBase());
  }
  ~TempDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, without a trailing '/'.
  const std::string& path() const { return path_; }
  // The directory with a trailing '/', the form programDir is kept in.
  std::string dir() const { return path_ + "/"; }
  // path() + "/" + name.
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
  std::string operator/(std::string_view name) const { return File(name); }

  // Writes a file below the directory, creating directories on the way, and
  // returns its path.
  std::string Write(std::string_view name, std::string_view contents) const {
    std::filesystem::path file = std::filesystem::path(path_) / std::string(name);
    std::filesystem::create_directories(file.parent_path());
    WriteFile(file.string(), contents);
    return file.string();
  }
  std::string Read(std::string_view name) const { return ReadFile(File(name)); }

 private:
  static std::string DefaultBase() {
    const char* base = std::getenv("TMPDIR");
    return base != nullptr && *base != '\0' ? base : "/tmp";
  }
  static std::string MakeUnder(const std::string& base) {
    std::string pattern = base + "/korvan-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return ::mkdtemp(buffer.data()) != nullptr ? std::string(buffer.data()) : std::string();
  }

  std::string path_;
};

}  // namespace korvan::testing
