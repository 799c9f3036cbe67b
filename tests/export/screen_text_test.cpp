#include "export/screen_text.h"

#include <gtest/gtest.h>

namespace korvan::testing {
namespace {

TEST(ScreenText, AsciiKeepsThePositionsAndDropsTheEnd) {
  VirtualTerminal vt;
  // Rows 1 and 4 stay as empty lines, while the blanks behind x and the rows below it go.
  vt.Feed("\x1b[2;3H\xc9\xcd\xcd\xbb\x1b[3;3H\xba\x1b[1;33mA\x1b[0m \xba\x1b[5;10Hx  ");
  EXPECT_EQ(AsciiScreen(vt), "\r\n  +--+\r\n  |A |\r\n\r\n         x\r\n");
  EXPECT_EQ(AsciiScreen(VirtualTerminal()), "");
}

// Each run of one attribute is a span that says its first column and its
// width; a line or block character stands in a span of its own, which the
// stylesheet draws across its whole cell.
TEST(ScreenText, HtmlRowsAreRunsOfOneAttributeOnTheirColumns) {
  VirtualTerminal vt;
  vt.Feed(
      "\x1b[0;1;33;44m<&\x1b[0;5;31m\xdb\x1b[0m\xc9\xcd\xcd"
      "ab\xb0");
  std::string html = HtmlScreenRows(vt);
  std::string firstRow = html.substr(0, html.find('\n'));
  EXPECT_EQ(firstRow,
            "<span class=\"f14 b1 c1 s2\">&lt;&amp;</span>"
            "<span class=\"f4 b0 k c3 bx xDB\">\u2588</span>"
            "<span class=\"f7 b0 c4 bx xC9\">\u2554</span>"
            "<span class=\"f7 b0 c5 bx xCD\">\u2550</span>"
            "<span class=\"f7 b0 c6 bx xCD\">\u2550</span>"
            "<span class=\"f7 b0 c7 s74\">ab\u2591" +  // a shade is the font's
                std::string(71, ' ') +
                "</span>");
  EXPECT_EQ(std::count(html.begin(), html.end(), '\n'), VirtualTerminal::kRows);
}

}  // namespace
}  // namespace korvan::testing
