/*
 * Checks the conversion of CP437 bytes to UTF-8 and the choice of UTF-8 output from the
 * environment's locale variables.
 */
#include "terminal/cp437.h"

#include <gtest/gtest.h>

#include "support/kit_test_support.h"

namespace korvan::doorkit {
namespace {

// Bytes below 0x80, the escape sequence included, pass unchanged; 0xff becomes a no-break space.
TEST(AppendCp437AsUtf8, HighBytesBecomeTheirCharacters) {
  std::string out;
  AppendCp437AsUtf8("\x1b[0;1mA\x80\xc9\xcd\xbb\xb0\xdb\xe1\xfe\xff", out);
  EXPECT_EQ(out, "\x1b[0;1mA\u00c7\u2554\u2550\u2557\u2591\u2588\u00df\u25a0\u00a0");
}

// LC_ALL outranks LANG, but an empty LC_ALL counts as unset and LC_CTYPE then decides.
TEST(LocaleIsUtf8, FirstSetVariableDecides) {
  using testing::FakeEnvironment;
  struct Case {
    std::map<std::string, std::string> env;
    bool utf8;
  } cases[] = {
      {{{"LANG", "en_US.UTF-8"}}, true},
      {{{"LANG", "de_DE.utf8"}}, true},
      {{{"LANG", "C"}}, false},
      {{}, false},
      {{{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, false},
      {{{"LC_ALL", ""}, {"LC_CTYPE", "C.UTF-8"}, {"LANG", "C"}}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocaleIsUtf8(FakeEnvironment(c.env)), c.utf8);
  }
}

}  // namespace
}  // namespace korvan::doorkit
