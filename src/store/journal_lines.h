#pragma once
// The text of a journal that a run writes whole before it renames files (the
// snapshot's KORVAN.JNL, the export's KORVAN.XJN): a header line naming the
// journal, one line for each entry, then "end"; every line ends with LF. A
// journal that lacks any of it was never written whole.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

std::string JournalText(std::string_view header, const std::vector<std::string>& lines);

// The entry lines of the journal at `path` (at most `maxBytes` of it); false
// when there is none, or it is not one that a run wrote whole with `header`.
bool ReadJournalLines(const std::string& path, std::string_view header, std::size_t maxBytes,
                      std::vector<std::string>& lines);

}  // namespace korvan
