/*
 * Feeds byte streams to the emulated screen and reads back text and attributes by row and column,
 * both counted from 1. Several tests feed the same terminal twice, so the later bytes start from
 * the cursor and screen the earlier ones left.
 */
#include "terminal/virtual_terminal.h"

#include <gtest/gtest.h>

namespace korvan::testing {

namespace {

TEST(VirtualTerminal, AnsiPositionColourAndClear) {
  VirtualTerminal vt;
  vt.Feed("\x1b[2J\x1b[3;5HAB\x1b[0;1;33;44mC\x1b[5mD\x1b[0mE");
  EXPECT_EQ(vt.Text(3, 5, 5), "ABCDE");
  EXPECT_EQ(vt.Foreground(3, 5), 7);
  EXPECT_EQ(vt.Foreground(3, 7), 14);
  EXPECT_EQ(vt.Background(3, 7), 1);
  EXPECT_FALSE(vt.Blink(3, 7));
  EXPECT_TRUE(vt.Blink(3, 8));
  EXPECT_EQ(vt.Attr(3, 9), 0x07);
}

// Bold adds 8 to the colour: blue 1 becomes 9, and cyan 3 set while bold is on becomes 11.
TEST(VirtualTerminal, BoldKeepsTheColourBefore) {
  VirtualTerminal vt;
  vt.Feed("\x1b[0;34mA\x1b[1mB\x1b[36mC");
  EXPECT_EQ(vt.Foreground(1, 1), 1);
  EXPECT_EQ(vt.Foreground(1, 2), 9);
  EXPECT_EQ(vt.Foreground(1, 3), 11);
}

TEST(VirtualTerminal, CursorMovesSaveRestoreAndEraseLine) {
  VirtualTerminal vt;
  // From the saved 5,10 the moves lead to 7,13 for X. After the restore, Y lands on 4,10 and the
  // step left lets Z overwrite it.
  vt.Feed("\x1b[5;10H\x1b[s\x1b[2B\x1b[3CX\x1b[u\x1b[AY\x1b[DZ");
  EXPECT_EQ(vt.Text(7, 13, 1), "X");
  EXPECT_EQ(vt.Text(4, 10, 1), "Z");
  vt.Feed("\x1b[7;1Habcdef\x1b[7;3H\x1b[K");
  EXPECT_EQ(vt.Row(7), "ab");
  vt.Feed("\x1b[99;2HQ\x1b[1;1f\x1b[12zR");  // clamped; unknown final ignored
  EXPECT_EQ(vt.Text(25, 2, 1), "Q");
  EXPECT_EQ(vt.Text(1, 1, 1), "R");
}

TEST(VirtualTerminal, WrapsAtColumnEightyAndScrollsAtTheBottom) {
  VirtualTerminal vt;
  vt.Feed("\x1b[1;79HABC");
  EXPECT_EQ(vt.Text(1, 79, 2), "AB");
  EXPECT_EQ(vt.Text(2, 1, 1), "C");
  vt.Feed("\x1b[25;1Hlast\r\nnew");
  EXPECT_EQ(vt.Row(24), "last");
  EXPECT_EQ(vt.Row(25), "new");
  EXPECT_EQ(vt.Text(1, 1, 1), "C");  // row 2 moved up
}

TEST(VirtualTerminal, AvatarCommands) {
  VirtualTerminal vt;
  // The repeat command puts three stars after C, in columns 12 to 14. After xyz the cursor is in
  // column 4; two steps left and a clear to the line's end leave "x".
  vt.Feed(std::string("\x0c") + "a" + "\x16\x08\x04\x0a" + "\x16\x01\x1e" + "B" + "\x16\x02" + "C" +
          "\x19*\x03" + "\x16\x08\x05\x01xyz\x16\x05\x16\x05\x16\x07");
  EXPECT_EQ(vt.Foreground(1, 1), 3);  // ^L sets attribute 3
  EXPECT_EQ(vt.Text(4, 10, 5), "BC***");
  EXPECT_EQ(vt.Foreground(4, 10), 14);
  EXPECT_EQ(vt.Background(4, 10), 1);
  EXPECT_FALSE(vt.Blink(4, 10));
  EXPECT_TRUE(vt.Blink(4, 11));
  EXPECT_EQ(vt.Row(5), "x");
  // From 5,2 up and right gives 4,3 for Q; two rows down from 4,4 gives 6,4 for R.
  vt.Feed("\x16\x03\x16\x06Q\x16\x04\x16\x04R");
  EXPECT_EQ(vt.Text(4, 3, 1), "Q");
  EXPECT_EQ(vt.Text(6, 4, 1), "R");
}

TEST(VirtualTerminal, ControlsAndNulShowNothing) {
  VirtualTerminal vt;
  // The length keeps the NUL in the string, and the split literal keeps B out of the hex escape.
  vt.Feed(
      std::string("A\0\x07"
                  "B\x1bZC",
                  7));
  EXPECT_EQ(vt.Row(1), "ABC");
}

}  // namespace
}  // namespace korvan::testing
