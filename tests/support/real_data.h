#pragma once
// The files ProBoard itself wrote, kept under tests/data/realdata (or the
// directory KORVAN_REALDATA names).

#include <cstdlib>
#include <string>
#include <string_view>

namespace korvan::testing {

inline std::string RealData(std::string_view relative = {}) {
  const char* root = std::getenv("KORVAN_REALDATA");
  std::string base = root != nullptr && *root != '\0'
                         ? std::string(root)
                         : std::string(KORVAN_SOURCE_DIR) + "/tests/data/realdata";
  return relative.empty() ? base : base + "/" + std::string(relative);
}

}  // namespace korvan::testing
