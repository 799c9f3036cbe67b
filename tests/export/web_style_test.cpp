/*
 * Checks the contrast formula against known pairs, then applies it to the colours of both web
 * themes, and looks into the finished style sheet.
 */
#include "export/web_style.h"

#include <gtest/gtest.h>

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
  // The class numbers are DOS colours, the same names that the HTML screen rows use; both sides
  // must change together.
  EXPECT_NE(css.find("pre.screen .f15{color:#ffffff}"), std::string::npos);
  EXPECT_NE(css.find("pre.screen .b1{background:#0000aa}"), std::string::npos);
  EXPECT_EQ(css.find("url("), std::string::npos);  // nothing loaded from elsewhere
  EXPECT_EQ(css.find("@import"), std::string::npos);
}

}  // namespace
}  // namespace korvan::testing
