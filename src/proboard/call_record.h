#pragma once
// A record of BINLOG.PB, ProBoard's binary call log: one call, 200 bytes.
//
//   offset  size  field
//   0       3     the date: day, month, year less 1900 (a byte; 100 for 2000)
//   3       3     the login: hour, minute, second
//   6       3     the logout: hour, minute, second
//   9       36    the caller's name, NUL-terminated (old bytes may follow the NUL)
//   45      ..    the caller's city (KORVAN reads 21 characters of it)
//   97      i32   the connect speed in bps (0 for a local or telnet call)
//   101     u16   the node (the 16 bits after it belong to another field)

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/coding.h"

namespace korvan {

constexpr std::size_t kCallNameAt = 9;
constexpr std::size_t kCallNameWidth = 36;
constexpr std::size_t kCallCityAt = 45;
constexpr std::size_t kCallSpeedAt = 97;
constexpr std::size_t kCallNodeAt = 101;

// The fields of a call; the name field is a view into the record. Only for
// a record of kCallRecordSize bytes (the reader hands out whole ones).
struct CallRecord {
  std::uint8_t day = 0;
  std::uint8_t month = 0;
  std::uint8_t yearByte = 0;
  std::array<std::uint8_t, 3> login{};   // hour, minute, second
  std::array<std::uint8_t, 3> logout{};  // hour, minute, second
  Bytes nameField;                       // kCallNameWidth bytes
  std::int32_t speed = 0;
  std::uint16_t node = 0;
};

inline CallRecord DecodeCallRecord(Bytes r) {
  CallRecord call;
  call.day = r[0];
  call.month = r[1];
  call.yearByte = r[2];
  call.login = {r[3], r[4], r[5]};
  call.logout = {r[6], r[7], r[8]};
  call.nameField = r.subspan(kCallNameAt, kCallNameWidth);
  call.speed = DecodeI32(r, kCallSpeedAt);
  call.node = DecodeU16(r, kCallNodeAt);
  return call;
}

}  // namespace korvan
