// KORVAN.EXC: the input is the file, loaded from the program directory and
// then asked for a few names.

#include "analysis/exclusion.h"
#include "fuzz_support.h"

namespace korvan::fuzz {
namespace {

void Run(std::string_view input) {
  const std::string dir = FreshDir("exc");
  WriteFile(dir + "KORVAN.EXC", input);
  AnalysisRun a(dir);
  ExcludeTable table;
  Require(LoadExclusionList(a.run, table).ok());
  for (const std::string& entry : table.entries) Require(entry.size() <= kExcludeNameLength);
  ExclusionLookup lookup(table);
  // Every loaded entry is excluded by its own name.
  for (const std::string& entry : table.entries) {
    if (entry.find_first_not_of(' ') == std::string::npos) continue;
    Require(lookup.IsExcluded(entry));
  }
  (void)lookup.IsExcluded("Anna Berg");
  (void)lookup.IsExcluded("");
}

}  // namespace
}  // namespace korvan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvan::fuzz::Run(korvan::fuzz::AsText(data, size));
  return 0;
}
