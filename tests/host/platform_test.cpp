// The platform interface as the kit relies on it, on every host: the same
// error numbers for the same faults, locks that keep writers apart, names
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

TEST(Platform, FailuresAreTheSameErrorNumbersOnEveryHost) {
  TempDir dir;
  WriteFile(dir / "FILE", "x");
  testing::MakeDir(dir / "DIR");
  FileHandle file;
  struct Case {
    const char* what;
    std::function<HostError()> call;
    int err;
  } const cases[] = {
      {"open a missing file", [&] { return OpenForReading(dir / "MISSING", file); }, ENOENT},
      {"open in a missing directory", [&] { return OpenForReading(dir / "NONE/FILE", file); },
       ENOENT},
      {"create over a file", [&] { return CreateNewFile(dir / "FILE", file); }, EEXIST},
      {"create over a directory", [&] { return CreateNewFile(dir / "DIR", file); }, EEXIST},
      {"create in a missing directory", [&] { return CreateNewFile(dir / "NONE/FILE", file); },
       ENOENT},
      {"rename a missing file", [&] { return RenameOver(dir / "MISSING", dir / "FILE"); }, ENOENT},
      {"remove a missing file", [&] { return RemoveFile(dir / "MISSING"); }, ENOENT},
      {"make a directory that is there", [&] { return MakeDirectory(dir / "DIR"); }, EEXIST},
      {"make one in a missing directory", [&] { return MakeDirectory(dir / "NONE/DIR"); }, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call().number(), c.err);
    EXPECT_FALSE(file.valid());
  }
  EXPECT_EQ(testing::ReadFile(dir / "FILE"), "x");  // nothing of it touched
}

TEST(Platform, ANewFileIsWrittenSyncedAndRenamedOverTheOldOne) {
  TempDir dir;
  WriteFile(dir / "KORVAN.$$4", "old");
  {
    FileHandle created;
    ASSERT_TRUE(CreateNewFile(dir / "KORVAN.$$4.tmp", created).ok());
    std::size_t written = 0;
    EXPECT_TRUE(WriteToFile(created.get(), "new", 3, written).ok());
    EXPECT_EQ(written, 3u);
    EXPECT_TRUE(SyncFile(created.get()).ok());
  }
  ASSERT_TRUE(RenameOver(dir / "KORVAN.$$4.tmp", dir / "KORVAN.$$4").ok());
  // Reads from an offset, whatever was read before.
  {
    FileHandle file;
    ASSERT_TRUE(OpenForReading(dir / "KORVAN.$$4", file).ok());
    char two[2] = {};
    std::size_t n = 0;
    EXPECT_TRUE(ReadFromFile(file.get(), two, 2, n).ok());
    EXPECT_EQ(std::string(two, n), "ne");
    EXPECT_TRUE(ReadFromFileAt(file.get(), 1, two, 2, n).ok());
    EXPECT_EQ(std::string(two, n), "ew");
    EXPECT_TRUE(ReadFromFileAt(file.get(), 0, two, 1, n).ok());
    EXPECT_EQ(std::string(two, n), "n");
    EXPECT_TRUE(ReadFromFileAt(file.get(), 9, two, 2, n).ok());
    EXPECT_EQ(n, 0u) << "past the end";
  }
  FileHandle read;
  ASSERT_TRUE(OpenForReading(dir / "KORVAN.$$4", read).ok());
  FileInfo info;
  ASSERT_TRUE(InfoOfFile(read.get(), info).ok());
  EXPECT_TRUE(info.regular);
  EXPECT_EQ(info.size, 3u);
  char buffer[8] = {};
  std::size_t got = 0;
  EXPECT_TRUE(ReadFromFile(read.get(), buffer, sizeof buffer, got).ok());
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(std::string(buffer), "new");
  EXPECT_TRUE(ReadFromFile(read.get(), buffer, sizeof buffer, got).ok());
  EXPECT_EQ(got, 0u);  // the end
  EXPECT_TRUE(read.Close().ok());
  EXPECT_FALSE(read.valid());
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
  FileHandle first, second;
  ASSERT_TRUE(OpenLockFile(lock, first).ok());
  ASSERT_TRUE(OpenLockFile(lock, second).ok());
  EXPECT_TRUE(TryLockFile(first.get(), false).ok());
  EXPECT_TRUE(TryLockFile(second.get(), false).ok());
  {
    FileHandle writer;
    ASSERT_TRUE(OpenLockFile(lock, writer).ok());
    EXPECT_EQ(TryLockFile(writer.get(), true).number(), EWOULDBLOCK);
  }
  EXPECT_TRUE(first.Close().ok());
  EXPECT_TRUE(second.Close().ok());
  FileHandle writer;
  ASSERT_TRUE(OpenLockFile(lock, writer).ok());
  EXPECT_TRUE(TryLockFile(writer.get(), true).ok());
  FileHandle reader;
  ASSERT_TRUE(OpenLockFile(lock, reader).ok());
  EXPECT_EQ(TryLockFile(reader.get(), false).number(), EWOULDBLOCK);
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
  // Real time: the second writer waits in the system's lock, which nothing
  // but time lets the test see it reach.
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
