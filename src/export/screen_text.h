#pragma once
// A screen as the terminal shows it (an 80x25 grid of CP437 cells), turned
// into the plain ASCII of an .ASC bulletin and into the rows of an HTML page.

#include <string>

#include "terminal/virtual_terminal.h"

namespace korvan {

// The .ASC form: the rows down to the last one that is not blank, every
// cell as its ASCII stand-in at its own column, blanks at the end of a row
// dropped, each row ended by CR LF. No colour.
std::string AsciiScreen(const VirtualTerminal& screen);

// All 25 rows as HTML, one line each (for a <pre>): the cells as Unicode,
// each run of one attribute in a span of the classes "fN bM" (foreground
// 0..15, background 0..7), "k" when it blinks, "cC" its first column and
// "sN" its number of cells, and each line or block character in a span of
// its own, "cC bx xNN", that the stylesheet draws (DrawnCell of
// web_style.h). The stylesheet puts the spans on a grid of the 80 columns,
// so that a column is at one place in every row.
std::string HtmlScreenRows(const VirtualTerminal& screen);

}  // namespace korvan
