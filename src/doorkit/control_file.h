#pragma once
// The control-file parser: KEY=value lines.
//
// A line ends at CR LF, LF or a lone CR; lines are numbered from 1, comment
// and empty lines included. Of a longer line only the first 255 characters
// count. ";" starts a comment that runs to the end of the line. What is left
// is trimmed; an empty line is skipped. The key is the text before the first
// "=", trimmed and upper-cased; the value the text after it, trimmed, case
// kept.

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

  // `contents` is the whole file; `fileName` the name as opened, for the
  // error message. Both must outlive the parser.
  ControlFileParser(std::string_view contents, std::string_view fileName)
      : contents_(contents), fileName_(fileName) {}

  // The next pair; kMalformed leaves the three message lines in errorLines().
  Result Next(ControlPair& pair);

  // The three lines of a malformed line, each beginning with character 254,
  // without line ends.
  const std::string (&errorLines() const)[3] { return errorLines_; }

 private:
  bool NextLine(std::string& line);
  Result Fail(std::string second);

  std::string_view contents_;
  std::string_view fileName_;
  std::size_t position_ = 0;
  int lineNumber_ = 0;
  std::string errorLines_[3];
};

}  // namespace korvan::doorkit
