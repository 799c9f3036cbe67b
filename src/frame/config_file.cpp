#include "frame/config_file.h"

#include <array>
#include <optional>
#include <string>

#include "host/dos_path.h"
#include "host/file_io.h"
#include "text/control_file.h"

namespace korvan {
namespace {

// A configuration file is a few hundred bytes; anything beyond this is not
// a configuration file.
constexpr std::size_t kMaxConfigBytes = 1 << 20;

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The numeric keys are kept as text, with the line that gave it, until the
// file has been read, then converted; a key not given converts like an empty
// value, and has no line.
struct NumericText {
  std::string value;
  int line = 0;
};
struct NumericTexts {
  NumericText textColor, bestValueColor, lowValueColor, backgroundColor, dateBackgroundColor;
  NumericText excludeSecurity, year;
};

// Stores a pair; false for a key that is not one of KORVAN.CFG's.
bool Store(const doorkit::ControlPair& pair, Settings& settings, NumericTexts& numbers) {
  const std::string& key = pair.key;
  const std::string& value = pair.value;
  if (key == "TEXTCOLOR")
    numbers.textColor = {value, pair.lineNumber};
  else if (key == "BESTVALUECOLOR")
    numbers.bestValueColor = {value, pair.lineNumber};
  else if (key == "LOWVALUECOLOR")
    numbers.lowValueColor = {value, pair.lineNumber};
  else if (key == "BACKGROUNDCOLOR")
    numbers.backgroundColor = {value, pair.lineNumber};
  else if (key == "DATEBACKGROUNDCOLOR")
    numbers.dateBackgroundColor = {value, pair.lineNumber};
  else if (key == "EXCLUDESECURITY")
    numbers.excludeSecurity = {value, pair.lineNumber};
  else if (key == "YEAR")
    numbers.year = {value, pair.lineNumber};
  else if (key == "ENABLE")
    settings.enabledKeys = value;
  else if (key == "EXPORTDIR")
    settings.exportDir = value;
  else {
    for (std::size_t i = 0; i < kSysopScreenKeys.size(); ++i) {
      if (key == std::string("SYSOPDEFINED") + kSysopScreenKeys[i]) {
        settings.sysopScreen[i] = value;
        return true;
      }
      if (key == std::string("MORE") + kSysopScreenKeys[i]) {
        settings.moreSetting[i] = value;
        return true;
      }
    }
    return false;
  }
  return true;
}

// The number of a numeric key; a value given that is none is 0, and a line
// on run.alerts names the key, the line and the 0 taken (the sysop meant
// something else: TEXTCOLOR=1l is black).
std::int32_t NumberOf(const RunContext& run, const std::string& path, std::string_view key,
                      const NumericText& text) {
  std::optional<std::int32_t> number = ParseNumber(text.value);
  if (number) return *number;
  if (text.line != 0) {
    run.Alert(path + ": line " + std::to_string(text.line) + ": " + std::string(key) + "=" +
              text.value + " is no number; " + std::string(key) + " is 0");
  }
  return 0;
}

std::uint8_t Colour(const RunContext& run, const std::string& path, std::string_view key,
                    const NumericText& text) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(NumberOf(run, path, key, text)) &
                                   0xff);
}

}  // namespace

std::optional<std::int32_t> ParseNumber(std::string_view value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    negative = value[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < value.size() && value[i] == '$') {
    hex = true;
    ++i;
  }
  if (i == value.size()) return std::nullopt;
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t result = 0;
  for (; i < value.size(); ++i) {
    int digit = DigitValue(value[i], hex);
    if (digit < 0) return std::nullopt;
    result = result * (hex ? 16 : 10) + digit;
    if (result > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -result : result);
}

std::string ConfigFilePath(const RunContext& run) {
  return run.paths.ForReading(doorkit::JoinDos(run.programDir, "korvan.cfg"));
}

ConfigOutcome ReadConfigFile(const RunContext& run, Settings& settings,
                             doorkit::Terminal& terminal) {
  const std::string path = ConfigFilePath(run);
  // A plain log has the lines of run.alerts instead of the screen's.
  const bool screen = terminal.emulation() != doorkit::Emulation::kPlain;
  // A caller reads the file's name, the sysop at the command line its path.
  const std::string shownName = run.mode == RunMode::kDoor ? "KORVAN.CFG" : path;
  std::string contents;
  NumericTexts numbers;
  ConfigOutcome outcome = ConfigOutcome::kRead;
  Status read = doorkit::ReadRegularFile(path, kMaxConfigBytes, contents);
  if (!read.ok() && !read.IsNotFound()) {
    run.Alert(read.message());
    outcome = ConfigOutcome::kUnreadable;
  } else if (read.ok()) {
    doorkit::ControlFileParser parser(contents);
    doorkit::ControlPair pair;
    for (;;) {
      auto result = parser.Next(pair);
      if (result == doorkit::ControlFileParser::Result::kEnd) break;
      if (result == doorkit::ControlFileParser::Result::kMalformed) {
        for (const std::string& line : parser.ErrorLines(shownName)) {
          if (!screen) break;
          terminal.WriteData(line);  // holds text of the file
          terminal.LineEnd();
        }
        for (const std::string& line : parser.ErrorLines(path)) run.Alert(line.substr(2));
        return ConfigOutcome::kMalformed;
      }
      if (!Store(pair, settings, numbers)) {
        const std::string line = std::to_string(pair.lineNumber);
        if (screen) {
          terminal.Write("KORVAN.CFG  READ Error !!");
          terminal.LineEnd();
          terminal.Write("check directory !");
          terminal.LineEnd();
          terminal.Write("... or Error reading  Input : ");
          terminal.WriteData(pair.key);
          terminal.Write(" in line #" + line);
          terminal.LineEnd();
        }
        // The screen's lines hide the cause behind "check directory !".
        run.Alert(path + ": unknown key " + pair.key + " in line " + line +
                  "; the lines after it are not read");
        outcome = ConfigOutcome::kUnknownKey;
        break;
      }
    }
  }
  settings.textColor = Colour(run, path, "TEXTCOLOR", numbers.textColor);
  settings.bestValueColor = Colour(run, path, "BESTVALUECOLOR", numbers.bestValueColor);
  settings.lowValueColor = Colour(run, path, "LOWVALUECOLOR", numbers.lowValueColor);
  settings.backgroundColor = Colour(run, path, "BACKGROUNDCOLOR", numbers.backgroundColor);
  settings.dateBackgroundColor =
      Colour(run, path, "DATEBACKGROUNDCOLOR", numbers.dateBackgroundColor);
  settings.excludeSecurity = NumberOf(run, path, "EXCLUDESECURITY", numbers.excludeSecurity);
  settings.yearSetting = static_cast<std::int16_t>(static_cast<std::uint16_t>(
      static_cast<std::uint32_t>(NumberOf(run, path, "YEAR", numbers.year)) & 0xffff));
  return outcome;
}

}  // namespace korvan
