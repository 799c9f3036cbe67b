#include "export/web_style.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvan::testing {
namespace {

TEST(WebStyle, ContrastRatioOfKnownPairs) {
  EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio({255, 255, 255}, {255, 255, 255}), 1.0, 1e-9);
  // A grey just above the 4.5 that text needs.
  EXPECT_NEAR(ContrastRatio({118, 118, 118}, {255, 255, 255}), 4.54, 0.01);
}

// WCAG 2 level AA: 4.5:1 for text, 3:1 for the marks of the charts, in both
// themes.
TEST(WebStyle, EveryColourPairMeetsAa) {
  for (const WebTheme& theme : kWebThemes) {
    // Each pair carries its own minimum, so one loop serves text and chart marks.
    for (const ColourPair& pair : ContrastPairs(theme)) {
      EXPECT_GE(ContrastRatio(pair.foreground, pair.background), pair.minimum)
          << theme.name << ": " << pair.what;
    }
  }
}

TEST(WebStyle, TheStyleSheetCarriesBothThemesAndTheDosColours) {
  std::string css = StyleSheet();
  EXPECT_NE(css.find("@media (prefers-color-scheme:dark)"), std::string::npos);
  EXPECT_NE(css.find("pre.screen .f15{color:#ffffff}"), std::string::npos);
  EXPECT_NE(css.find("pre.screen .b1{background-color:#0000aa}"), std::string::npos);
  EXPECT_EQ(css.find("url("), std::string::npos);  // nothing loaded from elsewhere
  EXPECT_EQ(css.find("@import"), std::string::npos);
}

// The screen pages draw the line characters in their cells: a line that
// leaves a cell meets the next one's at the same place, whatever the two
// characters, and the strokes of one character hang together. (A font's
// glyphs left gaps between rows where the line was taller.)
TEST(WebStyle, DrawnLinesMeetFromCellToCell) {
  using Span = std::pair<double, double>;
  const std::vector<Span> single = {{43.75, 56.25}};
  const std::vector<Span> doubleX = {{25, 37.5}, {62.5, 75}};
  const std::vector<Span> doubleY = {{37.5, 43.75}, {56.25, 62.5}};
  const std::vector<Span> singleY = {{46.875, 53.125}};
  // The strokes reaching an edge of the cell, across it, in order.
  auto atEdge = [](const std::vector<CellRect>& rects, char edge) {
    std::vector<Span> spans;
    for (const CellRect& r : rects) {
      if (edge == 'u' && r.top == 0) spans.push_back({r.left, r.right});
      if (edge == 'd' && r.bottom == 100) spans.push_back({r.left, r.right});
      if (edge == 'l' && r.left == 0) spans.push_back({r.top, r.bottom});
      if (edge == 'r' && r.right == 100) spans.push_back({r.top, r.bottom});
    }
    std::sort(spans.begin(), spans.end());
    return spans;
  };
  // 0xB3 .. 0xDA by their arms: up, right, down, left.
  const char* const arms[] = {"1010", "1011", "1012", "2021", "0021", "0012", "2022", "2020",
                              "0022", "2002", "2001", "1002", "0011", "1100", "1101", "0111",
                              "1110", "0101", "1111", "1210", "2120", "2200", "0220", "2202",
                              "0222", "2220", "0202", "2222", "1202", "2101", "0212", "0121",
                              "2100", "1200", "0210", "0120", "2121", "1212", "1001", "0110"};
  for (int code = 0xB3; code <= 0xDA; ++code) {
    SCOPED_TRACE(code);
    const std::vector<CellRect> rects = DrawnCell(static_cast<unsigned char>(code));
    const char* a = arms[code - 0xB3];
    auto expect = [&](char edge, char weight, bool vertical) {
      const std::vector<Span> none;
      const std::vector<Span>& want =
          weight == '0'
              ? none
              : (weight == '1' ? (vertical ? single : singleY) : (vertical ? doubleX : doubleY));
      EXPECT_EQ(atEdge(rects, edge), want) << edge;
    };
    expect('u', a[0], true);
    expect('r', a[1], false);
    expect('d', a[2], true);
    expect('l', a[3], false);
    // No loose end: a stroke that does not cross the whole cell ends on
    // another (a corner's two arms meet).
    for (const CellRect& p : rects) {
      if ((p.top == 0 && p.bottom == 100) || (p.left == 0 && p.right == 100)) continue;
      const bool ends = std::any_of(rects.begin(), rects.end(), [&p](const CellRect& q) {
        return &q != &p && p.left <= q.right && q.left <= p.right && p.top <= q.bottom &&
               q.top <= p.bottom;
      });
      EXPECT_TRUE(ends) << p.left << " " << p.top << " " << p.right << " " << p.bottom;
    }
  }
  EXPECT_EQ(DrawnCell(0xDB).size(), 1u);  // the full block
  EXPECT_TRUE(DrawnCell(0xB0).empty());   // a shade: the font's
  EXPECT_TRUE(DrawnCell('A').empty());
  for (int code = 0; code <= 255; ++code) {
    const auto c = static_cast<unsigned char>(code);
    EXPECT_EQ(IsDrawnCell(c), !DrawnCell(c).empty()) << code;
  }
  EXPECT_NE(StyleSheet().find("pre.screen .xCD{background-image:"), std::string::npos);
}

}  // namespace
}  // namespace korvan::testing
