#pragma once
// KORVAN.CFG: the sysop's settings, KEY=value lines in the program directory.

#include <cstdint>
#include <string_view>

#include "context/run_context.h"
#include "context/settings.h"
#include "terminal/terminal.h"

namespace korvan {

enum class ConfigOutcome {
  kRead,        // read, or missing (every setting keeps its start value)
  kUnknownKey,  // stopped at a key that is not KORVAN.CFG's (its message written); the
                // lines before it count
  kUnreadable,  // it exists but cannot be opened or read (said on run.alerts); every
                // setting keeps its start value
  kMalformed,   // a malformed line: its three message lines are written, the program ends
};

// Reads programDir + "korvan.cfg" into `settings`. Messages go to `terminal`
// (in door mode the malformed-line message names the file KORVAN.CFG, else
// by its path) and, each after "KORVAN: ", to run.alerts.
ConfigOutcome ReadConfigFile(const RunContext& run, Settings& settings,
                             doorkit::Terminal& terminal);

// An optional "+" or "-", then decimal digits or "$" and hexadecimal digits,
// as the whole value; anything else, and a number outside the 32-bit signed
// range, is 0.
std::int32_t ConvertNumber(std::string_view value);

}  // namespace korvan
