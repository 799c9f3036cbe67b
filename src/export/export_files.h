#pragma once
// Writing the files of an export all together: every file goes first to a
// temporary beside it (doorkit::TemporaryFor: its name and ".tmp", made new
// by WriteNewFile, never through a link planted under that name), is synced,
// and only when all are written are they renamed into place. A failure
// before the renames removes the temporaries and leaves the previous export
// as it was; each file is always either the old one or the new one, whole.

#include <string>
#include <vector>

#include "base/status.h"
#include "host/file_io.h"

namespace korvan {

struct ExportFile {
  std::string name;  // in the export directory
  std::string contents;
};

// An IoError naming the file when one cannot be written or renamed. `fault`
// is a test's hook, asked with a file's name before each step on it.
Status WriteFilesTogether(const std::string& directory, const std::vector<ExportFile>& files,
                          const doorkit::NamedWriteFault& fault = {});

}  // namespace korvan
