// Child processes, private directories and the requests to stop, on every
// host. The child is the built korvan, run as a door session whose line is
// one end of a socket pair, as korvan LISTEN runs its sessions; these tests
// wait for it in real time.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "host/platform.h"
#include "support/config_pro.h"
#include "support/kit_test_support.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#endif

namespace korvan::doorkit {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What arrives on `socket` until `text` has come (or five seconds passed).
std::string ReceiveUntil(NativeHandle socket, std::string_view text) {
  std::string got;
  auto end = Clock::now() + 5000ms;
  while (got.find(text) == std::string::npos && Clock::now() < end) {
    SocketWait wait{socket, true, false};
    if (!WaitForSockets(std::span(&wait, 1), 20ms).ok()) break;
    if (!wait.readable) continue;
    char buffer[4096];
    std::size_t n = 0;
    if (!ReceiveFromSocket(socket, buffer, sizeof buffer, n).ok() || n == 0) break;
    got.append(buffer, n);
  }
  return got;
}

constexpr std::string_view kPrompt = "use last data update";

class ChildProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("pb/CONFIG.PRO",
               korvan::testing::ConfigProRecord().Sysop("Sam Sysop").BbsName("Test BBS").str());
    dir_.Write("home/KORVAN.CFG", "TEXTCOLOR=7\r\n");
    dir_.Write("node/DOOR32.SYS",
               "0\r\n0\r\n38400\r\nTest 1.0\r\n1\r\nJane Caller\r\njane\r\n20\r\n60\r\n1\r\n1\r\n");
  }

  // A door session of korvan with its line on `line`.
  ChildLaunch Door(NativeHandle line) const {
    ChildLaunch launch;
    launch.program = KORVAN_BINARY;
    launch.args = {"DOOR"};
    launch.environment = {{"PROBOARD", dir_ / "pb"},
                          {"KORVAN_HOME", dir_ / "home"},
                          {"KORVAN_DROPFILE", dir_ / "node/DOOR32.SYS"}};
    launch.input = launch.output = line;
    return launch;
  }

  testing::TempDir dir_;
};

TEST_F(ChildProcessTest, AChildRunsOnTheHandlesAndTheEnvironmentItIsGiven) {
  SocketHandle ours, theirs;
  ASSERT_TRUE(ConnectedSocketPair(ours, theirs).ok());
  ChildProcess child;
  ASSERT_TRUE(StartChildProcess(Door(theirs.get()), child).ok());
  EXPECT_TRUE(theirs.Close().ok());
  EXPECT_TRUE(child.running());
  EXPECT_NE(ReceiveUntil(ours.get(), kPrompt).find(kPrompt), std::string::npos);
  int code = -2;
  EXPECT_FALSE(child.Wait(100ms, code));  // it waits for the caller's answer

  // The closed line is a hang-up: the session ends, the child with it.
  EXPECT_TRUE(ours.Close().ok());
  auto closed = Clock::now();
  ASSERT_TRUE(child.Wait(5000ms, code));
  EXPECT_LT(Clock::now() - closed, 2000ms);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(child.running());
}

TEST_F(ChildProcessTest, TheExitStatusComesBackAndAKilledChildIsCollected) {
  SocketHandle ours, theirs;
  ASSERT_TRUE(ConnectedSocketPair(ours, theirs).ok());
  ChildLaunch launch = Door(theirs.get());
  launch.environment.push_back({"KORVAN_DROPFILE", dir_ / "none/DOOR.SYS"});  // the later wins
  ChildProcess child;
  ASSERT_TRUE(StartChildProcess(launch, child).ok());
  int code = -2;
  ASSERT_TRUE(child.Wait(10000ms, code));
  EXPECT_EQ(code, 1);  // no readable drop file

  ASSERT_TRUE(StartChildProcess(Door(theirs.get()), child).ok());
  EXPECT_NE(ReceiveUntil(ours.get(), kPrompt).find(kPrompt), std::string::npos);
  child.Kill();
  EXPECT_FALSE(child.running());
  EXPECT_FALSE(child.Wait(0ms, code));
}

TEST_F(ChildProcessTest, AChildGetsNoneOfTheHandlesOfAnother) {
  // Two sessions at once: when the second had inherited our end of the
  // first one's line, closing it would not end the first.
  SocketHandle ours[2], theirs[2];
  ChildProcess children[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(ConnectedSocketPair(ours[i], theirs[i]).ok());
    ASSERT_TRUE(StartChildProcess(Door(theirs[i].get()), children[i]).ok());
    EXPECT_TRUE(theirs[i].Close().ok());
    EXPECT_NE(ReceiveUntil(ours[i].get(), kPrompt).find(kPrompt), std::string::npos);
  }
  EXPECT_TRUE(ours[0].Close().ok());
  int code = -2;
  EXPECT_TRUE(children[0].Wait(3000ms, code));
  EXPECT_FALSE(children[1].Wait(0ms, code));
  EXPECT_TRUE(ours[1].Close().ok());
  EXPECT_TRUE(children[1].Wait(3000ms, code));
}

TEST(PrivateDirectory, IsNewEachTimeAndOnlyThisUsers) {
  std::string first, second;
  ASSERT_TRUE(MakePrivateDirectory("korvan-test-", first).ok());
  ASSERT_TRUE(MakePrivateDirectory("korvan-test-", second).ok());
  EXPECT_NE(first, second);
  FileInfo info;
  ASSERT_TRUE(InfoOfPath(first, true, info).ok());
  EXPECT_TRUE(info.directory);
#ifndef _WIN32
  struct stat st;
  ASSERT_EQ(::stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif
  testing::WriteFile(first + "/DOOR.SYS", "x");
  EXPECT_FALSE(RemoveEmptyDirectory(first).ok());  // not empty
  ASSERT_TRUE(RemoveFile(first + "/DOOR.SYS").ok());
  EXPECT_TRUE(RemoveEmptyDirectory(first).ok());
  EXPECT_TRUE(RemoveEmptyDirectory(second).ok());
  EXPECT_FALSE(InfoOfPath(first, true, info).ok());
}

#ifndef _WIN32
// POSIX only: a test cannot raise a console's control event under Wine.
TEST(StopRequests, ASignalBecomesAStopToWaitFor) {
  StopRequests stop;
  ASSERT_TRUE(stop.active());
  SocketWait wait{stop.handle(), true, false};
  ASSERT_TRUE(WaitForSockets(std::span(&wait, 1), 0ms).ok());
  EXPECT_FALSE(wait.readable);
  EXPECT_FALSE(stop.Take());
  ASSERT_EQ(::raise(SIGTERM), 0);  // blocked: it waits in the signalfd
  ASSERT_TRUE(WaitForSockets(std::span(&wait, 1), 1000ms).ok());
  EXPECT_TRUE(wait.readable);
  EXPECT_TRUE(stop.Take());
  EXPECT_FALSE(stop.Take());
}
#endif

}  // namespace
}  // namespace korvan::doorkit
