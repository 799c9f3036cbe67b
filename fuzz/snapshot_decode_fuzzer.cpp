// One snapshot file decoded: the first byte picks the file (one of the
// sixteen, or KORVAN.$18, taken with the CRC its header names), the rest is
// its contents. What a decode makes, encoded and decoded again, stays the
// same bytes (the stored form of a table is stable).

#include "fuzz_support.h"
#include "store/snapshot.h"
#include "store/snapshot_records.h"

namespace korvan::fuzz {
namespace {

void RunHistory(Bytes contents) {
  const std::uint32_t crc = DecodeU32(contents, 12);
  Statistics stats;
  SetStartValues(stats);
  if (!DecodeHistoryFile(contents, crc, stats).empty()) return;
  const std::vector<std::uint8_t> once = EncodeHistoryFile(stats, crc);
  Require(once.size() <= kHistoryFileMaxSize);
  Statistics again;
  SetStartValues(again);
  Require(DecodeHistoryFile(once, crc, again).empty());
  Require(EncodeHistoryFile(again, crc) == once);
}

void Run(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::size_t file = data[0] % (kSnapshotFiles.size() + 1);
  Bytes contents(data + 1, size - 1);
  if (file == kSnapshotFiles.size()) {
    RunHistory(contents);
    return;
  }
  Statistics stats;
  SetStartValues(stats);
  const std::size_t taken = DecodeSnapshotFile(file, contents, stats);
  const SnapshotFile& f = kSnapshotFiles[file];
  Require(taken == std::min(f.records, contents.size() / f.recordSize));

  const std::vector<std::uint8_t> once = EncodeSnapshotFile(file, stats);
  Require(once.size() == f.recordSize * f.records);
  Statistics again;
  SetStartValues(again);
  Require(DecodeSnapshotFile(file, once, again) == f.records);
  Require(EncodeSnapshotFile(file, again) == once);
}

}  // namespace
}  // namespace korvan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvan::fuzz::Run(data, size);
  return 0;
}
