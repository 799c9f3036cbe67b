/*
 * Produces the text of the web pages' stylesheet, and offers the colour tables, drawn-character
 * geometry and contrast measurements behind it. StyleSheet joins the two themes' custom
 * properties, the fixed layout, one rule per drawn character and the column and colour classes of
 * the screen grid. The drawn characters go from a table of arms through stroke rectangles in
 * percent of a cell to CSS gradients, so the geometry is independent of the font. ContrastPairs
 * and ContrastRatio stand beside that path: one lists colours with the ratio each needs, the other
 * measures two colours. Everything is computed from constant tables, so no call depends on an
 * earlier one.
 */
#include "export/web_style.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvan {
namespace {

// Each channel becomes exactly two digits, so the text is seven characters and fills the buffer
// with its terminating zero. For example {10, 88, 168} gives "#0a58a8".
std::string Hex(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// Turns an sRGB channel into linear light from 0 to 1, since luminance can be summed only in
// linear values. The curve has a straight piece near black: 0.04045 * 255 is about 10.3, so values
// up to 10 are divided and those from 11 take the power.
double Channel(std::uint8_t value) {
  double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance as WCAG defines it. The three weights add up to 1, so black gives 0 and white
// gives 1; green counts most because the eye is most sensitive to it.
double Luminance(Rgb c) {
  return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b);
}

// The custom properties of a theme.
std::string Variables(const WebTheme& t) {
  // Returns bare declarations without a selector; StyleSheet puts the braces round them. The names
  // must match the var(--...) uses in kLayout, because a property that refers to an undefined
  // variable loses its value without any error.
  std::string css = "--page:" + Hex(t.page) + ";--card:" + Hex(t.card) + ";--text:" + Hex(t.text) +
                    ";--muted:" + Hex(t.muted) + ";--line:" + Hex(t.line) +
                    ";--link:" + Hex(t.link) + ";--up:" + Hex(t.up) + ";--down:" + Hex(t.down) +
                    ";--fresh:" + Hex(t.fresh) + ";--bar:" + Hex(t.bar) +
                    ";--today:" + Hex(t.today) + ";--grid:" + Hex(t.grid) + ";";
  // Series are numbered from 1 here, so t.series[0] becomes --s1, which the layout's class .s1
  // reads.
  for (std::size_t i = 0; i < t.series.size(); ++i) {
    css += "--s" + std::to_string(i + 1) + ":" + Hex(t.series[i]) + ";";
  }
  // Heat levels are numbered from 0, unlike the series. One index reads both arrays, so heatText
  // must have an entry for each entry of heat.
  for (std::size_t i = 0; i < t.heat.size(); ++i) {
    css += "--heat" + std::to_string(i) + ":" + Hex(t.heat[i]) + ";--heattext" + std::to_string(i) +
           ":" + Hex(t.heatText[i]) + ";";
  }
  return css;
}

// Everything but the colours. The page needs no script. The screen pages
// scale their 80 columns to the width of the window down to a text of 14
// pixels, and scroll sideways in a narrower one; their spans stand on a
// grid of 80 columns and rows of the line's height (HtmlScreenRows), so that
// the columns line up in every row and a cell's background and drawn line
// reach the next one. The last callers' table turns into two lines a caller
// in a narrow window.
constexpr std::string_view kLayout = R"css(
*{box-sizing:border-box}
html{background:var(--page);color:var(--text);font-family:system-ui,-apple-system,"Segoe UI",Roboto,"DejaVu Sans",sans-serif;line-height:1.45;-webkit-text-size-adjust:100%;text-size-adjust:100%}
body{margin:0}
a{color:var(--link)}
a:focus-visible{outline:2px solid var(--link);outline-offset:2px}
.site{padding:1.25rem clamp(.75rem,4vw,3rem) .75rem;border-bottom:1px solid var(--line);background:var(--card)}
.site h1{margin:0;font-size:clamp(1.5rem,4vw,2.4rem);line-height:1.15;overflow-wrap:anywhere}
.site p{margin:.35rem 0 0;color:var(--muted)}
.site nav{margin-top:.6rem;display:flex;flex-wrap:wrap;gap:.25rem 1rem}
main{padding:0 clamp(.75rem,3vw,3rem) 2rem;max-width:120rem;margin:0 auto}
section{margin-top:1.75rem}
h2{font-size:1.3rem;margin:0 0 .6rem}
h3{font-size:1rem;margin:0 0 .5rem}
.tiles{display:grid;gap:.6rem;grid-template-columns:repeat(auto-fill,minmax(min(100%,9.5rem),1fr))}
.tile{background:var(--card);border:1px solid var(--line);border-radius:.5rem;padding:.6rem .8rem}
.tile b{display:block;font-size:1.35rem;font-variant-numeric:tabular-nums}
.tile span{color:var(--muted);font-size:.9rem}
.cards{display:grid;gap:1rem;grid-template-columns:repeat(auto-fill,minmax(min(100%,23rem),1fr))}
.charts{grid-template-columns:repeat(auto-fill,minmax(min(100%,27rem),1fr))}
.card{background:var(--card);border:1px solid var(--line);border-radius:.5rem;padding:.9rem 1rem;min-width:0}
.card.wide{grid-column:1/-1}
.note{color:var(--muted);font-size:.9rem;margin:.4rem 0 0}
.scroll{overflow-x:auto}
table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums;font-size:.95rem}
th,td{padding:.18rem .4rem;text-align:left;vertical-align:baseline}
th{color:var(--muted);font-weight:600;border-bottom:1px solid var(--line)}
tbody tr+tr td{border-top:1px solid var(--line)}
td.n,th.n{text-align:right;white-space:nowrap}
td.name{overflow-wrap:break-word}
.sr{position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%);white-space:nowrap}
td.rank{color:var(--muted);width:2.2rem;text-align:right}
td.move{width:2.8rem;white-space:nowrap;font-size:.85rem}
table.callers td{white-space:nowrap}
table.callers td.name,table.callers td.city{white-space:normal;overflow-wrap:anywhere}
@media (max-width:44rem){table.callers thead{position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%)}
table.callers,table.callers tbody{display:block}
table.callers tr{display:grid;grid-template-columns:1fr auto auto;column-gap:.4rem;padding:.35rem 0}
table.callers tbody tr+tr{border-top:1px solid var(--line)}
table.callers tbody tr td{padding:0;border:0}
table.callers td.name{grid-area:1/1/2/2;font-weight:600}
table.callers td.date{grid-area:1/2/2/4}
table.callers td.city{grid-area:2/1/3/2}
table.callers td.node{grid-area:3/1/4/2;text-align:left}
table.callers td.speed{grid-area:3/2/4/4}
table.callers td.city,table.callers td.node,table.callers td.speed{color:var(--muted)}
table.callers td.off::before{content:"\2013\202f"}
table.callers td.node::before{content:"node\a0"}
table.callers td.speed:not(.local)::after{content:"\a0 bps"}}
#birthdays td:first-child{white-space:nowrap}
@media (max-width:30rem){th,td{padding:.15rem .25rem}td.move{width:2.3rem}}
.up{color:var(--up)}
.down{color:var(--down)}
.fresh{color:var(--fresh);font-weight:600}
.same{color:var(--muted)}
.today{font-weight:600}
figure{margin:0}
figcaption{color:var(--muted);font-size:.9rem;margin-top:.3rem}
svg.chart{display:block;width:100%;height:auto;max-width:46rem}
svg.chart text{fill:var(--muted);font-size:13px;font-family:inherit}
svg.chart .axis{stroke:var(--muted);stroke-width:1}
svg.chart .gridline{stroke:var(--grid);stroke-width:1}
svg.chart .bar{fill:var(--bar)}
svg.chart .bar.today{fill:var(--today)}
svg.chart .value{fill:var(--text)}
.s1{fill:var(--s1);background:var(--s1)}.s2{fill:var(--s2);background:var(--s2)}.s3{fill:var(--s3);background:var(--s3)}
.s4{fill:var(--s4);background:var(--s4)}.s5{fill:var(--s5);background:var(--s5)}.s6{fill:var(--s6);background:var(--s6)}
.s7{fill:var(--s7);background:var(--s7)}.sb{fill:var(--bar);background:var(--bar)}.st{fill:var(--today);background:var(--today)}
svg.chart rect.seg{stroke:var(--card);stroke-width:.75}
.legend{display:flex;flex-wrap:wrap;gap:.2rem .9rem;margin:.4rem 0 0;padding:0;list-style:none;font-size:.9rem;color:var(--muted)}
.legend i{display:inline-block;width:.8rem;height:.8rem;border-radius:2px;margin-right:.35rem;vertical-align:-.05rem}
.records{display:grid;gap:.6rem;grid-template-columns:repeat(auto-fill,minmax(min(100%,16rem),1fr))}
.record{border:1px solid var(--line);border-radius:.5rem;padding:.6rem .8rem;min-width:0}
.record>span{display:block;color:var(--muted);font-size:.9rem}
.record b{display:block;font-size:1.35rem;font-variant-numeric:tabular-nums}
.record .name{color:var(--text);font-weight:600;overflow-wrap:anywhere}
table.heat{table-layout:fixed;border-collapse:separate;border-spacing:2px;font-size:.8rem;max-width:72rem}
table.heat thead td:first-child{width:2.6rem}
table.heat th{padding:.1rem 0;text-align:center;border:0;font-size:.75rem}
table.heat tbody th{text-align:right;padding-right:.35rem}
table.heat td{padding:.22rem 0;text-align:center;white-space:nowrap;border:0;border-radius:3px}
table.heat.down{display:none}
@media (max-width:62rem){table.heat.across{display:none}table.heat.down{display:table}}
.heat-legend{display:flex;flex-wrap:wrap;gap:.3rem;margin:.5rem 0 0;padding:0;list-style:none;font-size:.85rem}
.heat-legend li{padding:.05rem .55rem;border-radius:3px;font-variant-numeric:tabular-nums}
.heat0{background:var(--heat0);color:var(--heattext0)}.heat1{background:var(--heat1);color:var(--heattext1)}
.heat2{background:var(--heat2);color:var(--heattext2)}.heat3{background:var(--heat3);color:var(--heattext3)}
.heat4{background:var(--heat4);color:var(--heattext4)}
.screens{display:grid;gap:.4rem 1rem;grid-template-columns:repeat(auto-fill,minmax(min(100%,14rem),1fr));margin:0;padding:0;list-style:none}
.screens kbd{display:inline-block;min-width:1.6rem;text-align:center;font-family:"DejaVu Sans Mono",Consolas,"Liberation Mono",monospace;border:1px solid var(--line);border-radius:.25rem;margin-right:.4rem}
footer{padding:1rem clamp(.75rem,3vw,3rem);color:var(--muted);font-size:.9rem;border-top:1px solid var(--line)}
.screen-page{background:#000}
.screen-page .bar{display:flex;flex-wrap:wrap;gap:.3rem 1.2rem;align-items:baseline;padding:.6rem 1rem;background:#15181d;color:#e8ecf1;font-size:.95rem}
.screen-page .bar a{color:#8fc1ff}
.screen-page .bar h1{font-size:1rem;margin:0;font-weight:600}
.screen-page main{padding:.75rem 0 1.5rem;max-width:none}
.screen-page .scroll{text-align:center}
.screen-page .hint{display:none;margin:0 1rem .5rem;color:#c8ced6;font-size:.9rem}
@media (max-width:43rem){.screen-page .hint{display:block}}
pre.screen{display:inline-grid;grid-template-columns:repeat(80,1ch);grid-auto-rows:1.25em;margin:0 .5rem;padding:0;text-align:left;background:#000;white-space:normal;font-family:"DejaVu Sans Mono","Cascadia Mono",Consolas,"Liberation Mono","Courier New",monospace;font-size:clamp(14px,calc((100vw - 1rem)/48.3),20px);line-height:1.25;font-variant-ligatures:none}
pre.screen span{white-space:pre;overflow:hidden}
@media (prefers-reduced-motion:no-preference){pre.screen .k{animation:blink 1s step-end 5}}
@keyframes blink{50%{color:transparent}}
)css";

// The line characters of code page 437 by their arms: up, right, down,
// left, each 0 (none), 1 (single) or 2 (double).
struct BoxArms {
  // For example 0xB5 is {1, 0, 1, 2}: a single line from top to bottom with a double arm to the
  // left.
  unsigned char code;
  int up, right, down, left;
};
// The codes run without a gap from 0xB3 to 0xDA, which makes 40. DrawnCell searches by code, so
// the order of the entries does not matter. In each entry, opposite arms have the same weight or
// one of them is 0; DirectionStrokes relies on this.
constexpr std::array<BoxArms, 40> kBoxArms = {{
    {0xB3, 1, 0, 1, 0}, {0xB4, 1, 0, 1, 1}, {0xB5, 1, 0, 1, 2}, {0xB6, 2, 0, 2, 1},
    {0xB7, 0, 0, 2, 1}, {0xB8, 0, 0, 1, 2}, {0xB9, 2, 0, 2, 2}, {0xBA, 2, 0, 2, 0},
    {0xBB, 0, 0, 2, 2}, {0xBC, 2, 0, 0, 2}, {0xBD, 2, 0, 0, 1}, {0xBE, 1, 0, 0, 2},
    {0xBF, 0, 0, 1, 1}, {0xC0, 1, 1, 0, 0}, {0xC1, 1, 1, 0, 1}, {0xC2, 0, 1, 1, 1},
    {0xC3, 1, 1, 1, 0}, {0xC4, 0, 1, 0, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 2, 1, 0},
    {0xC7, 2, 1, 2, 0}, {0xC8, 2, 2, 0, 0}, {0xC9, 0, 2, 2, 0}, {0xCA, 2, 2, 0, 2},
    {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 2, 0}, {0xCD, 0, 2, 0, 2}, {0xCE, 2, 2, 2, 2},
    {0xCF, 1, 2, 0, 2}, {0xD0, 2, 1, 0, 1}, {0xD1, 0, 2, 1, 2}, {0xD2, 0, 1, 2, 1},
    {0xD3, 2, 1, 0, 0}, {0xD4, 1, 2, 0, 0}, {0xD5, 0, 2, 1, 0}, {0xD6, 0, 1, 2, 0},
    {0xD7, 2, 1, 2, 1}, {0xD8, 1, 2, 1, 2}, {0xD9, 1, 0, 0, 1}, {0xDA, 0, 1, 1, 0},
}};

// The geometry of a cell, in percent: the lines' middles and half their
// thickness (an eighth of the width, a sixteenth of the height: about the
// same in a cell of 0.6 by 1.25 em).
constexpr double kMiddle = 50;
// With kHalfX the pair covers 25 to 37.5 and 62.5 to 75 percent of the width, leaving a gap
// between them of twice a line's thickness.
constexpr double kDoubleX = 18.75;  // a double vertical line: the middle +- this
// With kHalfY the pair covers 37.5 to 43.75 and 56.25 to 62.5 percent of the height.
constexpr double kDoubleY = 9.375;  // a double horizontal line
constexpr double kHalfX = 6.25;     // of a vertical line's width
constexpr double kHalfY = 3.125;    // of a horizontal line's height

// One axis of a cell: where its lines lie (a single one in the middle, a
// double pair either side of it) and half their thickness.
struct Axis {
  // Both values are percentages of the same side of the cell, the one that the lines lie across.
  double doubleOffset;
  double half;
};
constexpr Axis kAcross = {kDoubleX, kHalfX};  // vertical lines lie across the width
constexpr Axis kDown = {kDoubleY, kHalfY};    // horizontal lines down the height

// Returns the centres of the lines, the low one first; DirectionStrokes uses that order to tell
// the sides apart. Weight 2 on kAcross gives 31.25 and 68.75. Weight 0 also gives the middle, so
// that an arm with nothing across it ends there.
std::vector<double> LinePlaces(int weight, const Axis& axis) {
  if (weight == 2) return {kMiddle - axis.doubleOffset, kMiddle + axis.doubleOffset};
  return {kMiddle};
}

// The strokes of the lines of one direction: their arms towards the low end
// (up, left) and the high end (down, right), and the arms across them on
// their low and high side. A line of a double pair that a double arm meets
// on its side breaks there (the arm passes between the pair); where an arm
// ends at the lines across it, it reaches the far one at a corner and the
// near one where those lines go on through. `vertical`: lines from top to
// bottom.
void DirectionStrokes(int low, int high, int acrossLow, int acrossHigh, bool vertical,
                      std::vector<CellRect>& strokes) {
  // `own` places the lines and gives their thickness; `other` does the same for the lines across
  // them, and so decides where an arm ends.
  const Axis& own = vertical ? kAcross : kDown;
  const Axis& other = vertical ? kDown : kAcross;
  // An absent arm is 0, so the maximum is the weight of whichever arm exists. Opposite arms of
  // weights 1 and 2 would both be drawn double.
  const int weight = std::max(low, high);
  const int acrossWeight = std::max(acrossLow, acrossHigh);
  const bool doubleCross = weight == 2 && acrossWeight == 2;
  const bool through = acrossLow > 0 && acrossHigh > 0;
  const std::vector<double> lines = LinePlaces(weight, own);
  const std::vector<double> across = LinePlaces(acrossWeight, other);
  // `at` is the line's centre on its own axis, `from` and `to` run along it. A rectangle is given
  // as left, top, right, bottom, so the two directions put the same numbers in different places.
  auto add = [&](double at, double from, double to) {
    strokes.push_back(vertical ? CellRect{at - own.half, from, at + own.half, to}
                               : CellRect{from, at - own.half, to, at + own.half});
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool inner = doubleCross && (i == 0 ? acrossLow > 0 : acrossHigh > 0);
    // One unbroken stroke is used where both arms exist. Without either arm nothing is added here
    // or below, so a weight of 0 yields no stroke.
    if (low && high && !inner) {
      add(lines[i], 0, 100);
      continue;
    }
    // Where an arm towards the low end ends and one towards the high end
    // begins, before the thickness of the lines they meet.
    double lowEnd = kMiddle;
    // These middles stand when the lines across are single or absent.
    double highStart = kMiddle;
    // A double pair lies across, so the arm must stop at one of its two lines instead of in the
    // empty gap between them.
    if (across.size() == 2 && (doubleCross || weight == 1)) {
      // In a double crossing the choice is made for each line. In the corner 0xC9 the left
      // vertical line is not inner and starts at the upper horizontal line, forming the outer
      // corner; the right one is inner and starts at the lower line, forming the inner corner. A
      // single arm asks whether the pair runs through: in 0xC7 it starts at the right-hand line,
      // in 0xB7 it reaches past the left-hand one to the far line.
      const bool near = doubleCross ? inner : through;
      lowEnd = near ? across[0] : across[1];
      highStart = near ? across[1] : across[0];
    }
    // Half the thickness of the line across is added so that the stroke ends at that line's outer
    // edge; ending at its centre would leave a notch in the corner. In 0xB9 the left vertical line
    // ends at 40.625 + 3.125 = 43.75 percent.
    if (low) add(lines[i], 0, lowEnd + other.half);
    // The mirror image of the step above: the same line of 0xB9 goes on from 59.375 - 3.125 =
    // 56.25 percent to the bottom edge.
    if (high) add(lines[i], highStart - other.half, 100);
  }
}

// Each direction is worked out with the other as its crossing arms. The struct lists the arms
// clockwise, while the calls need them as low and high pairs, so the arguments are not in field
// order. Strokes of the two directions may overlap, which does not show because they are painted
// in one colour.
std::vector<CellRect> LineStrokes(const BoxArms& a) {
  std::vector<CellRect> strokes;
  DirectionStrokes(a.up, a.down, a.left, a.right, true, strokes);
  DirectionStrokes(a.left, a.right, a.up, a.down, false, strokes);
  return strokes;
}

// "12.5%" with no more digits than needed.
std::string Percent(double value) {
  char text[32];
  // Four significant digits, with trailing zeros dropped: 12.5 stays "12.5%" and 28.5714 becomes
  // "28.57%".
  std::snprintf(text, sizeof text, "%.4g%%", value);
  return text;
}

// The rules that draw each drawn character in its cell.
std::string DrawnCellRules() {
  // The glyph is hidden through its fill colour and not through `color`, because the gradients
  // below paint with currentColor and would turn transparent too.
  std::string css =
      "pre.screen .bx{-webkit-text-fill-color:transparent;background-repeat:no-repeat}\n";
  // The line characters up to 0xDA are followed directly by the five block characters 0xDB to
  // 0xDF. DrawnCell has rectangles for each of these codes, so no rule gets an empty list.
  for (int code = 0xB3; code <= 0xDF; ++code) {
    const std::vector<CellRect> rects = DrawnCell(static_cast<unsigned char>(code));
    std::string images, sizes, positions;
    for (const CellRect& r : rects) {
      const double width = r.right - r.left;
      const double height = r.bottom - r.top;
      // A background's position in percent puts that point of the image on
      // that point of the box.
      auto at = [](double from, double size) {
        // CSS shifts an image by the percentage of the space left over, here 100 - size, so the
        // offset is divided by that space. A vertical stroke at 25 with width 12.5 needs 25 / 87.5
        // * 100, about 28.57 percent. An image that fills the box has no space left, and the
        // division would be by zero; it gets 0.
        return size >= 100 ? 0 : from / (100 - size) * 100;
      };
      // A gradient between two equal colours is a plain rectangle in the text colour. Each
      // rectangle is one background layer, and the three lists must stay in step because CSS
      // matches them by position.
      images +=
          std::string(images.empty() ? "" : ",") + "linear-gradient(currentColor,currentColor)";
      sizes += (sizes.empty() ? "" : ",") + Percent(width) + " " + Percent(height);
      positions += (positions.empty() ? "" : ",") + Percent(at(r.left, width)) + " " +
                   Percent(at(r.top, height));
    }
    // Sets the separate background properties and not the `background` shorthand, which would
    // reset the background colour that the .b classes give the cell.
    css += "pre.screen ." + DrawnCellClass(static_cast<unsigned char>(code)) +
           "{background-image:" + images + ";background-size:" + sizes +
           ";background-position:" + positions + "}\n";
  }
  return css;
}

}  // namespace

// The class that the stylesheet uses for a drawn character, such as "xDB" for 0xDB. The
// hexadecimal digits are upper case, and class names are matched with case in standards mode, so
// markup should take the name from here.
std::string DrawnCellClass(unsigned char code) {
  char name[8];
  std::snprintf(name, sizeof name, "x%02X", code);
  return name;
}

// Returns the rectangles that make up a character, in percent of its cell, from the top left
// corner. Line characters are derived from kBoxArms; block characters are listed directly.
std::vector<CellRect> DrawnCell(unsigned char code) {
  for (const BoxArms& arms : kBoxArms) {
    if (arms.code == code) return LineStrokes(arms);
  }
  // Full block, then the lower, left, right and upper halves. They reach the cell's edges, so
  // neighbouring blocks join.
  switch (code) {
    case 0xDB:
      return {{0, 0, 100, 100}};
    case 0xDC:
      return {{0, 50, 100, 100}};
    case 0xDD:
      return {{0, 0, 50, 100}};
    case 0xDE:
      return {{50, 0, 100, 100}};
    case 0xDF:
      return {{0, 0, 100, 50}};
    default:
      // An empty result means that the character has no drawn form.
      return {};
  }
}

// StyleSheet takes entry 0 as the default and entry 1 for a dark colour scheme, so the order
// matters. The values are positional and must follow the field order of WebTheme. After changing a
// colour, measure the pairs from ContrastPairs again.
const std::array<WebTheme, 2> kWebThemes = {{
    {"light",
     {244, 245, 247},
     {255, 255, 255},
     {29, 35, 43},
     {77, 88, 100},
     {213, 218, 224},
     {10, 88, 168},
     {23, 114, 58},
     {179, 38, 30},
     {107, 63, 160},
     {43, 108, 176},
     {192, 90, 0},
     {226, 230, 235},
     {{{43, 108, 176},
       {192, 90, 0},
       {47, 133, 90},
       {128, 90, 213},
       {197, 48, 48},
       {44, 122, 123},
       {103, 114, 128}}},
     {{{238, 241, 245}, {207, 224, 243}, {143, 184, 230}, {47, 109, 184}, {26, 74, 133}}},
     {{{77, 88, 100}, {29, 35, 43}, {29, 35, 43}, {255, 255, 255}, {255, 255, 255}}}},
    {"dark",
     {18, 21, 26},
     {27, 32, 39},
     {232, 236, 241},
     {170, 180, 191},
     {52, 60, 70},
     {124, 184, 255},
     {95, 211, 141},
     {255, 138, 128},
     {201, 166, 255},
     {90, 155, 230},
     {240, 160, 75},
     {44, 52, 62},
     {{{90, 155, 230},
       {240, 160, 75},
       {95, 211, 141},
       {183, 148, 244},
       {252, 129, 129},
       {79, 209, 197},
       {160, 174, 192}}},
     {{{37, 44, 54}, {31, 58, 92}, {45, 95, 153}, {91, 155, 224}, {169, 205, 245}}},
     {{{170, 180, 191}, {232, 236, 241}, {232, 236, 241}, {18, 21, 26}, {18, 21, 26}}}},
}};

// The index is the DOS colour number and becomes the number in the .f and .b classes. Entries 8 to
// 15 are the bright versions of 0 to 7. Entry 6 has its green halved to 0x55, which gives the
// brown of DOS screens instead of a dark yellow.
const std::array<Rgb, 16> kDosPalette = {{{0x00, 0x00, 0x00},
                                          {0x00, 0x00, 0xaa},
                                          {0x00, 0xaa, 0x00},
                                          {0x00, 0xaa, 0xaa},
                                          {0xaa, 0x00, 0x00},
                                          {0xaa, 0x00, 0xaa},
                                          {0xaa, 0x55, 0x00},
                                          {0xaa, 0xaa, 0xaa},
                                          {0x55, 0x55, 0x55},
                                          {0x55, 0x55, 0xff},
                                          {0x55, 0xff, 0x55},
                                          {0x55, 0xff, 0xff},
                                          {0xff, 0x55, 0x55},
                                          {0xff, 0x55, 0xff},
                                          {0xff, 0xff, 0x55},
                                          {0xff, 0xff, 0xff}}};

// The WCAG contrast ratio, from 1 for equal colours to 21 for black and white: (1 + 0.05) / (0 +
// 0.05).
double ContrastRatio(Rgb a, Rgb b) {
  double la = Luminance(a);
  double lb = Luminance(b);
  // The lighter colour has to be on top of the fraction; swapping lets callers pass the two in
  // either order.
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

// Lists the colours that meet on the page, each with the lowest ratio it should reach: 4.5 for
// text and 3 for graphical parts, the AA levels of WCAG. Nothing is measured here; the caller
// compares each pair with ContrastRatio. A new use of a colour in kLayout needs a pair here to be
// covered.
std::vector<ColourPair> ContrastPairs(const WebTheme& t) {
  std::vector<ColourPair> pairs;
  // These text colours can stand on a card as well as directly on the page, so each is listed
  // against both backgrounds.
  for (auto [name, background] : {std::pair{"card", t.card}, std::pair{"page", t.page}}) {
    std::string on = std::string(" on ") + name;
    pairs.push_back({"text" + on, t.text, background, 4.5});
    pairs.push_back({"muted text" + on, t.muted, background, 4.5});
    pairs.push_back({"link" + on, t.link, background, 4.5});
    pairs.push_back({"rank up" + on, t.up, background, 4.5});
    pairs.push_back({"rank down" + on, t.down, background, 4.5});
    pairs.push_back({"new in the list" + on, t.fresh, background, 4.5});
  }
  pairs.push_back({"bar", t.bar, t.card, 3});
  pairs.push_back({"bar of today", t.today, t.card, 3});
  // The axis is drawn in the muted text colour, but as a line it needs only 3.
  pairs.push_back({"axis", t.muted, t.card, 3});
  for (std::size_t i = 0; i < t.series.size(); ++i) {
    pairs.push_back({"series " + std::to_string(i + 1), t.series[i], t.card, 3});
  }
  for (std::size_t i = 0; i < t.heat.size(); ++i) {
    // The text of a heat map cell stands on that level's own colour, not on the card.
    pairs.push_back({"heat map level " + std::to_string(i), t.heatText[i], t.heat[i], 4.5});
  }
  return pairs;
}

// Builds the whole stylesheet anew on each call; the result is the same every time.
std::string StyleSheet() {
  std::string css = "/* KORVAN statistics: the stylesheet of index.html and the screen pages */\n";
  css += ":root{color-scheme:light dark;" + Variables(kWebThemes[0]) + "}\n";
  // Must come after the light theme: both rules have the same specificity, so the later one wins
  // when the dark scheme applies.
  css += "@media (prefers-color-scheme:dark){:root{" + Variables(kWebThemes[1]) + "}}\n";
  css += kLayout;
  css += DrawnCellRules();
  // The columns and widths of the screen's spans.
  for (int c = 1; c <= 80; ++c) {
    // Grid columns count from 1, so the first screen column is .c1. A span of three characters
    // from column 5 has the classes c5 and s3 and covers columns 5 to 7.
    const std::string n = std::to_string(c);
    css += "pre.screen .c" + n + "{grid-column-start:" + n + "}";
    // A grid item takes one column by default, so a width of 1 needs no rule.
    if (c > 1) css += "pre.screen .s" + n + "{grid-column-end:span " + n + "}";
    if (c % 8 == 0) css += "\n";
  }
  for (std::size_t c = 0; c < kDosPalette.size(); ++c) {
    // This colour also paints the drawn characters, whose gradients use currentColor. Backgrounds
    // are written for 0 to 7 only, as a DOS attribute has three bits for the background when its
    // top bit means blinking.
    css += "pre.screen .f" + std::to_string(c) + "{color:" + Hex(kDosPalette[c]) + "}";
    if (c < 8)
      css += "pre.screen .b" + std::to_string(c) + "{background-color:" + Hex(kDosPalette[c]) + "}";
    css += "\n";
  }
  return css;
}

}  // namespace korvan
