/*
 * Checks the text helpers on CP437 bytes, with explicit lengths where a string holds NULs.
 */
#include "text/text.h"

#include <gtest/gtest.h>

namespace korvan::doorkit {
namespace {

// Only the ends are trimmed: a NUL inside the text stays.
TEST(Trim, DropsNulTabBlankAnd255AtBothEnds) {
  EXPECT_EQ(Trim(std::string("\0\t Sysop \xff\0", 11)), "Sysop");
  EXPECT_EQ(Trim(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(Trim("   "), "");
  const std::string stored = " Ann ";
  const std::string_view view = TrimmedView(stored);
  EXPECT_EQ(view, "Ann");
  EXPECT_EQ(view.data(), stored.data() + 1);  // a view into the text, no copy
}

TEST(UpperCase, LettersAndTheEightCodePageLetters) {
  EXPECT_EQ(UpperCase("aAz9;"), "AAZ9;");
  // Eight bytes change; the last, 0xa0, has no capital in the table and stays.
  const std::string lower = "\x81\x82\x84\x86\x87\x91\x94\xa4\xa0";
  const std::string upper = "\x9a\x90\x8e\x8f\x80\x92\x99\xa5\xa0";
  EXPECT_EQ(UpperCase(lower), upper);
}

TEST(EqualIgnoringCase, ComparesAfterTheKitsUpperCase) {
  EXPECT_TRUE(EqualIgnoringCase("JEFF REEDER", "Jeff Reeder"));
  EXPECT_TRUE(EqualIgnoringCase("M\x9aLLER", "m\x81ller"));  // CP437 U umlaut
  EXPECT_FALSE(EqualIgnoringCase("Jeff Reeder", "Jeff Reeder "));
  EXPECT_FALSE(EqualIgnoringCase("Jeff", "Jeff_"));
}

TEST(FilterControls, ControlsBecomeBlanksNulStays) {
  // Each control byte, 0x7f too, becomes one blank, so the length stays 10.
  EXPECT_EQ(FilterControls(std::string("A\x1b[2J\x16\x01\x7f\0B", 10)),
            std::string("A [2J   \0B", 10));
}

TEST(TextFromArray, EndsAtFirstNul) {
  // What follows the first NUL is left over from longer text and is ignored; without a NUL the
  // result stops at 255 bytes.
  EXPECT_EQ(TextFromArray(std::string("Sysop\0sop\0eybaert", 18)), "Sysop");
  EXPECT_EQ(TextFromArray(std::string(300, 'x')).size(), 255u);
}

// The width is a minimum, so longer text is never cut.
TEST(PadRight, PadsAndLeavesLongerText) {
  EXPECT_EQ(PadRight("ab", 4), "ab  ");
  EXPECT_EQ(PadRight("abcdef", 4), "abcdef");
  EXPECT_EQ(PadLeft("ab", 4, '.'), "..ab");
  EXPECT_EQ(PadLeft("abcdef", 4), "abcdef");
}

// The sign takes up width too: -12 in 4 gets one blank.
TEST(FormatInt, RightAlignedAndWiderValuesTakeTheirRoom) {
  EXPECT_EQ(FormatInt(7, 3), "  7");
  EXPECT_EQ(FormatInt(-12, 4), " -12");
  EXPECT_EQ(FormatInt(123456, 4), "123456");
  EXPECT_EQ(FormatInt(42, 0), "42");
}

}  // namespace
}  // namespace korvan::doorkit
