// What the command-line modes write to standard output: on a terminal the
// screens as a sysop at the console has always seen them, byte for byte;
// elsewhere (cron, a log file, a pipe) a plain log.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/version.h"
#include "support/config_pro.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace korvan {
namespace {

// A USERS.BBS record with a name, a security level and its times called.
std::string UserRecord(std::string_view name, std::uint16_t level, std::uint8_t calls) {
  std::string record(1016, '\0');
  record[0] = static_cast<char>(name.size());
  record.replace(1, name.size(), name);
  record[450] = static_cast<char>(level & 0xff);
  record[451] = static_cast<char>(level >> 8);
  record[456] = static_cast<char>(calls);
  return record;
}

class CommandLineOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.Write("pb/CONFIG.PRO", testing::ConfigProRecord()
                                     .Sysop("Sam Sysop")
                                     .UserFileDir("C:\\USERS\\")
                                     .Nodes(2)
                                     .BbsName("Test Harbour BBS")
                                     .str());
    root_.Write("c/USERS/USERS.BBS",
                UserRecord("Sam Sysop", 100, 40) + UserRecord("Jane Caller", 10, 12));
    root_.Write("home/korvan.cfg", "TEXTCOLOR=11\r\nENABLE=qQ\r\nEXCLUDESECURITY=90\r\n");
    env_ = {{"KORVAN_HOME", root_ / "home"},
            {"KORVAN_DRIVE_C", root_ / "c"},
            {"PROBOARD", root_ / "pb"},
            {"PATH", "/usr/bin:/bin"}};
  }

  // A run into a pipe: its plain output with LF line ends.
  testing::ProcessResult Run(const std::vector<std::string>& args) const {
    testing::ProcessOptions options;
    options.args = {KORVAN_BINARY};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.env = env_;
    options.cwd = root_.path();
    testing::ProcessResult result = testing::RunProcess(options);
    result.out = testing::WithLf(result.out);
    return result;
  }

  // The lines of a plain log, each checked for its date and time, which are
  // taken off.
  static std::vector<std::string> LogLines(const std::string& log) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < log.size()) {
      std::size_t end = log.find('\n', start);
      if (end == std::string::npos) end = log.size();
      std::string line = log.substr(start, end - start);
      start = end + 1;
      // "2027-01-02 03:15:20 "
      EXPECT_TRUE(line.size() > 20 && line[4] == '-' && line[7] == '-' && line[10] == ' ' &&
                  line[13] == ':' && line[16] == ':' && line[19] == ' ')
          << line;
      lines.push_back(line.size() > 20 ? line.substr(20) : line);
    }
    return lines;
  }

  testing::TempDir root_;
  std::map<std::string, std::string> env_;
};

// Where standard output is no terminal (cron, a service, a file) the modes
// write a plain log: a line for each step with its figures, and every line
// of standard error in its place (there it went to standard error only,
// and the screen was 14-54 KB of cursor moves); no escape codes, no empty
// lines, no exit screen and no pause.
TEST_F(CommandLineOutput, ALogGetsOneLineForEachStep) {
  const std::string home = root_ / "home";
  const std::string pb = root_ / "pb";
  const std::string version = "KORVAN " + std::string(kVersion);
  auto missing = [&pb](const char* file) {
    return "cannot open " + pb + "/" + file + ": No such file or directory";
  };
  auto start = std::chrono::steady_clock::now();
  testing::ProcessResult exclude = Run({"EXCLUDE"});
  testing::ProcessResult maint = Run({"MAINT"});
  testing::ProcessResult exported = Run({"EXPORT"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500))
      << "three runs without the exit screen's half second each";
  const std::string config = "KORVAN.CFG: " + home + "/korvan.cfg";
  const std::string proboard = "ProBoard: Test Harbour BBS, sysop Sam Sysop, 2 nodes, in " + pb;
  const struct {
    const char* mode;
    const testing::ProcessResult& result;
    std::vector<std::string> lines;
  } cases[] = {
      {"EXCLUDE",
       exclude,
       {version + " EXCLUDE, KORVAN's directory " + home + "/ (KORVAN_HOME)", config, proboard,
        "USERS.BBS: 2 records", "KORVAN.EXC written: 1 user of security level 90 or more"}},
      {"MAINT",
       maint,
       {version + " MAINT, KORVAN's directory " + home + "/ (KORVAN_HOME)", config, proboard,
        "KORVAN.EXC: 1 name, left out of the top lists with the sysop", missing("fgroups.pb"),
        missing("filecfg.pro"), missing("filesIdx.pb"), missing("mgroups.pb"),
        missing("msgareas.pb"), missing("messages.pb"), missing("limits.pro"),
        missing("timelog.pro"), missing("binlog.pb"), "USERS.BBS: 2 records",
        "cannot open C:\\USERS\\userspb.bbs: tried " + (root_ / "c/USERS/userspb.bbs") +
            " (drive C: mapped by KORVAN_DRIVE_C): No such file or directory",
        missing("aka.pro"),
        "snapshot saved: KORVAN.$$1 .. KORVAN.$17 and KORVAN.$$$ in " + home + "/"}},
      {"EXPORT",
       exported,
       {version + " EXPORT, KORVAN's directory " + home + "/ (KORVAN_HOME)", config, proboard,
        "snapshot: date: ", missing("limits.pro"), missing("timelog.pro"), missing("aka.pro"),
        "export: 94 files in " + home + "/export"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(c.result.exitCode, 0) << c.result.err;
    EXPECT_EQ(c.result.out.find_first_of("\x1b\r\t\x07"), std::string::npos) << c.result.out;
    std::vector<std::string> lines = LogLines(c.result.out);
    ASSERT_EQ(lines.size(), c.lines.size() + 1) << c.result.out;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(lines[i].substr(0, c.lines[i].size()), c.lines[i]);
    }
    EXPECT_EQ(lines.back().rfind(std::string(c.mode) + " done in ", 0), 0u) << lines.back();
    // Standard error, another file here, has its lines as before.
    EXPECT_EQ(c.result.err.find("KORVAN: cannot open") != std::string::npos,
              std::string(c.mode) != "EXCLUDE")
        << c.result.err;
  }
}

// HELP into a pipe or a file is its text without colours, and without the
// exit screen.
TEST_F(CommandLineOutput, HelpIntoAFileIsPlainText) {
  testing::ProcessResult help = Run({"HELP"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("The following commandline parameters are available\n\nMAINT   : ", 0),
            0u)
      << help.out;
  EXPECT_EQ(help.out.find_first_of("\x1b\r"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.find("now returning"), std::string::npos) << help.out;
}

#ifndef _WIN32
// Standard error in the same file as the log (`>>maint.log 2>&1`, a
// service's journal): every line once, in its place.
TEST_F(CommandLineOutput, ALogThatIsAlsoStandardErrorHasEveryLineOnce) {
  root_.Write("home/korvan.cfg", "TEXTCOLOR=1l\r\n");
  root_.Write("empty-home/korvan.cfg", "TEXTCOLOR=1l\r\n");
  const std::string log = root_ / "maint.log";
  for (const char* mode : {"MAINT", "EXPORT"}) {  // EXPORT before MAINT: a home of its own
    SCOPED_TRACE(mode);
    if (std::string(mode) == "EXPORT") env_["KORVAN_HOME"] = root_ / "empty-home";
    testing::ProcessOptions options;
    options.args = {"/bin/sh", "-c", "exec \"$0\" \"$1\" >\"$2\" 2>&1", KORVAN_BINARY, mode, log};
    options.env = env_;
    testing::ProcessResult result = testing::RunProcess(options);
    const std::string text = testing::ReadFile(log);
    const bool maint = std::string(mode) == "MAINT";
    for (const char* line : {": line 1: TEXTCOLOR=1l is no number; TEXTCOLOR is 0\n",
                             maint ? "KORVAN.EXC is missing: the lists leave out only the sysop"
                                   : "Error 2: no snapshot to export"}) {
      const std::size_t at = text.find(line);
      EXPECT_NE(at, std::string::npos) << line << text;
      EXPECT_EQ(text.find(line, at + 1), std::string::npos) << line << text;
    }
    EXPECT_EQ(text.find("KORVAN: "), std::string::npos) << text;
    EXPECT_EQ(result.exitCode, maint ? 0 : 2);
  }
}
#endif

#ifndef _WIN32
// Runs korvan with `args` on a pseudo-terminal of its own, standard error
// apart, and returns all it wrote to the terminal; `code` gets its exit
// code.
std::string RunOnTerminal(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env, int& code) {
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings{KORVAN_BINARY};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  std::string seen;
  char buffer[4096];
  for (;;) {
    pollfd pfd{master, POLLIN, 0};
    if (::poll(&pfd, 1, 10000) <= 0) break;
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed its side
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return seen;
}

// The bytes a terminal has always got (the terminal's own output processing
// makes each CR LF into CR CR LF), the exit screen's pause included.
TEST_F(CommandLineOutput, ATerminalGetsTheScreensAsBefore) {
  const std::string exitScreen =
      "\r\r\n\r\r\n\x1b[0;1;32;40mnow returning to Test Harbour BBS\r\r\n\x1b[0m";
  const std::string userScan =
      "\x1b[2;1Hanalysing Userdata - [     2]->\x1b[2;30H     0\x1b[2;30H     2\x1b[1;1H";
  const struct {
    const char* mode;
    std::string bytes;
  } cases[] = {
      {"EXCLUDE", "\x1b[2J\x1b[H" + userScan + exitScreen},
      {"MAINT", "\x1b[2J\x1b[H\x1b[0;1;36;40m" + userScan + exitScreen},
      {"EXPORT", "\x1b[2J\x1b[H\x1b[0;1;36;40m\r\r\nexport: 94 files in " + (root_ / "home") +
                     "/export\r\r\n" + exitScreen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    int code = -1;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunOnTerminal({c.mode}, env_, code), c.bytes);
    EXPECT_EQ(code, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  }
}

// HELP's screen, its EXPORT line in two now, and the ends that stop a run:
// the screen's lines of a KORVAN.CFG fault and of a missing PROBOARD, in the
// terminal's colours at the end.
TEST_F(CommandLineOutput, ATerminalGetsTheHelpScreenAndTheStops) {
  int code = -1;
  std::string help = RunOnTerminal({"HELP"}, env_, code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(help.find("\x1b[0;1;36;40mEXPORT  : \x1b[0;1;37;40mwrite Bulletin files, korvan.json "
                      "and the Web page\r\r\n          of the last data update\r\r\n"),
            std::string::npos)
      << help;
  const std::string exitScreen = "\r\r\n\r\r\n\x1b[0;1;32;40mnow returning to \r\r\n\x1b[0m";
  ASSERT_GE(help.size(), exitScreen.size());
  EXPECT_EQ(help.substr(help.size() - exitScreen.size()), exitScreen);

  root_.Write("home/korvan.cfg", "TEXTCOLOR=11\r\nColour=3\r\n");
  EXPECT_EQ(RunOnTerminal({"MAINT"}, env_, code),
            "KORVAN.CFG  READ Error !!\r\r\ncheck directory !\r\r\n"
            "... or Error reading  Input : COLOUR in line #2\r\r\n\x1b[0m");
  EXPECT_EQ(code, 11);

  std::map<std::string, std::string> withoutProBoard = env_;
  withoutProBoard.erase("PROBOARD");
  EXPECT_EQ(RunOnTerminal({"MAINT"}, withoutProBoard, code),
            "\x1b[2J\x1b[H\x1b[0;1;33;40mEnviroment Variable : PROBOARD not found\r\r\n"
            "THIS Program will NOT work on any OTHER BBS-SYSTEM than PROBOARD\r\r\n\x1b[0m");
  EXPECT_EQ(code, 10);
}
#endif

}  // namespace
}  // namespace korvan
