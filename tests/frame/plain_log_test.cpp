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
    root_.Write("home/korvan.cfg", "TEXTCOLOR=11\r\nENABLE=qQ\r\n");
    env_ = {{"KORVAN_HOME", root_ / "home"},
            {"KORVAN_DRIVE_C", root_ / "c"},
            {"PROBOARD", root_ / "pb"},
            {"PATH", "/usr/bin:/bin"}};
  }

  testing::TempDir root_;
  std::map<std::string, std::string> env_;
};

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
#endif

}  // namespace
}  // namespace korvan
