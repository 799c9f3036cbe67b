// Real door sessions of build/korvan: a caller on a pseudo-terminal, and a
// caller on a TCP connection whose socket the BBS hands over in DOOR32.SYS.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace korvan {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string ConfigPro() {
  std::string record(2000, '\0');
  record.replace(81, 9, "Sam Sysop");
  record.replace(239, 9, "C:\\USERS\\");
  record[444] = 2;
  record.replace(1354, 16, "Test Harbour BBS");
  return record;
}

std::string Door32(int commType, int handle) {
  return std::to_string(commType) + "\r\n" + std::to_string(handle) +
         "\r\n38400\r\nTestBBS 1.0\r\n7\r\nJane Caller\r\njane\r\n20\r\n60\r\n1\r\n1\r\n";
}

// Reads from fd until `pattern` has arrived or the time is up; returns
// everything read.
std::string ReadUntil(int fd, std::string_view pattern, std::chrono::milliseconds timeout,
                      std::string& seen) {
  auto deadline = Clock::now() + timeout;
  char buffer[4096];
  while (seen.find(pattern) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return seen;
}

// Waits for the child; its exit code, or -1 when it had to be killed.
int WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  int status = 0;
  while (Clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "node");
    root_.Write("pb/CONFIG.PRO", ConfigPro());
    root_.Write("c/USERS/USERS.BBS", "");
    root_.Write("home/korvan.cfg", "TEXTCOLOR=11\r\nENABLE=1qQ\r\n");
    root_.Write("home/KORVAN.ANS", "\x1b[2J\x1b[10;5HMenu: 1 top callers, Q quit");
    // A screen long enough that a caller can hang up while it is shown.
    std::string big;
    while (big.size() < (4u << 20)) big += "\x1b[0;36m" + std::string(70, '\xb0') + "\r\n";
    root_.Write("home/korvan-1.ANS", big);
    env_ = {{"KORVAN_HOME", root_ / "home"},
            {"KORVAN_DRIVE_C", root_ / "c"},
            {"PROBOARD", root_ / "pb"},
            {"PATH", "/usr/bin:/bin"}};
    testing::ProcessOptions maint;
    maint.args = {KORVAN_BINARY, "MAINT"};
    maint.env = env_;
    ASSERT_EQ(testing::RunProcess(maint).exitCode, 0);
    snapshot_ = Snapshot();
  }

  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "home")) {
      std::string name = entry.path().filename().string();
      if (name.rfind("KORVAN.$", 0) == 0) files[name] = testing::ReadFile(entry.path().string());
    }
    return files;
  }

  [[noreturn]] void Exec(const std::string& dropFile) const {
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env_) envStrings.push_back(k + "=" + v);
    envStrings.push_back("KORVAN_DROPFILE=" + dropFile);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(KORVAN_BINARY), nullptr};
    if (::chdir((root_ / "node").c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }

  testing::TempDir root_;
  std::map<std::string, std::string> env_;
  std::map<std::string, std::string> snapshot_;
};

TEST_F(Session, CallerOnAPseudoTerminal) {
  std::string drop = root_.Write("node/DOOR32.SYS", Door32(0, 0));
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) Exec(drop);
  // Keep a descriptor of the slave side to see its modes after the door.
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  std::string seen;
  ReadUntil(master, "update data : <", 5s, seen);
  ASSERT_NE(seen.find("Last Data Update : date: "), std::string::npos) << seen;
  termios during{};
  ASSERT_EQ(::tcgetattr(slave, &during), 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u) << "raw mode while the door runs";

  // Single keys, no Enter: raw input. An arrow key is one key, not "A".
  ASSERT_EQ(::write(master, "\x1b[AN", 4), 4);
  ReadUntil(master, "Menu: 1 top callers", 5s, seen);
  ASSERT_NE(seen.find("Menu: 1 top callers"), std::string::npos);
  ASSERT_EQ(::write(master, "q", 1), 1);
  ReadUntil(master, "now returning to Test Harbour BBS", 5s, seen);
  EXPECT_NE(seen.find("now returning to Test Harbour BBS"), std::string::npos);
  EXPECT_EQ(WaitExit(pid, 5s), 0);
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_NE(after.c_lflag & ICANON, 0u) << "the terminal is restored";
  ::close(slave);
  ::close(master);
  EXPECT_EQ(Snapshot(), snapshot_);
}

TEST_F(Session, CallerHangsUpThePseudoTerminalDuringAScreen) {
  std::string drop = root_.Write("node/DOOR32.SYS", Door32(0, 0));
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) Exec(drop);
  std::string seen;
  ReadUntil(master, "update data : <", 5s, seen);
  ASSERT_EQ(::write(master, "N", 1), 1);
  ReadUntil(master, "Menu: 1", 5s, seen);
  ASSERT_EQ(::write(master, "1", 1), 1);
  ReadUntil(master, "\xb0\xb0\xb0\xb0", 5s, seen);
  ::close(master);  // the line drops
  auto start = Clock::now();
  EXPECT_NE(WaitExit(pid, 5s), -1);
  EXPECT_LT(Clock::now() - start, 3s);
  EXPECT_EQ(Snapshot(), snapshot_);
}

// A BBS that hands the caller's socket to the door: DOOR32.SYS comm type 2
// with the descriptor as handle.
class SocketSession : public Session {
 protected:
  void Connect() {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    client_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(client_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    int server = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    ASSERT_GE(server, 0);
    std::string drop = root_.Write("node/DOOR32.SYS", Door32(2, server));
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, 0);
      ::dup2(out[1], 1);
      ::close(out[0]);
      Exec(drop);
    }
    ::close(out[1]);
    ::close(server);
    stdout_ = out[0];
  }

  void TearDown() override {
    if (client_ >= 0) ::close(client_);
    if (stdout_ >= 0) ::close(stdout_);
  }

  int client_ = -1;
  int stdout_ = -1;
  pid_t pid_ = -1;
};

TEST_F(SocketSession, CallerOnAnInheritedSocket) {
  Connect();
  std::string seen;
  ReadUntil(client_, "update data : <", 5s, seen);
  ASSERT_NE(seen.find("update data : <"), std::string::npos) << seen;
  // Telnet negotiation from the caller's client is dropped, not read as keys.
  const char keys[] = "\xff\xfb\x01\xff\xfd\x03N";
  ASSERT_EQ(::write(client_, keys, sizeof keys - 1), static_cast<ssize_t>(sizeof keys - 1));
  ReadUntil(client_, "Menu: 1", 5s, seen);
  ASSERT_NE(seen.find("Menu: 1 top callers"), std::string::npos);
  ASSERT_EQ(::write(client_, "Q", 1), 1);
  ReadUntil(client_, "now returning to Test Harbour BBS", 5s, seen);
  EXPECT_NE(seen.find("now returning to Test Harbour BBS"), std::string::npos);
  EXPECT_EQ(WaitExit(pid_, 5s), 0);
  // The BBS gets its socket back; the door wrote nothing to its own output.
  std::string local;
  ReadUntil(stdout_, "\x01", 200ms, local);
  EXPECT_EQ(local, "");
  EXPECT_EQ(Snapshot(), snapshot_);
}

TEST_F(SocketSession, CallerHangsUpDuringAScreen) {
  Connect();
  std::string seen;
  ReadUntil(client_, "update data : <", 5s, seen);
  ASSERT_EQ(::write(client_, "N", 1), 1);
  ReadUntil(client_, "Menu: 1", 5s, seen);
  ASSERT_EQ(::write(client_, "1", 1), 1);
  ReadUntil(client_, "\xb0\xb0\xb0\xb0", 5s, seen);
  ::close(client_);
  client_ = -1;
  auto start = Clock::now();
  EXPECT_NE(WaitExit(pid_, 5s), -1);
  EXPECT_LT(Clock::now() - start, 3s);
  EXPECT_EQ(Snapshot(), snapshot_);
}

}  // namespace
}  // namespace korvan
