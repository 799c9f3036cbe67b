#pragma once
// Writing the files of an export all together: every file goes first to a
// temporary beside it (doorkit::TemporaryFor: its name and ".tmp", made new
// by WriteNewFile, never through a link planted under that name), is synced,
// and only when all are written are they renamed into place. A failure
// before the renames removes the temporaries and leaves the previous export
// as it was; each file is always either the old one or the new one, whole.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "host/file_io.h"

namespace korvan {

struct ExportFile {
  std::string name;  // in the export directory
  std::string contents;
};

// A test's hook: asked before each step on a file; a non-zero errno value
// makes the step fail as if the system had returned it.
using ExportStep = doorkit::WriteStep;
using ExportFault = std::function<int(std::string_view name, ExportStep step)>;

// An IoError naming the file when one cannot be written or renamed.
Status WriteFilesTogether(const std::string& directory, const std::vector<ExportFile>& files,
                          const ExportFault& fault = {});

}  // namespace korvan
