#include "export/export_text.h"

#include "terminal/cp437.h"
#include "text/text.h"

namespace korvan {
namespace {

// The ASCII stand-ins of CP437 128..255, sixteen to a line.
constexpr std::string_view kAsciiHighHalf =
    "CueaaaaceeeiiiAA"  // 80 C-cedilla .. A-ring
    "EaAooouuyOUcLYPf"  // 90 E-acute .. florin
    "aiounNao?--?"
    "?!<>"               // A0 a-acute .. right guillemet (split: no trigraph)
    ".:#|++++++|+++++"   // B0 shades, line drawing
    "++++-++++++++-++"   // C0 line drawing
    "+++++++++++#####"   // D0 line drawing, blocks
    "asGpSsutFTOd8fen"   // E0 alpha .. intersection
    "=+><()/~o..Vn2* ";  // F0 identical-to .. no-break space
static_assert(kAsciiHighHalf.size() == 128);

}  // namespace

std::string ExportText(std::string_view cp437) {
  std::string text(cp437);
  for (char& c : text) {
    if (c == '\0') c = ' ';
  }
  std::string utf8;
  doorkit::AppendCp437AsUtf8(doorkit::Trim(doorkit::FilterControls(text)), utf8);
  return utf8;
}

std::string CellUtf8(unsigned char cp437) {
  if (cp437 == 0x7f) return "\u2302";
  std::string utf8;
  doorkit::AppendCp437AsUtf8(std::string_view(reinterpret_cast<const char*>(&cp437), 1), utf8);
  return utf8;
}

char AsciiOf(unsigned char cp437) {
  if (cp437 >= 0x80) return kAsciiHighHalf[cp437 - 0x80u];
  if (cp437 < 0x20 || cp437 == 0x7f) return ' ';
  return static_cast<char>(cp437);
}

std::string HtmlEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace korvan
