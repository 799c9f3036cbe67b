#pragma once
// Records of BINLOG.PB and USERS.BBS for the analysis tests, the fields
// placed at their offsets by ByteBuilder and the bytes the scans must not
// read filled with a byte of their own.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/byte_builder.h"

namespace korvan::testing {

// A call of BINLOG.PB.
struct Call {
  std::uint8_t day = 5, month = 3, year = 97;
  std::uint8_t inH = 10, inM = 0, inS = 0, outH = 10, outM = 30, outS = 0;
  std::string name = "Caller";
  std::string city = "Town";
  std::int32_t speed = 28800;
  std::uint16_t node = 1;
};

inline std::string CallRecord(const Call& c) {
  ByteBuilder b(200, '\x33');
  b.U8(0, c.day).U8(1, c.month).U8(2, c.year);
  b.U8(3, c.inH).U8(4, c.inM).U8(5, c.inS).U8(6, c.outH).U8(7, c.outM).U8(8, c.outS);
  b.Chars(9, std::string(36, '\0')).Chars(9, c.name);
  b.Chars(45, std::string(26, '\0')).Chars(45, c.city);
  b.I32(97, c.speed).U16(101, c.node).U32(103, 0x00070005);  // KB downloaded after the node
  return b.str();
}

inline std::string CallRecords(const std::vector<Call>& calls) {
  std::string out;
  for (const Call& c : calls) out += CallRecord(c);
  return out;
}

// A user of USERS.BBS.
struct User {
  std::string name;
  std::string lastDate = "03-01-26";
  std::uint16_t msgsPosted = 0;
  std::uint16_t security = 10;
  std::uint32_t timesCalled = 0;
  std::int32_t uploads = 0;
  std::int32_t downloads = 0;
  std::int32_t uploadKB = 0;
  std::int32_t downloadKB = 0;
  std::string firstDate = "01-15-20";
  std::string birthDate = "07-01-80";
  // The dates as ProBoard writes them from 2000 on: a length byte of 9, the
  // year's last digit lost to the next field.
  bool firstYearLost = false;
  bool birthYearLost = false;
};

inline std::string UserRecord(const User& u) {
  ByteBuilder b(1016, '\x5a');  // filler where the scan must not look
  b.Pascal(0, u.name)
      .Pascal(425, u.lastDate)
      .U16(448, u.msgsPosted)
      .U16(450, u.security)
      .U32(456, u.timesCalled)
      .I32(460, u.uploads)
      .I32(464, u.downloads)
      .I32(468, u.uploadKB)
      .I32(472, u.downloadKB)
      .Pascal(887, u.firstDate)
      .Pascal(896, u.birthDate)
      .U8(905, ' ');
  if (u.firstYearLost) b.U8(887, 9);
  if (u.birthYearLost) b.U8(896, 9);
  return b.str();
}

inline std::string UserRecords(const std::vector<User>& users) {
  std::string out;
  for (const User& u : users) out += UserRecord(u);
  return out;
}

// A record of USERSPB.BBS: the name field (36 bytes) and the online minutes;
// the other bytes `filler`.
inline std::string ExtUserRecord(std::string_view name36, std::int32_t minutes,
                                 char filler = '\x11') {
  ByteBuilder b(711, filler);
  b.Chars(0, std::string(36, '\0')).Chars(0, name36).I32(301, minutes);
  return b.str();
}

}  // namespace korvan::testing
