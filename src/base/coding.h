#pragma once
// Little-endian field codecs for the fixed binary records of ProBoard's files
// and of the snapshot. Every value is assembled byte by byte with shifts, so
// nothing depends on the host's byte order or struct layout.
//
// The Decode/Encode functions take a span and an offset and check the bounds
// themselves: a field that does not lie wholly inside the span decodes as 0
// (texts as empty) and encodes nothing. Callers that have checked a record's
// size once may rely on every field of that record being in range.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvan {

using Bytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

constexpr bool FieldFits(std::size_t size, std::size_t offset, std::size_t width) {
  return offset <= size && width <= size - offset;
}

inline std::uint8_t DecodeU8(Bytes b, std::size_t at) {
  return FieldFits(b.size(), at, 1) ? b[at] : 0;
}
inline std::uint16_t DecodeU16(Bytes b, std::size_t at) {
  if (!FieldFits(b.size(), at, 2)) return 0;
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::int16_t DecodeI16(Bytes b, std::size_t at) {
  return static_cast<std::int16_t>(DecodeU16(b, at));
}
inline std::uint32_t DecodeU32(Bytes b, std::size_t at) {
  if (!FieldFits(b.size(), at, 4)) return 0;
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
inline std::int32_t DecodeI32(Bytes b, std::size_t at) {
  return static_cast<std::int32_t>(DecodeU32(b, at));
}
inline std::int64_t DecodeI64(Bytes b, std::size_t at) {
  if (!FieldFits(b.size(), at, 8)) return 0;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(DecodeU32(b, at)) |
                                   (static_cast<std::uint64_t>(DecodeU32(b, at + 4)) << 32));
}

inline void EncodeU8(MutableBytes b, std::size_t at, std::uint8_t v) {
  if (FieldFits(b.size(), at, 1)) b[at] = v;
}
inline void EncodeU16(MutableBytes b, std::size_t at, std::uint16_t v) {
  if (!FieldFits(b.size(), at, 2)) return;
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void EncodeI16(MutableBytes b, std::size_t at, std::int16_t v) {
  EncodeU16(b, at, static_cast<std::uint16_t>(v));
}
inline void EncodeU32(MutableBytes b, std::size_t at, std::uint32_t v) {
  if (!FieldFits(b.size(), at, 4)) return;
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void EncodeI32(MutableBytes b, std::size_t at, std::int32_t v) {
  EncodeU32(b, at, static_cast<std::uint32_t>(v));
}
inline void EncodeI64(MutableBytes b, std::size_t at, std::int64_t v) {
  if (!FieldFits(b.size(), at, 8)) return;
  const auto u = static_cast<std::uint64_t>(v);
  EncodeU32(b, at, static_cast<std::uint32_t>(u));
  EncodeU32(b, at + 4, static_cast<std::uint32_t>(u >> 32));
}

// A length-prefixed (Pascal) string of `capacity` characters in a field of
// capacity + 1 bytes. Decoding clamps a length byte larger than the capacity;
// the characters are taken as stored, NUL bytes included.
inline std::string DecodePascal(Bytes b, std::size_t at, std::size_t capacity) {
  if (!FieldFits(b.size(), at, capacity + 1)) return {};
  std::size_t length = b[at];
  if (length > capacity) length = capacity;
  return std::string(reinterpret_cast<const char*>(b.data() + at + 1), length);
}
// Encodes text cut to the capacity; the bytes after the text are zero.
inline void EncodePascal(MutableBytes b, std::size_t at, std::size_t capacity,
                         std::string_view text) {
  if (!FieldFits(b.size(), at, capacity + 1)) return;
  std::size_t length = text.size() < capacity ? text.size() : capacity;
  b[at] = static_cast<std::uint8_t>(length);
  for (std::size_t i = 0; i < capacity; ++i) {
    b[at + 1 + i] = i < length ? static_cast<std::uint8_t>(text[i]) : 0;
  }
}

// All `width` bytes of a fixed character field, NULs and whatever follows them
// included (the form that the trimmed name comparisons use).
inline std::string DecodeFixedBytes(Bytes b, std::size_t at, std::size_t width) {
  if (!FieldFits(b.size(), at, width)) return {};
  return std::string(reinterpret_cast<const char*>(b.data() + at), width);
}
// The characters of a fixed NUL-terminated field before its first NUL.
inline std::string DecodeCString(Bytes b, std::size_t at, std::size_t width) {
  std::string all = DecodeFixedBytes(b, at, width);
  std::size_t nul = all.find('\0');
  if (nul != std::string::npos) all.resize(nul);
  return all;
}
// Writes text into a fixed field, cut to the width, zero-filled after it.
inline void EncodeFixedBytes(MutableBytes b, std::size_t at, std::size_t width,
                             std::string_view text) {
  if (!FieldFits(b.size(), at, width)) return;
  for (std::size_t i = 0; i < width; ++i) {
    b[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
  }
}

}  // namespace korvan
