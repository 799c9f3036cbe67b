#pragma once
// The caller's counters as a drop file carries them.

#include <cstdint>

namespace korvan::doorkit {

struct CallerCounters {
  std::uint16_t messagesPosted = 0;
  std::int32_t calls = 0;
  std::int32_t uploads = 0;
  std::int32_t downloads = 0;
  std::int32_t uploadKB = 0;
  std::int32_t downloadKB = 0;

  bool operator==(const CallerCounters&) const = default;
};

}  // namespace korvan::doorkit
