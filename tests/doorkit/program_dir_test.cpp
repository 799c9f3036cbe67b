/*
 * Checks that ProgramDir takes KORVAN_HOME when it is set and not empty, else the directory of the
 * running executable, with one slash at the end.
 */
#include "doorkit/program_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "doorkit/kit_test_support.h"

namespace korvan::doorkit {
namespace {

using testing::FakeEnvironment;

TEST(ProgramDir, KorvanHomeWhenSetElseTheExecutablesDirectory) {
  EXPECT_EQ(ProgramDir(FakeEnvironment({{"KORVAN_HOME", "/srv/korvan"}})), "/srv/korvan/");
  EXPECT_EQ(ProgramDir(FakeEnvironment({{"KORVAN_HOME", "/srv/korvan/"}})), "/srv/korvan/");

  char exe[4096];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string path(exe, static_cast<std::size_t>(n));
  std::string expected = path.substr(0, path.rfind('/') + 1);
  EXPECT_EQ(ProgramDir(FakeEnvironment({})), expected);
  EXPECT_EQ(ProgramDir(FakeEnvironment({{"KORVAN_HOME", ""}})), expected);
}

}  // namespace
}  // namespace korvan::doorkit
