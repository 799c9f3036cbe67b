#include "export/export_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/temp_dir.h"

namespace korvan::testing {
namespace {

using doorkit::WriteStep;

const std::vector<ExportFile> kOld = {{"A.ANS", "old a"}, {"b.html", "old b"}, {"c.json", "old c"}};
const std::vector<ExportFile> kNew = {{"A.ANS", "new a"}, {"b.html", "new b"}, {"c.json", "new c"}};

std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ExportFiles, WritesEveryFileAndNoTemporaryStays) {
  TempDir dir;
  ASSERT_TRUE(WriteFilesTogether(dir.path(), kOld).ok());
  ASSERT_TRUE(WriteFilesTogether(dir.path(), kNew).ok());
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"A.ANS", "b.html", "c.json"}));
  for (const ExportFile& file : kNew) EXPECT_EQ(dir.Read(file.name), file.contents);
}

// A failure while the temporaries are written, at any file and step, leaves
// the previous export whole and removes every temporary.
TEST(ExportFiles, AFailureBeforeTheRenamesLeavesThePreviousExport) {
  for (const ExportFile& failing : kNew) {
    for (WriteStep step :
         {WriteStep::kCreate, WriteStep::kWrite, WriteStep::kSync, WriteStep::kRename}) {
      if (step == WriteStep::kRename && failing.name != kNew.front().name) continue;
      SCOPED_TRACE(failing.name + " step " + std::to_string(static_cast<int>(step)));
      TempDir dir;
      ASSERT_TRUE(WriteFilesTogether(dir.path(), kOld).ok());
      Status status = WriteFilesTogether(dir.path(), kNew, [&](std::string_view name, WriteStep s) {
        return name == failing.name && s == step ? ENOSPC : 0;
      });
      EXPECT_FALSE(status.ok());
      EXPECT_EQ(status.errorNumber(), kErrDiskWrite);
      EXPECT_NE(status.message().find(failing.name), std::string::npos) << status.message();
      EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"A.ANS", "b.html", "c.json"}));
      for (const ExportFile& file : kOld) EXPECT_EQ(dir.Read(file.name), file.contents);
    }
  }
}

// A temporary left by an interrupted run is replaced, and one that is a
// link planted under its name is never written through.
TEST(ExportFiles, ATemporaryFoundIsReplacedNotFollowed) {
  TempDir dir;
  TempDir outside;
  ASSERT_TRUE(WriteFile(outside.File("target"), "not the export's"));
  ASSERT_TRUE(WriteFile(dir.File("b.html.tmp"), "left behind"));
  std::error_code linked;
  std::filesystem::create_symlink(outside.File("target"), dir.File("A.ANS.tmp"), linked);
  if (linked) GTEST_SKIP() << "the host makes no symbolic link here: " << linked.message();
  ASSERT_TRUE(WriteFilesTogether(dir.path(), kNew).ok());
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"A.ANS", "b.html", "c.json"}));
  for (const ExportFile& file : kNew) EXPECT_EQ(dir.Read(file.name), file.contents);
  EXPECT_EQ(outside.Read("target"), "not the export's");
}

TEST(ExportFiles, AnUnwritableDirectoryIsReportedWithThePath) {
  TempDir dir;
  Status status = WriteFilesTogether(dir.path() + "/missing", kNew);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.errorNumber(), kErrFileNotFound);
  EXPECT_NE(status.message().find(dir.path() + "/missing/A.ANS.tmp"), std::string::npos);
}

}  // namespace
}  // namespace korvan::testing
