#pragma once
// The BBS drop files: DOOR32.SYS, EXITINFO.BBS, DOOR.SYS and DORINFOn.DEF.
//
// A pure parser from a drop file's bytes to a DropInfo, and a finder that
// locates, reads and parses the drop file of a session. The text formats
// are read tolerantly: lines end in LF or CR LF, blank lines keep their line
// number, missing lines give the defaults, overlong lines are cut, numbers
// are read from their leading digits. Values that no real session can have
// (negative or huge minutes, a silly screen length, negative counters) are
// clamped.

#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "dropfile/caller_counters.h"
#include "host/dos_path.h"

namespace korvan::doorkit {

enum class DropFormat { kDoor32, kExitInfo, kDoorSys, kDorInfo };

// What a drop file tells about the caller and the line.
struct DropInfo {
  DropFormat format = DropFormat::kDoor32;
  std::string path;        // the host path of the drop file read
  std::string callerName;  // at most 35 characters, case as given
  bool ansiFlag = false;
  bool avatarFlag = false;
  CallerCounters callerCounters;
  // The file carries the caller's counters (DOOR.SYS, EXITINFO.BBS); a
  // DOOR32.SYS or DORINFOn.DEF carries none, and its counters are 0.
  bool hasCounters = false;
  std::optional<int> minutesLeft;  // none when the file carries none
  int screenLength = 24;
  int commType = 0;      // DOOR32.SYS line 1
  long commHandle = -1;  // DOOR32.SYS line 2
  // The drop file says the caller sits at the BBS's own console (DOOR32.SYS
  // comm type 0 with handle 0, COM0 in DOOR.SYS or DORINFO, baud 0 in
  // EXITINFO.BBS). Only then may output be translated for a UTF-8 terminal.
  bool localLine = false;
};

// The caller's name holds at most this many characters.
constexpr std::size_t kCallerNameLength = 35;
// Minutes left are clamped to 0 .. one day.
constexpr int kMaxMinutesLeft = 24 * 60;
// Screen lengths outside 5 .. 255 are taken as the default.
constexpr int kDefaultScreenLength = 24;

// The two sizes of EXITINFO.BBS: the later form with 32-bit counters and the
// older one with 16-bit counters.
constexpr std::size_t kExitInfoSize = 2363;
constexpr std::size_t kExitInfoOldSize = 1493;
// Both forms begin with the connect speed, 0 for a local caller.
constexpr std::size_t kExitInfoBaud = 0;

// Parses a drop file of `format` from its bytes. DropInfo::path is left as
// it was. Only EXITINFO.BBS can fail: Damaged when it is shorter than the
// older form, and `info` is then left as it was. A DOOR32.SYS whose line 4
// begins with "WWIV" gives its time left in seconds.
Status ParseDropFile(DropFormat format, std::string_view bytes, DropInfo& info);

// Finds, reads and parses the session's drop file: the file named by
// KORVAN_DROPFILE when that is set and not empty (its last component says
// the format, compared case-insensitively: DORINFOn.DEF for any n of digits
// and letters), else the first of DOOR32.SYS, EXITINFO.BBS, DOOR.SYS,
// DORINFO1.DEF found case-insensitively in `directory` (a host path; empty
// for the current directory), and after them the most recently written
// other DORINFOx.DEF there. An EXITINFO.BBS too short for either of its
// forms (the 903-byte form of other BBS packages) is passed over while a
// later file of the search serves; when KORVAN_DROPFILE names one, the
// search goes on in its directory with DOOR.SYS. When EXITINFO.BBS gives no
// minutes left, they come from the newest DORINFOn.DEF in its directory.
// On failure the message is one line that says what was looked for; its
// shown message names files without their host paths.
Status ReadDropFile(const EnvLookup& env, const std::string& directory, DropInfo& info);

}  // namespace korvan::doorkit
