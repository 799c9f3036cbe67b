#pragma once
// KORVAN.CFG: the sysop's settings, KEY=value lines in the program directory.

#include <cstdint>
#include <optional>
#include <string>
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

// The host path of KORVAN.CFG: programDir + "korvan.cfg", matched in any
// case.
std::string ConfigFilePath(const RunContext& run);

// Reads programDir + "korvan.cfg" into `settings`. Messages go to `terminal`
// (in door mode the malformed-line message names the file KORVAN.CFG, else
// by its path) and, each after "KORVAN: " and naming the file by its path,
// to run.alerts: the unknown key in one plain line, and a line for each
// numeric key whose value is no number (which counts as 0, and is no fault
// of the file).
ConfigOutcome ReadConfigFile(const RunContext& run, Settings& settings,
                             doorkit::Terminal& terminal);

// An optional "+" or "-", then decimal digits or "$" and hexadecimal digits,
// as the whole value; nullopt for anything else, and for a number outside the
// 32-bit signed range.
std::optional<std::int32_t> ParseNumber(std::string_view value);

}  // namespace korvan
