#pragma once
// The exclusion list KORVAN.EXC: a text file in the program directory, the
// header line "*** TOP 15 Excluded Users ***" and one user name per line.
// Users named there are left out of the top lists and the birthday table.

#include <array>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "base/status.h"
#include "context/run_context.h"

namespace korvan {

// Entry k holds the first 35 characters of line k + 1 of KORVAN.EXC as
// loaded (the header is entry 0); entries beyond the loaded lines are empty.
struct ExcludeTable {
  std::array<std::string, 101> entries{};
};

constexpr std::size_t kExcludeNameLength = 35;

// The host path of KORVAN.EXC in the program directory, to create or to read.
std::string ExclusionFilePath(const RunContext& run, bool forWriting);

// Creates KORVAN.EXC anew (replacing an existing one) with its header line.
Status StartExclusionFile(const RunContext& run);

// Loads KORVAN.EXC into the table: each line (CR LF, LF or a lone CR ends
// it; Ctrl-Z ends the file) gives its first 35 characters; lines after the
// 101st are not read. NotFound when the file cannot be opened.
Status LoadExclusionList(const RunContext& run, ExcludeTable& table);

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

// Appends user names to KORVAN.EXC, one line each, as the EXCLUDE mode's
// user scan finds them. The file is opened at the first name and closed by
// Finish (or the destructor).
class ExclusionWriter {
 public:
  explicit ExclusionWriter(const RunContext& run) : run_(run) {}
  ~ExclusionWriter();
  ExclusionWriter(const ExclusionWriter&) = delete;
  ExclusionWriter& operator=(const ExclusionWriter&) = delete;

  // AppendExcludedUser: the name as stored in the user record (up to 35
  // characters, untrimmed) and a line end.
  Status AppendExcludedUser(std::string_view name);
  Status Finish();

 private:
  const RunContext& run_;
  std::string path_;
  std::FILE* file_ = nullptr;
};

}  // namespace korvan
