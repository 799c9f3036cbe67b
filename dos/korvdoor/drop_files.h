// The drop files that ProBoard writes for a door: the one the hello frame
// carries, and what the door itself takes from them (the caller's port, the
// node). The files are only read.
#ifndef KORVAN_DOS_KORVDOOR_DROP_FILES_H
#define KORVAN_DOS_KORVDOOR_DROP_FILES_H

#include <stdint.h>

namespace door {

constexpr int kUnknown = -1;

struct DropFiles {
  uint8_t kind = 0;           // link::DropFileKind of the bytes read, 0 when none was found
  uint16_t length = 0;        // how many bytes were read
  int callerPort = kUnknown;  // COMn; 0 a local caller
  int node = kUnknown;
};

enum class DropResult : uint8_t { kRead, kNone, kTooLarge, kUnreadable };

// Reads the first of EXITINFO.BBS, DOOR.SYS and DORINFO1.DEF found in `dir`
// ("" the current folder) into `bytes` (room for link::kMaxDropFileLength),
// using `scratch` (as large) for the others. The caller's port comes from
// DORINFO1.DEF line 4 ("COM1", "COM0" local), else DOOR.SYS line 1 ("COM1:"),
// else EXITINFO.BBS's baud when it is 0 (local); the node from DOOR.SYS
// line 4.
DropResult ReadDropFiles(const char* dir, uint8_t* bytes, uint8_t* scratch, DropFiles& found);

// Line `number` (from 1) of a text file: split at LF, one CR before it
// dropped. False when the file has fewer lines.
bool FindLine(const uint8_t* text, int length, int number, const uint8_t*& line, int& lineLength);

// "COMn" or "COMn:" (any case, blanks around it): n; "LOCAL": 0; else kUnknown.
int ParsePort(const uint8_t* text, int length);

// A decimal number with blanks around it, 0..65535; else kUnknown.
int ParseNumber(const uint8_t* text, int length);

}  // namespace door

#endif  // KORVAN_DOS_KORVDOOR_DROP_FILES_H
