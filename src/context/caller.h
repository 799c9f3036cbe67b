#pragma once
// The caller of a door session, as the drop file gives it: built once when
// the session starts, read by the analysis, the menu and the screens. A run
// without a session (MAINT, EXCLUDE, EXPORT) has an empty one.

#include <string>

#include "dropfile/caller_counters.h"

namespace korvan {

struct Caller {
  std::string name;  // as the drop file has it (at most 35 characters)
  doorkit::CallerCounters counters;
  // The drop file carried the counters; otherwise they are taken from the
  // caller's own USERS.BBS record.
  bool hasCounters = false;
};

}  // namespace korvan
