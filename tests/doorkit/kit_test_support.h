#pragma once
// Small helpers for the door kit's tests: the shared temporary directory,
// files and byte builder, an environment made of a map, and the line of a
// test session.

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/dos_path.h"
#include "doorkit/transport.h"
#include "support/byte_builder.h"
#include "support/temp_dir.h"

namespace korvan::doorkit::testing {

using korvan::testing::ByteBuilder;
using korvan::testing::ReadFile;
using korvan::testing::TempDir;
using korvan::testing::WriteFile;

inline void MakeDir(const std::string& path) { ::mkdir(path.c_str(), 0755); }

// An environment made of a map.
inline EnvLookup FakeEnvironment(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

// A session line on one descriptor (a socket or a terminal) for both
// directions; the process's signals are left alone unless `watchSignals`.
inline SessionChannel LineOn(int fd, bool telnet = false, bool watchSignals = false) {
  SessionChannel channel;
  channel.inputFd = channel.outputFd = fd;
  channel.telnet = telnet;
  channel.watchSignals = watchSignals;
  return channel;
}

}  // namespace korvan::doorkit::testing
