#pragma once
// A fresh directory under $TMPDIR (or /tmp; on Windows the system's
// temporary directory) for a test, removed with everything in it when the
// object goes. Its path separates with '/' on every host.

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

namespace korvan::testing {

// Makes `link` a symbolic link to `target`. MinGW's std::filesystem has no
// links: on Windows the system makes it (as an unprivileged user can where
// the developer mode allows), and a link it claims to have made but that is
// not there (Wine's) is an error too.
inline void MakeSymlink(const std::string& target, const std::string& link, std::error_code& ec) {
#ifdef _WIN32
  auto wide = [](const std::string& path) { return std::filesystem::path(path).wstring(); };
  ec.clear();
  if (::CreateSymbolicLinkW(wide(link).c_str(), wide(target).c_str(),
                            SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0) {
    ec = std::error_code(static_cast<int>(::GetLastError()), std::system_category());
    return;
  }
  DWORD attributes = ::GetFileAttributesW(wide(link).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    ::DeleteFileW(wide(link).c_str());
    ec = std::make_error_code(std::errc::function_not_supported);
  }
#else
  std::filesystem::create_symlink(target, link, ec);
#endif
}

// Writes `contents` to `path`, replacing the file; false on failure.
inline bool WriteFile(const std::string& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  return static_cast<bool>(out);
}

// The whole file; empty when it cannot be read. Read in one go, not by the
// character: the kill loops read whole exports after every kill.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in && in.peek() != std::ifstream::traits_type::eof()) bytes << in.rdbuf();
  return std::move(bytes).str();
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
#ifdef _WIN32
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).generic_string();
    while (base.size() > 3 && base.back() == '/') base.pop_back();
    return base;
#else
    const char* base = std::getenv("TMPDIR");
    return base != nullptr && *base != '\0' ? base : "/tmp";
#endif
  }
  // A new directory of a random name: creating it is what makes it ours.
  static std::string MakeUnder(const std::string& base) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      char name[32];
      std::snprintf(name, sizeof name, "/korvan-test-%08x", static_cast<unsigned>(random()));
      std::string path = base + name;
      std::error_code ec;
      if (std::filesystem::create_directory(path, ec)) return path;
      if (ec) return {};
    }
    return {};
  }

  std::string path_;
};

}  // namespace korvan::testing
