#pragma once
// Builds binary records for test fixtures: bytes written at literal offsets,
// little-endian, independent of the production codecs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvan::testing {

class ByteBuilder {
 public:
  explicit ByteBuilder(std::size_t size, char fill = '\0') : bytes_(size, fill) {}

  ByteBuilder& U8(std::size_t at, std::uint8_t v) { return Put(at, v, 1); }
  ByteBuilder& U16(std::size_t at, std::uint16_t v) { return Put(at, v, 2); }
  ByteBuilder& I16(std::size_t at, std::int16_t v) {
    return Put(at, static_cast<std::uint16_t>(v), 2);
  }
  ByteBuilder& U32(std::size_t at, std::uint32_t v) { return Put(at, v, 4); }
  ByteBuilder& I32(std::size_t at, std::int32_t v) {
    return Put(at, static_cast<std::uint32_t>(v), 4);
  }
  // The characters as given, NULs included.
  ByteBuilder& Chars(std::size_t at, std::string_view text) {
    bytes_.replace(at, text.size(), text);
    return *this;
  }
  // A length byte, then the characters.
  ByteBuilder& Pascal(std::size_t at, std::string_view text) {
    U8(at, static_cast<std::uint8_t>(text.size()));
    return Chars(at + 1, text);
  }

  const std::string& str() const { return bytes_; }
  operator const std::string&() const { return bytes_; }

 private:
  ByteBuilder& Put(std::size_t at, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) {
      bytes_.at(at + static_cast<std::size_t>(i)) = static_cast<char>((v >> (8 * i)) & 0xff);
    }
    return *this;
  }

  std::string bytes_;
};

}  // namespace korvan::testing
