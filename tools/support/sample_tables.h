#pragma once
// Plausible tables of a small BBS, for the emulation tests and the PNG
// renderings of the screens: every screen gets values in every field.

#include <string>

#include "analysis/caller_standing.h"
#include "proboard/proboard_files.h"
#include "store/statistics.h"

namespace korvan::support {

struct SampleBbs {
  Statistics stats;
  ProBoardSystem system;
  CallerStanding standing;
  std::string callerName = "Mira Vandersteen";
  doorkit::CallerCounters callerCounters{212, 431, 37, 388, 15120, 151233};
};

// Today is 10 March 2024 (the sample's window of days ends there), time zone 0.
void FillSampleBbs(SampleBbs& bbs);

}  // namespace korvan::support
