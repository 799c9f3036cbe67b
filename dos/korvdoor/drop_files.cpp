/*
 * Looks for three drop files in a fixed order, keeps the bytes of the first one found and gathers
 * the caller's port and the node from those that can be read. ReadDropFiles drives it: ReadFile
 * loads one candidate, FindLine picks a line out of the text formats, and ParsePort and
 * ParseNumber turn it into a value. Unusable text becomes kUnknown, and the port is chosen only
 * after the loop over the candidates.
 */
#include "drop_files.h"

#include "../common/dos.h"
#include "link_protocol.h"

namespace door {
namespace {

constexpr int kMaxPath = 128;

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }

void TrimBlanks(const uint8_t*& text, int& length) {
  while (length > 0 && IsBlank(text[0])) ++text, --length;
  while (length > 0 && IsBlank(text[length - 1])) --length;
}

// dir + '\' + name, or name alone when dir is empty.
bool JoinPath(const char* dir, const char* name, char* path) {
  int at = 0;
  for (; dir[at] != 0; ++at) {
    // Room for the rest: 114 characters of dir, a backslash, a 12-character name such as
    // EXITINFO.BBS and the 0 make exactly 128.
    if (at >= kMaxPath - 14) return false;
    path[at] = dir[at];
  }
  // C: stays as it is, since a backslash after it would name the root instead of the drive's
  // current folder.
  if (at > 0 && path[at - 1] != '\\' && path[at - 1] != '/' && path[at - 1] != ':') {
    path[at++] = '\\';
  }
  for (int i = 0; name[i] != 0; ++i) path[at++] = name[i];
  path[at] = 0;
  return true;
}

enum class FileResult : uint8_t { kRead, kMissing, kTooLarge, kUnreadable };

// Reads the whole file into `bytes` (room for kMaxDropFileLength).
FileResult ReadFile(const char* dir, const char* name, uint8_t* bytes, uint16_t& length) {
  char path[kMaxPath];
  if (!JoinPath(dir, name, path)) return FileResult::kMissing;
  const int handle = dos::Open(path);
  if (handle < 0) return FileResult::kMissing;
  int total = 0;
  FileResult result = FileResult::kRead;
  for (;;) {
    const int room = korvan::link::kMaxDropFileLength - total;
    if (room == 0) {
      // Full: one more byte means the file is too large.
      uint8_t extra;
      if (dos::Read(static_cast<uint16_t>(handle), &extra, 1) != 0) result = FileResult::kTooLarge;
      break;
    }
    // A read may return fewer bytes than asked for, so only 0 counts as the end of the file.
    const int n =
        dos::Read(static_cast<uint16_t>(handle), bytes + total, static_cast<uint16_t>(room));
    if (n < 0) {
      result = FileResult::kUnreadable;
      break;
    }
    if (n == 0) break;
    total += n;
  }
  dos::Close(static_cast<uint16_t>(handle));
  length = static_cast<uint16_t>(total);
  return result;
}

struct Candidate {
  const char* name;
  uint8_t kind;
};

// In the order the hello frame takes them.
constexpr Candidate kCandidates[] = {
    {"EXITINFO.BBS", korvan::link::kDropExitInfo},
    {"DOOR.SYS", korvan::link::kDropDoorSys},
    {"DORINFO1.DEF", korvan::link::kDropDorInfo},
};

}  // namespace

bool FindLine(const uint8_t* text, int length, int number, const uint8_t*& line, int& lineLength) {
  int start = 0;
  for (int current = 1; start <= length; ++current) {
    int end = start;
    while (end < length && text[end] != '\n') ++end;
    if (end == length && start == length) return false;  // nothing after the last LF
    if (current == number) {
      line = text + start;
      lineLength = end - start;
      if (lineLength > 0 && line[lineLength - 1] == '\r') --lineLength;
      return true;
    }
    start = end + 1;
  }
  return false;
}

int ParsePort(const uint8_t* text, int length) {
  TrimBlanks(text, length);
  if (length == 5 && Upper(text[0]) == 'L' && Upper(text[1]) == 'O' && Upper(text[2]) == 'C' &&
      Upper(text[3]) == 'A' && Upper(text[4]) == 'L') {
    return 0;
  }
  // COM1: loses its colon and leaves 1 for ParseNumber; a bare COM: drops to three characters and
  // fails the next check.
  if (length > 0 && text[length - 1] == ':') --length;
  if (length < 4 || Upper(text[0]) != 'C' || Upper(text[1]) != 'O' || Upper(text[2]) != 'M') {
    return kUnknown;
  }
  return ParseNumber(text + 3, length - 3);
}

int ParseNumber(const uint8_t* text, int length) {
  TrimBlanks(text, length);
  // Five digits reach at most 99999, which cannot overflow the int32_t; 65536 passes here and is
  // refused at the end.
  if (length == 0 || length > 5) return kUnknown;
  int32_t value = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return kUnknown;
    value = value * 10 + (text[i] - '0');
  }
  return value <= 65535 ? static_cast<int>(value) : kUnknown;
}

DropResult ReadDropFiles(const char* dir, uint8_t* bytes, uint8_t* scratch, DropFiles& found) {
  found = DropFiles{};
  int exitInfoBaud = kUnknown;
  int doorSysPort = kUnknown;
  int dorInfoPort = kUnknown;
  for (const Candidate& candidate : kCandidates) {
    // kind stays 0 until a file is kept, so later files go to scratch and leave the kept bytes
    // alone. Scratch is reused, so a file's values are taken before the next read.
    uint8_t* into = found.kind == 0 ? bytes : scratch;
    uint16_t length = 0;
    const FileResult result = ReadFile(dir, candidate.name, into, length);
    if (result == FileResult::kMissing) continue;
    if (found.kind == 0) {
      if (result == FileResult::kTooLarge) return DropResult::kTooLarge;
      if (result == FileResult::kUnreadable) return DropResult::kUnreadable;
      found.kind = candidate.kind;
      found.length = length;
    } else if (result != FileResult::kRead) {
      continue;  // only its port and node would be taken from it
    }
    const uint8_t* line;
    int lineLength;
    switch (candidate.kind) {
      case korvan::link::kDropExitInfo:
        // The baud is stored low byte first: the bytes 0x80 0x25 give 0x2580, 9600.
        if (length >= 2) exitInfoBaud = into[0] | into[1] << 8;
        break;
      case korvan::link::kDropDoorSys:
        if (FindLine(into, length, 1, line, lineLength)) doorSysPort = ParsePort(line, lineLength);
        if (FindLine(into, length, 4, line, lineLength)) found.node = ParseNumber(line, lineLength);
        break;
      case korvan::link::kDropDorInfo:
        if (FindLine(into, length, 4, line, lineLength)) dorInfoPort = ParsePort(line, lineLength);
        break;
    }
  }
  if (found.kind == 0) return DropResult::kNone;
  // 0 is a known port, so COM0 in DORINFO1.DEF wins over COM1: in DOOR.SYS. A nonzero baud names
  // no port and leaves callerPort at kUnknown.
  if (dorInfoPort != kUnknown) {
    found.callerPort = dorInfoPort;
  } else if (doorSysPort != kUnknown) {
    found.callerPort = doorSysPort;
  } else if (exitInfoBaud == 0) {
    found.callerPort = 0;
  }
  return DropResult::kRead;
}

}  // namespace door
