/*
 * Makes a uniquely named directory for a test and removes it with its contents on destruction, and
 * reads and writes whole files in binary mode. An empty path_ means that no directory could be
 * made, so the destructor then removes nothing.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace korvan::testing {

namespace {

std::string MakeDirectoryUnder(const std::string& base) {
  std::string pattern = base + "/korvan-test-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  return ::mkdtemp(buffer.data()) != nullptr ? std::string(buffer.data()) : std::string();
}

std::string DefaultBase() {
  const char* base = std::getenv("TMPDIR");
  return base != nullptr && *base != '\0' ? base : "/tmp";
}

}  // namespace

TempDir::TempDir() : path_(MakeDirectoryUnder(DefaultBase())) {}

TempDir::TempDir(const std::string& base) : path_(MakeDirectoryUnder(base)) {
  if (path_.empty()) path_ = MakeDirectoryUnder(DefaultBase());
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  // Passing an error_code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
  return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace korvan::testing
