/*
 * Two independent ways to write out a terminal grid, both reading it cell by cell with rows and
 * columns counted from 1. AsciiScreen keeps the characters alone; HtmlScreenRows also cuts each
 * row into spans by attribute, whose classes ClassesOf spells out. The screen is only read, and
 * both return a new string.
 */
#include "export/screen_text.h"

#include "export/export_text.h"
#include "export/web_style.h"

namespace korvan {
namespace {

std::string ClassesOf(std::uint8_t attribute) {
  // Attribute 0x9e gives "f14 b1 k": the low four bits are 14, the next three are 1, and the top
  // bit adds the blink.
  std::string classes =
      "f" + std::to_string(attribute & 0x0f) + " b" + std::to_string((attribute >> 4) & 0x07);
  if (attribute & 0x80) classes += " k";
  return classes;
}

}  // namespace

std::string AsciiScreen(const VirtualTerminal& screen) {
  int lastRow = VirtualTerminal::kRows;
  while (lastRow > 0 && screen.Row(lastRow).empty()) --lastRow;
  std::string text;
  for (int row = 1; row <= lastRow; ++row) {
    std::string line;
    for (int column = 1; column <= VirtualTerminal::kColumns; ++column) {
      line += AsciiOf(static_cast<unsigned char>(screen.At(row, column).character));
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\r\n";
  }
  return text;
}

std::string HtmlScreenRows(const VirtualTerminal& screen) {
  std::string html;
  // A span of the cells from `column` on, with their attribute.
  auto open = [&html](std::uint8_t attribute, int column, const std::string& more) {
    html += "<span class=\"" + ClassesOf(attribute) + " c" + std::to_string(column) + more + "\">";
  };
  for (int row = 1; row <= VirtualTerminal::kRows; ++row) {
    int column = 1;
    while (column <= VirtualTerminal::kColumns) {
      const std::uint8_t attribute = screen.Attr(row, column);
      const auto code = static_cast<unsigned char>(screen.At(row, column).character);
      if (IsDrawnCell(code)) {
        open(attribute, column, " bx " + DrawnCellClass(code));
        html += CellUtf8(code) + "</span>";
        ++column;
        continue;
      }
      std::string run;
      // The cell at `column` is not a drawn one and has this attribute, so the run takes at least
      // one cell and the outer loop moves on.
      int end = column;
      for (; end <= VirtualTerminal::kColumns && screen.Attr(row, end) == attribute &&
             !IsDrawnCell(static_cast<unsigned char>(screen.At(row, end).character));
           ++end) {
        run += CellUtf8(static_cast<unsigned char>(screen.At(row, end).character));
      }
      open(attribute, column, " s" + std::to_string(end - column));
      html += HtmlEscape(run) + "</span>";
      column = end;
    }
    html += '\n';
  }
  return html;
}

}  // namespace korvan
