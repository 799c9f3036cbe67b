/*
 * Follows KORVAN.CFG from text to Settings, one layer at a time: ParseNumber turns a value into a
 * number or nothing, ControlFileParser splits the text into numbered pairs of key and value, and
 * ReadConfigFile stores them and reports faults. The parser is mostly driven through Pairs(),
 * which makes one string of each pair, such as "1:TEXTCOLOR=14". ReadConfigFile runs on a real
 * file in a temporary directory, and its two outputs are checked apart: the terminal's bytes and
 * the alerts meant for standard error.
 */
#include "frame/config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "text/control_file.h"

namespace korvan {
namespace {

using doorkit::ControlFileParser;
using doorkit::ControlPair;

// What is no number is taken as 0.
TEST(ParseNumber, DecimalHexSignsAndRejects) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // A sign stands before the "$" of a hexadecimal number: -$10 is -16. Out of range means no
  // number, without wrapping: $FFFFFFFF gives 0 and not -1. The smallest value is written as
  // -2147483647 - 1 because 2147483648 does not fit an int.
  const Case cases[] = {
      {"14", 14},
      {"$0E", 14},
      {"$0e", 14},
      {"+7", 7},
      {"-3", -3},
      {"-$10", -16},
      {"270", 270},
      {"", 0},
      {"14x", 0},
      {"1 4", 0},
      {"$", 0},
      {"+", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", 0},
      {"$7FFFFFFF", 2147483647},
      {"$FFFFFFFF", 0},
      {"99999999999999999999", 0},
      {"0x10", 0},
      {"1e3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // ParseNumber itself returns an empty result for what is no number; value_or makes it 0. No
    // text in the table is a real zero, so an expected 0 stands for a rejected text.
    EXPECT_EQ(ParseNumber(c.text).value_or(0), c.value);
  }
}

// Collects the pairs up to the end or the first malformed line; those before the fault are still
// returned. *error is written only on a fault, so an empty string there means none was met.
std::vector<std::string> Pairs(std::string_view contents, std::string* error = nullptr) {
  ControlFileParser parser(contents);
  std::vector<std::string> out;
  ControlPair pair;
  for (;;) {
    auto result = parser.Next(pair);
    if (result == ControlFileParser::Result::kEnd) break;
    if (result == ControlFileParser::Result::kMalformed) {
      // Of the message's lines, 0 names the file, 1 the fault and 2 asks for a correction.
      if (error) *error = parser.ErrorLines("/x/korvan.cfg")[1];
      break;
    }
    out.push_back(std::to_string(pair.lineNumber) + ":" + pair.key + "=" + pair.value);
  }
  return out;
}

TEST(ControlFileParser, KeysValuesCommentsAndLineEnds) {
  EXPECT_EQ(Pairs("TEXTCOLOR = 14 ; yellow\r\ntextcolor=1\nTextColor=$0E"),
            (std::vector<std::string>{"1:TEXTCOLOR=14", "2:TEXTCOLOR=1", "3:TEXTCOLOR=$0E"}));
  // Only the first "=" separates; blanks inside a value stay.
  EXPECT_EQ(Pairs("SYSOPDEFINED8=C:\\SCREENS\\TOP.ANS = x\nENABLE= a b "),
            (std::vector<std::string>{"1:SYSOPDEFINED8=C:\\SCREENS\\TOP.ANS = x", "2:ENABLE=a b"}));
  // A lone CR, LF and CR LF count alike; comment, empty and blank lines count.
  EXPECT_EQ(Pairs("; note\r\n\n   \rYEAR=96\n"), (std::vector<std::string>{"4:YEAR=96"}));
  // A tab and the byte 0xFF before a key are dropped like blanks.
  EXPECT_EQ(Pairs("\t\xff KEY=v \x00"), (std::vector<std::string>{"1:KEY=v"}));
}

TEST(ControlFileParser, MalformedLinesNameTheFault) {
  struct Case {
    const char* contents;
    const char* message;
  };
  const Case cases[] = {
      {"; c\n\n  \nTEXTCOLOR 14", "\xfe Missing '=' in line 4"},
      {"= 14", "\xfe Missing identifier before '=' in line 1"},
      {"A=1\r\nTextColor=   ; none", "\xfe Missing value for 'TEXTCOLOR' in line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    std::string error;
    Pairs(c.contents, &error);
    EXPECT_EQ(error, c.message);
  }
  ControlFileParser parser("X");
  ControlPair pair;
  ASSERT_EQ(parser.Next(pair), ControlFileParser::Result::kMalformed);
  // ErrorLines shows the file name as it is handed over, with or without a path, so the caller
  // decides how much a reader sees.
  EXPECT_EQ(parser.ErrorLines("/x/korvan.cfg")[0], "\xfe Error reading CTL file /x/korvan.cfg");
  EXPECT_EQ(parser.ErrorLines("KORVAN.CFG")[0], "\xfe Error reading CTL file KORVAN.CFG");
  EXPECT_EQ(parser.ErrorLines("/x/korvan.cfg")[2], "\xfe Please correct and run again!");
}

TEST(ControlFileParser, OnlyTheFirst255CharactersOfALineCount) {
  std::string line = "ENABLE=" + std::string(300, 'a') + ";";
  auto pairs = Pairs(line + "\nYEAR=1");
  // Two pairs show that the rest of the long line is skipped and not read as a line of its own;
  // YEAR=1 still follows.
  ASSERT_EQ(pairs.size(), 2u);
  // "ENABLE=" takes 7 of the 255 characters, which leaves 248 for the value. With the 9 characters
  // of "1:ENABLE=" the string is 257 long.
  EXPECT_EQ(pairs[0].size(), std::string("1:ENABLE=").size() + 255 - 7);
}

class ReadConfigFileTest : public ::testing::Test {
 protected:
  // Writes the contents as KORVAN.CFG and reads them, with both outputs emptied first. settings_
  // is not reset, so a value from an earlier Read() in the same test stays until a key replaces
  // it.
  ConfigOutcome Read(std::string_view contents) {
    dir_.Write("KORVAN.CFG", contents);  // upper case on disk: found all the same
    run_.programDir = dir_.dir();
    sink_.Clear();
    run_.alerts = &alerts_;
    alerts_.str("");
    return ReadConfigFile(run_, settings_, terminal_);
  }
  testing::TempDir dir_;
  RunContext run_;
  std::ostringstream alerts_;
  Settings settings_;
  doorkit::StringSink sink_;
  // Declared after sink_, because members are constructed in this order and the terminal is given
  // the sink.
  doorkit::Terminal terminal_{sink_, doorkit::Emulation::kAnsi};
};

TEST_F(ReadConfigFileTest, StoresEveryKey) {
  ASSERT_EQ(Read("TEXTCOLOR=14\nBESTVALUECOLOR=270\nLOWVALUECOLOR=$0C\nBACKGROUNDCOLOR=1\n"
                 "DATEBACKGROUNDCOLOR=142\nEXCLUDESECURITY=-5\nYEAR=$10061\nENABLE=1234qQ\n"
                 "SYSOPDEFINEDY=a.ans\nSYSOPDEFINEDZ=b\nSYSOPDEFINED8=c\nSYSOPDEFINED9=d\n"
                 "SYSOPDEFINED0=e\nMOREY=no\nMOREZ=N\nMORE8=x\nMORE9=NO\nMORE0=y\n"),
            ConfigOutcome::kRead);
  EXPECT_EQ(sink_.bytes(), "");
  EXPECT_EQ(settings_.textColor, 14);
  // 270 is 256 + 14.
  EXPECT_EQ(settings_.bestValueColor, 14);  // low 8 bits of 270
  EXPECT_EQ(settings_.lowValueColor, 12);
  EXPECT_EQ(settings_.backgroundColor, 1);
  EXPECT_EQ(settings_.dateBackgroundColor, 142);
  EXPECT_EQ(settings_.excludeSecurity, -5);
  // $10061 is 65536 + 97, so 97 is left, which is 0x61.
  EXPECT_EQ(settings_.yearSetting, 0x61);  // low 16 bits
  EXPECT_EQ(settings_.enabledKeys, "1234qQ");
  // The five places are the keys Y, Z, 8, 9 and 0, in that order; moreSetting uses the same one.
  EXPECT_EQ(settings_.sysopScreen, (std::array<std::string, 5>{"a.ans", "b", "c", "d", "e"}));
  // Kept as written: neither "N" and "NO" nor the "x" is judged or changed here.
  EXPECT_EQ(settings_.moreSetting, (std::array<std::string, 5>{"no", "N", "x", "NO", "y"}));
}

TEST_F(ReadConfigFileTest, UnknownKeyStopsReadingWithItsMessage) {
  ASSERT_EQ(Read("TEXTCOLOR=14\r\n\r\nColour=3\r\nYEAR=96\r\n"), ConfigOutcome::kUnknownKey);
  EXPECT_EQ(sink_.bytes(),
            "KORVAN.CFG  READ Error !!\r\ncheck directory !\r\n"
            "... or Error reading  Input : COLOUR in line #3\r\n");
  // Standard error says what is wrong (it repeated the screen's lines,
  // "check directory !" and all, before).
  EXPECT_EQ(alerts_.str(), "KORVAN: " + (dir_ / "KORVAN.CFG") +
                               ": unknown key COLOUR in line 3; the lines after it are not read\n");
  // What stood before the unknown key is kept, while YEAR=96 after it is never reached and stays
  // 0.
  EXPECT_EQ(settings_.textColor, 14);
  EXPECT_EQ(settings_.yearSetting, 0);
}

// A numeric value that is no number counts as 0, as before, but no longer
// silently: one line names the key, the line and the 0 taken. Only the value
// that counts (a key's last) is judged; a key not given is no fault.
TEST_F(ReadConfigFileTest, AValueThatIsNoNumberIsSaid) {
  const struct {
    const char* file;
    // The text expected after the path; empty when no alert may come.
    const char* alerts;
  } cases[] = {
      {"TEXTCOLOR=1l\n", ": line 1: TEXTCOLOR=1l is no number; TEXTCOLOR is 0\n"},
      {"; colours\nEXCLUDESECURITY=15x\n",
       ": line 2: EXCLUDESECURITY=15x is no number; EXCLUDESECURITY is 0\n"},
      {"YEAR=0x7E6\n", ": line 1: YEAR=0x7E6 is no number; YEAR is 0\n"},
      {"BACKGROUNDCOLOR=99999999999\n",
       ": line 1: BACKGROUNDCOLOR=99999999999 is no number; BACKGROUNDCOLOR is 0\n"},
      {"LOWVALUECOLOR=x\nLOWVALUECOLOR=12\n", ""},
      {"DATEBACKGROUNDCOLOR=1\nDATEBACKGROUNDCOLOR=one\n",
       ": line 2: DATEBACKGROUNDCOLOR=one is no number; DATEBACKGROUNDCOLOR is 0\n"},
      {"BESTVALUECOLOR=$0E\nTEXTCOLOR=-3\nENABLE=qQ\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A bad number does not stop the reading: the outcome is the same as for a sound file.
    ASSERT_EQ(Read(c.file), ConfigOutcome::kRead);
    EXPECT_EQ(sink_.bytes(), "");
    const std::string expected = *c.alerts ? "KORVAN: " + (dir_ / "KORVAN.CFG") + c.alerts : "";
    EXPECT_EQ(alerts_.str(), expected);
  }
  // Left by the last case, where $0E is 14.
  EXPECT_EQ(settings_.bestValueColor, 14);
}

// The sysop at the command line reads the path of the file, a caller its
// name; standard error has the path in every mode.
TEST_F(ReadConfigFileTest, MalformedLineStopsTheProgram) {
  const std::string path = dir_ / "KORVAN.CFG";
  for (RunMode mode : {RunMode::kMaint, RunMode::kDoor}) {
    SCOPED_TRACE(static_cast<int>(mode));
    run_.mode = mode;
    ASSERT_EQ(Read("TEXTCOLOR=14\nTEXTCOLOR=\n"), ConfigOutcome::kMalformed);
    EXPECT_NE(sink_.bytes().find("Missing value for 'TEXTCOLOR' in line 2"), std::string::npos);
    // Comparing the two conditions checks both ways: the path must be there for kMaint and must be
    // absent for kDoor.
    EXPECT_EQ(sink_.bytes().find(path) != std::string::npos, mode == RunMode::kMaint);
    EXPECT_EQ(sink_.bytes().find("CTL file KORVAN.CFG\r\n") != std::string::npos,
              mode == RunMode::kDoor);
    EXPECT_EQ(alerts_.str(), "KORVAN: Error reading CTL file " + path +
                                 "\nKORVAN: Missing value for 'TEXTCOLOR' in line 2\n"
                                 "KORVAN: Please correct and run again!\n");
  }
}

TEST_F(ReadConfigFileTest, AFileThatCannotBeOpenedIsSaid) {
  // A directory under the file's name exists but cannot be read as a file, so the outcome is
  // kUnreadable and not that of a missing file. Read() would write a real KORVAN.CFG, hence run_
  // is filled by hand here.
  std::filesystem::create_directory(dir_ / "korvan.cfg");
  run_.programDir = dir_.dir();
  run_.alerts = &alerts_;
  EXPECT_EQ(ReadConfigFile(run_, settings_, terminal_), ConfigOutcome::kUnreadable);
  EXPECT_EQ(sink_.bytes(), "");
  EXPECT_EQ(alerts_.str(),
            "KORVAN: cannot open " + (dir_ / "korvan.cfg") + ": not a regular file\n");
}

TEST_F(ReadConfigFileTest, MissingFileKeepsStartValues) {
  // A directory that does not exist, so there is no file to find. That counts as kRead, and
  // settings_ keeps its initial values.
  run_.programDir = dir_.dir() + "nowhere/";
  EXPECT_EQ(ReadConfigFile(run_, settings_, terminal_), ConfigOutcome::kRead);
  EXPECT_EQ(sink_.bytes(), "");
  EXPECT_EQ(settings_.textColor, 0);
  EXPECT_EQ(settings_.enabledKeys, "");
}

}  // namespace
}  // namespace korvan
