#include "export/export_text.h"

#include <gtest/gtest.h>

namespace korvan::testing {
namespace {

TEST(ExportText, AsciiStandIns) {
  struct Case {
    unsigned char cp437;
    char ascii;
  };
  const Case cases[] = {
      {'A', 'A'},  {' ', ' '},  {'~', '~'},                             // ASCII stays
      {0x01, ' '}, {0x1b, ' '}, {0x7f, ' '},                            // controls, house
      {0xb3, '|'}, {0xba, '|'}, {0xc4, '-'}, {0xcd, '-'},               // lines
      {0xc9, '+'}, {0xbc, '+'}, {0xc5, '+'}, {0xb5, '+'}, {0xda, '+'},  // corners, joints
      {0xdb, '#'}, {0xdf, '#'}, {0xb0, '.'}, {0xb1, ':'}, {0xb2, '#'},  // blocks, shades
      {0x81, 'u'}, {0x8e, 'A'}, {0x99, 'O'}, {0xa4, 'n'}, {0xe1, 's'},  // letters
      {0xfe, '*'}, {0xff, ' '},
  };
  for (const Case& c : cases) EXPECT_EQ(AsciiOf(c.cp437), c.ascii) << int(c.cp437);
  // Bytes that the table above does not list must also give a printable character, 32 to 126.
  for (int b = 0; b < 256; ++b) {
    char a = AsciiOf(static_cast<unsigned char>(b));
    EXPECT_TRUE(a >= 32 && a < 127) << b;
  }
}

TEST(ExportText, DataTextsBecomeTrimmedUtf8) {
  // The explicit length 13 keeps the two NULs in the input. The b is written \x62 because a plain
  // b would be read as a further digit of \x8e.
  EXPECT_EQ(ExportText(std::string("  J\x84rg \x8e\x62le\0\0", 13)), "J\u00e4rg \u00c4ble");
  EXPECT_EQ(ExportText("a\x1b[31mb\tc"), "a [31mb c");
  EXPECT_EQ(ExportText(std::string("\0\0", 2)), "");
  EXPECT_EQ(ExportText("\xcd\xcd"), "\u2550\u2550");
}

TEST(ExportText, CellsAndEscapes) {
  // In a cell 0x7f is the house, where AsciiOf gives a blank.
  EXPECT_EQ(CellUtf8(0x7f), "\u2302");
  EXPECT_EQ(CellUtf8('x'), "x");
  EXPECT_EQ(CellUtf8(0xdb), "\u2588");
  EXPECT_EQ(HtmlEscape("<a href=\"x\">Tom & 'Jerry'</a>"),
            "&lt;a href=&quot;x&quot;&gt;Tom &amp; &#39;Jerry&#39;&lt;/a&gt;");
}

}  // namespace
}  // namespace korvan::testing
