/*
 * Reads four ProBoard system files into KORVAN's structures, each by the same route:
 * OpenProBoardFile sets up a RecordReader, Next hands out one record at a time, and a decoder
 * takes the fields from their fixed offsets. Only ReadProBoardConfig passes a failed open on; the
 * other readers return Ok then, because the run can go on without their tables. Next also ends its
 * loop on a read error, so the reader's status is asked after the loop.
 */
#include "base/coding.h"
#include "host/platform.h"
#include "proboard/proboard_file.h"
#include "proboard/proboard_files.h"

namespace korvan {
namespace {

// CONFIG.PRO: the user-file directory is a NUL-terminated text of at most
// 255 characters from offset 239.
constexpr std::size_t kUserFileDirOffset = 239;
constexpr std::size_t kUserFileDirWidth = 255;

ProBoardConfig DecodeConfig(Bytes r) {
  ProBoardConfig config;
  config.sysopName = DecodeCString(r, 81, 36);
  config.userFileDir = DecodeCString(r, kUserFileDirOffset, kUserFileDirWidth);
  config.nodeCount = DecodeI16(r, 444);
  config.bbsName = DecodeCString(r, 1354, 36);
  config.locationText = DecodeCString(r, 1550, 36);
  config.phoneText = DecodeCString(r, 1586, 26);
  return config;
}

LimitsRecord DecodeLimits(Bytes r) {
  LimitsRecord limits;
  limits.level = DecodeU16(r, 0);
  limits.timeLimit = DecodeI16(r, 2);
  limits.downloadLimit = DecodeI16(r, 4);
  limits.groupText = DecodeCString(r, 8, 6);
  limits.uploadPercent = DecodeU8(r, 16);
  return limits;
}

TimeLogRecord DecodeTimeLog(Bytes r) {
  TimeLogRecord log;
  log.count = DecodeI16(r, 0);
  // The slots count from 1, so the offsets are those of a slot 0 that is not read: hour 1 is at 5
  // and hour 24 at 97, day 1 follows at 101, week 1 at 129 and week 53 at 337. The calls at 341
  // then end the 345 bytes.
  for (std::size_t n = 1; n <= 24; ++n) log.hourMinutes[n] = DecodeI32(r, 1 + 4 * n);
  for (std::size_t n = 1; n <= 7; ++n) log.dayMinutes[n] = DecodeI32(r, 97 + 4 * n);
  for (std::size_t n = 1; n <= 53; ++n) log.weekMinutes[n] = DecodeI32(r, 125 + 4 * n);
  log.calls = DecodeI32(r, 341);
  return log;
}

}  // namespace

Status ReadProBoardConfig(const RunContext& run, ProBoardConfig& config) {
  config = ProBoardConfig{};
  doorkit::RecordReader reader;
  Status opened =
      OpenProBoardFile(run, ProBoardPath(run, "CONFIG.PRO"), kConfigRecordSize, reader, true);
  if (!opened.ok()) return opened;
  Bytes record;
  while (reader.Next(record)) config = DecodeConfig(record);
  return reader.status();
}

Status ReadLimits(const RunContext& run, ProBoardSystem& system) {
  doorkit::RecordReader reader;
  if (!OpenProBoardFile(run, ProBoardPath(run, "limits.pro"), kLimitsRecordSize, reader).ok()) {
    return Status::Ok();
  }
  Bytes record;
  // The size test stands before Next, so no record is taken once entry 34 is filled. Entry 0 keeps
  // its start values.
  for (std::size_t i = 1; i < system.limits.size() && reader.Next(record); ++i) {
    system.limits[i] = DecodeLimits(record);
  }
  return reader.status();
}

// ProBoard 2.2 writes TIMELOG.PRO in records of 447 bytes: the 345 read
// here, then the days active and 100 spare bytes.
std::size_t TimeLogRecordSize(const RunContext& run, std::string_view dosPath) {
  const std::string host = run.paths.ForReading(dosPath);
  doorkit::FileInfo info;
  // Without a regular file to measure, the plain size is returned; the open in ReadTimeLog then
  // deals with the path.
  if (host.empty() || !doorkit::InfoOfPath(host, true, info).ok() || !info.regular) {
    return kTimeLogRecordSize;
  }
  const std::uint64_t size = info.size;
  // A single 447-byte record leaves 102 over when divided by 345, so it is read as 447. A size
  // that both divide, such as 51405 (115 or 149 records), stays with 345.
  if (size != 0 && size % kTimeLogProBoardRecordSize == 0 && size % kTimeLogRecordSize != 0) {
    return kTimeLogProBoardRecordSize;
  }
  return kTimeLogRecordSize;
}

Status ReadTimeLog(const RunContext& run, ProBoardSystem& system) {
  doorkit::RecordReader reader;
  Status status;
  const std::string path = ProBoardPath(run, "timelog.pro");
  if (OpenProBoardFile(run, path, TimeLogRecordSize(run, path), reader).ok()) {
    Bytes record;
    while (reader.Next(record)) {
      // Each record replaces timeLog but adds to onlineHours: 90 minutes in a slot add 1.5. The
      // sum is not reset here, so a second call on the same system would count the hours twice.
      system.timeLog = DecodeTimeLog(record);
      for (std::size_t n = 1; n <= 24; ++n) {
        system.onlineHours += static_cast<double>(system.timeLog.hourMinutes[n]) / 60.0;
      }
    }
    status = reader.status();
  }
  return status;
}

Status ReadAkas(const RunContext& run, ProBoardSystem& system) {
  doorkit::RecordReader reader;
  if (!OpenProBoardFile(run, ProBoardPath(run, "aka.pro"), kAkaRecordSize, reader).ok()) {
    return Status::Ok();
  }
  Bytes record;
  for (std::size_t i = 0; i < system.akas.size() && reader.Next(record); ++i) {
    system.akas[i] = AkaAddress{DecodeI16(record, 0), DecodeI16(record, 2), DecodeI16(record, 4),
                                DecodeI16(record, 6)};
  }
  return reader.status();
}

}  // namespace korvan
