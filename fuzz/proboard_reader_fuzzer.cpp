// One ProBoard system file fed whole: the input is the file, read through
// the reader's public function on a tree in the scratch directory. Which
// reader is chosen when the target is built (KORVAN_FUZZ_READER).
//
// Whatever the bytes, a reader of a regular file returns ok (a tail shorter
// than a record is ignored) and keeps to its tables.

#include "fuzz_support.h"
#include "store/snapshot_records.h"

namespace korvan::fuzz {
namespace {

// The build pastes KORVAN_FUZZ_READER after "Reader::", so it must be one of these bare names,
// such as kUsers; anything else does not compile.
enum class Reader { kConfig, kLimits, kTimeLog, kAka, kAreaCounts, kCallLog, kUsers, kExtUsers };
constexpr Reader kReader = Reader::KORVAN_FUZZ_READER;

// Writes the input under the name the chosen reader looks for, runs that reader and checks what it
// left in `a`. The directory is emptied first, so no file of an earlier input can be read by
// mistake.
void Run(std::string_view input) {
  const std::string dir = FreshDir("tree");
  AnalysisRun a(dir);
  Status status;
  std::uint64_t records = 0;
  switch (kReader) {
    case Reader::kConfig:
      WriteFile(dir + "CONFIG.PRO", input);
      status = ReadProBoardConfig(a.run, a.system.config);
      Require(a.system.config.sysopName.size() <= 36 && a.system.config.bbsName.size() <= 36);
      // A std::string can carry NUL bytes, but a path passed on as a C string ends at the first
      // one.
      Require(a.system.config.userFileDir.find('\0') == std::string::npos);
      break;
    case Reader::kLimits:
      WriteFile(dir + "LIMITS.PRO", input);
      status = ReadLimits(a.run, a.system);
      TakeLevelsOfLimits(a.system, a.stats.system);
      Require(a.system.limits[0].level == 0);
      break;
    case Reader::kTimeLog:
      WriteFile(dir + "TIMELOG.PRO", input);
      status = ReadTimeLog(a.run, a.system);
      break;
    case Reader::kAka:
      WriteFile(dir + "AKA.PRO", input);
      status = ReadAkas(a.run, a.system);
      break;
    case Reader::kAreaCounts: {
      // The same bytes as each of the counted files; the first byte decides
      // whether the message areas come from MSGAREAS.PB or MESSAGES.PB.
      for (const char* name : {"FGROUPS.PB", "FILECFG.PRO", "FILESIDX.PB", "MGROUPS.PB"}) {
        WriteFile(dir + name, input);
      }
      // A first byte of 'A' (0x41, low bit set) gives MSGAREAS.PB; an empty input gives
      // MESSAGES.PB. The other file stays absent.
      const bool oldAreas = !input.empty() && (input[0] & 1) != 0;
      WriteFile(dir + (oldAreas ? "MSGAREAS.PB" : "MESSAGES.PB"), input);
      for (auto count : {CountFileGroups, CountFileAreas, CountIndexedFiles, CountMessageGroups,
                         CountMessageAreas}) {
        // Checked inside the loop because the next count overwrites `status`.
        status = count(a.run, a.stats.system);
        Require(status.ok());
      }
      const SystemTotals t = TotalsOf(a.stats);
      Require(t.fileGroupCount >= 0 && t.fileAreaCount >= 0 && t.messageGroupCount >= 0 &&
              t.messageAreaCount >= 0);
      // The division drops a partial last record, and a negative count would turn into a huge
      // number and fail here.
      Require(static_cast<std::size_t>(t.indexedFileCount) == input.size() / kFileIndexRecordSize);
      break;
    }
    case Reader::kCallLog: {
      WriteFile(dir + "BINLOG.PB", input);
      // Sets up the day window before the scan, whose counts per day are summed below.
      SetUpDayWindow(a.run, a.stats.callLog);
      status = ScanCallLog(a.run, a.stats.callLog, a.terminal);
      records = input.size() / kCallRecordSize;
      // Entry 14 holds the total over the whole log, so it must equal the number of complete
      // records.
      Require(a.stats.callLog.callsBySpeed[14] == static_cast<std::int32_t>(records));
      std::uint64_t dayCalls = 0;
      for (std::size_t d = 1; d <= 28; ++d) {
        dayCalls += static_cast<std::uint64_t>(a.stats.callLog.recent[d].dayCalls);
      }
      // An upper bound only: a record may be left out of the 28 days.
      Require(dayCalls <= records);
      std::uint64_t hourCalls = 0;
      for (const auto& day : a.stats.callLog.records.callsByWeekdayHour) {
        for (std::int32_t calls : day) hourCalls += static_cast<std::uint64_t>(calls);
      }
      Require(hourCalls <= records);
      Require(static_cast<std::uint64_t>(a.stats.callLog.records.busiestDayCalls) <= records);
      Require(a.stats.callLog.records.mostCalls <= a.stats.callLog.records.busiestDayCalls);
      // A day has 24 * 60 * 60 = 86400 seconds, so 86399 is the longest call accepted.
      Require(a.stats.callLog.records.longestCallSeconds < 86400);
      break;
    }
    case Reader::kUsers: {
      WriteFile(dir + "USERS.BBS", input);
      // Replaces the kMaint mode set by AnalysisRun; mode and caller must be in place before
      // a.Input() hands the run to the scan.
      a.run.mode = RunMode::kExclude;
      a.run.caller.name = "Anna Berg";
      a.run.caller.counters.calls = 5;
      status = ScanUsers(a.Input(), a.Results(), a.terminal);
      records = input.size() / kUserRecordSize;
      Require(static_cast<std::uint64_t>(a.stats.users.userCount) == records);
      RequireRankedTables(a.stats);
      {
        const SystemTotals t = TotalsOf(a.stats);
        // The first term is widened so that the whole sum is done in 64 bits and cannot overflow.
        std::int64_t bucketed = std::int64_t{t.usersByCalls[0]} + t.usersByCalls[1] +
                                t.usersByCalls[2] + t.usersByCalls[3] + t.usersByCalls[4] +
                                t.usersByCalls[5] + t.usersByCalls[6];
        Require(bucketed <= t.userCount);
      }
      break;
    }
    // No USERS.BBS is written here, so the scan starts from the tables as SetStartValues left
    // them.
    case Reader::kExtUsers:
      WriteFile(dir + "USERSPB.BBS", input);
      a.run.caller.name = "Anna Berg";
      status = ScanExtendedUsers(a.Input(), a.Results(), a.terminal);
      RequireRankedTables(a.stats);
      break;
  }
  Require(status.ok());
}

}  // namespace
}  // namespace korvan::fuzz

// Runs many times in one process; `a` is built anew for each input, and a failed check ends the
// process through abort, not through the return value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvan::fuzz::Run(korvan::fuzz::AsText(data, size));
  return 0;
}
