#pragma once
// What KORVAN takes from ProBoard's system files, read afresh in every run:
// CONFIG.PRO, LIMITS.PRO, TIMELOG.PRO and AKA.PRO.

#include <array>
#include <cstdint>
#include <string>

namespace korvan {

// Texts end at their field's first NUL (old bytes after it are not part of
// the text).
struct ProBoardConfig {
  std::string sysopName;       // offset 81, 36 bytes
  std::string userFileDir;     // offset 239
  std::int16_t nodeCount = 0;  // offset 444
  std::string bbsName;         // offset 1354, 36 bytes
  std::string locationText;    // offset 1550, 36 bytes
  std::string phoneText;       // offset 1586, 26 bytes
};

struct LimitsRecord {
  std::uint16_t level = 0;         // offset 0; 0 ends the list on the limits screen
  std::int16_t timeLimit = 0;      // offset 2
  std::int16_t downloadLimit = 0;  // offset 4
  std::string groupText;           // offset 8, 6 bytes
  std::uint8_t uploadPercent = 0;  // offset 16
};
// Entries 1..34.
using LimitsTable = std::array<LimitsRecord, 35>;

struct TimeLogRecord {
  std::int16_t count = 0;
  std::array<std::int32_t, 25> hourMinutes{};  // slots 1..24
  std::array<std::int32_t, 8> dayMinutes{};    // slots 1..7
  std::array<std::int32_t, 54> weekMinutes{};  // slots 1..53
  std::int32_t calls = 0;
};

struct AkaAddress {
  std::int16_t zone = 0;
  std::int16_t net = 0;
  std::int16_t node = 0;
  std::int16_t point = 0;
};
using AkaTable = std::array<AkaAddress, 11>;

struct ProBoardSystem {
  ProBoardConfig config;
  LimitsTable limits{};
  TimeLogRecord timeLog;
  double onlineHours = 0;
  AkaTable akas{};
};

}  // namespace korvan
