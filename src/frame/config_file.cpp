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

constexpr std::array<char, 5> kSysopKeys = {'Y', 'Z', '8', '9', '0'};

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The numeric keys are kept as text until the file has been read, then
// converted; a key not given converts like an empty value.
struct NumericTexts {
  std::string textColor, bestValueColor, lowValueColor, backgroundColor, dateBackgroundColor;
  std::string excludeSecurity, year;
};

// Stores a pair; false for a key that is not one of KORVAN.CFG's.
bool Store(const doorkit::ControlPair& pair, Settings& settings, NumericTexts& numbers) {
  const std::string& key = pair.key;
  const std::string& value = pair.value;
  if (key == "TEXTCOLOR")
    numbers.textColor = value;
  else if (key == "BESTVALUECOLOR")
    numbers.bestValueColor = value;
  else if (key == "LOWVALUECOLOR")
    numbers.lowValueColor = value;
  else if (key == "BACKGROUNDCOLOR")
    numbers.backgroundColor = value;
  else if (key == "DATEBACKGROUNDCOLOR")
    numbers.dateBackgroundColor = value;
  else if (key == "EXCLUDESECURITY")
    numbers.excludeSecurity = value;
  else if (key == "YEAR")
    numbers.year = value;
  else if (key == "ENABLE")
    settings.enabledKeys = value;
  else if (key == "EXPORTDIR")
    settings.exportDir = value;
  else {
    for (std::size_t i = 0; i < kSysopKeys.size(); ++i) {
      if (key == std::string("SYSOPDEFINED") + kSysopKeys[i]) {
        settings.sysopScreen[i] = value;
        return true;
      }
      if (key == std::string("MORE") + kSysopKeys[i]) {
        settings.moreSetting[i] = value;
        return true;
      }
    }
    return false;
  }
  return true;
}

// A line for the sysop on run.alerts (standard error).
void Alert(const RunContext& run, std::string_view line) {
  if (run.alerts != nullptr) *run.alerts << "KORVAN: " << line << '\n';
}

std::uint8_t Colour(const std::string& text) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(ConvertNumber(text)) & 0xff);
}

}  // namespace

std::int32_t ConvertNumber(std::string_view value) {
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
  if (i == value.size()) return 0;
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t result = 0;
  for (; i < value.size(); ++i) {
    int digit = DigitValue(value[i], hex);
    if (digit < 0) return 0;
    result = result * (hex ? 16 : 10) + digit;
    if (result > limit) return 0;
  }
  return static_cast<std::int32_t>(negative ? -result : result);
}

ConfigOutcome ReadConfigFile(const RunContext& run, Settings& settings,
                             doorkit::Terminal& terminal) {
  std::string path = run.paths.ForReading(doorkit::JoinDos(run.programDir, "korvan.cfg"));
  // A caller reads the file's name, the sysop at the command line its path.
  const std::string shownName = run.mode == RunMode::kDoor ? "KORVAN.CFG" : path;
  std::string contents;
  NumericTexts numbers;
  ConfigOutcome outcome = ConfigOutcome::kRead;
  Status read = doorkit::ReadRegularFile(path, kMaxConfigBytes, contents);
  if (!read.ok() && !read.IsNotFound()) {
    Alert(run, read.message());
    outcome = ConfigOutcome::kUnreadable;
  } else if (read.ok()) {
    doorkit::ControlFileParser parser(contents);
    doorkit::ControlPair pair;
    for (;;) {
      auto result = parser.Next(pair);
      if (result == doorkit::ControlFileParser::Result::kEnd) break;
      if (result == doorkit::ControlFileParser::Result::kMalformed) {
        for (const std::string& line : parser.ErrorLines(shownName)) {
          terminal.WriteData(line);  // holds text of the file
          terminal.LineEnd();
        }
        for (const std::string& line : parser.ErrorLines(path)) Alert(run, line.substr(2));
        return ConfigOutcome::kMalformed;
      }
      if (!Store(pair, settings, numbers)) {
        const std::string where = " in line #" + std::to_string(pair.lineNumber);
        terminal.Write("KORVAN.CFG  READ Error !!");
        terminal.LineEnd();
        terminal.Write("check directory !");
        terminal.LineEnd();
        terminal.Write("... or Error reading  Input : ");
        terminal.WriteData(pair.key);
        terminal.Write(where);
        terminal.LineEnd();
        Alert(run, "KORVAN.CFG  READ Error !!");
        Alert(run, "check directory !");
        Alert(run, "... or Error reading  Input : " + pair.key + where);
        outcome = ConfigOutcome::kUnknownKey;
        break;
      }
    }
  }
  settings.textColor = Colour(numbers.textColor);
  settings.bestValueColor = Colour(numbers.bestValueColor);
  settings.lowValueColor = Colour(numbers.lowValueColor);
  settings.backgroundColor = Colour(numbers.backgroundColor);
  settings.dateBackgroundColor = Colour(numbers.dateBackgroundColor);
  settings.excludeSecurity = ConvertNumber(numbers.excludeSecurity);
  settings.yearSetting = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(ConvertNumber(numbers.year)) & 0xffff));
  return outcome;
}

}  // namespace korvan
