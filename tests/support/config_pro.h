#pragma once
// A CONFIG.PRO record for tests: ProBoard's 2000 bytes with the fields the
// readers take, each a text ended by a NUL (when it leaves room for one)
// and the rest of the record zero or `fill`.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/byte_builder.h"

namespace korvan::testing {

class ConfigProRecord {
 public:
  static constexpr std::size_t kSize = 2000;

  explicit ConfigProRecord(char fill = '\0') : bytes_(kSize, fill) {}

  ConfigProRecord& Sysop(std::string_view name) { return Text(81, 36, name); }
  ConfigProRecord& UserFileDir(std::string_view dir) { return Text(239, 255, dir); }
  ConfigProRecord& Nodes(std::int16_t count) {
    bytes_.I16(444, count);
    return *this;
  }
  ConfigProRecord& BbsName(std::string_view name) { return Text(1354, 36, name); }
  ConfigProRecord& Location(std::string_view text) { return Text(1550, 36, text); }
  ConfigProRecord& Phone(std::string_view text) { return Text(1586, 26, text); }

  const std::string& str() const { return bytes_.str(); }
  operator const std::string&() const { return bytes_.str(); }

 private:
  ConfigProRecord& Text(std::size_t at, std::size_t width, std::string_view text) {
    bytes_.Chars(at, text);
    if (text.size() < width) bytes_.U8(at + text.size(), 0);
    return *this;
  }

  ByteBuilder bytes_;
};

}  // namespace korvan::testing
