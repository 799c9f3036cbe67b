// korvan LISTEN end to end on every host: the built program listens, a test
// plays the DOS door on a TCP connection (the probe, the hello with
// ProBoard's DORINFO1.DEF, the data phase with its DLE pairs) and the
// caller behind it, and reads the sysop's log on the listener's standard
// error. The sessions are real child korvans on the real clock, so these
// tests wait in real time.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "host/platform.h"
#include "support/config_pro.h"
#include "support/hello_frame.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_line.h"

#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#endif

namespace korvan {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::LineEnd;

constexpr auto kPatience = 10s;

// Reads `line` into `seen` until `text` has come after `from`, the line
// closed or the patience ran out; true when it came.
bool ReadUntil(LineEnd line, std::string& seen, std::string_view text, std::size_t from = 0,
               std::chrono::milliseconds patience = kPatience) {
  auto end = Clock::now() + patience;
  while (seen.find(text, from) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left <= 0ms || !testing::WaitReadable(line, std::min(left, 100ms))) {
      if (left <= 0ms) return false;
      continue;
    }
    char buffer[8192];
    long long n = testing::ReceiveBytes(line, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// The DOS door's end of the link, and the caller's screen behind it.
class FakeDoor {
 public:
  explicit FakeDoor(std::uint16_t port) { connected_ = testing::ConnectTcp(port, link_); }
  ~FakeDoor() { testing::CloseLine(link_); }

  bool connected() const { return connected_; }
  // Sends the probe and the hello; the host's answer ("KVOK", or "KVNO").
  std::string Hello(const testing::HelloFields& fields) {
    testing::SendBytes(link_, testing::ProbeAndHello(fields));
    std::string answer;
    auto end = Clock::now() + kPatience;
    while ((answer.find("KV") == std::string::npos || answer.size() < answer.find("KV") + 4) &&
           Clock::now() < end) {
      ReadUntil(link_, answer, "\x01never", answer.size(), 50ms);
    }
    const std::size_t at = std::min(answer.find("KV"), answer.size());
    raw_ = answer.substr(std::min(answer.size(), at + 4));
    ended_ = false;
    mark_ = screen_.size();
    return answer.substr(at, 4);
  }
  // Until `text` has reached the caller since the last call; the DLE pairs
  // of the host are taken out on the way.
  bool Shows(std::string_view text) {
    for (;;) {
      Unescape();
      if (screen_.find(text, mark_) != std::string::npos) {
        mark_ = screen_.size();
        return true;
      }
      if (ended_ || !ReadUntil(link_, raw_, "\x10", raw_.size(), kPatience)) {
        Unescape();
        bool found = screen_.find(text, mark_) != std::string::npos;
        mark_ = screen_.size();
        return found;
      }
    }
  }
  void Type(std::string_view keys) {
    std::string escaped;
    for (char c : keys) {
      escaped.push_back(c);
      if (c == '\x10') escaped.push_back(c);
    }
    testing::SendBytes(link_, escaped);
  }
  void HangUp() { testing::SendBytes(link_, "\x10H"); }
  // True once the host has sent DLE E.
  bool Ended() {
    Shows("\x10\x10\x10never");  // reads what came, at most for the patience
    return ended_;
  }
  const std::string& screen() const { return screen_; }

 private:
  void Unescape() {
    while (!raw_.empty()) {
      if (raw_[0] != '\x10') {
        if (!ended_) screen_.push_back(raw_[0]);
        raw_.erase(0, 1);
        continue;
      }
      if (raw_.size() < 2) return;
      if (raw_[1] == '\x10') screen_.push_back('\x10');
      if (raw_[1] == 'E') ended_ = true;
      raw_.erase(0, 2);
    }
  }

  LineEnd link_;
  bool connected_ = false;
  std::string raw_;
  std::string screen_;
  std::size_t mark_ = 0;
  bool ended_ = false;
};

class Listener : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("pb/CONFIG.PRO", testing::ConfigProRecord()
                                    .Sysop("Sam Sysop")
                                    .UserFileDir("C:\\USERS\\")
                                    .Nodes(2)
                                    .BbsName("Test Harbour BBS")
                                    .str());
    dir_.Write("c/USERS/USERS.BBS", "");
    dir_.Write("home/korvan.cfg", "TEXTCOLOR=11\r\nENABLE=1qQ\r\n");
    // ProBoard's DORINFO1.DEF asks for AVATAR.
    dir_.Write("home/KORVAN.AVT", "\x0c\x16\x08\x0a\x05Menu: 1 top callers, Q quit");
    dir_.Write("home/korvan-1.AVT",
               "\x0c"
               "Screen one of the top callers");
    std::filesystem::create_directories(dir_ / "tmp");
    env_ = {{"KORVAN_HOME", dir_ / "home"},
            {"KORVAN_DRIVE_C", dir_ / "c"},
            {"PROBOARD", dir_ / "pb"},
            // The sessions' private directories go here, on every host.
            {"TMPDIR", dir_ / "tmp"},
            {"TMP", dir_ / "tmp"},
            {"TEMP", dir_ / "tmp"}};
    testing::ProcessOptions maint;
    maint.args = {KORVAN_BINARY, "MAINT"};
    for (const auto& [name, value] : env_) maint.env[name] = value;
    maint.env["PATH"] = "/usr/bin:/bin";
    ASSERT_EQ(testing::RunProcess(maint).exitCode, 0);
  }

  void TearDown() override {
    testing::CloseLine(log_);
    testing::CloseLine(errorEnd_);
  }

  // Starts korvan LISTEN on a port of the system's choosing; its port.
  std::uint16_t StartListener() {
    LineEnd pipe[2];
    EXPECT_TRUE(testing::MakePipe(pipe));
    log_ = pipe[0];
    errorEnd_ = pipe[1];
    EXPECT_TRUE(doorkit::ConnectedSocketPair(standard_, standardTheirs_).ok());
    doorkit::ChildLaunch launch;
    launch.program = KORVAN_BINARY;
    launch.args = {"LISTEN", "127.0.0.1:0"};
    launch.environment.assign(env_.begin(), env_.end());
    launch.input = launch.output = standardTheirs_.get();
    launch.error = errorEnd_;
    EXPECT_TRUE(doorkit::StartChildProcess(launch, listener_).ok());
    testing::CloseLine(errorEnd_);
    errorEnd_ = LineEnd();
    return PortOfLog();
  }

  std::uint16_t PortOfLog() {
    const std::string start = "KORVAN: listening on 127.0.0.1:";
    if (!ReadUntil(log_, logText_, " for KORVDOOR.COM")) {
      ADD_FAILURE() << "no start line: " << logText_;
      return 0;
    }
    return static_cast<std::uint16_t>(
        std::stoi(logText_.substr(logText_.find(start) + start.size())));
  }

  // True once the log holds `text` after what was found before; its lines
  // end in LF here (a Windows program's standard error ends them in CR LF).
  bool Logged(std::string_view text, std::chrono::milliseconds patience = kPatience) {
    auto end = Clock::now() + patience;
    for (;;) {
      std::erase(logText_, '\r');
      if (std::size_t at = logText_.find(text, logMark_); at != std::string::npos) {
        logMark_ = at + text.size();
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left <= 0ms || !ReadUntil(log_, logText_, "\n", logText_.size(), left)) {
        std::erase(logText_, '\r');
        return logText_.find(text, logMark_) != std::string::npos;
      }
    }
  }

  // The private directories of the sessions that are still there.
  std::size_t SessionDirectories() const {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "tmp")) {
      if (entry.path().filename().string().rfind("korvan-session-", 0) == 0) ++count;
    }
    return count;
  }

  // A caller's session through `door` on `node`, from the hello to the menu.
  void ToTheMenu(FakeDoor& door, std::uint16_t node, bool direct = false) {
    ASSERT_TRUE(door.connected());
    ASSERT_EQ(door.Hello({.node = node,
                          .flags = static_cast<std::uint8_t>(direct ? link::kFlagDirect : 0),
                          .drop = std::string(testing::kProBoardDorInfo)}),
              "KVOK");
    if (!direct) {
      ASSERT_TRUE(door.Shows("update data : <")) << door.screen();
      door.Type("N");
    }
    ASSERT_TRUE(door.Shows("Menu: 1 top callers")) << door.screen();
  }

  testing::TempDir dir_;
  std::map<std::string, std::string> env_;
  doorkit::ChildProcess listener_;
  doorkit::SocketHandle standard_, standardTheirs_;
  LineEnd log_, errorEnd_;
  std::string logText_;
  std::size_t logMark_ = 0;
};

TEST_F(Listener, ServesOneSessionAfterAnotherOnAConnection) {
  std::uint16_t port = StartListener();
  ASSERT_NE(port, 0);
  FakeDoor door(port);
  ToTheMenu(door, 2);
  EXPECT_EQ(SessionDirectories(), 1u);
  door.Type("1");
  EXPECT_TRUE(door.Shows("Screen one of the top callers"));
  door.Type("xQ");
  EXPECT_TRUE(door.Shows("now returning to Test Harbour BBS"));
  EXPECT_TRUE(door.Ended());
  EXPECT_TRUE(Logged("KORVAN: node 2, JEFF REEDER, 0:0")) << logText_;
  EXPECT_TRUE(Logged(", Q\n")) << logText_;
  EXPECT_EQ(SessionDirectories(), 0u);

  // The next caller on the node: the same connection, DIRECT.
  ASSERT_EQ(
      door.Hello(
          {.node = 2, .flags = link::kFlagDirect, .drop = std::string(testing::kProBoardDorInfo)}),
      "KVOK");
  EXPECT_TRUE(door.Shows("Menu: 1 top callers"));
  door.Type("q");
  EXPECT_TRUE(Logged(", Q\n")) << logText_;
}

TEST_F(Listener, AHangUpEndsTheSessionWithinTwoSeconds) {
  std::uint16_t port = StartListener();
  FakeDoor door(port);
  ToTheMenu(door, 1);
  door.HangUp();
  auto hungUp = Clock::now();
  EXPECT_TRUE(Logged("KORVAN: node 1, JEFF REEDER, 0:0", 2000ms)) << logText_;
  EXPECT_TRUE(Logged(", hang-up\n", 100ms)) << logText_;
  EXPECT_LT(Clock::now() - hungUp, 2000ms);
  EXPECT_EQ(SessionDirectories(), 0u);
}

TEST_F(Listener, TwoNodesHaveTheirOwnSessionsAtOnce) {
  std::uint16_t port = StartListener();
  FakeDoor first(port), second(port);
  ToTheMenu(first, 1);
  ToTheMenu(second, 2);
  EXPECT_EQ(SessionDirectories(), 2u);
  second.Type("Q");
  EXPECT_TRUE(second.Shows("now returning to"));
  EXPECT_TRUE(Logged("node 2, JEFF REEDER")) << logText_;
  first.Type("1");
  EXPECT_TRUE(first.Shows("Screen one"));
  first.Type("xq");
  EXPECT_TRUE(first.Shows("now returning to"));
  EXPECT_TRUE(Logged("node 1, JEFF REEDER")) << logText_;
}

TEST_F(Listener, RefusesAFrameItCannotTrustAndGoesOnListening) {
  std::uint16_t port = StartListener();
  FakeDoor door(port);
  ASSERT_TRUE(door.connected());
  EXPECT_EQ(door.Hello({.node = 3, .kind = link::kDropExitInfo, .drop = "too short"}), "KVNO");
  EXPECT_TRUE(Logged("node 3, ?, 0:00, refused (the drop file cannot be read or names no caller)"))
      << logText_;
  EXPECT_EQ(SessionDirectories(), 0u);
  FakeDoor next(port);
  ToTheMenu(next, 3);
}

TEST_F(Listener, ABadAddressOrATakenPortIsSaidAtOnce) {
  doorkit::SocketHandle taken;
  ASSERT_TRUE(doorkit::ListenOnTcp("127.0.0.1", 0, taken).ok());
  std::string address;
  std::uint16_t port = 0;
  ASSERT_TRUE(doorkit::LocalAddressOf(taken.get(), address, port).ok());
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } const cases[] = {
      {{"LISTEN"}, "LISTEN needs [ADDRESS:]PORT"},
      {{"LISTEN", "70000"}, "the port is a number from 0 to 65535"},
      {{"LISTEN", "::1:5150"}, "an IPv6 address goes in brackets"},
      {{"LISTEN", "127.0.0.1:" + std::to_string(port)}, "cannot listen on 127.0.0.1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    testing::ProcessOptions options;
    options.args = {KORVAN_BINARY};
    options.args.insert(options.args.end(), c.args.begin(), c.args.end());
    for (const auto& [name, value] : env_) options.env[name] = value;
    testing::ProcessResult result = testing::RunProcess(options);
    EXPECT_EQ(result.exitCode, 12);
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
  }
}

#ifndef _WIN32
// POSIX: the stop is a SIGTERM, which a test can send (a console's Ctrl-C
// cannot be made under Wine).
// Under systemd (Type=notify) it says READY=1 once it listens.
TEST_F(Listener, ASigtermEndsTheListenerAfterTheSessionsAreTold) {
  int notify = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string notifyPath = dir_ / "notify";
  ASSERT_LT(notifyPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, notifyPath.c_str(), notifyPath.size());
  ASSERT_EQ(::bind(notify, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  int log[2];
  ASSERT_EQ(::pipe(log), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(log[1], 2);
    ::freopen("/dev/null", "w", stdout);
    ::setenv("NOTIFY_SOCKET", notifyPath.c_str(), 1);
    for (const auto& [name, value] : env_) ::setenv(name.c_str(), value.c_str(), 1);
    ::execl(KORVAN_BINARY, KORVAN_BINARY, "LISTEN", "127.0.0.1:0", nullptr);
    ::_exit(127);
  }
  ::close(log[1]);
  log_ = doorkit::NativeHandle(log[0]);
  std::uint16_t port = PortOfLog();
  char ready[32] = {};
  pollfd waitReady{notify, POLLIN, 0};
  ASSERT_EQ(::poll(&waitReady, 1, 5000), 1);
  EXPECT_EQ(::recv(notify, ready, sizeof ready - 1, 0), 7);
  EXPECT_STREQ(ready, "READY=1");
  ::close(notify);
  FakeDoor door(port);
  ToTheMenu(door, 1);
  ::kill(pid, SIGTERM);
  EXPECT_TRUE(door.Shows("The statistics are closing down - returning to the BBS."));
  EXPECT_TRUE(door.Ended());
  EXPECT_TRUE(Logged("node 1, JEFF REEDER, 0:0")) << logText_;
  EXPECT_TRUE(Logged("stopped (korvan LISTEN ends)\n")) << logText_;
  EXPECT_TRUE(Logged("closed\nKORVAN: stopped\n")) << logText_;
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(SessionDirectories(), 0u);
}
#endif

}  // namespace
}  // namespace korvan
