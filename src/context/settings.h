#pragma once
// The sysop's settings from KORVAN.CFG. Plain data shared by every
// subsystem; the frame reads the file.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvan {

// The menu keys of the sysop's own screens, in the order of
// Settings::sysopScreen.
inline constexpr std::string_view kSysopScreenKeys = "YZ890";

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
  // For kSysopScreenKeys, in their order.
  std::array<std::string, kSysopScreenKeys.size()> sysopScreen{};
  std::array<std::string, kSysopScreenKeys.size()> moreSetting{};
  // EXPORTDIR: the directory of the export (a host or a DOS path); empty for
  // "export" in KORVAN's own directory, and then MAINT writes no export.
  std::string exportDir;
};

}  // namespace korvan
