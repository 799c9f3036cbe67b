// The export of damaged data: korvan.json meets docs/korvan.schema.json
// whatever the snapshot or ProBoard's files hold.
//
// An input that begins with 'A' is a ProBoard tree (the parts after it
// between "\xff\xfeFILE" marks are the files of the bbs_tree target, in its
// order), analysed, saved and exported as MAINT does. Any other input is a
// snapshot (the parts between "\xff\xfeSNAP" marks are KORVAN.$$1 ..
// KORVAN.$16, KORVAN.$$$, KORVAN.$17 and KORVAN.$18, then LIMITS.PRO,
// TIMELOG.PRO and AKA.PRO, which a door session reads afresh), loaded and
// exported as EXPORT does. Either way the export succeeds and its korvan.json is valid.

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "export/export.h"
#include "fuzz_support.h"
#include "store/snapshot.h"
#include "support/json_schema.h"

namespace korvan::fuzz {
namespace {

const testing::JsonSchema& Schema() {
  static const testing::JsonSchema schema = [] {
    std::ifstream in(KORVAN_SCHEMA_PATH, std::ios::binary);
    testing::JsonSchema loaded(nlohmann::json::parse(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())));
    Require(loaded.SchemaFaults().empty());
    return loaded;
  }();
  return schema;
}

// The export of the snapshot in `a`'s program directory; its korvan.json
// meets the schema.
void ExportAndCheck(AnalysisRun& a) {
  const StoredSnapshot stored = ReadStoredSnapshot(a.run);
  ProBoardSystem system;
  system.config = a.system.config;
  Statistics stats;
  SetStartValues(stats);
  Require(ReadLimits(a.run, system).ok());
  TakeLevelsOfLimits(system, stats.system);
  Require(ReadTimeLog(a.run, system).ok());
  Require(ReadAkas(a.run, system).ok());
  const LoadedParts parts = ApplyStoredSnapshot(a.run, stored, stats);
  ExportResult result;
  Require(WriteExport(a.run, a.settings, system, stats,
                      {stored.updateText, parts.callLogRecords, parts.history}, result)
              .ok());
  std::ifstream in(result.directory + "/korvan.json", std::ios::binary);
  const nlohmann::json document = nlohmann::json::parse(
      std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  const std::vector<std::string> errors = Schema().Check(document);
  if (!errors.empty()) {
    for (const std::string& error : errors)
      std::fprintf(stderr, "korvan.json: %s\n", error.c_str());
    std::abort();
  }
}

void Run(std::string_view input) {
  const std::string dir = FreshDir("export");
  if (!input.empty() && input[0] == 'A') {
    WriteTree(dir, input.substr(1));
    AnalysisRun a(dir);
    Require(ReadProBoardConfig(a.run, a.system.config).ok());
    if (!RunAnalysisSequence(a.Input(), a.Results(), a.terminal).ok()) return;  // no USERS.BBS
    Require(SaveSnapshot(a.run, a.stats).ok());
    ExportAndCheck(a);
    return;
  }
  std::vector<std::string> names;
  for (const SnapshotFile& f : kSnapshotFiles) names.emplace_back(f.name);
  names.emplace_back(kUpdateStampName);
  names.emplace_back(kWideFileName);
  names.emplace_back(kHistoryFileName);
  for (const char* name : {"LIMITS.PRO", "TIMELOG.PRO", "AKA.PRO"}) names.emplace_back(name);
  const std::vector<std::string_view> parts = Split(input, std::string_view("\xff\xfeSNAP", 6));
  for (std::size_t i = 0; i < parts.size() && i < names.size(); ++i) {
    WriteFile(dir + names[i], parts[i]);
  }
  AnalysisRun a(dir);
  ExportAndCheck(a);
}

}  // namespace
}  // namespace korvan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvan::fuzz::Run(korvan::fuzz::AsText(data, size));
  return 0;
}
