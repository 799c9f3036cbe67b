#pragma once
// The sysop's settings from KORVAN.CFG. Plain data shared by every
// subsystem; the frame reads the file.

#include <array>
#include <cstdint>
#include <string>

namespace korvan {

struct Settings {
  std::uint8_t textColor = 0;
  std::uint8_t bestValueColor = 0;
  std::uint8_t lowValueColor = 0;
  std::uint8_t backgroundColor = 0;
  std::uint8_t dateBackgroundColor = 0;
  std::int32_t excludeSecurity = 0;
  // YEAR as written in KORVAN.CFG (26, 96, 126, 2026 ...); the analysis
  // turns it into years since 1900.
  std::int16_t yearSetting = 0;
  std::string enabledKeys;
  // For the menu keys Y, Z, 8, 9, 0 in this order.
  std::array<std::string, 5> sysopScreen{};
  std::array<std::string, 5> moreSetting{};
  // EXPORTDIR: the directory of the export (a host or a DOS path); empty for
  // "export" in KORVAN's own directory, and then MAINT writes no export.
  std::string exportDir;
};

}  // namespace korvan
