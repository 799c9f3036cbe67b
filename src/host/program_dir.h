#pragma once
// The program's own directory, where KORVAN's files live.

#include <string>

#include "host/dos_path.h"

namespace korvan::doorkit {

// KORVAN_HOME when it is set and not empty, else the directory of the
// running executable (ExecutablePath); a host path ending in a separator.
// "./" when neither can be had.
std::string ProgramDir(const EnvLookup& env);

}  // namespace korvan::doorkit
