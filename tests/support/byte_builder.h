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
  explicit ByteBuilder(std::size_t size, std::uint8_t fill = 0) : bytes_(size, fill) {}

  ByteBuilder& U8(std::size_t at, std::uint8_t v) {
    bytes_.at(at) = v;
    return *this;
  }
  ByteBuilder& U16(std::size_t at, std::uint16_t v) {
    U8(at, static_cast<std::uint8_t>(v & 0xff));
    return U8(at + 1, static_cast<std::uint8_t>(v >> 8));
  }
  ByteBuilder& I16(std::size_t at, std::int16_t v) {
    return U16(at, static_cast<std::uint16_t>(v));
  }
  ByteBuilder& U32(std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
      U8(at + i, static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
    return *this;
  }
  ByteBuilder& I32(std::size_t at, std::int32_t v) {
    return U32(at, static_cast<std::uint32_t>(v));
  }
  // Raw bytes from `at` on.
  ByteBuilder& Raw(std::size_t at, std::initializer_list<std::uint8_t> values) {
    for (std::uint8_t v : values) U8(at++, v);
    return *this;
  }
  // The characters of `text` from `at` on, with no length byte or NUL.
  ByteBuilder& Chars(std::size_t at, std::string_view text) {
    for (char c : text) U8(at++, static_cast<std::uint8_t>(c));
    return *this;
  }
  // A length byte at `at`, then the characters.
  ByteBuilder& Pascal(std::size_t at, std::string_view text) {
    U8(at, static_cast<std::uint8_t>(text.size()));
    return Chars(at + 1, text);
  }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::string str() const { return std::string(bytes_.begin(), bytes_.end()); }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace korvan::testing
