// Runs build/korvan as a sysop or a BBS would, with piped input.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace korvan {
namespace {

using testing::ProcessOptions;
using testing::ProcessResult;

void Put(std::string& record, std::size_t offset, std::string_view text) {
  record.replace(offset, text.size(), text);
}

// A CONFIG.PRO record: sysop name at 81, user-file directory at 239, node
// count at 444, BBS name at 1354.
std::string ConfigPro(std::string_view userDir) {
  std::string record(2000, '\0');
  Put(record, 81, "Sam Sysop");
  Put(record, 239, userDir);
  record[444] = 2;
  Put(record, 1354, "Test Harbour BBS");
  return record;
}

std::string Door32(int emulation) {
  return "0\r\n0\r\n38400\r\nTestBBS 1.0\r\n7\r\nJane Caller\r\njane\r\n20\r\n60\r\n" +
         std::to_string(emulation) + "\r\n1\r\n";
}

class KorvanRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "home");
    std::filesystem::create_directories(root_ / "node");
    root_.Write("pb/CONFIG.PRO", ConfigPro("C:\\USERS\\"));
    root_.Write("c/USERS/USERS.BBS", "");
    root_.Write("home/korvan.cfg", "TEXTCOLOR=11\r\nENABLE=qQ\r\n");
  }

  ProcessResult Run(std::vector<std::string> args, std::string input = "",
                    bool withProBoard = true) {
    ProcessOptions options;
    options.args.push_back(KORVAN_BINARY);
    for (auto& a : args) options.args.push_back(a);
    options.env = {{"KORVAN_HOME", root_ / "home"},
                   {"KORVAN_DRIVE_C", root_ / "c"},
                   {"PATH", "/usr/bin:/bin"}};
    if (withProBoard) options.env["PROBOARD"] = root_ / "pb";
    options.cwd = root_ / "node";
    options.input = std::move(input);
    options.timeout = std::chrono::milliseconds(8000);
    return RunProcess(options);
  }

  static bool Has(const std::string& haystack, std::string_view needle) {
    return haystack.find(needle) != std::string::npos;
  }

  testing::TempDir root_;
};

TEST_F(KorvanRun, WithoutProBoardEvenHelpOnlyWritesTheTwoLines) {
  for (const char* mode : {"HELP", "MAINT", "door"}) {
    SCOPED_TRACE(mode);
    ProcessResult result = Run({mode}, "", false);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(Has(result.out, "Enviroment Variable : PROBOARD not found\r\n"));
    EXPECT_TRUE(
        Has(result.out, "THIS Program will NOT work on any OTHER BBS-SYSTEM than PROBOARD"));
    EXPECT_FALSE(Has(result.out, "commandline parameters"));
  }
}

TEST_F(KorvanRun, HelpInAnyCase) {
  for (const char* mode : {"help", "Help", "HELP"}) {
    SCOPED_TRACE(mode);
    ProcessResult result = Run({mode});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(Has(result.out, "The following commandline parameters are available"));
    EXPECT_TRUE(Has(result.out, "do Maintenance Run without activating DOOR"));
    EXPECT_TRUE(Has(result.out, "write Bulletin files, korvan.json and the Web page"));
    EXPECT_TRUE(Has(result.out,
                    "          by your own - Editing KORVAN.EXC - using a normal Text-Editor."));
    EXPECT_TRUE(Has(result.out, "Only ONE parameter at a time !!"));
    // CONFIG.PRO is not read in HELP mode: no BBS name.
    EXPECT_TRUE(Has(result.out, "now returning to \r\n"));
  }
}

TEST_F(KorvanRun, MaintFollowedByDirectIsAMaintenanceRun) {
  ProcessResult result = Run({"maint", "DIRECT"});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_TRUE(Has(result.out, "now returning to Test Harbour BBS"));
  for (const char* file : {"KORVAN.$$1", "KORVAN.$$4", "KORVAN.$16", "KORVAN.$$$"}) {
    EXPECT_TRUE(std::filesystem::exists(root_ / ("home/" + std::string(file)))) << file;
  }
}

TEST_F(KorvanRun, WithoutDropFileTheDoorSaysWhatItLookedFor) {
  ProcessResult result = Run({});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(Has(result.out, "DOOR32.SYS")) << result.out;
}

TEST_F(KorvanRun, AsciiCallerIsRefused) {
  root_.Write("node/DOOR32.SYS", Door32(0));
  ProcessResult result = Run({});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(
      Has(result.out, "sorry .. no ASCII supported .. switch your settings to ANSI or AVT "));
  EXPECT_FALSE(Has(result.out, "update data"));
  EXPECT_FALSE(Has(result.out, "now returning"));
}

TEST_F(KorvanRun, UpdatePromptShowsTheStampOrAsksForAnUpdate) {
  root_.Write("node/door32.sys", Door32(1));
  ProcessResult fresh = Run({}, "xNQ");
  EXPECT_EQ(fresh.exitCode, 0);
  EXPECT_TRUE(Has(fresh.out, "Last Data Update : No old data found - press Y \r\n"));
  EXPECT_TRUE(Has(fresh.out, "update data : <"));
  EXPECT_TRUE(Has(fresh.out, "now returning to Test Harbour BBS")) << fresh.out;

  root_.Write("home/KORVAN.$$$", "date: 05.03.1996 clock : 09:07\r\n");
  ProcessResult stamped = Run({}, "NQ");
  EXPECT_TRUE(Has(stamped.out, "Last Data Update : date: 05.03.1996 clock : 09:07\r\n"));
}

TEST_F(KorvanRun, AvatarCallerGetsAvatarCodes) {
  root_.Write("node/DOOR32.SYS", Door32(2));
  ProcessResult result = Run({"x", "direct"}, "q");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(Has(result.out, "update data"));  // DIRECT skips the prompt
  EXPECT_TRUE(Has(result.out, "\x0c"));          // ^L clears the screen
  EXPECT_TRUE(Has(result.out, "\x16\x01"));      // ^V^A sets a colour
  EXPECT_TRUE(Has(result.out, "now returning to Test Harbour BBS"));
}

TEST_F(KorvanRun, LostConnectionAtThePromptEndsPromptly) {
  root_.Write("node/DOOR32.SYS", Door32(1));
  ProcessResult result = Run({}, "");
  EXPECT_FALSE(result.timedOut);
  EXPECT_LT(result.elapsed.count(), 3000);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(Has(result.out, "update data : <"));
  EXPECT_FALSE(Has(result.out, "now returning"));
}

TEST_F(KorvanRun, FreshAnalysisNeedsTheExclusionList) {
  root_.Write("node/DOOR32.SYS", Door32(1));
  ProcessResult result = Run({}, "Y");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(Has(result.out,
                  "ERROR : File : KORVAN.EXC not found \r\n"
                  "please run KORVAN.EXE EXCLUDE from the commandline"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "home/KORVAN.$$$"));
}

TEST_F(KorvanRun, UnknownConfigurationKeyIsReportedAndTheRunGoesOn) {
  root_.Write("home/korvan.cfg", "TEXTCOLOR=14\r\nColour=3\r\n");
  ProcessResult result = Run({"MAINT"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(Has(result.out,
                  "KORVAN.CFG  READ Error !!\r\ncheck directory !\r\n"
                  "... or Error reading  Input : COLOUR in line #2\r\n"));
  EXPECT_TRUE(Has(result.out, "now returning to Test Harbour BBS"));
}

TEST_F(KorvanRun, MalformedConfigurationLineStopsTheRun) {
  std::filesystem::remove(root_ / "home/korvan.cfg");
  root_.Write("home/KORVAN.CFG", "; colours\r\nTEXTCOLOR\r\n");
  ProcessResult result = Run({"MAINT"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(Has(result.out, "\xfe Missing '=' in line 2\r\n\xfe Please correct and run again!"));
  EXPECT_FALSE(Has(result.out, "now returning"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "home/KORVAN.$$$"));
}

TEST_F(KorvanRun, ExcludeWritesTheListFromTheUserFile) {
  ProcessResult result = Run({"Exclude"});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(root_.Read("home/KORVAN.EXC"), "*** TOP 15 Excluded Users ***\r\n");
}

TEST_F(KorvanRun, ExcludeThatFailsKeepsTheOldList) {
  root_.Write("home/KORVAN.EXC", "*** TOP 15 Excluded Users ***\r\nKept Name\r\n");
  std::filesystem::remove(root_ / "c/USERS/USERS.BBS");
  ProcessResult result = Run({"EXCLUDE"});
  EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
  EXPECT_TRUE(Has(result.out, "Error 2: ")) << result.out;
  EXPECT_EQ(root_.Read("home/KORVAN.EXC"), "*** TOP 15 Excluded Users ***\r\nKept Name\r\n");
}

}  // namespace
}  // namespace korvan
