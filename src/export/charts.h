#pragma once
// Charts as inline SVG for the statistics web page: bars on a value axis
// with its grid lines, a title and a tooltip for each bar. The colours come
// from the stylesheet's classes (web_style.h); the SVG scales to the width
// of its box.

#include <string>
#include <vector>

namespace korvan {

struct ChartBar {
  std::vector<double> segments;  // stacked from the axis up; one for a plain bar
  std::string label;             // under the bar; empty for none (UTF-8)
  std::string tooltip;           // shown on pointing at the bar (UTF-8)
  bool marked = false;           // drawn in the colour of today (class "today")
};

struct BarChart {
  std::string title;  // the chart's accessible name (UTF-8)
  std::vector<ChartBar> bars;
  // The class of each segment of a stacked bar ("s1" ...); empty: plain bars.
  std::vector<std::string> segmentClasses;
  int width = 420;
  int height = 210;
};

// Columns from left to right.
std::string VerticalBarChart(const BarChart& chart);

// Rows from top to bottom, each with its label on the left and a value text
// (for example "1,234 (12.3 %)") at the end of the bar.
struct ChartRow {
  std::string label;
  double value = 0;
  std::string valueText;
  std::string tooltip;
};
std::string HorizontalBarChart(const std::string& title, const std::vector<ChartRow>& rows);

// The step and the top of a value axis for values up to `maximum`: a step of
// 1, 2, 2.5 or 5 times a power of ten, four or five steps up to the top.
struct AxisScale {
  double step = 1;
  double top = 4;
};
AxisScale ScaleFor(double maximum);

// 1234567 as "1,234,567"; with decimals, "1,234.5".
std::string GroupedNumber(double value, int decimals = 0);

}  // namespace korvan
