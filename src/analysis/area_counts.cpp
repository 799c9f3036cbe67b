#include "analysis/analysis.h"
#include "analysis/scan_support.h"
#include "base/coding.h"
#include "host/dos_path.h"
#include "host/platform.h"
#include "proboard/proboard_file.h"

namespace korvan {
namespace {

// Adds to counter the records of the file whose byte at testedOffset is not
// zero. Ok and false when the file could not be opened.
Status CountRecords(const RunContext& run, std::string_view name, std::size_t recordSize,
                    std::size_t testedOffset, std::int16_t& counter, bool& opened) {
  doorkit::RecordReader reader;
  opened = OpenProBoardFile(run, doorkit::JoinDos(run.proboardDir, name), recordSize, reader).ok();
  if (!opened) return Status::Ok();
  Bytes record;
  while (reader.Next(record)) {
    if (DecodeU8(record, testedOffset) != 0) SaturatingAdd(counter, 1);
  }
  return reader.status();
}

Status CountOrDefault(const RunContext& run, std::string_view name, std::size_t recordSize,
                      std::size_t testedOffset, std::int16_t& counter, std::int16_t missing) {
  bool opened = false;
  Status status = CountRecords(run, name, recordSize, testedOffset, counter, opened);
  if (!opened) counter = missing;
  return status;
}

}  // namespace

Status CountFileGroups(const RunContext& run, SystemTables& tables) {
  // ProBoard's group record is 100 bytes, the same as MGROUPS.PB; the name
  // comes first.
  return CountOrDefault(run, "fgroups.pb", kFileGroupRecordSize, 0, tables.fileGroupCount, 1);
}

Status CountFileAreas(const RunContext& run, SystemTables& tables) {
  return CountOrDefault(run, "filecfg.pro", kFileAreaRecordSize, 81, tables.fileAreaCount, 1);
}

Status CountIndexedFiles(const RunContext& run, SystemTables& tables) {
  doorkit::RecordReader reader;
  if (!OpenProBoardFile(run, doorkit::JoinDos(run.proboardDir, "filesIdx.pb"), kFileIndexRecordSize,
                        reader)
           .ok()) {
    tables.indexedFileCount = 0;
    return Status::Ok();
  }
  tables.indexedFileCount = SaturatedCount<std::int32_t>(reader.recordCount());
  return Status::Ok();
}

Status CountMessageGroups(const RunContext& run, SystemTables& tables) {
  return CountOrDefault(run, "mgroups.pb", kMessageGroupRecordSize, 0, tables.messageGroupCount, 1);
}

Status CountMessageAreas(const RunContext& run, SystemTables& tables) {
  // MSGAREAS.PB exists only with ProBoard 2.0x; later versions keep the
  // message areas in MESSAGES.PB, where an area is defined when its name (at
  // offset 4) is not empty. MSGAREAS.PB is not tried (nor reported missing)
  // when only MESSAGES.PB exists.
  std::string messagesPath = run.paths.ForReading(doorkit::JoinDos(run.proboardDir, "messages.pb"));
  std::string areasPath = run.paths.ForReading(doorkit::JoinDos(run.proboardDir, "msgareas.pb"));
  auto exists = [](const std::string& path) {
    doorkit::FileInfo info;
    return !path.empty() && doorkit::InfoOfPath(path, true, info).ok();
  };
  bool onlyMessages = !exists(areasPath) && exists(messagesPath);
  std::int16_t& counter = tables.messageAreaCount;
  bool opened = false;
  if (!onlyMessages) {
    Status status = CountRecords(run, "msgareas.pb", kMessageAreaRecordSize, 2, counter, opened);
    if (opened) return status;
  }
  return CountOrDefault(run, "messages.pb", kMessagesRecordSize, 4, counter, 0);
}

}  // namespace korvan
