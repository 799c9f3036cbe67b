// A data file that is no regular file: a named pipe (FIFO) under the name of
// a ProBoard file, a screen file or KORVAN.EXC. Opening a FIFO for reading
// waits for a writer, so a reader that opens before it looks would hang the
// run (and a caller's session) for good; every reader must instead see at
// once that it is no file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "analysis/analysis.h"
#include "analysis/analysis_fixture.h"
#include "analysis/exclusion.h"
#include "host/record_file.h"
#include "session/door.h"
#include "session/screen_file.h"

namespace korvan {
namespace {

// Runs `work`; false when it had not finished after two seconds (the FIFO
// is then opened for writing and closed, which releases a reader waiting in
// open(), so that the test itself never hangs).
bool FinishesPromptly(const std::string& fifo, const std::function<void()>& work) {
  auto done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::seconds(2)) == std::future_status::ready) {
    done.get();
    return true;
  }
  while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  done.get();
  return false;
}

class SpecialFiles : public ::testing::Test {
 protected:
  std::string Fifo(const std::string& relative) {
    std::string path = f.dir.File(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }
  testing::AnalysisFixture f;
};

TEST_F(SpecialFiles, RecordReaderRefusesAFifoAtOnce) {
  std::string fifo = Fifo("pb/BINLOG.PB");
  Status opened;
  EXPECT_TRUE(FinishesPromptly(fifo, [&] {
    doorkit::RecordReader reader;
    opened = reader.Open(fifo, 200);
  }));
  EXPECT_EQ(opened.code(), Status::Code::kIoError);
  EXPECT_NE(opened.message().find("BINLOG.PB"), std::string::npos) << opened.message();
}

TEST_F(SpecialFiles, AnalysisSkipsAFifoCallLogAndStopsAtAFifoUserFile) {
  std::string callLog = Fifo("pb/BINLOG.PB");
  f.WriteUsers("USERS.BBS", std::string(1016, '\0'));
  Status status;
  EXPECT_TRUE(FinishesPromptly(
      callLog, [&] { status = RunAnalysisSequence(f.Input(), f.Results(), f.terminal); }));
  EXPECT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(f.stats.callLog.callsBySpeed[14], 0);
  EXPECT_EQ(f.stats.users.userCount, 1);
  EXPECT_NE(f.diagnostics.str().find("BINLOG.PB"), std::string::npos) << f.diagnostics.str();

  ASSERT_EQ(::unlink(f.dir.File("users/USERS.BBS").c_str()), 0);
  std::string users = Fifo("users/USERS.BBS");
  EXPECT_TRUE(
      FinishesPromptly(users, [&] { status = ScanUsers(f.Input(), f.Results(), f.terminal); }));
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message().find("USERS.BBS"), std::string::npos) << status.message();
}

TEST_F(SpecialFiles, AScreenFileThatIsAFifoIsNotShown) {
  std::string fifo = Fifo("screens/KORVAN-A.ANS");
  doorkit::ScreenFileResult result = doorkit::ScreenFileResult::kShown;
  EXPECT_TRUE(FinishesPromptly(fifo, [&] {
    doorkit::Door door;
    doorkit::DosPaths paths;
    result = doorkit::ShowScreenFile(door, paths, fifo, ".ANS", "sS", false);
  }));
  EXPECT_EQ(result, doorkit::ScreenFileResult::kNotOpened);
}

TEST_F(SpecialFiles, AnExclusionListThatIsAFifoIsAnErrorNamingIt) {
  std::string fifo = Fifo("KORVAN.EXC");
  Status status;
  ExcludeTable table;
  EXPECT_TRUE(FinishesPromptly(fifo, [&] { status = LoadExclusionList(f.run, table); }));
  EXPECT_EQ(status.code(), Status::Code::kIoError);
  EXPECT_NE(status.message().find("KORVAN.EXC"), std::string::npos) << status.message();
}

}  // namespace
}  // namespace korvan
