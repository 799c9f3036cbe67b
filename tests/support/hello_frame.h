#pragma once
// The probe and hello frame that KORVDOOR.COM sends, built at the literal
// offsets of docs/bridge-protocol.md for the bridge's tests: little-endian
// fields, the drop file's bytes, the CRC-16 (the door's own, link::Crc16,
// whose check value link_protocol.h asserts) over everything after the
// probe.

#include <cstdint>
#include <string>
#include <string_view>

#include "korvdoor/link_protocol.h"
#include "support/byte_builder.h"

namespace korvan::testing {

struct HelloFields {
  std::uint8_t version = 1;
  std::uint16_t node = 2;
  std::uint8_t flags = 0;
  std::uint8_t kind = 3;  // DORINFO1.DEF
  std::string drop;
};

// The frame from its magic to its CRC.
inline std::string HelloFrame(const HelloFields& fields) {
  ByteBuilder frame(13 + fields.drop.size() + 2);
  frame.Chars(0, "KVDR").U8(4, fields.version).U8(5, 1).U8(6, 11).U16(7, fields.node);
  frame.U8(9, fields.flags).U8(10, fields.kind);
  frame.U16(11, static_cast<std::uint16_t>(fields.drop.size())).Chars(13, fields.drop);
  const std::string& bytes = frame.str();
  std::uint16_t crc = link::Crc16(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                  static_cast<std::uint32_t>(bytes.size() - 2));
  frame.U16(bytes.size() - 2, crc);
  return frame.str();
}

// The probe and the frame, as the door sends them.
inline std::string ProbeAndHello(const HelloFields& fields) {
  return "\xff\xff" + HelloFrame(fields);
}

// DOSBox's line mode of `data`: each 0xFF doubled.
inline std::string LineMode(std::string_view data) {
  std::string out;
  for (char c : data) {
    out.push_back(c);
    if (c == '\xff') out.push_back('\xff');
  }
  return out;
}

// ProBoard's DORINFO1.DEF for the caller Jeff Reeder (tests/data/dropfiles).
inline constexpr std::string_view kProBoardDorInfo =
    "TELEGRAFIX BBS\r\nJAN\r\nVAN_DER_BERG\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nJEFF\r\nREEDER\r\n"
    "WINCHESTER\r\n3\r\n50\r\n45\r\n";

}  // namespace korvan::testing
