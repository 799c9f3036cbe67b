// The platform interface as the kit relies on it, on every host: the same
// errno values for the same faults, locks that keep writers apart, names
// that exist as spelled.

#include "host/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/kit_test_support.h"

namespace korvan::doorkit {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using testing::WriteFile;

// An open file, closed when the object goes.
struct Opened {
  explicit Opened(int handle) : fd(handle) {}
  ~Opened() {
    if (fd >= 0) CloseFile(fd);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  int fd;
};

TEST(Platform, FailuresAreTheSameErrnoValuesOnEveryHost) {
  TempDir dir;
  WriteFile(dir / "FILE", "x");
  testing::MakeDir(dir / "DIR");
  struct Case {
    const char* what;
    std::function<int()> call;
    int err;
  } const cases[] = {
      {"open a missing file", [&] { return OpenForReading(dir / "MISSING"); }, ENOENT},
      {"open in a missing directory", [&] { return OpenForReading(dir / "NONE/FILE"); }, ENOENT},
      {"create over a file", [&] { return CreateNewFile(dir / "FILE"); }, EEXIST},
      {"create over a directory", [&] { return CreateNewFile(dir / "DIR"); }, EEXIST},
      {"create in a missing directory", [&] { return CreateNewFile(dir / "NONE/FILE"); }, ENOENT},
      {"rename a missing file", [&] { return RenameOver(dir / "MISSING", dir / "FILE"); }, ENOENT},
      {"remove a missing file", [&] { return RemoveFile(dir / "MISSING"); }, ENOENT},
      {"make a directory that is there", [&] { return MakeDirectory(dir / "DIR"); }, EEXIST},
      {"make one in a missing directory", [&] { return MakeDirectory(dir / "NONE/DIR"); }, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errno = 0;
    EXPECT_EQ(c.call(), -1);
    EXPECT_EQ(errno, c.err);
  }
  EXPECT_EQ(testing::ReadFile(dir / "FILE"), "x");  // nothing of it touched
}

TEST(Platform, ANewFileIsWrittenSyncedAndRenamedOverTheOldOne) {
  TempDir dir;
  WriteFile(dir / "KORVAN.$$4", "old");
  {
    Opened created(CreateNewFile(dir / "KORVAN.$$4.tmp"));
    ASSERT_GE(created.fd, 0);
    EXPECT_EQ(WriteToFile(created.fd, "new", 3), 3);
    EXPECT_EQ(SyncFile(created.fd), 0);
  }
  ASSERT_EQ(RenameOver(dir / "KORVAN.$$4.tmp", dir / "KORVAN.$$4"), 0);
  Opened read(OpenForReading(dir / "KORVAN.$$4"));
  ASSERT_GE(read.fd, 0);
  FileInfo info;
  ASSERT_TRUE(InfoOfFile(read.fd, info));
  EXPECT_TRUE(info.regular);
  EXPECT_EQ(info.size, 3u);
  char buffer[8] = {};
  EXPECT_EQ(ReadFromFile(read.fd, buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer), "new");
  EXPECT_EQ(ReadFromFile(read.fd, buffer, sizeof buffer), 0);  // the end
  std::vector<std::string> names = DirectoryEntries(dir.path());
  EXPECT_EQ(names, std::vector<std::string>{"KORVAN.$$4"});
}

// A name exists as spelled only in its own case, whether or not the file
// system finds it in another.
TEST(Platform, NamesExistAsSpelled) {
  TempDir dir;
  testing::MakeDir(dir / "PB");
  WriteFile(dir / "PB/BINLOG.PB", "b");
  struct Case {
    std::string path;
    bool exists;
  } const cases[] = {
      {dir / "PB/BINLOG.PB", true},  {dir / "PB", true},  {dir / "PB/", true},
      {dir / "PB/binlog.pb", false}, {dir / "pb", false}, {dir / "PB/MISSING", false},
      {dir / "PB/BIN*.PB", false},   {dir.path(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExistsAsSpelled(c.path), c.exists);
  }
}

// Shared locks go together, an exclusive one goes alone; closing the file
// gives its lock up.
TEST(Platform, FileLocksSharedAndExclusive) {
  TempDir dir;
  const std::string lock = dir / "KORVAN.LCK";
  Opened first(OpenLockFile(lock));
  Opened second(OpenLockFile(lock));
  ASSERT_GE(first.fd, 0);
  ASSERT_GE(second.fd, 0);
  EXPECT_EQ(TryLockFile(first.fd, false), 0);
  EXPECT_EQ(TryLockFile(second.fd, false), 0);
  {
    Opened writer(OpenLockFile(lock));
    errno = 0;
    EXPECT_EQ(TryLockFile(writer.fd, true), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
  }
  CloseFile(first.fd);
  first.fd = -1;
  CloseFile(second.fd);
  second.fd = -1;
  Opened writer(OpenLockFile(lock));
  EXPECT_EQ(TryLockFile(writer.fd, true), 0);
  Opened reader(OpenLockFile(lock));
  EXPECT_EQ(TryLockFile(reader.fd, false), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
}

// A second writer of a directory, even one that names it another way (a
// separator at the end), waits until the first is done.
TEST(Platform, DirectoryLockKeepsWritersApart) {
  TempDir dir;
  std::atomic<bool> firstDone{false};
  std::atomic<bool> secondSawFirstDone{false};
  std::optional<DirectoryLock> first;
  first.emplace(dir.path());
  std::thread second([&] {
    DirectoryLock lock(dir.path() + "/");
    secondSawFirstDone = firstDone.load();
  });
  std::this_thread::sleep_for(200ms);
  firstDone = true;
  first.reset();
  second.join();
  EXPECT_TRUE(secondSawFirstDone);
}

TEST(Platform, TheEnvironmentAndTheProgramsPath) {
  EXPECT_EQ(EnvironmentValue("KORVAN_NO_SUCH_VARIABLE_IS_SET"), std::nullopt);
  std::string exe = ExecutablePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_TRUE(ExistsAsSpelled(exe)) << exe;
  std::tm local{};
  ASSERT_TRUE(LocalTimeOf(86400 * 365, local));
  EXPECT_TRUE(local.tm_year == 70 || local.tm_year == 71) << local.tm_year;
}

}  // namespace
}  // namespace korvan::doorkit
