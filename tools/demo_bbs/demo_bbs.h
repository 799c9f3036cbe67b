#pragma once
// The demo BBS generator: writes a complete ProBoard data tree with users,
// a call log, the time log and the area files, all dated relative to "today".
//
// Layout under the output directory:
//   <out>/BBS/          CONFIG.PRO LIMITS.PRO TIMELOG.PRO AKA.PRO BINLOG.PB
//                       FGROUPS.PB FILECFG.PRO FILESIDX.PB MGROUPS.PB MSGAREAS.PB
//   <out>/BBS/MSGBASE/  USERS.BBS USERSPB.BBS
// CONFIG.PRO names the user-file directory as D:\BBS\MSGBASE\, so the tree is
// used with PROBOARD=<out>/BBS and KORVAN_DRIVE_D=<out>.
//
// The output depends only on the options: the same seed, counts and today give
// the same bytes.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"

namespace korvan::demo {

// A calendar day as a count of days since 1970-01-01 and back.
struct CivilDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
};
std::int64_t DaysFromCivil(const CivilDate& date);
CivilDate CivilFromDays(std::int64_t days);

struct DemoOptions {
  std::filesystem::path out = "demo-bbs";
  std::int64_t users = 300;
  std::int64_t calls = 40000;
  std::uint64_t seed = 1;
  int nodes = 4;
  CivilDate today;
  // The calls of today end before this second of the day (a day in progress).
  int todayEndSecond = 18 * 3600;
  // When not empty, a DOOR32.SYS for a demo caller is written there.
  std::filesystem::path dropfileDir;
};

// What was made, for the closing lines of the program.
struct DemoSummary {
  std::filesystem::path proboardDir;  // <out>/BBS
  std::filesystem::path driveD;       // <out>
  std::string bbsName;
  std::string sysopName;
  std::string staffNames;      // the co-sysops, joined by ", "
  std::string demoCallerName;  // the DOOR32.SYS caller (also chosen without one)
  std::string birthdayTodayName;
  int nodes = 0;
  std::int64_t users = 0;
  std::int64_t calls = 0;
  std::int64_t indexedFiles = 0;
};

// Parses the command line (without the program name). `helpWanted` is set for
// --help; the options keep their defaults where no option is given, except
// `today`, which the caller fills from the clock when `todayGiven` is false.
Status ParseDemoOptions(std::span<const std::string_view> args, DemoOptions& options,
                        bool& todayGiven, bool& helpWanted);
std::string DemoUsage();

Status GenerateDemoBbs(const DemoOptions& options, DemoSummary& summary);

}  // namespace korvan::demo
