// KORVDOOR.COM's command line:
//   KORVDOOR.COM /L:n [/LF] [/P:n] [/N:n] [/D:dir] [DIRECT]
#ifndef KORVAN_DOS_KORVDOOR_COMMAND_LINE_H
#define KORVAN_DOS_KORVDOOR_COMMAND_LINE_H

#include <stdint.h>

namespace door {

constexpr int kMaxDirLength = 80;

struct Options {
  int linkPort = -1;            // /L:n, 1-4
  bool linkFossil = false;      // /LF
  int callerPort = -1;          // /P:n, 0 local; -1 from the drop file
  int node = -1;                // /N:n, 1-65535; -1 from the drop file
  char dir[kMaxDirLength + 1];  // /D:dir; empty the current folder
  bool direct = false;          // DIRECT
};

// Parses the PSP's command tail (`length` bytes, the switches in any case).
// False for an unknown word, a bad number, a switch given twice, or no /L:n.
bool ParseCommandLine(const char* tail, int length, Options& options);

}  // namespace door

#endif  // KORVAN_DOS_KORVDOOR_COMMAND_LINE_H
