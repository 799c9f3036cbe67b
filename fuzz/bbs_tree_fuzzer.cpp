// A whole ProBoard tree: the parts of the input between "\xff\xfeFILE" marks
// are CONFIG.PRO, LIMITS.PRO, TIMELOG.PRO, AKA.PRO, FGROUPS.PB, FILECFG.PRO,
// FILESIDX.PB, MGROUPS.PB, MSGAREAS.PB, MESSAGES.PB, BINLOG.PB, USERS.BBS and
// USERSPB.BBS in this order (a missing part leaves its file away). The
// analysis sequence returns ok, and its snapshot, saved and loaded into
// fresh tables, gives back the same files and the same tables. The same
// sequence on three threads, with the files cut into parts of a few records,
// gives the same outcome, screen, notes and tables.

#include "fuzz_support.h"
#include "store/snapshot.h"

namespace korvan::fuzz {
namespace {

void Run(std::string_view input) {
  const std::string dir = FreshDir("bbs");
  const std::size_t parts = WriteTree(dir, input);
  AnalysisRun a(dir);
  Require(ReadProBoardConfig(a.run, a.system.config).ok());
  Status status = RunAnalysisSequence(a.Input(), a.Results(), a.terminal);
  AnalysisRun cut(dir);
  cut.run.scanThreads = 3;
  cut.run.scanPartBytes = 3 * 200 + 11;
  Require(ReadProBoardConfig(cut.run, cut.system.config).ok());
  Status cutStatus = RunAnalysisSequence(cut.Input(), cut.Results(), cut.terminal);
  Require(cutStatus.ok() == status.ok() && cutStatus.message() == status.message());
  Require(cut.sink.bytes() == a.sink.bytes() && cut.diagnostics.str() == a.diagnostics.str());
  Require(!status.ok() || cut.stats == a.stats);
  // Only a missing USERS.BBS stops the sequence.
  if (parts <= 11) {
    Require(!status.ok());
    return;
  }
  Require(status.ok());
  RequireRankedTables(a.stats);
  Require(SaveSnapshot(a.run, a.stats).ok());
  Statistics loaded;
  SetStartValues(loaded);
  Require(LoadSnapshot(a.run, loaded).ok());
  for (std::size_t f = 0; f < kSnapshotFiles.size(); ++f) {
    Require(EncodeSnapshotFile(f, loaded) == EncodeSnapshotFile(f, a.stats));
  }
  // The snapshot holds the analysis whole, its counts wider than the
  // sixteen files' fields among them.
  Require(loaded == a.stats);
}

}  // namespace
}  // namespace korvan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvan::fuzz::Run(korvan::fuzz::AsText(data, size));
  return 0;
}
