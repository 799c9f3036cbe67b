#pragma once
// The error exit: an I/O error that nothing else handles ends the program
// with one line naming the error number and what failed, and that number as
// the exit code.

#include <string>

#include "base/status.h"
#include "session/door.h"

namespace korvan::doorkit {

// "Error 100: cannot read /srv/pb/BINLOG.PB: Input/output error", or with
// `shown` the text a caller may read, "Error 100: cannot read BINLOG.PB:
// Input/output error" (Status::shownMessage). Always one line.
std::string ErrorExitLine(const Status& status, bool shown = false);

// Writes the line (to the caller during a session, naming the file without
// its host path; else to the local screen, with the path), hands the caller
// back and returns the exit code: the error number, within 1 .. 255.
int ErrorExit(Door& door, const Status& status);

}  // namespace korvan::doorkit
