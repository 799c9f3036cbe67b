#include "host/dos_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/platform.h"
#include "support/kit_test_support.h"

namespace korvan::doorkit {
namespace {

using testing::FakeEnvironment;
using testing::MakeDir;
using testing::TempDir;
using testing::WriteFile;

// A ProBoard tree in upper case, as DOS leaves it.
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDir(dir / "PB");
    MakeDir(dir / "PB/MSGBASE");
    WriteFile(dir / "PB/BINLOG.PB", "b");
    WriteFile(dir / "PB/MSGBASE/USERS.BBS", "u");
    WriteFile(dir / "PB/filesIdx.pb", "f");
    paths = DosPaths::FromEnvironment(FakeEnvironment({{"KORVAN_DRIVE_D", dir.path()}}));
  }
  TempDir dir;
  DosPaths paths;
};

// A drive without a KORVAN_DRIVE_<LETTER>: none on a POSIX host, the host's
// own drive where it has drive letters (Windows).
std::string Unmapped(const std::string& onTheHostsDrive) {
  return HostHasDriveLetters() ? onTheHostsDrive : std::string();
}

TEST_F(DosPathTest, ReadingMatchesEveryComponentIgnoringCase) {
  // On a host with drive letters "D:/" is that host's path, not drive D:'s.
  const std::string slashAfterDrive =
      HostHasDriveLetters() ? "D:/pb/binlog.pb" : dir / "PB/BINLOG.PB";
  struct Case {
    std::string dosPath;
    std::string host;
  } cases[] = {
      {dir / "pb/binlog.pb", dir / "PB/BINLOG.PB"},
      {dir / "Pb/MsgBase/users.bbs", dir / "PB/MSGBASE/USERS.BBS"},
      {dir / "PB/FILESIDX.PB", dir / "PB/filesIdx.pb"},
      {dir.path() + "\\pb\\binlog.pb", dir / "PB/BINLOG.PB"},  // a host path formed with "\"
      {"D:\\PB\\MSGBASE\\USERS.BBS", dir / "PB/MSGBASE/USERS.BBS"},
      {"d:\\pb\\msgbase\\users.bbs", dir / "PB/MSGBASE/USERS.BBS"},
      {"D:PB\\BINLOG.PB", dir / "PB/BINLOG.PB"},
      {"D:/pb/binlog.pb", slashAfterDrive},
      // Nothing matches: the path as formed, so that opening it fails.
      {"D:\\PB\\NOSUCH\\USERS.BBS", dir / "PB/NOSUCH/USERS.BBS"},
      {dir / "pb/nosuch.pb", dir / "PB/nosuch.pb"},
      {"C:\\PB\\BINLOG.PB", Unmapped("C:/PB/BINLOG.PB")},  // drive not mapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dosPath);
    EXPECT_EQ(paths.ForReading(c.dosPath), c.host);
  }
}

TEST_F(DosPathTest, DirectoryEndingInBackslashTakesNoSecondOne) {
  EXPECT_EQ(JoinDos("D:\\PB\\MSGBASE\\", "users.bbs"), "D:\\PB\\MSGBASE\\users.bbs");
  EXPECT_EQ(JoinDos("D:\\PB\\MSGBASE", "users.bbs"), "D:\\PB\\MSGBASE\\users.bbs");
  EXPECT_EQ(JoinDos("/srv/korvan/", "KORVAN.CFG"), "/srv/korvan/KORVAN.CFG");
  EXPECT_EQ(JoinDos("", "USERS.BBS"), "\\USERS.BBS");
  EXPECT_EQ(paths.ForReading(JoinDos("D:\\PB\\MSGBASE\\", "users.bbs")),
            dir / "PB/MSGBASE/USERS.BBS");
}

TEST_F(DosPathTest, DriveMappingWithTrailingSlashAndVariableNames) {
  DosPaths slash =
      DosPaths::FromEnvironment(FakeEnvironment({{"KORVAN_DRIVE_D", dir.path() + "/"}}));
  EXPECT_EQ(slash.ForReading("D:\\PB\\BINLOG.PB"), dir / "PB/BINLOG.PB");
  DosPaths empty = DosPaths::FromEnvironment(FakeEnvironment({{"KORVAN_DRIVE_D", ""}}));
  EXPECT_EQ(empty.ForReading("D:\\PB\\BINLOG.PB"), Unmapped("D:/PB/BINLOG.PB"));
  EXPECT_EQ(DosPaths::DriveVariable("d:\\pb"), "KORVAN_DRIVE_D");
  EXPECT_EQ(paths.VariableFor("d:\\pb"), "KORVAN_DRIVE_D");
  EXPECT_EQ(paths.VariableFor("C:\\PB"), HostHasDriveLetters() ? "" : "KORVAN_DRIVE_C");
  EXPECT_EQ(paths.VariableFor("/srv/pb"), "");
  EXPECT_EQ(DosPaths::DriveVariable("/srv/pb"), "");
  EXPECT_EQ(DosPaths::DriveVariable("PB\\X"), "");
}

// A path on a drive that no variable maps, where such a drive is Windows'
// own: the hint that the sysop may have meant a DOS emulator's drive (a
// POSIX host says "not mapped" instead).
TEST_F(DosPathTest, TheHintForWindowsOwnDrive) {
  const std::string own =
      HostHasDriveLetters() ? "KORVAN_DRIVE_C is not set, so C: is Windows' own drive" : "";
  EXPECT_EQ(paths.OwnDriveHint("C:\\PB\\BINLOG.PB"), own);
  EXPECT_EQ(paths.OwnDriveHint("c:pb"), own);
  EXPECT_EQ(paths.OwnDriveHint("D:\\PB\\BINLOG.PB"), "");  // mapped
  EXPECT_EQ(paths.OwnDriveHint(dir / "PB"), "");
  EXPECT_EQ(paths.OwnDriveHint("PB\\X"), "");
}

TEST_F(DosPathTest, CreatingKeepsTheFormedNameUnlessAnotherCaseExists) {
  MakeDir(dir / "KORVAN");
  WriteFile(dir / "KORVAN/KORVAN.EXC", "old");
  struct Case {
    std::string dosPath;
    std::string host;
  } cases[] = {
      {dir / "korvan/korvan.$$1", dir / "KORVAN/korvan.$$1"},
      {dir / "korvan/korvan.exc", dir / "KORVAN/KORVAN.EXC"},
      {"D:\\KORVAN\\Korvan.Exc", dir / "KORVAN/KORVAN.EXC"},
      {"D:\\korvan\\KORVAN.$$$", dir / "KORVAN/KORVAN.$$$"},
      {"C:\\KORVAN\\KORVAN.EXC", Unmapped("C:/KORVAN/KORVAN.EXC")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dosPath);
    EXPECT_EQ(paths.ForWriting(c.dosPath), c.host);
  }
}

TEST_F(DosPathTest, ExactNameWinsOverOtherCases) {
  WriteFile(dir / "PB/binlog.pb", "lower");
  if (std::filesystem::equivalent(dir / "PB/binlog.pb", dir / "PB/BINLOG.PB")) {
    GTEST_SKIP() << "this file system keeps one file for names that differ in case only";
  }
  EXPECT_EQ(paths.ForReading(dir / "PB/binlog.pb"), dir / "PB/binlog.pb");
  EXPECT_EQ(paths.ForReading(dir / "PB/BINLOG.PB"), dir / "PB/BINLOG.PB");
  EXPECT_EQ(paths.ForWriting(dir / "PB/binlog.pb"), dir / "PB/binlog.pb");
}

}  // namespace
}  // namespace korvan::doorkit
