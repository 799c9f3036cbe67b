#include "frame/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace korvan {
namespace {

// --help speaks of the host it runs on: korvan.exe of Windows folders and
// README.txt (it spoke of Linux directories and `man korvan` there too).
TEST(WriteUsage, SpeaksOfItsHost) {
  const struct {
    UsageHost host;
    std::vector<std::string> has, lacks;
  } cases[] = {
      {UsageHost::kLinux,
       {"man korvan", "the Linux directory of DOS drive L", "korvan CHECK"},
       {"README.txt", "folder"}},
      {UsageHost::kWindows,
       {"README.txt", "Windows folder", "C:\\PB", "Windows' own drive", "korvan CHECK"},
       {"man korvan", "Linux", "/usr/local", "share/doc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.host));
    doorkit::StringSink sink;
    doorkit::Terminal terminal(sink, doorkit::Emulation::kAnsi);
    WriteUsage(terminal, c.host);
    const std::string& text = sink.bytes();
    for (const std::string& part : c.has) EXPECT_NE(text.find(part), std::string::npos) << part;
    for (const std::string& part : c.lacks) EXPECT_EQ(text.find(part), std::string::npos) << part;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      ASSERT_NE(end, std::string::npos);
      EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
      start = end + 1;
    }
  }
}

}  // namespace
}  // namespace korvan
