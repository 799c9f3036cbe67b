#pragma once
// Small helpers for the door kit's tests: the shared temporary directory,
// files and byte builder, an environment made of a map, and the line of a
// test session.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/dos_path.h"
#include "session/transport.h"
#include "support/byte_builder.h"
#include "support/fake_time.h"
#include "support/temp_dir.h"
#include "support/test_line.h"

namespace korvan::doorkit::testing {

using korvan::testing::ByteBuilder;
using korvan::testing::FakeTime;
using korvan::testing::ReadFile;
using korvan::testing::TempDir;
using korvan::testing::WriteFile;
// The far end of a test session's line.
using korvan::testing::CloseLine;
using korvan::testing::ConnectTcp;
using korvan::testing::LineEnd;
using korvan::testing::MakePipe;
using korvan::testing::MakeSocketPair;
using korvan::testing::ReceiveBytes;
using korvan::testing::SendBytes;
using korvan::testing::ShutdownBoth;
using korvan::testing::ShutdownSending;
using korvan::testing::WaitReadable;

inline void MakeDir(const std::string& path) {
  std::error_code ignored;
  std::filesystem::create_directory(path, ignored);
}

// An environment made of a map.
inline EnvLookup FakeEnvironment(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

// A session line on one handle (a socket or a terminal) for both
// directions; the process's signals are left alone unless `watchSignals`.
inline SessionChannel LineOn(NativeHandle line, bool telnet = false, bool watchSignals = false) {
  SessionChannel channel;
  channel.input = channel.output = line;
  channel.telnet = telnet;
  channel.watchSignals = watchSignals;
  return channel;
}

}  // namespace korvan::doorkit::testing
