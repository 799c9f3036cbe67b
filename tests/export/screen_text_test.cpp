/*
 * Draws small screens on a virtual terminal and checks their plain ASCII and HTML forms.
 */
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

TEST(ScreenText, HtmlRowsAreRunsOfOneAttribute) {
  VirtualTerminal vt;
  // Yellow is 6 + 8 for bold = 14. Three cells are written, so 80 - 3 = 77 blanks follow.
  vt.Feed("\x1b[0;1;33;44m<&\x1b[0;5;31m\xdb");
  std::string html = HtmlScreenRows(vt);
  std::string firstRow = html.substr(0, html.find('\n'));
  EXPECT_EQ(firstRow,
            "<span class=\"f14 b1\">&lt;&amp;</span><span class=\"f4 b0 k\">\u2588</span>"
            "<span class=\"f7 b0\">" +
                std::string(77, ' ') + "</span>");
  EXPECT_EQ(std::count(html.begin(), html.end(), '\n'), VirtualTerminal::kRows);
}

}  // namespace
}  // namespace korvan::testing
