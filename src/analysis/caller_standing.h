#pragma once
// The caller's own standing beside the top lists.

#include <array>
#include <cstdint>

#include "dropfile/caller_counters.h"

namespace korvan {

// The caller's own standing, never stored: the place in calls, downloads,
// download KB, uploads, upload KB and messages, the caller's own counters
// (the drop file's, or those of the caller's USERS.BBS record when the drop
// file carries none) and online minutes. A fresh analysis counts it; a
// session that loaded the snapshot counts it when a screen first shows it.
struct CallerStanding {
  enum Category { kCalls, kDownloads, kDownloadKB, kUploads, kUploadKB, kMessages };
  std::array<std::int32_t, 6> callerRank{};
  std::int32_t callerOnlineMinutes = 0;
  doorkit::CallerCounters callerCounters;
  bool placesCounted = false;      // callerRank (and callerCounters) are known
  bool onlineMinutesRead = false;  // callerOnlineMinutes is known
};

}  // namespace korvan
