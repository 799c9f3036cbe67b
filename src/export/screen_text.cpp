/*
 * Turns a VirtualTerminal's grid into text: one form as ASCII lines cut at the last used row, the
 * other as 25 HTML lines with colour classes. Both read the grid cell by cell and leave it
 * unchanged.
 */
#include "export/screen_text.h"

#include "export/export_text.h"

namespace korvan {
namespace {

std::string ClassesOf(std::uint8_t attribute) {
  // Bit 3, the bright bit, stays in the foreground number, so 0x9f gives "f15 b1 k".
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
  for (int row = 1; row <= VirtualTerminal::kRows; ++row) {
    int column = 1;
    while (column <= VirtualTerminal::kColumns) {
      std::uint8_t attribute = screen.Attr(row, column);
      std::string run;
      // The column bound ends a run at the row's end, so no span crosses a line break.
      for (; column <= VirtualTerminal::kColumns && screen.Attr(row, column) == attribute;
           ++column) {
        run += CellUtf8(static_cast<unsigned char>(screen.At(row, column).character));
      }
      html += "<span class=\"" + ClassesOf(attribute) + "\">" + HtmlEscape(run) + "</span>";
    }
    html += '\n';
  }
  return html;
}

}  // namespace korvan
