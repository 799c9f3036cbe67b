/*
 * Turns entry lines into one journal text and back; the reader takes the text only if the header
 * and end line frame it.
 */
#include "store/journal_lines.h"

#include "host/file_io.h"

namespace korvan {
namespace {

constexpr std::string_view kJournalEnd = "end";

}  // namespace

// An entry must hold no LF, or the reader would split it in two.
std::string JournalText(std::string_view header, const std::vector<std::string>& lines) {
  std::string text(header);
  text += '\n';
  for (const std::string& line : lines) text += line + '\n';
  text += kJournalEnd;
  text += '\n';
  return text;
}

// On false, `lines` may still hold lines split before the failure.
bool ReadJournalLines(const std::string& path, std::string_view header, std::size_t maxBytes,
                      std::vector<std::string>& lines) {
  lines.clear();
  std::string text;
  if (!doorkit::ReadRegularFile(path, maxBytes, text).ok()) return false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) return false;  // every line ends with LF
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // Header plus "end" is the minimum: two lines pass and leave no entries.
  if (lines.size() < 2 || lines.front() != header || lines.back() != kJournalEnd) return false;
  lines.pop_back();
  lines.erase(lines.begin());
  return true;
}

}  // namespace korvan
