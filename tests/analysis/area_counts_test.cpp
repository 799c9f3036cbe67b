/*
 * Checks how ProBoard's group, area and index files become counts in the system statistics. Each
 * test case builds a fresh AnalysisFixture, writes the files it needs, if any, runs count
 * functions on the fixture's run, and reads the results from stats.system or the diagnostics
 * stream. A file that cannot be opened is not an error here: the function still returns ok, and a
 * default count or a diagnostic tells of it.
 */
#include <gtest/gtest.h>

#include "analysis/analysis.h"
#include "analysis/analysis_fixture.h"
#include "host/platform.h"
#include "support/byte_builder.h"

namespace korvan {
namespace {

using testing::AnalysisFixture;
using testing::ByteBuilder;

// n records of `size` bytes; those listed in `zero` have a zero byte at
// `offset`, the others a non-zero one.
std::string Records(int n, std::size_t size, std::size_t offset, std::vector<int> zero) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    // The filler is non-zero, so a function that tested a byte other than the one at `offset`
    // would count the zero-marked records too and fail its case.
    ByteBuilder b(size, '\x7f');
    bool isZero = std::find(zero.begin(), zero.end(), i) != zero.end();
    b.U8(offset, isZero ? 0 : 'N');
    out += b.str();
  }
  return out;
}

TEST(AreaCounts, CountsAndValuesForMissingFiles) {
  struct Case {
    const char* what;
    const char* file;  // empty: none written
    std::string contents;
    int groups, areas, messageGroups, messageAreas;
    std::int32_t indexed;
  };
  // Missing and empty differ: without FGROUPS.PB there is 1 file group, with an empty one 0. A
  // record whose tested byte is zero is left out, so 10 message areas less records 1, 4 and 7 give
  // 7. The 1000 bytes of FILESIDX.PB give 66 entries of 15 bytes; the 10 bytes left over count for
  // nothing.
  const Case cases[] = {
      {"all missing", "", "", 1, 1, 1, 0, 0},
      {"empty FGROUPS.PB", "FGROUPS.PB", "", 0, 1, 1, 0, 0},
      {"FGROUPS.PB of 100-byte records", "FGROUPS.PB", Records(3, 100, 0, {1}), 2, 1, 1, 0, 0},
      {"FILECFG.PRO", "FILECFG.PRO", Records(4, 266, 81, {0, 3}), 1, 2, 1, 0, 0},
      {"MGROUPS.PB", "MGROUPS.PB", Records(5, 100, 0, {}), 1, 1, 5, 0, 0},
      {"MSGAREAS.PB", "MSGAREAS.PB", Records(10, 300, 2, {1, 4, 7}), 1, 1, 1, 7, 0},
      {"MESSAGES.PB", "MESSAGES.PB", Records(3, 500, 4, {2}), 1, 1, 1, 2, 0},
      {"FILESIDX.PB of 1000 bytes", "FILESIDX.PB", std::string(1000, 'f'), 1, 1, 1, 0, 66},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnalysisFixture f;
    f.WriteProBoard("README", "");
    if (*c.file != '\0') f.WriteProBoard(c.file, c.contents);
    // All five run in every case, so a file that changed a count other than its own would show.
    for (auto count : {CountFileGroups, CountFileAreas, CountIndexedFiles, CountMessageGroups,
                       CountMessageAreas}) {
      ASSERT_TRUE(count(f.run, f.stats.system).ok());
    }
    EXPECT_EQ(f.stats.system.fileGroupCount, c.groups);
    EXPECT_EQ(f.stats.system.fileAreaCount, c.areas);
    EXPECT_EQ(f.stats.system.messageGroupCount, c.messageGroups);
    EXPECT_EQ(f.stats.system.messageAreaCount, c.messageAreas);
    EXPECT_EQ(f.stats.system.indexedFileCount, c.indexed);
  }
}

TEST(AreaCounts, MsgAreasWinsOverMessagesAndMissingBothIsReported) {
  AnalysisFixture f;
  // The files hold different numbers of areas so that the result tells which was read: 2, not 5 or
  // the sum 7.
  f.WriteProBoard("MSGAREAS.PB", Records(2, 300, 2, {}));
  f.WriteProBoard("MESSAGES.PB", Records(5, 500, 4, {}));
  ASSERT_TRUE(CountMessageAreas(f.run, f.stats.system).ok());
  EXPECT_EQ(f.stats.system.messageAreaCount, 2);

  // MESSAGES.PB alone is enough, so falling back to it leaves no diagnostic.
  AnalysisFixture g;
  g.WriteProBoard("MESSAGES.PB", Records(5, 500, 4, {}));
  ASSERT_TRUE(CountMessageAreas(g.run, g.stats.system).ok());
  EXPECT_EQ(g.diagnostics.str(), "");

  AnalysisFixture none;
  ASSERT_TRUE(CountMessageAreas(none.run, none.stats.system).ok());
  EXPECT_NE(none.diagnostics.str().find("msgareas.pb"), std::string::npos);
  EXPECT_NE(none.diagnostics.str().find("messages.pb"), std::string::npos);
}

TEST(AreaCounts, DiagnosticNamesTheDriveVariable) {
  AnalysisFixture f;
  f.run.proboardDir = "D:\\PB";
  ASSERT_TRUE(CountFileGroups(f.run, f.stats.system).ok());
  // Where the host has drive letters, D: is its own drive, which no
  // variable maps.
  const std::string said =
      doorkit::HostHasDriveLetters()
          ? "cannot open D:/PB/fgroups.pb: No such file or directory (KORVAN_DRIVE_D is not "
            "set, so D: is Windows' own drive)"
          : "cannot open D:\\PB\\fgroups.pb: drive D: is not mapped (KORVAN_DRIVE_D is not set)";
  EXPECT_NE(f.diagnostics.str().find(said), std::string::npos) << f.diagnostics.str();
  AnalysisFixture g;
  g.run.proboardDir = "D:\\PB";
  // Maps D: to the fixture's directory through a lookup used in place of the real environment. The
  // open still fails, and the message must give both the DOS path and the host path tried.
  g.run.paths = doorkit::DosPaths::FromEnvironment([&g](const std::string& name) {
    return name == "KORVAN_DRIVE_D" ? std::optional(g.dir.path()) : std::nullopt;
  });
  ASSERT_TRUE(CountFileGroups(g.run, g.stats.system).ok());
  EXPECT_NE(g.diagnostics.str().find("D:\\PB\\fgroups.pb: tried " + g.dir.path() +
                                     "/PB/fgroups.pb (drive D: mapped by KORVAN_DRIVE_D)"),
            std::string::npos);
  EXPECT_NE(g.diagnostics.str().find("KORVAN_DRIVE_D"), std::string::npos);
}

}  // namespace
}  // namespace korvan
