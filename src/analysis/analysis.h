#pragma once
// The analysis of ProBoard's files: the area and file-base counts, the call
// log scan, the two user scans, and the analysis sequence that runs them and
// the readers of the system files (proboard/proboard_files.h) in their fixed
// order.
//
// Every reader reads its file once, whole records in file order; a tail
// shorter than one record is ignored (and reported on run.diagnostics). A
// ProBoard file that cannot be opened leaves its results at their start
// values (and is reported on run.diagnostics), except USERS.BBS, without
// which the user scan fails. A non-ok Status is an I/O error that ends the
// run; its message names the file.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/caller_standing.h"
#include "analysis/exclusion.h"
#include "base/status.h"
#include "context/run_context.h"
#include "context/settings.h"
#include "proboard/proboard_files.h"
#include "store/statistics.h"
#include "terminal/terminal.h"

namespace korvan {

// What the scans of the users and the analysis sequence read: the run (with
// the caller of a door session, empty outside one), the sysop's settings and
// the exclusion list.
struct AnalysisInput {
  const RunContext& run;
  const Settings& settings;
  const ExcludeTable& exclude;
};

// The tables they fill: ProBoard's system files as read (the scans of the
// users take the sysop's name from there), the statistics and the caller's
// standing; and, for the exclusion list of EXCLUDE, the users whose level is
// at least excludeSecurity (names as stored, in file order) when it is set.
struct AnalysisResults {
  ProBoardSystem& system;
  Statistics& stats;
  CallerStanding& standing;
  std::vector<std::string>* usersToExclude = nullptr;
};

// The security levels of the system tables from the records of LIMITS.PRO
// (ReadLimits), and the calls of TIMELOG.PRO (ReadTimeLog).
void TakeLevelsOfLimits(const ProBoardSystem& system, SystemTables& tables);
void TakeTimeLogCalls(const ProBoardSystem& system, SystemTables& tables);

// The counts of FGROUPS.PB, FILECFG.PRO, FILESIDX.PB, MGROUPS.PB and
// MSGAREAS.PB (or, where that does not exist, MESSAGES.PB) into the system
// tables.
Status CountFileGroups(const RunContext& run, SystemTables& tables);
Status CountFileAreas(const RunContext& run, SystemTables& tables);
Status CountIndexedFiles(const RunContext& run, SystemTables& tables);
Status CountMessageGroups(const RunContext& run, SystemTables& tables);
Status CountMessageAreas(const RunContext& run, SystemTables& tables);

// The day starts of RecentTable entries 1..29 from run.runDate: entry 28 is
// today 00:00:00, entry 29 tomorrow. A run date outside 1970..2038 builds the
// window from the count 0.
void SetUpDayWindow(const RunContext& run, CallLogTables& tables);

// BINLOG.PB into the call log's tables (after SetUpDayWindow): calls per
// month and node group, per month of every year, per speed (and of each
// other speed), per day of the window, the last 29 callers, the first and
// last call, the days of each month between them, and the online time, and
// the records: the calls by weekday and hour, the busiest day, the longest
// call and the most calls of one user in one day. Progress on row 1. A
// missing file is skipped.
Status ScanCallLog(const RunContext& run, CallLogTables& tables, doorkit::Terminal& terminal);

// USERS.BBS (run.userFileDir) into stats.users, reading the levels of
// stats.system: totals, call buckets, the users of each level, new users,
// ages, birthdays, the caller's places (and counters, see CountCallerPlaces)
// and seven top lists; the users to exclude when out.usersToExclude is set.
// Progress on row 2. A missing USERS.BBS is an error.
Status ScanUsers(const AnalysisInput& in, const AnalysisResults& out, doorkit::Terminal& terminal);

// USERSPB.BBS (run.userFileDir) into stats.online: TopOnlineTime,
// totalOnlineMinutes, and the caller's online minutes. Progress on row 3. A
// missing file is skipped.
Status ScanExtendedUsers(const AnalysisInput& in, const AnalysisResults& out,
                         doorkit::Terminal& terminal);

// The caller's own rows for a session that did not scan the user files
// (DIRECT, or "N" at the prompt), each in one pass over its file, with
// nothing on the screen. CountCallerPlaces: the caller's place in the six
// categories over USERS.BBS, the users whose value is at least the caller's
// (the caller and every tie counted), as ScanUsers counts them; when the
// drop file carries no counters, the caller's own counters are those of the
// caller's record (the first whose trimmed name equals the caller's without
// regard to case), and a caller not found keeps the drop file's (zeros).
// ReadCallerOnlineMinutes: the online minutes of the caller's (last) record
// of USERSPB.BBS. Either marks its part of `standing` known, also when the
// file cannot be read (the values then stay as they were).
Status CountCallerPlaces(const RunContext& run, CallerStanding& standing);
Status ReadCallerOnlineMinutes(const RunContext& run, CallerStanding& standing);

// The analysis in its fixed order: SetUpDayWindow; CountFileGroups,
// CountFileAreas, CountIndexedFiles, CountMessageGroups, CountMessageAreas;
// ReadLimits (and TakeLevelsOfLimits), ReadTimeLog (and TakeTimeLogCalls;
// then the foreground in textColor, whether or not the file could be read);
// ScanCallLog; ScanUsers; ScanExtendedUsers; ReadAkas. Stops at the first
// error.
//
// With run.scanThreads above 1 the call log and the two user files are cut
// into parts (scan_parts.h) that threads scan side by side, the main thread
// among them, each part into tables of its own, merged in file order at the
// end. The terminal's bytes and the diagnostics go out as the sequence above
// writes them, each part's as soon as it and those before it are done, and
// the door session is served meanwhile: a hang-up ends the scans within a
// second (AnalysisAbandoned). The run's output and its tables are those of
// the sequence above, whatever the number of threads.
Status RunAnalysisSequence(const AnalysisInput& in, const AnalysisResults& out,
                           doorkit::Terminal& terminal);

}  // namespace korvan
