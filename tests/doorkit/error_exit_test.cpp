/*
 * Checks how a failed Status becomes one line of text and a process exit code.
 */
#include "doorkit/error_exit.h"

#include <gtest/gtest.h>

namespace korvan::doorkit {
namespace {

TEST(ErrorExit, OneLineWithTheNumberAndTheExitCode) {
  Status status = Status::IoError(kErrDiskRead, "cannot read /x/BINLOG.PB: Input/output error");
  EXPECT_EQ(ErrorExitLine(status), "Error 100: cannot read /x/BINLOG.PB: Input/output error");
  EXPECT_EQ(ErrorExitCode(status), 100);
  EXPECT_EQ(ErrorExitLine(Status::IoError(kErrDiskWrite, "cannot write\n/x")),
            "Error 101: cannot write /x");
  // An exit status holds 8 bits, so 1000 is held to 255; 0 becomes 1 because 0 would mean success.
  EXPECT_EQ(ErrorExitCode(Status::IoError(1000, "x")), 255);
  EXPECT_EQ(ErrorExitCode(Status::IoError(0, "x")), 1);
}

}  // namespace
}  // namespace korvan::doorkit
