#pragma once
// The colours and the one stylesheet (korvan.css) of the statistics web
// page and its screen pages. The page has a light and a dark theme (after
// the reader's system setting); every colour pair that carries text reaches
// a contrast of 4.5:1 and every chart mark 3:1 (WCAG 2 level AA), which
// ContrastPairs lists for the test that checks it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// Chart series beyond the single bar: the nodes 1 to 6, then the calls of
// the nodes without a row of their own.
constexpr std::size_t kSeriesColours = 7;

// The colour levels of the heat map: no calls, then four steps up to the
// busiest cell.
constexpr int kHeatLevels = 5;

struct WebTheme {
  std::string_view name;
  Rgb page, card, text, muted, line, link, up, down, fresh, bar, today, grid;
  std::array<Rgb, kSeriesColours> series;
  // A heat-map cell of each level and the colour of its number.
  std::array<Rgb, kHeatLevels> heat, heatText;
};

extern const std::array<WebTheme, 2> kWebThemes;  // light, then dark

// The 16 colours of the DOS text screen, by colour code.
extern const std::array<Rgb, 16> kDosPalette;

// The contrast ratio of two colours, 1 to 21.
double ContrastRatio(Rgb a, Rgb b);

struct ColourPair {
  std::string what;
  Rgb foreground;
  Rgb background;
  double minimum;  // 4.5 for text, 3 for chart marks
};

// Every pair of a theme that the page puts text or a chart mark on.
std::vector<ColourPair> ContrastPairs(const WebTheme& theme);

// The characters of code page 437 that the screen pages draw themselves:
// the lines (0xB3 .. 0xDA) and the blocks (0xDB .. 0xDF). A font draws them
// each to its own height, which leaves gaps between the rows wherever the
// line is taller (and between the blocks of a bar); drawn as rectangles of
// their cell, in its colour, a line runs on from cell to cell in every font.
// Such a character stands in a span of the classes "bx xNN" (NN its code in
// upper-case hex), whose background draws it over the glyph made
// transparent.
struct CellRect {
  double left, top, right, bottom;  // in percent of the cell
};
// The rectangles of `code`; none for a character the font draws.
std::vector<CellRect> DrawnCell(unsigned char code);
// `code` has rectangles of DrawnCell: a line or a block.
inline constexpr bool IsDrawnCell(unsigned char code) { return code >= 0xB3 && code <= 0xDF; }
// The class of a drawn cell's span, which korvan.css draws: "xB3" .. "xDF".
std::string DrawnCellClass(unsigned char code);

// korvan.css.
std::string StyleSheet();

}  // namespace korvan
