#pragma once
// Small helpers for the door kit's tests: the shared temporary directory,
// files and byte builder, and an environment made of a map.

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

}  // namespace korvan::doorkit::testing
