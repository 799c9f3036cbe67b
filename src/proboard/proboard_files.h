#pragma once
// What KORVAN takes from ProBoard's system files, read afresh in every run:
// CONFIG.PRO, LIMITS.PRO, TIMELOG.PRO and AKA.PRO; their readers, and the
// record sizes of every ProBoard file KORVAN reads.
//
// A reader reads its file once, whole records in file order; a tail shorter
// than one record is ignored (and reported on run.diagnostics). A file that
// cannot be opened leaves its results at their start values (and is
// reported on run.diagnostics), except CONFIG.PRO. A non-ok Status is an I/O
// error that ends the run; its message names the file.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"
#include "context/run_context.h"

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

// Record sizes of the files read.
constexpr std::size_t kConfigRecordSize = 2000;
constexpr std::size_t kLimitsRecordSize = 28;
constexpr std::size_t kTimeLogRecordSize = 345;
constexpr std::size_t kTimeLogProBoardRecordSize = 447;  // ProBoard 2.2's, 345 of them read
constexpr std::size_t kAkaRecordSize = 8;
constexpr std::size_t kFileGroupRecordSize = 100;
constexpr std::size_t kFileAreaRecordSize = 266;
constexpr std::size_t kFileIndexRecordSize = 15;
constexpr std::size_t kMessageGroupRecordSize = 100;
constexpr std::size_t kMessageAreaRecordSize = 300;
constexpr std::size_t kMessagesRecordSize = 500;
constexpr std::size_t kCallRecordSize = 200;
constexpr std::size_t kUserRecordSize = 1016;
constexpr std::size_t kExtUserRecordSize = 711;

// CONFIG.PRO: the last record of the file. A file that cannot be opened is
// an error (it names the user files' directory); everything is then empty.
Status ReadProBoardConfig(const RunContext& run, ProBoardConfig& config);

// LIMITS.PRO: records 1..34 into LimitsTable (further records are not
// read).
Status ReadLimits(const RunContext& run, ProBoardSystem& system);

// TIMELOG.PRO: the last record into TimeLogRecord, the hour slots of every
// record summed into onlineHours. Records of 345 bytes, or of ProBoard 2.2's
// 447 (the first 345 of each read) in a file of whole 447-byte records.
Status ReadTimeLog(const RunContext& run, ProBoardSystem& system);
// The record size TIMELOG.PRO at `dosPath` is read in: 447 for a file of
// whole 447-byte records (and not of whole 345-byte ones), else 345.
std::size_t TimeLogRecordSize(const RunContext& run, std::string_view dosPath);

// AKA.PRO: records into AkaTable from entry 0 (at most 11).
Status ReadAkas(const RunContext& run, ProBoardSystem& system);

}  // namespace korvan
