// vtcells: what a caller's terminal shows after each of a session's steps,
// as text a script can compare: the bytes of FILE1, then those of FILE2 and
// so on are fed to one virtual terminal (terminal/virtual_terminal.h), and
// after each file its 25 rows are printed, one line a row: the row's
// number, its 80 characters (CP437) in hexadecimal and its 80 attributes
// in hexadecimal.
//
//   vtcells FILE...

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "terminal/virtual_terminal.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vtcells FILE...\n");
    return 2;
  }
  korvan::VirtualTerminal terminal;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "vtcells: cannot read %s\n", argv[i]);
      return 1;
    }
    terminal.Feed(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    std::printf("== %s\n", argv[i]);
    for (int row = 1; row <= korvan::VirtualTerminal::kRows; ++row) {
      std::printf("%02d ", row);
      for (int column = 1; column <= korvan::VirtualTerminal::kColumns; ++column) {
        std::printf("%02x", static_cast<unsigned char>(terminal.At(row, column).character));
      }
      std::printf(" ");
      for (int column = 1; column <= korvan::VirtualTerminal::kColumns; ++column) {
        std::printf("%02x", terminal.Attr(row, column));
      }
      std::printf("\n");
    }
  }
  return 0;
}
