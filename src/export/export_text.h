#pragma once
// Texts of the export. ProBoard's files and the screens hold code page 437;
// korvan.json and the web pages hold UTF-8, the .ASC bulletins plain ASCII.

#include <string>
#include <string_view>

namespace korvan {

// A name or text of a data file as the export shows it: NUL bytes and
// control characters (1..31, 127) become blanks, blanks at both ends go, and
// the CP437 characters become UTF-8.
std::string ExportText(std::string_view cp437);

// The UTF-8 form of one CP437 character as a screen cell shows it: 127 is
// the house (U+2302) there, every other character below 128 stands for
// itself.
std::string CellUtf8(unsigned char cp437);

// The plain ASCII stand-in of a CP437 character: line drawing becomes + - |,
// blocks and shades # : ., letters with accents their base letter. Below 128
// a character stands for itself, except that 127 and the control characters
// become blanks.
char AsciiOf(unsigned char cp437);

// UTF-8 text for HTML text and attribute values: & < > " ' escaped.
std::string HtmlEscape(std::string_view utf8);

}  // namespace korvan
