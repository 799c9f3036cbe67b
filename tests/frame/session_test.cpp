// Real door sessions of build/korvan: a caller on a pseudo-terminal, and a
// caller on a TCP connection whose socket the BBS hands over in DOOR32.SYS.
// The door is a child process on the real clock, so these tests wait in real
// time, for its output, for its end, and where a caller must act while it
// works; the door's own deadlines are tested on a fake clock in
// tests/session/door_test.cpp.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/version.h"
#include "support/config_pro.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace korvan {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string ConfigPro() {
  return testing::ConfigProRecord()
      .Sysop("Sam Sysop")
      .UserFileDir("C:\\USERS\\")
      .Nodes(2)
      .BbsName("Test Harbour BBS");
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

  // The door for `dropFile` on a pseudo-terminal of its own; `master` is
  // the caller's end. The child's pid.
  pid_t StartOnPseudoTerminal(const std::string& dropFile, int& master) const {
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) Exec(dropFile);
    return pid;
  }

  testing::TempDir root_;
  std::map<std::string, std::string> env_;
  std::map<std::string, std::string> snapshot_;
};

TEST_F(Session, CallerOnAPseudoTerminal) {
  std::string drop = root_.Write("node/DOOR32.SYS", Door32(0, 0));
  int master = -1;
  pid_t pid = StartOnPseudoTerminal(drop, master);
  ASSERT_GE(pid, 0);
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
  pid_t pid = StartOnPseudoTerminal(drop, master);
  ASSERT_GE(pid, 0);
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

// How a child ended: its wait status and the processor time it used.
struct Ended {
  bool exited = false;
  int code = -1;   // the exit code when it exited
  int signal = 0;  // the signal that ended it otherwise
  bool timedOut = false;
  std::chrono::microseconds cpu{0};
};

Ended WaitEnded(pid_t pid, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  Ended ended;
  int status = 0;
  rusage usage{};
  for (;;) {
    if (::wait4(pid, &status, WNOHANG, &usage) == pid) break;
    if (Clock::now() >= deadline) {
      ended.timedOut = true;
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      break;
    }
    ::usleep(5000);
  }
  ended.exited = WIFEXITED(status);
  ended.code = ended.exited ? WEXITSTATUS(status) : -1;
  ended.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  auto us = [](const timeval& t) {
    return std::chrono::microseconds(static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec);
  };
  ended.cpu = us(usage.ru_utime) + us(usage.ru_stime);
  return ended;
}

// A door on a pseudo-terminal whose slave descriptor the test holds: the
// child's standard descriptors share the test's file description of it, as
// a BBS shares its line with the door.
class SharedTerminalSession : public Session {
 protected:
  void StartDoor(const std::string& drop, std::optional<rlim_t> addressSpace = std::nullopt) {
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(::tcgetattr(slave_, &before_), 0);
    flagsBefore_ = ::fcntl(slave_, F_GETFL);
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      for (int fd = 0; fd <= 2; ++fd) ::dup2(slave_, fd);
      ::close(master_);
      if (addressSpace) {
        rlimit limit{*addressSpace, *addressSpace};
        ::setrlimit(RLIMIT_AS, &limit);
      }
      Exec(drop);
    }
  }
  void TearDown() override {
    for (int fd : {master_, slave_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  // The terminal has its settings as before, and the shared description
  // its flags.
  void ExpectRestored() const {
    termios now{};
    ASSERT_EQ(::tcgetattr(slave_, &now), 0);
    EXPECT_EQ(now.c_lflag, before_.c_lflag);
    EXPECT_EQ(now.c_iflag, before_.c_iflag);
    EXPECT_EQ(now.c_oflag, before_.c_oflag);
    EXPECT_EQ(::fcntl(slave_, F_GETFL), flagsBefore_);
  }
  // The virtual size of the child now (/proc), in bytes.
  std::size_t VirtualSize() const {
    std::string status = testing::ReadFile("/proc/" + std::to_string(pid_) + "/status");
    std::size_t at = status.find("VmSize:");
    return at == std::string::npos ? 0 : std::stoul(status.substr(at + 7)) * 1024;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  termios before_{};
  int flagsBefore_ = -1;
};

// However the session ends (the caller's Q, a signal of the BBS, a signal
// whose default action ends the program, a fault or an abort), the terminal
// gets its settings back, and the file description the door shared with
// the BBS keeps its flags, during the session as well.
TEST_F(SharedTerminalSession, EveryWayOutRestoresTheTerminalAndTheFlags) {
  const struct {
    const char* what;
    int signal;  // 0: the caller presses Q
    bool killed;
  } cases[] = {{"Q", 0, false},
               {"SIGTERM", SIGTERM, false},
               {"SIGUSR1", SIGUSR1, false},
               {"SIGALRM", SIGALRM, false},
               {"SIGXCPU", SIGXCPU, false},
               {"SIGABRT", SIGABRT, true},
               {"SIGSEGV", SIGSEGV, true}};
  std::string drop = root_.Write("node/DOOR32.SYS", Door32(0, 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartDoor(drop);
    std::string seen;
    ReadUntil(master_, "update data : <", 5s, seen);
    ASSERT_NE(seen.find("update data : <"), std::string::npos) << seen;
    termios during{};
    ASSERT_EQ(::tcgetattr(slave_, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(::fcntl(slave_, F_GETFL), flagsBefore_);
    if (c.signal == 0) {
      ASSERT_EQ(::write(master_, "Nq", 2), 2);
    } else {
      ::kill(pid_, c.signal);
    }
    Ended ended = WaitEnded(pid_, 5s);
    EXPECT_FALSE(ended.timedOut);
    if (c.killed) {
      EXPECT_FALSE(ended.exited && ended.code == 0);
    } else {
      EXPECT_TRUE(ended.exited);
      EXPECT_EQ(ended.code, 0);
    }
    ExpectRestored();
    TearDown();
    master_ = slave_ = -1;
  }
}

// Out of memory (ulimit -v) once the session has begun: the exception ends
// the program through the door's guards, with the terminal restored.
TEST_F(SharedTerminalSession, OutOfMemoryRestoresTheTerminal) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than any limit leaves";
#endif
  // A KORVAN.CFG of a megabyte (comment lines) is read after the door start.
  std::string config;
  while (config.size() < (1u << 20) - 64) config += "; " + std::string(60, '-') + "\r\n";
  root_.Write("home/korvan.cfg", config + "TEXTCOLOR=11\r\nENABLE=1qQ\r\n");
  std::string drop = root_.Write("node/DOOR32.SYS", Door32(0, 0));
  // What the door needs at its prompt, with the file read and freed ...
  StartDoor(drop);
  std::string seen;
  ReadUntil(master_, "update data : <", 5s, seen);
  const std::size_t needed = VirtualSize();
  ASSERT_GT(needed, 0u);
  ::kill(pid_, SIGKILL);
  WaitEnded(pid_, 5s);
  TearDown();
  // ... and a limit a little above it: the megabyte of the file no longer fits.
  StartDoor(drop, needed + (256u << 10));
  std::string out;
  Ended ended{};
  std::thread reader([&] { ReadUntil(master_, "KORVAN: out of memory", 5s, out); });
  ended = WaitEnded(pid_, 5s);
  reader.join();
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.code, 8) << out;
  EXPECT_NE(out.find("\x1b[2J\x1b[H"), std::string::npos) << "the session had begun";
  EXPECT_NE(out.find("KORVAN: out of memory"), std::string::npos) << out;
  ExpectRestored();
}

// A hang-up while a fresh analysis runs ends the session within a second,
// and nothing of the analysis is saved: the snapshot stays as it was.
TEST_F(SharedTerminalSession, HangUpDuringAFreshAnalysisEndsItAtOnce) {
  root_.Write("home/KORVAN.EXC", "*** TOP 15 Excluded Users ***\r\n");
  // Enough records that the progress lines fill the terminal's buffer while
  // the caller reads nothing: the analysis is still running when the line
  // drops.
  root_.Write("pb/BINLOG.PB", std::string(12000 * 200, '\0'));
  root_.Write("c/USERS/USERS.BBS", std::string(12000 * 1016, '\0'));
  root_.Write("c/USERS/USERSPB.BBS", std::string(12000 * 711, '\0'));
  struct stat stamp;
  ASSERT_EQ(::stat((root_ / "home/KORVAN.$$$").c_str(), &stamp), 0);
  std::string drop = root_.Write("node/DOOR32.SYS", Door32(0, 0));
  StartDoor(drop);
  std::string seen;
  ReadUntil(master_, "update data : <", 5s, seen);
  ASSERT_EQ(::write(master_, "Y", 1), 1);
  // Real time for the child to be well into the analysis.
  std::this_thread::sleep_for(500ms);
  ASSERT_EQ(::waitpid(pid_, nullptr, WNOHANG), 0) << "the analysis is still running";
  ::close(master_);  // the line drops
  master_ = -1;
  auto start = Clock::now();
  Ended ended = WaitEnded(pid_, 5s);
  EXPECT_LT(Clock::now() - start, 1s);
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.code, 0);
  struct stat after;
  ASSERT_EQ(::stat((root_ / "home/KORVAN.$$$").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, stamp.st_ino) << "no new snapshot was saved";
  EXPECT_TRUE(Snapshot() == snapshot_);
}

// A caller who pastes a megabyte during a long screen costs next to no
// processor time: the key queue is bounded and the stop-key test is cheap.
TEST_F(SharedTerminalSession, TypeAheadCostsNothing) {
  std::string drop = root_.Write("node/DOOR32.SYS", Door32(0, 0));
  StartDoor(drop);
  std::string seen;
  ReadUntil(master_, "update data : <", 5s, seen);
  ASSERT_EQ(::write(master_, "N", 1), 1);
  ReadUntil(master_, "Menu: 1", 5s, seen);
  ASSERT_EQ(::write(master_, "1", 1), 1);
  // The caller's writes never wait: keys typed while the queue is full are
  // dropped, so Q is typed again until the door has ended.
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  std::atomic<bool> ended{false};
  std::thread caller([this, &ended] {
    const std::string paste(1 << 20, 'x');
    std::size_t sent = 0;
    while (sent < paste.size() && !ended) {
      pollfd room{master_, POLLOUT, 0};
      if (::poll(&room, 1, 100) <= 0) continue;
      ssize_t n = ::write(master_, paste.data() + sent, paste.size() - sent);
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
    while (!ended) {
      (void)::write(master_, "q", 1);
      std::this_thread::sleep_for(100ms);  // the child's pace, in real time
    }
  });
  std::string out;
  ReadUntil(master_, "now returning to Test Harbour BBS", 20s, out);
  ended = true;
  caller.join();
  Ended door = WaitEnded(pid_, 5s);
  EXPECT_TRUE(door.exited);
  EXPECT_EQ(door.code, 0);
  EXPECT_NE(out.find("now returning to Test Harbour BBS"), std::string::npos);
  EXPECT_LT(door.cpu, 5s) << "processor time of the door";
}

// Standard descriptors closed at the start are /dev/null: no descriptor the
// door opens is taken for the caller's line, and a session on a closed line
// ends at once.
TEST_F(Session, ClosedStandardDescriptorsEndTheSessionAtOnce) {
  std::string drop = root_.Write("node/DOOR32.SYS", Door32(0, -1));
  for (int closed : {0, 1}) {
    SCOPED_TRACE(closed);
    int keys[2];
    ASSERT_EQ(::pipe(keys), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(keys[0], 0);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::close(closed);
      Exec(drop);
    }
    ::close(keys[0]);
    auto start = Clock::now();
    Ended ended = WaitEnded(pid, 10s);
    EXPECT_LT(Clock::now() - start, 3s);
    EXPECT_TRUE(ended.exited);
    EXPECT_EQ(ended.code, 0);
    ::close(keys[1]);
  }
}

// The local test of docs/setup-linux-bbs.md, as written there: a session on
// the sysop's UTF-8 terminal gets the code-page-437 screens as UTF-8, so the
// box drawing of the menu reads right.
TEST_F(Session, TheGuidesLocalTestGivesAReadableScreen) {
  const std::string guide =
      testing::ReadFile(std::string(KORVAN_SOURCE_DIR) + "/docs/setup-linux-bbs.md");
  const std::size_t at = guide.find("printf '%s\\n' ", guide.find("## 5. Trying it"));
  ASSERT_NE(at, std::string::npos);
  std::string line = guide.substr(at, guide.find('\n', at) - at);
  const std::string node = "/tmp/korvan-node/";
  ASSERT_NE(line.find(node), std::string::npos) << line;
  line.replace(line.find(node), node.size(), root_ / "node/");
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
  std::filesystem::copy_file(std::string(KORVAN_SOURCE_DIR) + "/assets/screens/Korvan.ANS",
                             root_ / "home/Korvan.ANS",
                             std::filesystem::copy_options::overwrite_existing);
  env_["LANG"] = "C.UTF-8";
  int master = -1;
  pid_t pid = StartOnPseudoTerminal(root_ / "node/door32.sys", master);
  ASSERT_GE(pid, 0);
  std::string seen;
  ReadUntil(master, "update data : <", 5s, seen);
  ASSERT_EQ(::write(master, "N", 1), 1);
  ReadUntil(master, "Version " + std::string(kVersion), 5s, seen);
  ASSERT_EQ(::write(master, "q", 1), 1);
  ReadUntil(master, "now returning to", 5s, seen);
  EXPECT_EQ(WaitExit(pid, 5s), 0);
  ::close(master);
  // Every byte above 127 is part of a UTF-8 sequence, and the menu's frame
  // arrives as box-drawing characters.
  for (std::size_t i = 0; i < seen.size(); ++i) {
    auto b = static_cast<unsigned char>(seen[i]);
    if (b < 0x80) continue;
    int more = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : -1;
    ASSERT_GE(more, 0) << "a raw code-page-437 byte at " << i;
    for (int k = 1; k <= more; ++k) {
      ASSERT_LT(i + k, seen.size());
      ASSERT_EQ(static_cast<unsigned char>(seen[i + k]) & 0xc0, 0x80) << i;
    }
    i += static_cast<std::size_t>(more);
  }
  EXPECT_NE(seen.find("\u2550"), std::string::npos) << "no double line of the frame";
}

// A BBS that hands the caller's socket to the door: DOOR32.SYS comm type 2
// with the descriptor as handle.
class SocketSession : public Session {
 protected:
  // `door32` makes the DOOR32.SYS for the handle of the socket.
  void Connect(const std::function<std::string(int)>& door32 = [](int fd) {
    return Door32(2, fd);
  }) {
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
    std::string drop = root_.Write("node/DOOR32.SYS", door32(server));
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

// DOOR32.SYS as BBS packages that hand over the caller's socket write it
// (tests/data/dropfiles), with the handle of a real TCP connection.
TEST_F(SocketSession, PackagesThatHandOverTheSocket) {
  for (const char* fixture : {"synchronet-3.22/socket/DOOR32.SYS", "mystic-1.12/socket/DOOR32.SYS",
                              "magicka-0.12/DOOR32.SYS"}) {
    SCOPED_TRACE(fixture);
    const std::string written =
        testing::ReadFile(std::string(KORVAN_SOURCE_DIR) + "/tests/data/dropfiles/" + fixture);
    ASSERT_FALSE(written.empty());
    // Line 2 holds the handle the package passed (5); the test's own goes there.
    const std::size_t second = written.find('\n') + 1;
    const std::size_t end = written.find_first_of("\r\n", second);
    Connect([&](int fd) {
      return written.substr(0, second) + std::to_string(fd) + written.substr(end);
    });
    std::string seen;
    ReadUntil(client_, "update data : <", 5s, seen);
    ASSERT_NE(seen.find("update data : <"), std::string::npos) << seen;
    ASSERT_EQ(::write(client_, "N", 1), 1);
    ReadUntil(client_, "Menu: 1", 5s, seen);
    ASSERT_EQ(::write(client_, "q", 1), 1);
    ReadUntil(client_, "now returning to Test Harbour BBS", 5s, seen);
    EXPECT_NE(seen.find("now returning to Test Harbour BBS"), std::string::npos);
    EXPECT_EQ(WaitExit(pid_, 5s), 0);
    TearDown();
    client_ = stdout_ = -1;
  }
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
