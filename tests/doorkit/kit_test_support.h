#pragma once
// Small helpers for the door kit's tests: a temporary directory, files
// written from literal bytes, a byte builder for binary records.

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/dos_path.h"

namespace korvan::doorkit::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvan-kit-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void MakeDir(const std::string& path) { ::mkdir(path.c_str(), 0755); }

// A record of `size` zero bytes with little-endian fields put at literal
// offsets.
class ByteBuilder {
 public:
  explicit ByteBuilder(std::size_t size) : bytes_(size, '\0') {}
  ByteBuilder& U8(std::size_t at, std::uint8_t v) {
    bytes_.at(at) = static_cast<char>(v);
    return *this;
  }
  ByteBuilder& U16(std::size_t at, std::uint16_t v) {
    U8(at, static_cast<std::uint8_t>(v));
    return U8(at + 1, static_cast<std::uint8_t>(v >> 8));
  }
  ByteBuilder& U32(std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) U8(at + i, static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  // A length byte, then the characters.
  ByteBuilder& Pascal(std::size_t at, std::string_view text) {
    U8(at, static_cast<std::uint8_t>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) U8(at + 1 + i, static_cast<std::uint8_t>(text[i]));
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// An environment made of a map.
inline EnvLookup FakeEnvironment(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace korvan::doorkit::testing
