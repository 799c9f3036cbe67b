#pragma once
// Opening a ProBoard file for its records, as every reader of one does.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/status.h"
#include "context/run_context.h"
#include "host/record_file.h"

namespace korvan {

// The DOS path of `name` in ProBoard's system directory.
std::string ProBoardPath(const RunContext& run, std::string_view name);

// Opens the ProBoard file dosPath (a DOS or host path as the program forms
// it) for records of recordSize bytes. Not ok when the file cannot be opened
// (NotFound, or an I/O error such as access denied): a line on
// run.diagnostics then names the host path tried and, for a DOS path, the
// KORVAN_DRIVE_x variable that maps it (but not for a `required` file, one
// the run cannot go without: the error exit names that one). When ok and the
// file ends in a tail shorter than one record, a line on run.diagnostics
// says how many bytes are ignored. The status's shown message names the file
// as ProBoard does (USERS.BBS), without the paths.
Status OpenProBoardFile(const RunContext& run, std::string_view dosPath, std::size_t recordSize,
                        doorkit::RecordReader& reader, bool required = false);

}  // namespace korvan
