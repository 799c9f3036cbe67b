#pragma once
// Test fixtures of binary records: a zero-filled buffer of a fixed size and
// setters that place literal values at literal offsets, little-endian,
// written out here byte by byte so that fixtures never depend on the
// production codecs they check.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::testing {

class ByteBuilder {
 public:
  explicit ByteBuilder(std::size_t size, char fill = '\0') : bytes_(size, fill) {}

  ByteBuilder& U8(std::size_t at, std::uint8_t v) {
    bytes_.at(at) = static_cast<char>(v);
    return *this;
  }
  ByteBuilder& U16(std::size_t at, std::uint16_t v) { return Put(at, v, 2); }
  ByteBuilder& I16(std::size_t at, std::int16_t v) {
    return U16(at, static_cast<std::uint16_t>(v));
  }
  ByteBuilder& U32(std::size_t at, std::uint32_t v) { return Put(at, v, 4); }
  ByteBuilder& I32(std::size_t at, std::int32_t v) {
    return U32(at, static_cast<std::uint32_t>(v));
  }
  // Raw bytes from `at` on.
  ByteBuilder& Raw(std::size_t at, std::initializer_list<std::uint8_t> values) {
    for (std::uint8_t v : values) U8(at++, v);
    return *this;
  }
  // The characters of `text` from `at` on, NULs included, with no length
  // byte or terminator.
  ByteBuilder& Chars(std::size_t at, std::string_view text) {
    for (char c : text) U8(at++, static_cast<std::uint8_t>(c));
    return *this;
  }
  // A length byte at `at`, then the characters.
  ByteBuilder& Pascal(std::size_t at, std::string_view text) {
    U8(at, static_cast<std::uint8_t>(text.size()));
    return Chars(at + 1, text);
  }

  const std::string& str() const { return bytes_; }
  operator const std::string&() const { return bytes_; }
  std::vector<std::uint8_t> bytes() const { return {bytes_.begin(), bytes_.end()}; }
  std::size_t size() const { return bytes_.size(); }

 private:
  ByteBuilder& Put(std::size_t at, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) {
      U8(at + static_cast<std::size_t>(i), static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
    }
    return *this;
  }

  std::string bytes_;
};

}  // namespace korvan::testing
