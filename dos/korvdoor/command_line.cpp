/*
 * Splits the door's command tail into words at blanks and fills the options from them in one pass,
 * stopping at the first word it cannot accept. Numeric switches share one path that parses, checks
 * the range and refuses repeats; the other switches keep flags local to the parse. Only the link
 * port is mandatory, which is checked once all words are read.
 */
#include "command_line.h"

#include "drop_files.h"

namespace door {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The word equals `name` in any case.
bool Is(const char* word, int length, const char* name) {
  int i = 0;
  for (; i < length; ++i) {
    if (name[i] == 0 || Upper(word[i]) != name[i]) return false;
  }
  // Stopping inside name means the word is only a prefix: DIREC ends at the T and does not match.
  return name[i] == 0;
}

// "/X:value": the value after the colon when the word starts with the switch.
bool SwitchValue(const char* word, int length, char letter, const char*& value, int& valueLength) {
  if (length < 3 || word[0] != '/' || Upper(word[1]) != letter || word[2] != ':') return false;
  value = word + 3;
  valueLength = length - 3;
  return true;
}

// A number of the switch in [low, high] into `into`, once only.
bool TakeNumber(const char* value, int length, int low, int high, int& into) {
  const int n = ParseNumber(reinterpret_cast<const uint8_t*>(value), length);
  // -1 marks a number not given yet, so low must not be below 0: a second /L:2 finds 2 in into and
  // fails.
  if (n == kUnknown || n < low || n > high || into != -1) return false;
  into = n;
  return true;
}

}  // namespace

bool ParseCommandLine(const char* tail, int length, Options& options) {
  // Clears what an earlier parse left; after a false return the options may be partly filled.
  options = Options{};
  bool sawDir = false;
  bool sawFossil = false;
  bool sawDirect = false;
  int at = 0;
  while (at < length) {
    if (tail[at] == ' ' || tail[at] == '\t' || tail[at] == '\r') {
      ++at;
      continue;
    }
    const char* word = tail + at;
    int wordLength = 0;
    while (at < length && tail[at] != ' ' && tail[at] != '\t' && tail[at] != '\r')
      ++at, ++wordLength;

    const char* value;
    int valueLength;
    if (Is(word, wordLength, "/LF")) {
      if (sawFossil) return false;
      sawFossil = options.linkFossil = true;
    } else if (Is(word, wordLength, "DIRECT")) {
      if (sawDirect) return false;
      sawDirect = options.direct = true;
    } else if (SwitchValue(word, wordLength, 'L', value, valueLength)) {
      if (!TakeNumber(value, valueLength, 1, 4, options.linkPort)) return false;
    } else if (SwitchValue(word, wordLength, 'P', value, valueLength)) {
      if (!TakeNumber(value, valueLength, 0, 9, options.callerPort)) return false;
    } else if (SwitchValue(word, wordLength, 'N', value, valueLength)) {
      if (!TakeNumber(value, valueLength, 1, 65535, options.node)) return false;
    } else if (SwitchValue(word, wordLength, 'D', value, valueLength)) {
      // The array is one byte longer than kMaxDirLength, so 80 characters still leave room for the
      // 0.
      if (sawDir || valueLength == 0 || valueLength > kMaxDirLength) return false;
      for (int i = 0; i < valueLength; ++i) options.dir[i] = value[i];
      options.dir[valueLength] = 0;
      sawDir = true;
    } else {
      return false;
    }
  }
  return options.linkPort != -1;
}

}  // namespace door
