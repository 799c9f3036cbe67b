#pragma once
// The exclusion list KORVAN.EXC: a text file in the program directory, the
// header line "*** TOP 15 Excluded Users ***" and one user name per line.
// Users named there are left out of the top lists and the birthday table.

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "base/status.h"
#include "context/run_context.h"
#include "host/file_io.h"

namespace korvan {

// Entry k holds the first 35 characters of line k + 1 of KORVAN.EXC as
// loaded (the header is entry 0); entries beyond the loaded lines are empty.
struct ExcludeTable {
  std::array<std::string, 101> entries{};
};

constexpr std::size_t kExcludeNameLength = 35;

// The host path of KORVAN.EXC in the program directory, to create or to read.
std::string ExclusionFilePath(const RunContext& run, bool forWriting);

// Loads KORVAN.EXC into the table: each line (CR LF, LF or a lone CR ends
// it; Ctrl-Z ends the file) gives its first 35 characters; lines after the
// 101st are not read. NotFound when the file cannot be opened.
Status LoadExclusionList(const RunContext& run, ExcludeTable& table);

// The names of a loaded list: its entries after the header that hold more
// than blanks.
std::size_t ExcludedNames(const ExcludeTable& table);

// IsExcluded over a table: the trimmed name equals one of the 101 trimmed
// entries exactly (case counts). Every entry takes part, so while the table
// has an empty entry a name that trims to nothing is excluded.
class ExclusionLookup {
 public:
  explicit ExclusionLookup(const ExcludeTable& table);
  bool IsExcluded(std::string_view lookupName) const;

 private:
  std::set<std::string, std::less<>> trimmedEntries_;
};

// Writes KORVAN.EXC for the EXCLUDE mode's user scan: Start makes the new
// file's temporary beside the old one (so that a directory that cannot take
// the file is reported before the scan), AppendExcludedUser collects the
// names, and Finish writes the header line and the names, one a line, and
// puts the new file in the place of the old one at once. A scan that stops
// before Finish, or a write that fails, leaves the old file as it was.
class ExclusionWriter {
 public:
  explicit ExclusionWriter(const RunContext& run) : run_(run) {}

  Status Start();
  // The name as stored in the user record (up to 35 characters, untrimmed).
  void AppendExcludedUser(std::string_view name);
  // Writes the file; does nothing when Start was not called.
  Status Finish();

 private:
  const RunContext& run_;
  std::string path_;
  std::string lines_;
  doorkit::AtomicFile file_;
  bool started_ = false;
};

}  // namespace korvan
