/*
 * Builds the bar charts of the web page as SVG text, put together piece by piece in one string.
 * Each chart first scans its data for the largest value and the widest label at the left, because
 * the scale and the left margin depend on them, and only then draws. The vertical chart takes its
 * value axis from ScaleFor; the horizontal one has no ticks and measures its bars against the
 * largest row. Titles, labels and tooltips pass through HtmlEscape, and no state is kept between
 * calls.
 */
#include "export/charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "export/export_text.h"

namespace korvan {
namespace {

constexpr double kCharWidth = 8.4;  // of a digit of the 13-pixel chart text
constexpr double kTop = 10;
constexpr double kBottom = 24;  // room for the labels under the bars
constexpr double kRight = 6;
constexpr double kBarShare = 0.74;  // of a bar's band

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string s = text;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// The decimals follow the step and not the value, so all labels of one axis look alike: a step of
// 0.5 gives 0.0, 0.5, 1.0.
std::string TickText(double value, double step) {
  return GroupedNumber(value, step < 1 ? (step < 0.1 ? 2 : 1) : 0);
}

// Sets a viewBox but no width or height, which leaves the drawn size to the stylesheet. The caller
// must append the closing svg tag.
std::string Open(const std::string& title, int width, int height) {
  return "<svg class=\"chart\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\" role=\"img\" aria-label=\"" + HtmlEscape(title) +
         "\"><title>" + HtmlEscape(title) + "</title>";
}

std::string Rect(double x, double y, double w, double h, const std::string& classes) {
  return "<rect class=\"" + classes + "\" x=\"" + Number(x) + "\" y=\"" + Number(y) +
         "\" width=\"" + Number(w) + "\" height=\"" + Number(h) + "\"/>";
}

// SVG places text by its baseline, so callers add a few units to y to centre it on a line or bar.
std::string Text(double x, double y, const std::string& anchor, const std::string& text,
                 const std::string& classes = "") {
  std::string out =
      "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" text-anchor=\"" + anchor + "\"";
  if (!classes.empty()) out += " class=\"" + classes + "\"";
  return out + ">" + HtmlEscape(text) + "</text>";
}

std::string Line(double x1, double y1, double x2, double y2, const std::string& classes) {
  return "<line class=\"" + classes + "\" x1=\"" + Number(x1) + "\" y1=\"" + Number(y1) +
         "\" x2=\"" + Number(x2) + "\" y2=\"" + Number(y2) + "\"/>";
}

}  // namespace

// Tries the factors in rising order and takes the first step that is at least a quarter of the
// maximum. For 90 the quarter is 22.5 and the power 10, so 10 and 20 are too small and 25 is
// taken; the top becomes 100. Zero, negative, NaN or infinite input returns the default scale, so
// callers can divide by step and top.
AxisScale ScaleFor(double maximum) {
  if (!(maximum > 0) || !std::isfinite(maximum)) return {};
  double rough = maximum / 4;
  double power = std::pow(10, std::floor(std::log10(rough)));
  double step = power;
  for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    step = factor * power;
    if (step >= rough) break;
  }
  // The small deduction keeps a quotient that rounding has pushed just above a whole number from
  // adding an empty step.
  return {step, std::ceil(maximum / step - 1e-9) * step};
}

std::string GroupedNumber(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, std::abs(value));
  std::string digits = text;
  std::string fraction;
  if (auto point = digits.find('.'); point != std::string::npos) {
    fraction = digits.substr(point);
    digits.resize(point);
  }
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes wherever a multiple of three digits is still to come: in 1234567 before the 2
    // (six left) and the 5 (three left).
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  // No minus sign before a value that rounds to zero.
  bool negative = value < 0 && (digits + fraction).find_first_of("123456789") != std::string::npos;
  return (negative ? "-" : "") + grouped + fraction;
}

std::string VerticalBarChart(const BarChart& chart) {
  double maximum = 0;
  for (const ChartBar& bar : chart.bars) {
    maximum = std::max(maximum, std::accumulate(bar.segments.begin(), bar.segments.end(), 0.0));
  }
  AxisScale scale = ScaleFor(maximum);
  // Rounded rather than truncated, because the quotient of two doubles may fall just short of the
  // whole number and lose the top grid line.
  const int ticks = static_cast<int>(std::lround(scale.top / scale.step));
  std::size_t widest = 1;
  for (int t = 0; t <= ticks; ++t) {
    widest = std::max(widest, TickText(t * scale.step, scale.step).size());
  }
  const double left = 8 + kCharWidth * static_cast<double>(widest);
  const double right = chart.width - kRight;
  const double bottom = chart.height - kBottom;
  const double plotHeight = bottom - kTop;
  // SVG's y grows downwards, so zero maps to the bottom and larger values to smaller y. At height
  // 210 the plot runs from 186 up to 10, and half the top value lies at 98.
  auto y = [&](double value) { return bottom - value / scale.top * plotHeight; };

  std::string svg = Open(chart.title, chart.width, chart.height);
  for (int t = 0; t <= ticks; ++t) {
    double v = t * scale.step;
    svg += Line(left, y(v), right, y(v), "gridline");
    svg += Text(left - 4, y(v) + 4.5, "end", TickText(v, scale.step));
  }
  // Each bar gets an equal band and sits in its middle. With three-character tick labels, width
  // 420 and seven bars, a band is 380.8 / 7 = 54.4 wide and the bar 40.3.
  const double band =
      chart.bars.empty() ? 0 : (right - left) / static_cast<double>(chart.bars.size());
  const double barWidth = band * kBarShare;
  for (std::size_t i = 0; i < chart.bars.size(); ++i) {
    const ChartBar& bar = chart.bars[i];
    double x = left + band * static_cast<double>(i) + (band - barWidth) / 2;
    svg += "<g><title>" + HtmlEscape(bar.tooltip) + "</title>";
    double base = 0;
    for (std::size_t s = 0; s < bar.segments.size(); ++s) {
      double value = std::max(0.0, bar.segments[s]);
      if (value <= 0) continue;
      // The class goes by the segment's position, and skipped zero segments still count, so a
      // colour keeps its meaning from bar to bar. The mark for today shows only on plain bars.
      std::string classes = chart.segmentClasses.empty()
                                ? std::string(bar.marked ? "bar today" : "bar")
                                : "seg " + chart.segmentClasses[s % chart.segmentClasses.size()];
      svg += Rect(x, y(base + value), barWidth, y(base) - y(base + value), classes);
      base += value;
    }
    // The band takes the pointer too, so a bar of zero still shows its tooltip.
    svg += "<rect x=\"" + Number(left + band * static_cast<double>(i)) + "\" y=\"" + Number(kTop) +
           "\" width=\"" + Number(band) + "\" height=\"" + Number(plotHeight) +
           "\" fill=\"transparent\"/></g>";
    if (!bar.label.empty()) {
      // Kept inside the chart: a label under the first or last bar may be
      // wider than its band.
      double half = kCharWidth * static_cast<double>(bar.label.size()) / 2;
      // For an eight-character label half is 33.6, so in a chart 420 wide its centre goes no
      // further right than 385.4.
      double centre = std::clamp(x + barWidth / 2, left + half, chart.width - half - 1);
      svg += Text(centre, bottom + 16, "middle", bar.label);
    }
  }
  // Drawn last, so the axis lies on top of the bars' lower edges.
  svg += Line(left, bottom, right, bottom, "axis");
  return svg + "</svg>";
}

std::string HorizontalBarChart(const std::string& title, const std::vector<ChartRow>& rows) {
  constexpr int kWidth = 420;
  constexpr double kRow = 21;
  constexpr double kValueRoom = 118;
  std::size_t widest = 1;
  double maximum = 0;
  for (const ChartRow& row : rows) {
    widest = std::max(widest, row.label.size());
    maximum = std::max(maximum, row.value);
  }
  const double left = 8 + kCharWidth * static_cast<double>(widest);
  // What remains for the longest bar once the value text has its room: with labels of ten
  // characters left is 92 and full is 210.
  const double full = kWidth - left - kValueRoom;
  const int height = static_cast<int>(std::ceil(kRow * static_cast<double>(rows.size()) + 6));
  std::string svg = Open(title, kWidth, height);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ChartRow& row = rows[i];
    double top = 3 + kRow * static_cast<double>(i);
    // Without a positive maximum all lengths are 0, which also avoids dividing by zero. Such rows
    // still show their label and value text.
    double length = maximum > 0 ? std::max(0.0, row.value) / maximum * full : 0;
    svg += "<g><title>" + HtmlEscape(row.tooltip) + "</title>";
    svg += Text(left - 6, top + 14.5, "end", row.label);
    if (length > 0) svg += Rect(left, top + 3, length, kRow - 6, "bar");
    svg += Text(left + length + 6, top + 14.5, "start", row.valueText, "value");
    svg += "</g>";
  }
  svg += Line(left, 2, left, height - 2.0, "axis");
  return svg + "</svg>";
}

}  // namespace korvan
