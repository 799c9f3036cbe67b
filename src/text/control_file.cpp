/*
 * Reads KEY=value text one pair at a time. Next pulls lines through NextLine until one has
 * something left without its comment and blanks, then fills the pair or leaves a message through
 * Fail. position_ and lineNumber_ carry on between calls, so a malformed line is already consumed
 * when it is reported.
 */
#include "text/control_file.h"

#include "text/text.h"

namespace korvan::doorkit {
namespace {

constexpr char kSquare = '\xfe';  // a small square in code page 437

}  // namespace

bool ControlFileParser::NextLine(std::string& line) {
  // A line end at the very end of the text starts no further, empty line.
  if (position_ >= contents_.size()) return false;
  std::size_t end = position_;
  while (end < contents_.size() && contents_[end] != '\r' && contents_[end] != '\n') ++end;
  line = std::string(contents_.substr(position_, end - position_));
  position_ = end;
  if (position_ < contents_.size()) {
    // CR LF, LF and a lone CR each end one line.
    bool cr = contents_[position_] == '\r';
    ++position_;
    if (cr && position_ < contents_.size() && contents_[position_] == '\n') ++position_;
  }
  ++lineNumber_;
  // The cut comes after position_ has moved on, so the rest of a long line is skipped and not read
  // as a line of its own.
  if (line.size() > kMaxText) line.resize(kMaxText);
  return true;
}

ControlFileParser::Result ControlFileParser::Fail(std::string fault) {
  fault_ = std::move(fault);
  return Result::kMalformed;
}

std::array<std::string, 3> ControlFileParser::ErrorLines(std::string_view fileName) const {
  return {std::string(1, kSquare) + " Error reading CTL file " + std::string(fileName),
          std::string(1, kSquare) + fault_,
          std::string(1, kSquare) + " Please correct and run again!"};
}

ControlFileParser::Result ControlFileParser::Next(ControlPair& pair) {
  std::string line;
  while (NextLine(line)) {
    // Comments go before the '=' is looked for, so "A=b;c=d" gives the value "b", and a value
    // cannot contain ';'.
    std::size_t comment = line.find(';');
    if (comment != std::string::npos) line.resize(comment);
    line = Trim(line);
    if (line.empty()) continue;
    std::string number = std::to_string(lineNumber_);
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) return Fail(" Missing '=' in line " + number);
    std::string key = UpperCase(Trim(line.substr(0, equals)));
    if (key.empty()) return Fail(" Missing identifier before '=' in line " + number);
    std::string value = Trim(line.substr(equals + 1));
    if (value.empty()) return Fail(" Missing value for '" + key + "' in line " + number);
    // The pair is written only once the line has passed every check; a failure leaves the caller's
    // pair as it was.
    pair.lineNumber = lineNumber_;
    pair.key = std::move(key);
    pair.value = std::move(value);
    return Result::kPair;
  }
  return Result::kEnd;
}

}  // namespace korvan::doorkit
