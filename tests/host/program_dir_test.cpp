/*
 * Checks that ProgramDir ends the KORVAN_HOME path with a single separator whether or not it came
 * with one, and falls back to the executable's own directory when the variable is absent or empty.
 */
#include "host/program_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/kit_test_support.h"

namespace korvan::doorkit {
namespace {

using testing::FakeEnvironment;

TEST(ProgramDir, KorvanHomeWhenSetElseTheExecutablesDirectory) {
  EXPECT_EQ(ProgramDir(FakeEnvironment({{"KORVAN_HOME", "/srv/korvan"}})), "/srv/korvan/");
  EXPECT_EQ(ProgramDir(FakeEnvironment({{"KORVAN_HOME", "/srv/korvan/"}})), "/srv/korvan/");

  // This test's own program lies in tests/ of the build.
  std::string own = ProgramDir(FakeEnvironment({}));
  // The test must stop here on an empty result, because back() and size() - 1 below need at least
  // one character.
  ASSERT_FALSE(own.empty());
  EXPECT_NE(std::string("/\\").find(own.back()), std::string::npos) << own;
  EXPECT_TRUE(std::filesystem::equivalent(own.substr(0, own.size() - 1),
                                          std::string(KORVAN_BINARY_DIR) + "/tests"))
      << own;
  EXPECT_EQ(ProgramDir(FakeEnvironment({{"KORVAN_HOME", ""}})), own);
}

}  // namespace
}  // namespace korvan::doorkit
