#include "session/error_exit.h"

#include <gtest/gtest.h>

#include <string>

#include "support/kit_test_support.h"
#include "support/test_line.h"

namespace korvan::doorkit {
namespace {

// What has arrived on `fd` so far.
std::string Received(testing::LineEnd fd) {
  return korvan::testing::Drain(fd, std::chrono::milliseconds(20));
}

// The caller gets one line naming the error number, the session is handed
// back, and the number, within 1 .. 255, is the exit code.
TEST(ErrorExit, OneLineToTheCallerAndTheNumberAsTheExitCode) {
  const struct {
    Status status;
    const char* line;
    int code;
  } cases[] = {
      {Status::IoError(kErrDiskRead, "cannot read /x/BINLOG.PB: Input/output error"),
       "Error 100: cannot read /x/BINLOG.PB: Input/output error", 100},
      // The caller reads the file's name, not its host path.
      {Status::IoError(kErrFileNotFound, "cannot open /srv/pb/msgbase/USERS.BBS: gone")
           .ShownAs("cannot open USERS.BBS: gone"),
       "Error 2: cannot open USERS.BBS: gone", 2},
      {Status::IoError(kErrDiskWrite, "cannot write\n/x"), "Error 101: cannot write /x", 101},
      {Status::IoError(1000, "x"), "Error 255: x", 255},
      {Status::IoError(0, "x"), "Error 1: x", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    testing::LineEnd fds[2];
    ASSERT_TRUE(korvan::testing::MakeSocketPair(fds));
    {
      Door door;
      ASSERT_TRUE(door.StartSession(DropInfo{}, testing::LineOn(fds[0])).ok());
      EXPECT_EQ(ErrorExit(door, c.status), c.code);
      EXPECT_EQ(door.WaitAnyKey(), std::nullopt);  // handed back
    }
    EXPECT_EQ(Received(fds[1]), "\x1b[2J\x1b[H\r\n" + std::string(c.line) + "\r\n");
    korvan::testing::CloseLine(fds[0]);
    korvan::testing::CloseLine(fds[1]);
  }
  EXPECT_EQ(ErrorExitLine(Status::IoError(kErrDiskWrite, "cannot write\r\n/x")),
            "Error 101: cannot write  /x");
  const Status shown =
      Status::NotFound("cannot open /x/A.B: gone").ShownAs("cannot open A.B: gone");
  EXPECT_EQ(ErrorExitLine(shown), "Error 2: cannot open /x/A.B: gone");
  EXPECT_EQ(ErrorExitLine(shown, true), "Error 2: cannot open A.B: gone");
}

}  // namespace
}  // namespace korvan::doorkit
