/*
 * Runs whole-file reading and atomic replacement against real files, with a new temporary
 * directory for each scenario. Reads go through a table of paths and limits. Writes fill a
 * temporary beside the target and then rename it over the old file, so the tests check both the
 * target's contents and the directory listing, where a leftover temporary would show. Failures
 * come from a hook that is asked at the write steps, or from an AtomicFile destroyed before its
 * commit.
 */
#include "host/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace korvan::doorkit {
namespace {

using korvan::testing::ReadFile;
using korvan::testing::TempDir;

// The names in `dir`, sorted.
std::string Entries(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so the expected strings hold only after sorting.
  std::sort(names.begin(), names.end());
  std::string joined;
  // A space follows each name, the last one too: FRESH and KORVAN.EXC give "FRESH KORVAN.EXC ".
  for (const std::string& name : names) joined += name + " ";
  return joined;
}

TEST(ReadRegularFile, ReadsUpToTheLimitAndNamesWhatFails) {
  TempDir dir;
  std::string path = dir.Write("DOOR.SYS", "0123456789");
  std::filesystem::create_directory(dir.File("NODE"));
  struct Case {
    std::string path;
    // A longer file is cut, not refused: limit 4 on the ten bytes gives "0123" with kOk.
    std::size_t limit;
    Status::Code code;
    int errorNumber;
    std::string text;  // the contents, or a part of the message
  } cases[] = {
      {path, 100, Status::Code::kOk, 0, "0123456789"},
      {path, 4, Status::Code::kOk, 0, "0123"},
      {dir.File("MISSING"), 100, Status::Code::kNotFound, kErrFileNotFound, "cannot open "},
      {path + "/x", 100, Status::Code::kNotFound, kErrFileNotFound, "cannot open "},
      {dir.File("NODE"), 100, Status::Code::kIoError, kErrAccessDenied, ": not a regular file"},
      {"", 100, Status::Code::kNotFound, kErrFileNotFound, "cannot open (no path)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.limit));
    // Starts filled, so the checks below show that success replaces the old text and failure
    // clears it.
    std::string contents = "old";
    Status status = ReadRegularFile(c.path, c.limit, contents);
    EXPECT_EQ(status.code(), c.code);
    EXPECT_EQ(status.errorNumber(), c.errorNumber);
    if (status.ok()) {
      EXPECT_EQ(contents, c.text);
    } else {
      EXPECT_EQ(contents, "");
      EXPECT_NE(status.message().find(c.text), std::string::npos) << status.message();
      // For the empty path this holds trivially; the line above checks its "(no path)" text.
      EXPECT_NE(status.message().find(c.path), std::string::npos) << status.message();
    }
  }
}

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNothingElse) {
  TempDir dir;
  // Longer than "new", so an overwrite in place without truncation would leave a visible tail.
  std::string path = dir.Write("KORVAN.EXC", "old contents, longer than the new");
  ASSERT_TRUE(WriteFileAtomically(path, "new").ok());
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(Entries(dir), "KORVAN.EXC ");
  ASSERT_TRUE(WriteFileAtomically(dir.File("FRESH"), "").ok());
  EXPECT_EQ(Entries(dir), "FRESH KORVAN.EXC ");
}

// What an interrupted write left under the temporary's name, even a link to
// another file, is removed, never written through.
TEST(WriteFileAtomically, WhatLiesUnderTheTemporarysNameIsReplaced) {
  TempDir dir;
  std::string path = dir.Write("KORVAN.EXC", "old");
  std::string victim = dir.Write("victim", "keep me");
  ASSERT_TRUE(WriteFileAtomically(path, "first").ok());
  // Spelled out rather than taken from TemporaryFor: under another name the torn file would
  // survive into the last listing.
  dir.Write("KORVAN.EXC.tmp", "torn");
  ASSERT_TRUE(WriteFileAtomically(path, "second").ok());
  EXPECT_EQ(ReadFile(path), "second");
  std::error_code linked;
  korvan::testing::MakeSymlink(victim, TemporaryFor(path), linked);
  if (linked) GTEST_SKIP() << "no symbolic link here: " << linked.message();
  ASSERT_TRUE(WriteFileAtomically(path, "third").ok());
  EXPECT_EQ(ReadFile(path), "third");
  // Writing through the link would have put "third" here.
  EXPECT_EQ(ReadFile(victim), "keep me");
  EXPECT_EQ(Entries(dir), "KORVAN.EXC victim ");
}

TEST(WriteFileAtomically, AFailedStepLeavesTheOldFile) {
  for (WriteStep failing :
       {WriteStep::kCreate, WriteStep::kWrite, WriteStep::kSync, WriteStep::kRename}) {
    SCOPED_TRACE(static_cast<int>(failing));
    TempDir dir;
    std::string path = dir.Write("KORVAN.JNL", "old");
    // The hook's nonzero result fails that step with that error number, while 0 lets it go on.
    // With kRename the temporary is already written and synced, and must still be removed.
    WriteError error = WriteFileAtomically(
        path, "new", [failing](WriteStep step) { return step == failing ? ENOSPC : 0; });
    EXPECT_FALSE(error.ok());
    EXPECT_EQ(error.step, failing);
    EXPECT_EQ(error.error.number(), ENOSPC);
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(Entries(dir), "KORVAN.JNL ");
  }
}

TEST(AtomicFile, DroppedBeforeTheCommitLeavesTheOldFile) {
  TempDir dir;
  std::string path = dir.Write("KORVAN.EXC", "old");
  {
    AtomicFile file;
    ASSERT_TRUE(file.Create(path).ok());
    EXPECT_TRUE(std::filesystem::exists(TemporaryFor(path)));
  }
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(Entries(dir), "KORVAN.EXC ");
  AtomicFile missingDirectory;
  WriteError error = missingDirectory.Create(dir.File("missing/KORVAN.EXC"));
  EXPECT_EQ(error.step, WriteStep::kCreate);
  EXPECT_EQ(error.error.number(), ENOENT);
}

}  // namespace
}  // namespace korvan::doorkit
