// KORVAN.CFG: the input is the file. The control-file parser over it must
// end after at most one result per line end plus one, and ReadConfigFile
// must read it from the program directory without a fault.

#include "frame/config_file.h"
#include "fuzz_support.h"
#include "text/control_file.h"

namespace korvan::fuzz {
namespace {

void Run(std::string_view input) {
  doorkit::ControlFileParser parser(input);
  doorkit::ControlPair pair;
  std::size_t results = 0;
  for (;;) {
    auto result = parser.Next(pair);
    Require(++results <= input.size() + 2);
    if (result == doorkit::ControlFileParser::Result::kEnd) break;
    if (result == doorkit::ControlFileParser::Result::kMalformed) {
      for (const std::string& line : parser.ErrorLines("korvan.cfg")) {
        Require(!line.empty() && static_cast<unsigned char>(line[0]) == 254);
      }
      break;
    }
    Require(pair.lineNumber >= 1);
    Require(pair.key.size() <= 255 && pair.value.size() <= 255);
    (void)ParseNumber(pair.value);
  }

  const std::string dir = FreshDir("cfg");
  WriteFile(dir + "korvan.cfg", input);
  AnalysisRun a(dir);
  Settings settings;
  (void)ReadConfigFile(a.run, settings, a.terminal);
}

}  // namespace
}  // namespace korvan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvan::fuzz::Run(korvan::fuzz::AsText(data, size));
  return 0;
}
