// The previous korvan.json of an export directory: the input is the file's
// bytes, read as the rank movement reads them. Whatever they hold, the
// reader keeps at most fifteen places of a known list, each ranked 1..15, and
// nothing at all from a document it refuses.

#include "export/json_document.h"
#include "fuzz_support.h"

namespace korvan::fuzz {
namespace {

void Run(std::string_view input) {
  PreviousExport previous = ReadPreviousExport(input);
  if (!previous.refused.empty()) Require(previous.ranks.empty() && previous.exportTime.empty());
  for (const auto& [id, places] : previous.ranks) {
    bool known = false;
    for (const TopListKind& kind : kTopListKinds) known = known || kind.screen->id == id;
    Require(known && places.size() <= 15);
    for (const auto& [name, rank] : places) Require(rank >= 1 && rank <= 15);
  }
}

}  // namespace
}  // namespace korvan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvan::fuzz::Run(korvan::fuzz::AsText(data, size));
  return 0;
}
