// The door's two lines, the caller's and the link to the host, each a 16550
// UART driven by polling, a FOSSIL driver (INT 14h), or, for a local caller,
// the console. Every call returns at once: reads take what is there, writes
// hand over what fits.
#ifndef KORVAN_DOS_KORVDOOR_LINE_H
#define KORVAN_DOS_KORVDOOR_LINE_H

#include <stdint.h>

namespace door {

enum class LineKind : uint8_t { kUart, kFossil, kConsole };

struct Line {
  LineKind kind = LineKind::kConsole;
  uint8_t port = 0;      // COMn
  uint16_t base = 0;     // the UART's first register
  bool fifo = false;     // the UART's 16-byte FIFO is on: 16 bytes per THRE
  bool owned = false;    // the door set the line up and puts it back at the end
  uint8_t watched = 0;   // the modem-status bits (DCD, DSR) that were up at the start
  uint8_t savedLcr = 0;  // the UART's registers before the door set it up
  uint8_t savedDll = 0;
  uint8_t savedDlm = 0;
  uint8_t savedIer = 0;
  uint8_t savedMcr = 0;
  bool savedFifo = false;
};

// The UART of COM1..COM4 at its standard address; 0 for another port.
uint16_t UartBase(int port);

// The caller's line on COMn (n >= 1): the FOSSIL when INT 14h AH=04h answers
// 1954h, else the UART, used as ProBoard left it (no register is written).
// Port 0 is a local caller on the console. False when there is no such port.
bool OpenCallerLine(Line& line, int port);

// The link on COMn: the UART set to 115200 8N1 with its FIFO on, its registers
// saved for CloseLine; with `fossil`, the FOSSIL on that port, initialised at
// 38400 8N1 (the fastest rate of the standard call) and de-initialised by
// CloseLine. False when there is no such port or FOSSIL.
bool OpenLinkLine(Line& line, int port, bool fossil);

// Waits until what was written has left the line (at most about 3 s), and
// about 0.1 s more: an emulator may still hold the last bytes (DOSBox's
// nullmodem gathers them for 12 ms before they go out on its TCP link, and
// drops them if the emulator ends first).
void Settle(Line& line);

// Settles the link, then puts back what OpenLinkLine changed. The caller's
// line is left as it is.
void CloseLine(Line& line);

// Up to `max` bytes that have arrived; 0 when none.
int ReadLine(Line& line, uint8_t* bytes, int max);

// Hands over as many of `count` bytes as the line takes now; how many.
int WriteLine(Line& line, const uint8_t* bytes, int count);

// Writes all `count` bytes, waiting for room at most `ticks` BIOS ticks; false
// when they did not all go out in that time.
bool WriteAll(Line& line, const uint8_t* bytes, int count, uint32_t ticks);

// True when the caller is gone: a modem-status line that was up when the line
// was opened, DCD or DSR, is down. DCD is the carrier; DSR counts as well
// because DOSBox's nullmodem never raises DCD and shows a dropped connection
// by lowering DSR. A line on which neither was up, and the console, never
// report a hang-up.
bool CarrierLost(Line& line);

// True when everything written has left the line (the UART's transmitter is
// empty, the FOSSIL's output buffer is empty).
bool OutputDone(Line& line);

}  // namespace door

#endif  // KORVAN_DOS_KORVDOOR_LINE_H
