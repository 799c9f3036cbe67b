/*
 * Checks the axis scale and number formatting by value, and the bar charts by counting pieces of
 * the SVG text they return. The counts rest on exact attribute text, so a change in the order or
 * spacing of the attributes breaks them.
 */
#include "export/charts.h"

#include <gtest/gtest.h>

namespace korvan::testing {
namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search goes on one character after each hit, so overlapping matches count too.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The top is the first multiple of the step that reaches the maximum: 68 has step 20 and top 80. A
// maximum of 0 still gets an axis up to 4.
TEST(Charts, AxisScales) {
  struct Case {
    double maximum, step, top;
  };
  const Case cases[] = {{0, 1, 4},         {1, 0.25, 1},       {7, 2, 8},
                        {10, 2.5, 10},     {68, 20, 80},       {100, 25, 100},
                        {1999, 500, 2000}, {2001, 1000, 3000}, {0.3, 0.1, 0.3}};
  for (const Case& c : cases) {
    AxisScale scale = ScaleFor(c.maximum);
    EXPECT_DOUBLE_EQ(scale.step, c.step) << c.maximum;
    EXPECT_NEAR(scale.top, c.top, 1e-9) << c.maximum;
  }
}

TEST(Charts, GroupedNumbers) {
  EXPECT_EQ(GroupedNumber(0), "0");
  EXPECT_EQ(GroupedNumber(999), "999");
  EXPECT_EQ(GroupedNumber(1234567), "1,234,567");
  EXPECT_EQ(GroupedNumber(-1234.56, 1), "-1,234.6");
  // The value rounds to zero at one decimal and must lose its minus sign.
  EXPECT_EQ(GroupedNumber(-0.04, 1), "0.0");
}

TEST(Charts, OneGroupPerBarWithItsTooltipEscaped) {
  BarChart chart;
  chart.title = "Calls <per> day";
  for (int i = 0; i < 5; ++i)
    chart.bars.push_back({{double(i)}, "d" + std::to_string(i), "t&" + std::to_string(i)});
  // Bar 4 takes the class of a marked bar and bar 0 draws none, which leaves bars 1 to 3 for the
  // plain class.
  chart.bars[4].marked = true;
  std::string svg = VerticalBarChart(chart);
  EXPECT_EQ(svg.rfind("<svg class=\"chart\"", 0), 0u);
  EXPECT_NE(svg.find("aria-label=\"Calls &lt;per&gt; day\""), std::string::npos);
  EXPECT_EQ(Count(svg, "<g><title>"), 5u);
  EXPECT_EQ(Count(svg, "<title>t&amp;"), 5u);
  EXPECT_EQ(Count(svg, "class=\"bar\""), 3u);  // the bar of 0 has no rectangle of its own
  EXPECT_EQ(Count(svg, "class=\"bar today\""), 1u);
  EXPECT_EQ(svg.find("<title>t&1"), std::string::npos);
}

TEST(Charts, StackedBarsTakeTheirSeriesClasses) {
  BarChart chart;
  chart.segmentClasses = {"s1", "s2", "s7"};
  // The zero in the middle keeps its place: the third value still takes s7, not s2.
  chart.bars.push_back({{3, 0, 2}, "Jan", "January"});
  std::string svg = VerticalBarChart(chart);
  EXPECT_EQ(Count(svg, "class=\"seg s1\""), 1u);
  EXPECT_EQ(Count(svg, "class=\"seg s2\""), 0u);  // a segment of 0 draws nothing
  EXPECT_EQ(Count(svg, "class=\"seg s7\""), 1u);
}

}  // namespace
}  // namespace korvan::testing
