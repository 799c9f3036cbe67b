/*
 * Checks the list of excluded users from file to lookup and back to file. LoadExclusionList turns
 * the lines of KORVAN.EXC into the entries of an ExcludeTable, and an ExclusionLookup built from
 * the filled table answers whether a name is on it. ExclusionWriter goes the other way, with
 * Start, then the appended names, then Finish. Entries keep their blanks as stored; trimming
 * matters when names are compared.
 */
#include "analysis/exclusion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "analysis/analysis_fixture.h"
#include "text/text.h"

namespace korvan {
namespace {

using testing::AnalysisFixture;

// Random tables and names from a small alphabet, with blanks, tabs and 255
// around them, empty entries and long ones: a name is excluded exactly when
// its trimmed form equals one of the trimmed entries.
TEST(ExclusionLookup, RandomNamesAgainstEveryEntry) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(31);
  auto text = [&random](std::size_t length) {
    const std::string padding[] = {"", " ", "\t", "\xff", "  \x00"};
    std::string core(length, 'a');
    // So small an alphabet makes chance matches frequent; both cases of a letter and the inner
    // blank show that case and inner blanks count.
    for (char& c : core) c = "abAB @"[random() % 6];
    return padding[random() % 5] + core + padding[random() % 5];
  };
  for (int round = 0; round < 200; ++round) {
    ExcludeTable table;
    // From 0 to 101, so a round may leave the table empty or fill all its 101 entries.
    const std::size_t used = random() % 102;
    for (std::size_t k = 0; k < used; ++k) {
      table.entries[k] = text(random() % 10 == 0 ? 60 + random() % 20 : random() % 6);
    }
    const ExclusionLookup lookup(table);
    for (int n = 0; n < 200; ++n) {
      const std::string name =
          random() % 3 == 0 ? table.entries[random() % 101] : text(random() % 7);
      // The plain search over every entry is the reference. Unused entries take part as empty
      // strings, so a name of blanks is excluded unless the table is full.
      bool expected = false;
      for (const std::string& entry : table.entries) {
        expected = expected || doorkit::Trim(entry) == doorkit::Trim(name);
      }
      ASSERT_EQ(lookup.IsExcluded(name), expected) << round << " [" << name << "]";
    }
  }
}

TEST(LoadExclusionList, LinesIntoEntries) {
  AnalysisFixture f;
  const std::string longName(40, 'n');
  // The lines end in CR LF, LF, a lone CR and the end of the file; each of these must close an
  // entry. The heading takes entry 0 like any other line.
  f.dir.Write("KORVAN.EXC",
              "*** TOP 15 Excluded Users ***\r\n  John Doe  \r\n" + longName + "\nlone cr\rlast");
  ExcludeTable table;
  ASSERT_TRUE(LoadExclusionList(f.run, table).ok());
  EXPECT_EQ(table.entries[0], "*** TOP 15 Excluded Users ***");
  EXPECT_EQ(table.entries[1], "  John Doe  ");
  // An entry holds at most 35 characters, so the 40 of this name are cut.
  EXPECT_EQ(table.entries[2], longName.substr(0, 35));
  EXPECT_EQ(table.entries[3], "lone cr");
  EXPECT_EQ(table.entries[4], "last");
  EXPECT_EQ(table.entries[5], "");

  ExclusionLookup lookup(table);
  EXPECT_TRUE(lookup.IsExcluded("John Doe"));
  EXPECT_FALSE(lookup.IsExcluded("JOHN DOE"));
  EXPECT_TRUE(lookup.IsExcluded(longName.substr(0, 35)));
  EXPECT_TRUE(lookup.IsExcluded(std::string("\t") + '\0'));  // trims to the empty entries
}

TEST(LoadExclusionList, AFullTableHasNoEmptyEntry) {
  AnalysisFixture f;
  std::string file;
  // 120 lines for 101 entries: user0 to user100 fit, user101 and later are dropped.
  for (int i = 0; i < 120; ++i) file += "user" + std::to_string(i) + "\r\n";
  f.dir.Write("KORVAN.EXC", file + "\x1a");
  ExcludeTable table;
  ASSERT_TRUE(LoadExclusionList(f.run, table).ok());
  EXPECT_EQ(table.entries[100], "user100");
  ExclusionLookup lookup(table);
  EXPECT_FALSE(lookup.IsExcluded("  "));
  EXPECT_FALSE(lookup.IsExcluded("user101"));
}

TEST(LoadExclusionList, MissingFileIsNotFound) {
  AnalysisFixture f;
  ExcludeTable table;
  Status status = LoadExclusionList(f.run, table);
  EXPECT_TRUE(status.IsNotFound());
  EXPECT_NE(status.message().find("KORVAN.EXC"), std::string::npos);
}

// The new list replaces the old one only at Finish, whole; until then, and
// when the writer is dropped before it, the old file stands.
TEST(ExclusionWriter, ReplacesTheOldFileWholeAtFinish) {
  AnalysisFixture f;
  f.dir.Write("korvan.exc", "hand-made\r\n");
  {
    ExclusionWriter dropped(f.run);
    ASSERT_TRUE(dropped.Start().ok());
    dropped.AppendExcludedUser("Never Written");
  }
  EXPECT_EQ(f.dir.Read("korvan.exc"), "hand-made\r\n");

  ExclusionWriter writer(f.run);
  ASSERT_TRUE(writer.Start().ok());
  writer.AppendExcludedUser(" Name ");
  writer.AppendExcludedUser(std::string(40, 'n'));
  EXPECT_EQ(f.dir.Read("korvan.exc"), "hand-made\r\n");
  ASSERT_TRUE(writer.Finish().ok());
  // The writer puts the heading in itself, keeps the blanks of a name and cuts it to 35
  // characters, the length the loader keeps.
  EXPECT_EQ(f.dir.Read("korvan.exc"),
            "*** TOP 15 Excluded Users ***\r\n Name \r\n" + std::string(35, 'n') + "\r\n");
  EXPECT_FALSE(std::filesystem::exists(f.dir.File("korvan.exc.tmp")));
}

// The failure must come from Start, before any name is appended, and as an I/O error, unlike the
// NotFound of loading a missing list.
TEST(ExclusionWriter, UnwritableDirectoryIsAnIoErrorAtTheStart) {
  AnalysisFixture f;
  f.run.programDir = f.dir.path() + "/missing/";
  ExclusionWriter writer(f.run);
  Status status = writer.Start();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.code(), Status::Code::kIoError);
  EXPECT_EQ(status.errorNumber(), kErrFileNotFound);
  EXPECT_NE(status.message().find("KORVAN.EXC"), std::string::npos);
}

}  // namespace
}  // namespace korvan
