#pragma once
// The control-file parser: KEY=value lines.
//
// A line ends at CR LF, LF or a lone CR; lines are numbered from 1, comment
// and empty lines included. Of a longer line only the first 255 characters
// count. ";" starts a comment that runs to the end of the line. What is left
// is trimmed; an empty line is skipped. The key is the text before the first
// "=", trimmed and upper-cased; the value the text after it, trimmed, case
// kept.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace korvan::doorkit {

struct ControlPair {
  int lineNumber = 0;
  std::string key;
  std::string value;
};

class ControlFileParser {
 public:
  enum class Result { kPair, kEnd, kMalformed };

  // `contents` is the whole file; it must outlive the parser.
  explicit ControlFileParser(std::string_view contents) : contents_(contents) {}

  // The next pair; kMalformed leaves the fault for ErrorLines.
  Result Next(ControlPair& pair);

  // The three lines of the malformed line, each beginning with character
  // 254, without line ends; the first names the file as `fileName` (the
  // path as opened, or the name a caller may read).
  std::array<std::string, 3> ErrorLines(std::string_view fileName) const;

 private:
  bool NextLine(std::string& line);
  Result Fail(std::string fault);

  std::string_view contents_;
  std::size_t position_ = 0;
  int lineNumber_ = 0;
  std::string fault_;  // the second line's text after the square
};

}  // namespace korvan::doorkit
