/*
 * Builds the text of the stylesheet that the index and the screen pages share, and lists the
 * colour combinations whose legibility can be measured. The theme table feeds both: StyleSheet
 * turns each theme into CSS custom properties through Variables, while ContrastPairs pairs the
 * same colours as they meet on the page, ready for ContrastRatio. The layout text refers to theme
 * colours by property name, so a theme changes without touching the rules; the screen pages
 * instead keep fixed colours and the DOS palette. Nothing here changes shared state, so the
 * functions can be called in any order.
 */
#include "export/web_style.h"

#include <cmath>
#include <cstdio>

namespace korvan {
namespace {

// Each channel becomes two lowercase hex digits, zero-padded so that the length is fixed: {10, 88,
// 168} gives "#0a58a8".
std::string Hex(Rgb c) {
  // Exactly enough for '#', six digits and the terminating zero, as long as no channel exceeds
  // 255.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  // The return converts the buffer to a std::string, so the caller gets a copy and no pointer to
  // the local array.
  return text;
}

// Undoes the sRGB gamma curve: an 8-bit channel becomes linear light from 0 to 1, the form in
// which channels may be weighted and added.
double Channel(std::uint8_t value) {
  double c = value / 255.0;
  // The curve has a straight piece near black. Values up to 10 (10/255 = 0.039) are divided by
  // 12.92; from 11 (0.043) the power function applies.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance as WCAG defines it. The weights add up to 1, so black gives 0 and white gives
// 1; green counts most because the eye is most sensitive to it.
double Luminance(Rgb c) {
  return 0.2126 * Channel(c.r) + 0.7152 * Channel(c.g) + 0.0722 * Channel(c.b);
}

// The custom properties of a theme.
std::string Variables(const WebTheme& t) {
  // The names must match the var(--...) references in kLayout: a property missing here makes the
  // declarations that use it fall back without any error. Every entry ends with a semicolon, so
  // the loops below can simply append.
  std::string css = "--page:" + Hex(t.page) + ";--card:" + Hex(t.card) + ";--text:" + Hex(t.text) +
                    ";--muted:" + Hex(t.muted) + ";--line:" + Hex(t.line) +
                    ";--link:" + Hex(t.link) + ";--up:" + Hex(t.up) + ";--down:" + Hex(t.down) +
                    ";--fresh:" + Hex(t.fresh) + ";--bar:" + Hex(t.bar) +
                    ";--today:" + Hex(t.today) + ";--grid:" + Hex(t.grid) + ";";
  // Numbered from 1, to match the classes .s1 to .s7 in kLayout. A longer series would also need
  // new classes there.
  for (std::size_t i = 0; i < t.series.size(); ++i) {
    css += "--s" + std::to_string(i + 1) + ":" + Hex(t.series[i]) + ";";
  }
  // Numbered from 0, unlike the series, to match .heat0 to .heat4. One index serves both arrays,
  // so heatText needs an entry for each heat colour.
  for (std::size_t i = 0; i < t.heat.size(); ++i) {
    css += "--heat" + std::to_string(i) + ":" + Hex(t.heat[i]) + ";--heattext" + std::to_string(i) +
           ":" + Hex(t.heatText[i]) + ";";
  }
  return css;
}

// Everything but the colours. The page needs no script; the screen pages
// scale their 80 columns to the width of the window.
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
.nowrap td{white-space:nowrap}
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
.screen-page main{padding:.75rem 0 1.5rem;text-align:center;max-width:none}
pre.screen{display:inline-block;margin:0;padding:0;text-align:left;background:#000;white-space:pre;font-family:"DejaVu Sans Mono","Cascadia Mono",Consolas,"Liberation Mono","Courier New",monospace;font-size:min(1.25rem,calc((100vw - 1rem)/48.3));line-height:1.17;font-variant-ligatures:none}
@media (prefers-reduced-motion:no-preference){pre.screen .k{animation:blink 1s step-end 5}}
@keyframes blink{50%{color:transparent}}
)css";

}  // namespace

// The position matters: StyleSheet takes entry 0 as the default and entry 1 for dark mode. Colours
// are given by position too, so two swapped rows would still compile. In the last two arrays, the
// heat levels and their text, the text colour flips where the cell passes mid-brightness: the
// light theme has dark text on levels 0 to 2 and white on 3 and 4, the dark theme the reverse.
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

// Indexed by DOS colour number: bit 0 is blue, bit 1 green, bit 2 red, and bit 3 brightens by
// adding 0x55 to every channel. So 12 = 8 + 4 is bright red, ff5555. Entry 6 breaks the pattern:
// its green is halved to 0x55, which gives brown in place of dark yellow.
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

// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 +
// 0.05).
double ContrastRatio(Rgb a, Rgb b) {
  double la = Luminance(a);
  double lb = Luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter and the result
  // is never below 1.
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

// Each pair holds a label, the foreground, the background and the lowest ratio wanted: 4.5 for
// text and 3 for graphic shapes, the WCAG AA limits. Nothing is measured here. A colour put to a
// new use in kLayout needs its own pair, or it goes unmeasured.
std::vector<ColourPair> ContrastPairs(const WebTheme& t) {
  std::vector<ColourPair> pairs;
  // Text stands both on cards and directly on the page, so these six colours are paired with both
  // backgrounds, with labels such as "link on card".
  for (auto [name, background] : {std::pair{"card", t.card}, std::pair{"page", t.page}}) {
    std::string on = std::string(" on ") + name;
    pairs.push_back({"text" + on, t.text, background, 4.5});
    pairs.push_back({"muted text" + on, t.muted, background, 4.5});
    pairs.push_back({"link" + on, t.link, background, 4.5});
    pairs.push_back({"rank up" + on, t.up, background, 4.5});
    pairs.push_back({"rank down" + on, t.down, background, 4.5});
    pairs.push_back({"new in the list" + on, t.fresh, background, 4.5});
  }
  // Chart shapes are paired with the card colour alone. The axis has no colour of its own; the
  // layout strokes it with the muted text colour.
  pairs.push_back({"bar", t.bar, t.card, 3});
  pairs.push_back({"bar of today", t.today, t.card, 3});
  pairs.push_back({"axis", t.muted, t.card, 3});
  for (std::size_t i = 0; i < t.series.size(); ++i) {
    pairs.push_back({"series " + std::to_string(i + 1), t.series[i], t.card, 3});
  }
  // The number in a heat map cell is read against that cell, not the card, so each level is paired
  // with its own text colour and needs the full 4.5.
  for (std::size_t i = 0; i < t.heat.size(); ++i) {
    pairs.push_back({"heat map level " + std::to_string(i), t.heatText[i], t.heat[i], 4.5});
  }
  return pairs;
}

// The result is the whole file: the theme properties, then the layout, then the rules for the DOS
// colours.
std::string StyleSheet() {
  std::string css = "/* KORVAN statistics: the stylesheet of index.html and the screen pages */\n";
  // The light theme is the default, and also what a browser without the dark-mode query gets. The
  // color-scheme property lets the browser's own parts, such as scroll bars, follow the mode.
  css += ":root{color-scheme:light dark;" + Variables(kWebThemes[0]) + "}\n";
  // Must come after the light block: both selectors are :root with equal weight, so the later one
  // wins when the query matches.
  css += "@media (prefers-color-scheme:dark){:root{" + Variables(kWebThemes[1]) + "}}\n";
  css += kLayout;
  // Writes .f0 to .f15 for the foreground, limited to pre.screen so that they cannot affect the
  // index page. Colour 1 gives .f1 with #0000aa and .b1 with the same value.
  for (std::size_t c = 0; c < kDosPalette.size(); ++c) {
    css += "pre.screen .f" + std::to_string(c) + "{color:" + Hex(kDosPalette[c]) + "}";
    // Backgrounds stop at 7 because a DOS text attribute normally has three background bits; the
    // fourth makes the character blink, which the layout does with the class .k. Colour 12
    // therefore gets .f12 but no .b12.
    if (c < 8)
      css += "pre.screen .b" + std::to_string(c) + "{background:" + Hex(kDosPalette[c]) + "}";
    css += "\n";
  }
  return css;
}

}  // namespace korvan
