// build/korvan MAINT on a damaged ProBoard tree: short tails are ignored
// with one line each on standard error naming the file and the bytes, the
// run ends normally and its snapshot holds the whole records' figures; a
// file that exists but cannot be read stops the run through the error exit,
// naming the file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analysis/analysis_fixture.h"
#include "store/snapshot.h"
#include "support/byte_builder.h"
#include "support/config_pro.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace korvan {
namespace {

using testing::ByteBuilder;
using testing::ProcessOptions;
using testing::ProcessResult;

std::string Call(std::uint8_t day) {
  return ByteBuilder(200)
      .Raw(0, {day, 3, 126})
      .Chars(9, "Anna Berg")
      .I32(97, 2400)
      .U16(101, 1)
      .str();
}

std::string User(std::string_view name) {
  return ByteBuilder(1016).Pascal(0, name).U16(450, 10).Pascal(887, "03-02-26").str();
}

class DamagedMaint : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "home");
    root_.Write("pb/CONFIG.PRO", testing::ConfigProRecord()
                                     .Sysop("Sam Sysop")
                                     .UserFileDir("C:\\USERS\\")
                                     .BbsName("Harbour BBS")
                                     .str());
    root_.Write("pb/BINLOG.PB", Call(20) + Call(21) + std::string(50, '\x07'));
    root_.Write("pb/TIMELOG.PRO", ByteBuilder(447).I32(341, 9).str());
    root_.Write("c/USERS/USERS.BBS",
                User("Anna Berg") + User("Bert Claes") + std::string(100, 'x'));
  }

  ProcessResult Maint() {
    ProcessOptions options;
    options.args = {KORVAN_BINARY, "MAINT"};
    options.env = {{"KORVAN_HOME", root_ / "home"},
                   {"KORVAN_DRIVE_C", root_ / "c"},
                   {"PROBOARD", root_ / "pb"},
                   {"PATH", "/usr/bin:/bin"}};
    options.cwd = root_.path();
    options.timeout = std::chrono::milliseconds(10000);
    return RunProcess(options);
  }

  static bool Has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
  }

  testing::TempDir root_;
};

TEST_F(DamagedMaint, ShortTailsAreIgnoredWithALineOnStandardError) {
  ProcessResult result = Maint();
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_TRUE(
      Has(result.err, "BINLOG.PB: 50 bytes after the last whole record of 200 bytes ignored"))
      << result.err;
  EXPECT_TRUE(
      Has(result.err, "USERS.BBS: 100 bytes after the last whole record of 1016 bytes ignored"))
      << result.err;
  EXPECT_FALSE(Has(result.err, "TIMELOG.PRO")) << result.err;  // ProBoard's 447 bytes
  // A missing file is named with the path tried. The plain log of standard
  // output has the same lines in their places, without the "KORVAN: ".
  EXPECT_TRUE(Has(result.err, "cannot open")) << result.err;
  EXPECT_TRUE(Has(result.out, "BINLOG.PB: 50 bytes after the last whole record")) << result.out;
  EXPECT_FALSE(Has(result.out, "KORVAN: ")) << result.out;
  EXPECT_TRUE(Has(result.out, " MAINT done in ")) << result.out;

  testing::AnalysisFixture f;
  f.run.programDir = root_.dir() + "home/";
  Statistics stats;
  SetStartValues(stats);
  ASSERT_TRUE(LoadSnapshot(f.run, stats).ok());
  EXPECT_EQ(stats.users.userCount, 2);
  EXPECT_EQ(stats.callLog.callsBySpeed[14], 2);
  EXPECT_EQ(stats.callLog.lastCallDateText, "21.3.126");
  EXPECT_EQ(stats.system.systemCalls, 9);
}

TEST_F(DamagedMaint, AUserFileThatCannotBeReadStopsTheRunNamingIt) {
  std::filesystem::remove(root_ / "c/USERS/USERS.BBS");
  std::filesystem::create_directories(root_ / "c/USERS/USERS.BBS");  // exists, but no file
  ProcessResult result = Maint();
  EXPECT_NE(result.exitCode, 0) << result.out << result.err;
  EXPECT_TRUE(Has(result.out + result.err, "USERS.BBS")) << result.out << result.err;
  EXPECT_FALSE(std::filesystem::exists(root_ / "home/KORVAN.$$$"));
}

}  // namespace
}  // namespace korvan
