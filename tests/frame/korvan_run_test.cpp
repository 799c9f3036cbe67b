// Runs build/korvan as a sysop or a BBS would, with piped input.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "base/version.h"
#include "frame/program.h"
#include "host/platform.h"
#include "support/config_pro.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace korvan {
namespace {

using testing::ProcessOptions;
using testing::ProcessResult;

void Put(std::string& record, std::size_t offset, std::string_view text) {
  record.replace(offset, text.size(), text);
}

std::string ConfigPro(std::string_view userDir, std::string_view sysop = "Sam Sysop") {
  return testing::ConfigProRecord().Sysop(sysop).UserFileDir(userDir).Nodes(2).BbsName(
      "Test Harbour BBS");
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

  // `keepInputOpen`: the caller's line stays open after `input` (keys typed
  // ahead of a fresh analysis, which ends when no key can come any more).
  ProcessResult Run(std::vector<std::string> args, std::string input = "", bool withProBoard = true,
                    bool keepInputOpen = false) {
    ProcessOptions options;
    options.args.push_back(KORVAN_BINARY);
    for (auto& a : args) options.args.push_back(a);
    options.env = {{"KORVAN_HOME", root_ / "home"},
                   {"KORVAN_DRIVE_C", root_ / "c"},
                   {"PATH", "/usr/bin:/bin"}};
    if (withProBoard) options.env["PROBOARD"] = root_ / "pb";
    options.cwd = root_ / "node";
    options.input = std::move(input);
    options.keepInputOpen = keepInputOpen;
    options.timeout = std::chrono::milliseconds(8000);
    return RunProcess(options);
  }

  static bool Has(const std::string& haystack, std::string_view needle) {
    return haystack.find(needle) != std::string::npos;
  }

  testing::TempDir root_;
};

// One thread per core up to eight, or KORVAN_THREADS when that is a whole number
// from 1 on.
TEST(ScanThreads, EightOrKorvanThreadsWithinTheCores) {
  const struct {
    unsigned cores;
    std::optional<std::string> value;
    unsigned threads;
  } cases[] = {{15, std::nullopt, 8}, {4, std::nullopt, 4}, {15, "4", 4},          {15, "0004", 4},
               {4, "32", 4},          {15, "12", 12},       {15, "1", 1},          {15, "0", 8},
               {15, "", 8},           {15, "-2", 8},        {15, "3x", 8},         {15, " 3", 8},
               {0, std::nullopt, 1},  {0, "8", 1},          {15, "99999999999", 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cores) + " cores, KORVAN_THREADS " + c.value.value_or("unset"));
    const doorkit::EnvLookup env = [&c](const std::string& name) {
      return name == "KORVAN_THREADS" ? c.value : std::nullopt;
    };
    EXPECT_EQ(ScanThreads(c.cores, env), c.threads);
  }
}

// Without PROBOARD every mode only writes the two lines; the command-line
// modes also put them on standard error and end with their own exit code, a
// door session with 0.
TEST_F(KorvanRun, WithoutProBoardEvenHelpOnlyWritesTheTwoLines) {
  const struct {
    const char* mode;
    int code;
  } cases[] = {{"HELP", 10}, {"MAINT", 10}, {"exclude", 10}, {"LISTEN", 10}, {"door", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ProcessResult result = Run({c.mode}, "", false);
    EXPECT_EQ(result.exitCode, c.code);
    EXPECT_TRUE(Has(result.out, "Enviroment Variable : PROBOARD not found"));
    EXPECT_TRUE(
        Has(result.out, "THIS Program will NOT work on any OTHER BBS-SYSTEM than PROBOARD"));
    EXPECT_FALSE(Has(result.out, "commandline parameters"));
    if (c.code != 0) {
      EXPECT_EQ(result.err,
                "KORVAN: Enviroment Variable : PROBOARD not found\n"
                "KORVAN: THIS Program will NOT work on any OTHER BBS-SYSTEM than PROBOARD\n");
    } else {
      EXPECT_EQ(result.err, "");
    }
  }
}

// --help and --version need neither PROBOARD nor a drop file.
TEST_F(KorvanRun, HelpAndVersionOptions) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    ProcessResult result = Run({option}, "", false);
    result.out = testing::WithLf(result.out);  // plain text in the host's line ends
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // The Windows build's usage speaks of its README.txt (messages_test.cpp).
    const char* documentation = doorkit::HostHasDriveLetters() ? "README.txt" : "man korvan";
    for (const char* part : {"Usage: korvan", "korvan MAINT", "korvan EXCLUDE", "korvan EXPORT",
                             "korvan CHECK", "korvan LISTEN [ADDRESS:]PORT", "PROBOARD",
                             "KORVAN_DROPFILE", "KORVAN.CFG", documentation}) {
      EXPECT_TRUE(Has(result.out, part)) << part;
    }
    std::size_t start = 0;
    while (start < result.out.size()) {
      std::size_t end = result.out.find('\n', start);
      ASSERT_NE(end, std::string::npos);
      EXPECT_LE(end - start, 80u) << result.out.substr(start, end - start);
      start = end + 1;
    }
  }
  ProcessResult version = Run({"--version"}, "", false);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "korvan " + std::string(kVersion) + std::string(doorkit::HostLineEnd()));
}

// A first word that starts with "-" and is none of the options is a
// mistyped option: the usage on standard error and exit code 2, even where
// a drop file would start a door session (it did, with exit code 0).
TEST_F(KorvanRun, AnUnknownOptionGivesTheUsage) {
  root_.Write("node/DOOR32.SYS", Door32(1));
  for (const char* option : {"-v", "--verison", "-", "--HELP", "-version"}) {
    SCOPED_TRACE(option);
    ProcessResult result = Run({option}, "q");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(
        result.err.rfind("KORVAN: unknown option " + std::string(option) + "\nUsage: korvan", 0),
        0u)
        << result.err;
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
  }
}

// Every line of HELP fits an 80-column screen (the EXPORT line had 84
// characters and wrapped).
TEST_F(KorvanRun, HelpFitsEightyColumns) {
  ProcessResult result = Run({"HELP"});
  std::string text;
  for (std::size_t i = 0; i < result.out.size(); ++i) {
    if (result.out[i] == '\x1b') {
      i = result.out.find_first_of("mHJ", i);  // a colour, a cursor position, a clear
      if (i == std::string::npos) break;
      continue;
    }
    if (result.out[i] != '\r') text += result.out[i];
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_TRUE(Has(text, "          of the last data update\n")) << text;
}

TEST_F(KorvanRun, MaintFollowedByDirectIsAMaintenanceRun) {
  ProcessResult result = Run({"maint", "DIRECT"});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_TRUE(Has(result.out, " MAINT done in "));
  for (const char* file : {"KORVAN.$$1", "KORVAN.$$4", "KORVAN.$16", "KORVAN.$$$"}) {
    EXPECT_TRUE(std::filesystem::exists(root_ / ("home/" + std::string(file)))) << file;
  }
}

// A USERS.BBS record with a name and its times called.
std::string UserRecord(std::string_view name, std::uint8_t calls) {
  std::string record(1016, '\0');
  record[0] = static_cast<char>(name.size());
  Put(record, 1, name);
  record[456] = static_cast<char>(calls);
  return record;
}

// The nightly MAINT leaves out the users of KORVAN.EXC when there is one, as
// a caller's "Y" does (it showed the excluded staff in every list before);
// without it only the sysop. A KORVAN.EXC that cannot be read is said.
TEST_F(KorvanRun, MaintLeavesOutTheUsersOfTheExclusionList) {
  root_.Write("c/USERS/USERS.BBS", UserRecord("Staff Member", 90) + UserRecord("Jane Caller", 10));
  // The first place of TopCalls, KORVAN.$10's entry 15.
  auto firstPlace = [this] {
    const std::string list = root_.Read("home/KORVAN.$10");
    return list.substr(15 * 28 + 1, static_cast<unsigned char>(list[15 * 28]));
  };
  ProcessResult without = Run({"MAINT"});
  ASSERT_EQ(without.exitCode, 0) << without.err;
  EXPECT_EQ(firstPlace(), "Staff Member");
  EXPECT_FALSE(Has(without.err, "KORVAN.EXC")) << without.err;
  EXPECT_TRUE(Has(without.out, "KORVAN.EXC is missing: the lists leave out only the sysop"))
      << without.out;
  root_.Write("home/KORVAN.EXC", "*** TOP 15 Excluded Users ***\r\nStaff Member\r\n");
  ProcessResult with = Run({"MAINT"});
  ASSERT_EQ(with.exitCode, 0) << with.err;
  EXPECT_EQ(firstPlace(), "Jane Caller");
  EXPECT_FALSE(Has(with.err, "KORVAN.EXC")) << with.err;
  std::filesystem::remove(root_ / "home/KORVAN.EXC");
  std::filesystem::create_directory(root_ / "home/KORVAN.EXC");
  ProcessResult unreadable = Run({"MAINT"});
  ASSERT_EQ(unreadable.exitCode, 0) << unreadable.err;
  EXPECT_EQ(firstPlace(), "Staff Member");
  EXPECT_TRUE(Has(unreadable.err, "KORVAN.EXC")) << unreadable.err;
  EXPECT_TRUE(Has(unreadable.err, "the lists leave out only the sysop")) << unreadable.err;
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

// A caller's "Y" without KORVAN.EXC analyses as MAINT does, leaving out the
// sysop (it ended the session with "please run KORVAN.EXE EXCLUDE from the
// commandline", a line for the sysop); the sysop reads why on standard error.
TEST_F(KorvanRun, FreshAnalysisWithoutTheExclusionListLeavesOutTheSysop) {
  root_.Write("c/USERS/USERS.BBS", UserRecord("Sam Sysop", 90) + UserRecord("Jane Caller", 10));
  root_.Write("node/DOOR32.SYS", Door32(1));
  ProcessResult result = Run({}, "Yq", true, true);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(Has(result.out, "KORVAN.EXC")) << result.out;
  EXPECT_TRUE(Has(result.out, "now returning to Test Harbour BBS")) << result.out;
  EXPECT_EQ(result.err,
            "KORVAN: KORVAN.EXC is missing: the lists leave out only the sysop (korvan EXCLUDE "
            "writes it)\n");
  const std::string topCalls = root_.Read("home/KORVAN.$10");
  ASSERT_EQ(topCalls.size(), 16u * 28);
  EXPECT_EQ(topCalls.substr(15 * 28 + 1, static_cast<unsigned char>(topCalls[15 * 28])),
            "Jane Caller");
}

// A KORVAN.CFG fault ends MAINT and EXCLUDE with exit code 11 before they
// write anything, the message in the plain log (on a terminal the screen's
// lines, plain_log_test.cpp) and on standard error; a door session goes on
// after an unknown key, as before.
TEST_F(KorvanRun, ConfigurationFaultsStopTheCommandLineModes) {
  const struct {
    const char* what;
    const char* file;
    const char* log;
    const char* error;
  } cases[] = {
      {"unknown key", "TEXTCOLOR=14\r\nColour=3\r\n",
       "korvan.cfg: unknown key COLOUR in line 2; the lines after it are not read\n",
       ": unknown key COLOUR in line 2; the lines after it are not read\n"},
      {"malformed line", "; colours\r\nTEXTCOLOR\r\n", " Missing '=' in line 2\n",
       "KORVAN: Missing '=' in line 2\nKORVAN: Please correct and run again!\n"},
  };
  root_.Write("home/KORVAN.EXC", "*** TOP 15 Excluded Users ***\r\nKept Name\r\n");
  for (const auto& c : cases) {
    for (const char* mode : {"MAINT", "EXCLUDE"}) {
      SCOPED_TRACE(std::string(c.what) + " " + mode);
      root_.Write("home/korvan.cfg", c.file);
      ProcessResult result = Run({mode});
      result.out = testing::WithLf(result.out);  // the plain log
      EXPECT_EQ(result.exitCode, 11);
      EXPECT_TRUE(Has(result.out, c.log)) << result.out;
      EXPECT_TRUE(Has(result.out, std::string(mode) +
                                      " stopped: KORVAN.CFG must be mended; nothing is written\n"))
          << result.out;
      EXPECT_TRUE(Has(result.err, c.error)) << result.err;
      EXPECT_FALSE(Has(result.out, "\xfe")) << "the screen's CP437 squares";
      EXPECT_FALSE(std::filesystem::exists(root_ / "home/KORVAN.$$$"));
      EXPECT_EQ(root_.Read("home/KORVAN.EXC"), "*** TOP 15 Excluded Users ***\r\nKept Name\r\n");
    }
  }
  root_.Write("home/korvan.cfg", "TEXTCOLOR=14\r\nENABLE=qQ\r\nColour=3\r\n");
  root_.Write("node/DOOR32.SYS", Door32(1));
  ProcessResult door = Run({"x", "DIRECT"}, "q");
  EXPECT_EQ(door.exitCode, 0);
  EXPECT_TRUE(Has(door.out, "... or Error reading  Input : COLOUR in line #3"));
  EXPECT_TRUE(Has(door.out, "now returning to Test Harbour BBS"));
  EXPECT_TRUE(Has(door.err, ": unknown key COLOUR in line 3;")) << door.err;
  // The mistyped key before ENABLE: ENABLE stays empty, and Q still leaves
  // (the caller waited for the inactivity time-out before).
  root_.Write("home/korvan.cfg", "TEXTCOLOR=14\r\nColour=3\r\nENABLE=1234qQ\r\n");
  door = Run({"x", "DIRECT"}, "1Q");
  EXPECT_EQ(door.exitCode, 0);
  EXPECT_TRUE(Has(door.out, "now returning to Test Harbour BBS")) << door.out;
}

// A cron job tells a missing user file and a failed save by the exit code
// and reads why on standard error.
TEST_F(KorvanRun, FailedRunsOfTheCommandLineModesSayWhyOnStandardError) {
  std::filesystem::create_directory(root_ / "home/KORVAN.$$1.tmp");
  ProcessResult save = Run({"MAINT"});
  EXPECT_EQ(save.exitCode, 101);
  EXPECT_TRUE(Has(save.err, "KORVAN: Error 101: cannot create " + (root_ / "home/KORVAN.$$1.tmp")))
      << save.err;
  EXPECT_TRUE(Has(save.out, "Error 101: cannot create " + (root_ / "home/KORVAN.$$1.tmp")));
  EXPECT_FALSE(std::filesystem::exists(root_ / "home/KORVAN.$$$"));

  std::filesystem::remove(root_ / "c/USERS/USERS.BBS");
  for (const char* mode : {"MAINT", "EXCLUDE"}) {
    SCOPED_TRACE(mode);
    ProcessResult users = Run({mode});
    EXPECT_EQ(users.exitCode, 2);
    EXPECT_TRUE(Has(users.err, "KORVAN: Error 2: cannot open C:\\USERS\\USERS.BBS")) << users.err;
  }
}

// Without CONFIG.PRO, or with a PROBOARD that names no directory, one line
// says so and the run ends with an error (no user file is looked for at the
// root of the file system, no line for each file of the directory).
TEST_F(KorvanRun, WithoutConfigProOrItsDirectoryOneLineAndAnError) {
  std::filesystem::remove(root_ / "pb/CONFIG.PRO");
  ProcessResult config = Run({"MAINT"});
  EXPECT_EQ(config.exitCode, 2);
  EXPECT_EQ(config.err, "KORVAN: Error 2: cannot open " + (root_ / "pb") +
                            "/CONFIG.PRO: No such file or directory\n");
  EXPECT_FALSE(Has(config.out, "USERS.BBS"));

  std::filesystem::remove_all(root_ / "pb");
  for (const char* mode : {"MAINT", "EXCLUDE"}) {
    SCOPED_TRACE(mode);
    ProcessResult directory = Run({mode});
    EXPECT_EQ(directory.exitCode, 3);
    EXPECT_EQ(std::count(directory.err.begin(), directory.err.end(), '\n'), 1) << directory.err;
    EXPECT_TRUE(Has(directory.err, "KORVAN: Error 3: PROBOARD " + (root_ / "pb"))) << directory.err;
  }
  root_.Write("node/DOOR32.SYS", Door32(1));
  ProcessResult door = Run({"x", "DIRECT"}, "q");
  EXPECT_EQ(door.exitCode, 3);
  EXPECT_TRUE(Has(door.out, "Error 3: PROBOARD names no directory that exists"));
  EXPECT_FALSE(Has(door.out, root_.path())) << "no host path reaches the caller";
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
  EXPECT_TRUE(Has(result.err, "KORVAN: Error 2: ")) << result.err;
  EXPECT_EQ(root_.Read("home/KORVAN.EXC"), "*** TOP 15 Excluded Users ***\r\nKept Name\r\n");
}

// ProBoard's DORINFO1.DEF gives the name in capitals with "_" for the blanks
// of a name part: a sysop of three words is still the sysop, who may use
// every key (ENABLE gives callers only Q here).
TEST_F(KorvanRun, TheSysopIsRecognisedFromDorInfo) {
  const std::string dorinfo =
      "TEST BBS\r\nJAN\r\nVAN_DER_BERG\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nJAN\r\n"
      "VAN_DER_BERG\r\nGHENT\r\n1\r\n255\r\n60\r\n";
  root_.Write("node/DORINFO1.DEF", dorinfo);
  const std::string topListCallerRow = "\x1b[21;19H";  // the caller's place on screen 1
  for (const char* sysop : {"Jan van der Berg", "Sam Sysop"}) {
    SCOPED_TRACE(sysop);
    root_.Write("pb/CONFIG.PRO", ConfigPro("C:\\USERS\\", sysop));
    ProcessResult result = Run({"x", "DIRECT"}, "1");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Has(result.out, topListCallerRow), std::string_view(sysop) == "Jan van der Berg");
  }
}

// EXCLUDE writes a new file and renames it into place: a symbolic link named
// KORVAN.EXC (or its temporary) is replaced, never followed.
TEST_F(KorvanRun, ExcludeNeverFollowsASymbolicLink) {
  for (const char* name : {"KORVAN.EXC", "KORVAN.EXC.tmp"}) {
    SCOPED_TRACE(name);
    const std::string victim = root_.Write("elsewhere/victim", "keep me\r\n");
    std::filesystem::remove(root_ / ("home/" + std::string(name)));
    std::error_code linked;
    testing::MakeSymlink(victim, root_ / ("home/" + std::string(name)), linked);
    if (linked) GTEST_SKIP() << "no symbolic link here: " << linked.message();
    ProcessResult result = Run({"EXCLUDE"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(root_.Read("elsewhere/victim"), "keep me\r\n");
    EXPECT_FALSE(std::filesystem::is_symlink(root_ / "home/KORVAN.EXC"));
    EXPECT_EQ(root_.Read("home/KORVAN.EXC"), "*** TOP 15 Excluded Users ***\r\n");
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::symlink_status(root_ / "home/KORVAN.EXC.tmp")));
  }
}

// The caller reads the file as ProBoard names it; the host path goes to
// standard error only.
TEST_F(KorvanRun, ACallerNeverSeesAHostPath) {
  root_.Write("node/DOOR32.SYS", Door32(1));
  root_.Write("home/KORVAN.EXC", "*** TOP 15 Excluded Users ***\r\n");
  std::filesystem::remove(root_ / "c/USERS/USERS.BBS");
  ProcessResult result = Run({}, "Y");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(Has(result.out, "Error 2: cannot open USERS.BBS: No such file or directory\r\n"))
      << result.out;
  EXPECT_FALSE(Has(result.out, root_.path()));
  EXPECT_FALSE(Has(result.out, "KORVAN_DRIVE_C"));
  EXPECT_TRUE(Has(result.err, "KORVAN: Error 2: cannot open C:\\USERS\\USERS.BBS: tried " +
                                  (root_ / "c/USERS/USERS.BBS")))
      << result.err;
}

// Standard error passes the control filter: a path that CONFIG.PRO stores
// with an escape sequence in it reaches the sysop's terminal as blanks.
TEST_F(KorvanRun, StandardErrorPassesTheControlFilter) {
  root_.Write("pb/CONFIG.PRO", ConfigPro("C:\\\x1b]0;owned\x07USERS\\"));
  ProcessResult result = Run({"MAINT"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(Has(result.err, "C:\\ ]0;owned USERS\\USERS.BBS")) << result.err;
  EXPECT_EQ(result.err.find_first_of("\x1b\x07"), std::string::npos);
}

// A snapshot file or KORVAN.CFG that exists but cannot be opened is named on
// standard error in a door session too, with the reason; the caller gets
// the session as before.
TEST_F(KorvanRun, UnreadableFilesOfADoorSessionAreSaidOnStandardError) {
  ASSERT_EQ(Run({"MAINT"}).exitCode, 0);
  std::filesystem::remove(root_ / "home/KORVAN.$$4");
  std::filesystem::create_directory(root_ / "home/KORVAN.$$4");
  std::filesystem::remove(root_ / "home/korvan.cfg");
  std::filesystem::create_directory(root_ / "home/KORVAN.CFG");
  root_.Write("node/DOOR32.SYS", Door32(1));
  ProcessResult result = Run({"x", "DIRECT"}, "");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(Has(result.err,
                  "KORVAN: cannot open " + (root_ / "home/KORVAN.CFG") + ": not a regular file\n"))
      << result.err;
  EXPECT_TRUE(Has(result.err, "KORVAN: KORVAN.$$4: cannot open " + (root_ / "home/KORVAN.$$4") +
                                  ": not a regular file\n"))
      << result.err;
  EXPECT_FALSE(Has(result.out, root_.path()));
}

}  // namespace
}  // namespace korvan
