// Replays bytes a caller would receive into the test-side virtual terminal
// and writes what the terminal shows as a PNG (8x16 glyphs of a PSF console
// font, the 16 VGA colours). Blinking cells are drawn steady.
//
//   vtpng OUT.png FILE...                  the files' bytes in order
//   vtpng --sample KEY SCREENDIR OUT.png   the screen file of KEY from SCREENDIR,
//                                          the values of a sample BBS over it and
//                                          the title banner, as the menu shows them

#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/version.h"
#include "host/clock.h"
#include "screens/screen_table.h"
#include "terminal/terminal.h"
#include "terminal/virtual_terminal.h"
#include "tools/support/sample_tables.h"

namespace {

using korvan::VirtualTerminal;

// Indexed by the byte in a screen cell; the value is the code point that GlyphOf looks up in the
// font's own table. With 256 entries, no unsigned char can fall outside it.
constexpr std::array<std::uint32_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Colours as 0xRRGGBB, indexed by attribute bits. Foregrounds can use all sixteen, backgrounds
// only the first eight.
constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff};

// The glyph bitmaps lie one after another, bytesPerGlyph each, with one byte per pixel row.
// byCodePoint stays empty when the font file has no Unicode table, and GlyphOf takes that as a
// sign to use the byte itself as glyph number. The width of 8 stands for PSF1 fonts, whose header
// gives none.
struct Font {
  int width = 8;
  int height = 16;
  int bytesPerGlyph = 16;
  std::vector<std::uint8_t> glyphs;
  std::map<std::uint32_t, int> byCodePoint;
};

// Appends to data. zlib passes a file that isn't compressed through unchanged, so plain font files
// work too. gzread gives 0 at the end and a negative number on an error, so the last n tells the
// two apart.
bool ReadGzip(const std::string& path, std::vector<std::uint8_t>& data) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::array<std::uint8_t, 8192> buffer{};
  int n = 0;
  while ((n = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
    data.insert(data.end(), buffer.begin(), buffer.begin() + n);
  }
  gzclose(file);
  return n == 0;
}

// Little-endian: the bytes 72 b5 4a 86 give 0x864ab572. There is no bounds check, so the caller
// must know that four bytes exist at this offset.
std::uint32_t U32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | d[at + 3] << 24);
}

// Decodes one UTF-8 sequence of the PSF2 unicode table.
std::uint32_t Utf8(const std::vector<std::uint8_t>& d, std::size_t& at) {
  std::uint8_t first = d[at++];
  // The lead byte tells how many bytes follow, and the mask keeps its payload bits. For e2 96 88
  // two follow: 2, then 0x96, then 0x2588. The position ends after the sequence, or at the end of
  // the data if that comes sooner. The caller makes sure that there is a first byte.
  int more = first >= 0xf0 ? 3 : first >= 0xe0 ? 2 : first >= 0xc0 ? 1 : 0;
  std::uint32_t cp = more == 0 ? first : (first & (0x3f >> more));
  for (int i = 0; i < more && at < d.size(); ++i) cp = (cp << 6) | (d[at++] & 0x3f);
  return cp;
}

// Tells PSF2 from PSF1 by the leading magic bytes and fills the font from either. After a false
// result the font may be partly filled and must not be used.
bool LoadFont(const std::string& path, Font& font) {
  std::vector<std::uint8_t> d;
  // The PSF2 header fields read below end at byte 32, so this one check covers all those U32
  // calls.
  if (!ReadGzip(path, d) || d.size() < 32) return false;
  std::size_t glyphCount = 0;
  std::size_t table = 0;
  bool psf2 = U32(d, 0) == 0x864ab572;
  if (psf2) {
    std::uint32_t header = U32(d, 8);
    glyphCount = U32(d, 16);
    font.bytesPerGlyph = static_cast<int>(U32(d, 20));
    font.height = static_cast<int>(U32(d, 24));
    font.width = static_cast<int>(U32(d, 28));
    std::size_t size = glyphCount * static_cast<std::size_t>(font.bytesPerGlyph);
    // The sizes come from the file itself, so they are checked against the data before the glyphs
    // are copied.
    if (d.size() < header + size) return false;
    font.glyphs.assign(d.begin() + header, d.begin() + static_cast<long>(header + size));
    table = header + size;
    // Flag bit 0 says that a Unicode table follows the glyphs: one entry per glyph, in glyph
    // order, each a run of UTF-8 code points closed by 0xff. That byte can't occur in UTF-8 text,
    // so it is a clear end mark.
    if ((U32(d, 12) & 1) != 0) {
      std::size_t at = table;
      for (std::size_t g = 0; g < glyphCount && at < d.size(); ++g) {
        while (at < d.size() && d[at] != 0xff) {
          if (d[at] == 0xfe) {  // sequences follow; skip to the end of the entry
            while (at < d.size() && d[at] != 0xff) ++at;
            break;
          }
          // emplace keeps the first glyph if a code point is listed again later.
          font.byCodePoint.emplace(Utf8(d, at), static_cast<int>(g));
        }
        // Steps over the 0xff, also when the entry was empty, so that the table stays in step with
        // g.
        ++at;
      }
    }
  } else if (d[0] == 0x36 && d[1] == 0x04) {
    // PSF1 packs its settings in one mode byte: bit 0 chooses 512 glyphs over 256, bit 1 announces
    // a Unicode table. Its glyphs are 8 pixels wide, so the height is also the number of bytes per
    // glyph.
    glyphCount = (d[2] & 1) ? 512 : 256;
    font.height = d[3];
    font.bytesPerGlyph = d[3];
    std::size_t size = glyphCount * static_cast<std::size_t>(font.bytesPerGlyph);
    if (d.size() < 4 + size) return false;
    font.glyphs.assign(d.begin() + 4, d.begin() + static_cast<long>(4 + size));
    if (d[2] & 2) {
      std::size_t at = 4 + size;
      for (std::size_t g = 0; g < glyphCount && at + 1 < d.size(); ++g) {
        for (;;) {
          // This table holds 16-bit little-endian values, with 0xffff closing each glyph's entry.
          // The size test after the step keeps the next pair of bytes inside the data.
          std::uint32_t u = d[at] | d[at + 1] << 8;
          at += 2;
          if (u == 0xffff || at + 1 >= d.size()) break;
          if (u != 0xfffe) font.byCodePoint.emplace(u, static_cast<int>(g));
        }
      }
    }
  } else {
    return false;
  }
  // WritePng reads a single byte for each glyph row, so only fonts 8 pixels wide can be drawn.
  return font.width == 8 && !font.glyphs.empty();
}

// From byte to code point to glyph number. A character the font lacks is shown as a question mark,
// and as glyph 0 if that is missing too.
int GlyphOf(const Font& font, unsigned char byte) {
  if (font.byCodePoint.empty()) return byte;  // a font in code page order
  auto found = font.byCodePoint.find(kCp437[byte]);
  if (found != font.byCodePoint.end()) return found->second;
  found = font.byCodePoint.find('?');
  return found != font.byCodePoint.end() ? found->second : 0;
}

// Paints the whole screen into memory first and then hands it to libpng row by row. With an 8x16
// font the picture is 640 by 400 pixels, or 768000 bytes at three per pixel.
bool WritePng(const std::string& path, const VirtualTerminal& vt, const Font& font) {
  const int width = VirtualTerminal::kColumns * font.width;
  const int height = VirtualTerminal::kRows * font.height;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 3));
  for (int row = 1; row <= VirtualTerminal::kRows; ++row) {
    for (int column = 1; column <= VirtualTerminal::kColumns; ++column) {
      const auto& cell = vt.At(row, column);
      int glyph = GlyphOf(font, static_cast<unsigned char>(cell.character));
      std::uint32_t fg = kPalette[cell.attribute & 0x0f];
      // Bit 7 is the blink bit and is masked off: attribute 0x9f gives background 1 and foreground
      // 15.
      std::uint32_t bg = kPalette[(cell.attribute >> 4) & 0x07];
      for (int y = 0; y < font.height; ++y) {
        std::uint8_t bits = font.glyphs[static_cast<std::size_t>(glyph * font.bytesPerGlyph + y)];
        for (int x = 0; x < font.width; ++x) {
          // The highest bit is the leftmost pixel.
          std::uint32_t colour = (bits & (0x80 >> x)) ? fg : bg;
          // Pixel rows above, then pixels to the left, times three bytes. The top left pixel of
          // row 2, column 3 in an 8x16 font is at (16 * 640 + 16) * 3 = 30768.
          std::size_t at = static_cast<std::size_t>(
              (((row - 1) * font.height + y) * width + (column - 1) * font.width + x) * 3);
          pixels[at] = static_cast<std::uint8_t>(colour >> 16);
          pixels[at + 1] = static_cast<std::uint8_t>(colour >> 8);
          pixels[at + 2] = static_cast<std::uint8_t>(colour);
        }
      }
    }
  }
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back to this point, where the branch frees its structures and
  // closes the file. The pixel vector is made before it and is still destroyed normally; don't
  // create objects with destructors between here and the last png call.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, pixels.data() + static_cast<std::size_t>(y * width * 3));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only now, so a full disk can show up as a failed close.
  return std::fclose(out) == 0;
}

// Binary mode keeps line ends and control bytes as they are. An empty file counts as read.
bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The name of the screen file of a menu key (Q: the menu's own); empty for
// a key without a screen.
std::string ScreenName(char key) {
  if (key == 'Q') return std::string(korvan::kMenuScreenFile);
  const korvan::StatisticsScreen* screen = korvan::FindStatisticsScreen(key);
  return screen == nullptr ? std::string() : std::string(screen->file);
}

// Gives the screen file's bytes followed by those the program writes over it, in the order a
// terminal must receive them. An empty result means that the key has no screen or its file can't
// be read.
std::string SampleScreen(char key, const std::string& screenDir) {
  std::string bytes;
  const std::string name = ScreenName(key);
  if (name.empty() || !ReadFile(screenDir + "/" + name + ".ANS", bytes)) return {};
  korvan::support::SampleBbs bbs;
  korvan::support::FillSampleBbs(bbs);
  korvan::Settings settings;
  settings.textColor = 7;
  settings.bestValueColor = 14;
  settings.lowValueColor = 12;
  settings.backgroundColor = 0;
  settings.dateBackgroundColor = 1;
  // The same day as the sample tables' today; with another date, the screens would disagree with
  // the birthdays and recent days.
  korvan::doorkit::FixedClock clock(korvan::doorkit::DateTime{2024, 3, 10, 0, 20, 15, 0, 0});
  korvan::doorkit::StringSink sink;
  korvan::doorkit::Terminal terminal(sink, korvan::doorkit::Emulation::kAnsi);
  korvan::RunContext run;
  run.clock = &clock;
  run.caller.name = bbs.callerName;
  const korvan::ScreenContext context{settings,     bbs.stats,   bbs.system,
                                      bbs.standing, &run.caller, run};
  // Q is the menu, which has a screen file but no statistics to write over it.
  if (key != 'Q') korvan::ShowStatisticsScreen(key, context, terminal);
  // The title banner, as the menu writes it over the top line.
  terminal.GotoXY(1, 1);
  // The leading 0 resets the colours the screen left behind, before bold red for the name and cyan
  // for the version.
  terminal.Write("\x1b[0;1;31mKORVAN \x1b[36m Version " + std::string(korvan::kVersion));
  terminal.LineEnd();
  return bytes + sink.bytes();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string bytes;
  std::string out;
  // With a wrong number of arguments, --sample ends at the usage text, because the next branch
  // refuses that word as an output name.
  if (args.size() == 4 && args[0] == "--sample" && args[1].size() == 1) {
    bytes = SampleScreen(args[1][0], args[2]);
    if (bytes.empty()) {
      std::cerr << "no screen file for key " << args[1] << " in " << args[2] << "\n";
      return 1;
    }
    out = args[3];
  } else if (args.size() >= 2 && args[0] != "--sample") {
    out = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
      std::string file;
      if (!ReadFile(args[i], file)) {
        std::cerr << "cannot read " << args[i] << "\n";
        return 1;
      }
      // The files are joined before the terminal sees them, so an escape sequence may start in one
      // and end in the next.
      bytes += file;
    }
  } else {
    std::cerr << "usage: vtpng OUT.png FILE...\n       vtpng --sample KEY SCREENDIR OUT.png\n";
    return 2;
  }
  Font font;
  if (!LoadFont(KORVAN_CONSOLE_FONT, font)) {
    std::cerr << "cannot load the font " << KORVAN_CONSOLE_FONT << "\n";
    return 1;
  }
  VirtualTerminal vt;
  // Only the final state is drawn: what later bytes overwrite or clear doesn't appear in the
  // picture.
  vt.Feed(bytes);
  if (!WritePng(out, vt, font)) {
    std::cerr << "cannot write " << out << "\n";
    return 1;
  }
  return 0;
}
