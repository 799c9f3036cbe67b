// LoadSnapshot over a program directory made from the input: the parts
// between "\xff\xfeSNAP" marks are KORVAN.$$1 .. KORVAN.$16, the update
// stamp KORVAN.$$$, the journal KORVAN.JNL, KORVAN.$17 and KORVAN.$18, in
// this order (a missing part leaves its file away). The load is always ok, and the stamp is at most
// 30 characters.

#include "fuzz_support.h"
#include "store/snapshot.h"

namespace korvan::fuzz {
namespace {

void Run(std::string_view input) {
  const std::string dir = FreshDir("snapshot");
  std::vector<std::string> names;
  for (const SnapshotFile& f : kSnapshotFiles) names.emplace_back(f.name);
  names.emplace_back(kUpdateStampName);
  names.emplace_back(kSnapshotJournalName);
  names.emplace_back(kWideFileName);
  names.emplace_back(kHistoryFileName);
  std::vector<std::string_view> parts = Split(input, std::string_view("\xff\xfeSNAP", 6));
  for (std::size_t i = 0; i < parts.size() && i < names.size(); ++i) {
    WriteFile(dir + names[i], parts[i]);
  }
  AnalysisRun a(dir);
  Statistics stats;
  SetStartValues(stats);
  Require(LoadSnapshot(a.run, stats).ok());
  std::string stamp = ReadUpdateStamp(a.run);
  Require(stamp.size() <= kUpdateStampLength);
}

}  // namespace
}  // namespace korvan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvan::fuzz::Run(korvan::fuzz::AsText(data, size));
  return 0;
}
