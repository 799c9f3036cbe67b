/*
 * Drives a serial line or the console through one Line record, by polling. An open call fills the
 * record in, and its kind then decides how each read, write and status query is done: through UART
 * registers, INT 14h calls or DOS. The other calls rely on the port, base and fifo stored there,
 * so opening comes first. WriteLine may take only part of the data; WriteAll and Settle loop
 * against the BIOS tick count to wait for the rest. Only OpenLinkLine marks a line as owned, and
 * CloseLine acts on owned lines alone.
 */
#include "line.h"

#include "../common/dos.h"

namespace door {
namespace {

// 16550 registers, offsets from the base.
constexpr uint16_t kData = 0;  // RBR, THR; DLL with DLAB
constexpr uint16_t kIer = 1;   // DLM with DLAB
constexpr uint16_t kFifo = 2;  // IIR to read, FCR to write
constexpr uint16_t kLcr = 3;
constexpr uint16_t kMcr = 4;
constexpr uint16_t kLsr = 5;
constexpr uint16_t kMsr = 6;

constexpr uint8_t kLsrDataReady = 0x01;
constexpr uint8_t kLsrThrEmpty = 0x20;
constexpr uint8_t kLsrTransmitterEmpty = 0x40;
constexpr uint8_t kMsrDsr = 0x20;
constexpr uint8_t kMsrDcd = 0x80;
constexpr uint8_t kLcrDlab = 0x80;
constexpr uint8_t kLcr8N1 = 0x03;
constexpr uint8_t kFcrOnAndClear = 0x07;
constexpr uint8_t kMcrDtrRts = 0x03;
constexpr int kFifoDepth = 16;

// Settle: at most about 3 s for the transmitter, then three ticks (two at
// least, as the first may end at once).
constexpr uint32_t kSettleLimitTicks = 55;
constexpr uint32_t kSettleExtraTicks = 3;

// FOSSIL functions (FSC-0015) and answers.
constexpr uint8_t kFossilInit = 0x00;
constexpr uint8_t kFossilStatus = 0x03;
constexpr uint8_t kFossilActivate = 0x04;
constexpr uint8_t kFossilDeactivate = 0x05;
constexpr uint8_t kFossilReadBlock = 0x18;
constexpr uint8_t kFossilWriteBlock = 0x19;
constexpr uint16_t kFossilSignature = 0x1954;
constexpr uint8_t kFossilOutputEmpty = 0x40;  // in AH of the status
constexpr uint8_t kFossil38400N81 = 0x23;     // AL of AH=00h: 38400, no parity, 1 stop, 8 bits

// Ports count from 1 here but from 0 in DX, so COM2 goes out as DX = 1. The result is AX whole;
// callers pick AH or AL themselves.
uint16_t FossilCall(uint8_t function, uint8_t al, int port, uint16_t cx = 0, void* di = nullptr) {
  dos::Int14Registers r{};
  r.ax = static_cast<uint16_t>(function << 8 | al);
  r.dx = static_cast<uint16_t>(port - 1);
  r.cx = cx;
  r.di = di;
  dos::Int14(r);
  return r.ax;
}

// The cast keeps AL of the FOSSIL status, which has DCD and DSR at the same bits as the UART's
// MSR, so one set of masks serves both kinds.
uint8_t ModemStatus(Line& line) {
  if (line.kind == LineKind::kUart) return dos::Inb(line.base + kMsr);
  return static_cast<uint8_t>(FossilCall(kFossilStatus, 0, line.port));
}

// Bits 7 and 6 of the IIR both read as 1 only while a working FIFO is enabled.
bool FifoOn(uint16_t base) { return (dos::Inb(base + kFifo) & 0xC0) == 0xC0; }

void WatchModemLines(Line& line) {
  if (line.kind != LineKind::kConsole) line.watched = ModemStatus(line) & (kMsrDcd | kMsrDsr);
}

}  // namespace

uint16_t UartBase(int port) {
  switch (port) {
    case 1:
      return 0x3F8;
    case 2:
      return 0x2F8;
    case 3:
      return 0x3E8;
    case 4:
      return 0x2E8;
    default:
      return 0;
  }
}

bool OpenCallerLine(Line& line, int port) {
  line = Line{};
  line.port = static_cast<uint8_t>(port);
  if (port == 0) return true;
  if (FossilCall(kFossilActivate, 0, port) == kFossilSignature) {
    line.kind = LineKind::kFossil;
  } else {
    line.base = UartBase(port);
    // An absent UART reads as 0xFF.
    if (line.base == 0 || dos::Inb(line.base + kLsr) == 0xFF) return false;
    line.kind = LineKind::kUart;
    line.fifo = FifoOn(line.base);
  }
  // Must follow the choice of kind, since ModemStatus depends on it.
  WatchModemLines(line);
  return true;
}

bool OpenLinkLine(Line& line, int port, bool fossil) {
  line = Line{};
  line.port = static_cast<uint8_t>(port);
  // Set before the port is checked. After a failed open the kind is still kConsole, so CloseLine
  // writes to no device.
  line.owned = true;
  if (fossil) {
    if (FossilCall(kFossilActivate, 0, port) != kFossilSignature) return false;
    line.kind = LineKind::kFossil;
    FossilCall(kFossilInit, kFossil38400N81, port);
    return true;
  }
  const uint16_t base = UartBase(port);
  if (base == 0 || dos::Inb(base + kLsr) == 0xFF) return false;
  line.kind = LineKind::kUart;
  line.base = base;
  line.savedLcr = dos::Inb(base + kLcr);
  line.savedIer = dos::Inb(base + kIer);
  line.savedMcr = dos::Inb(base + kMcr);
  line.savedFifo = FifoOn(base);
  // With DLAB set, offsets 0 and 1 reach the divisor latch instead of the data and IER registers.
  // The IER therefore has to be saved before this write.
  dos::Outb(base + kLcr, line.savedLcr | kLcrDlab);
  line.savedDll = dos::Inb(base + kData);
  line.savedDlm = dos::Inb(base + kIer);
  // Divisor 1: 115200 bit/s.
  dos::Outb(base + kData, 1);
  dos::Outb(base + kIer, 0);
  dos::Outb(base + kLcr, kLcr8N1);
  dos::Outb(base + kIer, 0);  // polled: no interrupts
  dos::Outb(base + kFifo, kFcrOnAndClear);
  dos::Outb(base + kMcr, kMcrDtrRts);
  // Read back rather than assumed: a UART without a FIFO then gets one byte at a time from
  // WriteLine.
  line.fifo = FifoOn(base);
  while ((dos::Inb(base + kLsr) & kLsrDataReady) != 0) dos::Inb(base + kData);
  return true;
}

void Settle(Line& line) {
  const uint32_t start = dos::BiosTicks();
  while (!OutputDone(line) && dos::TicksSince(start) < kSettleLimitTicks) {
  }
  const uint32_t done = dos::BiosTicks();
  while (dos::TicksSince(done) < kSettleExtraTicks) {
  }
}

void CloseLine(Line& line) {
  if (!line.owned) return;
  Settle(line);
  if (line.kind == LineKind::kFossil) {
    FossilCall(kFossilDeactivate, 0, line.port);
  } else if (line.kind == LineKind::kUart) {
    const uint16_t base = line.base;
    dos::Outb(base + kFifo, line.savedFifo ? 0x01 : 0x00);
    // The divisor goes back while DLAB is set. Restoring the LCR comes next, so that the last
    // write to offset 1 reaches the IER and not the divisor.
    dos::Outb(base + kLcr, kLcrDlab);
    dos::Outb(base + kData, line.savedDll);
    dos::Outb(base + kIer, line.savedDlm);
    dos::Outb(base + kLcr, line.savedLcr);
    dos::Outb(base + kIer, line.savedIer);
    dos::Outb(base + kMcr, line.savedMcr);
  }
  // Makes a second CloseLine do nothing.
  line.owned = false;
}

int ReadLine(Line& line, uint8_t* bytes, int max) {
  int count = 0;
  switch (line.kind) {
    case LineKind::kUart:
      while (count < max && (dos::Inb(line.base + kLsr) & kLsrDataReady) != 0) {
        bytes[count++] = dos::Inb(line.base + kData);
      }
      break;
    case LineKind::kFossil:
      if (max > 0) {
        count = FossilCall(kFossilReadBlock, 0, line.port, static_cast<uint16_t>(max), bytes);
      }
      break;
    case LineKind::kConsole:
      while (count < max) {
        const int32_t key = dos::PollKey();
        if (key < 0) break;
        // Extended keys (character 0 or E0h) have no byte of their own.
        const uint8_t character = static_cast<uint8_t>(key);
        if (character != 0 && character != 0xE0) bytes[count++] = character;
      }
      break;
  }
  return count;
}

int WriteLine(Line& line, const uint8_t* bytes, int count) {
  if (count <= 0) return 0;
  switch (line.kind) {
    case LineKind::kUart: {
      // With the FIFO on, this bit means the whole FIFO is empty, so 16 bytes fit without checking
      // between them. Of 40 bytes, 16 are taken and the caller offers the other 24 again.
      if ((dos::Inb(line.base + kLsr) & kLsrThrEmpty) == 0) return 0;
      const int room = line.fifo ? kFifoDepth : 1;
      const int n = count < room ? count : room;
      for (int i = 0; i < n; ++i) dos::Outb(line.base + kData, bytes[i]);
      return n;
    }
    case LineKind::kFossil:
      return FossilCall(kFossilWriteBlock, 0, line.port, static_cast<uint16_t>(count),
                        const_cast<uint8_t*>(bytes));
    case LineKind::kConsole: {
      const int n = dos::Write(dos::kStdout, bytes, static_cast<uint16_t>(count));
      // The console takes everything; a failed write drops the bytes rather
      // than stalling the session.
      return n < 0 ? count : n;
    }
  }
  return 0;
}

// The limit covers the whole block, not each piece, and at least one write is tried even when
// `ticks` is 0.
bool WriteAll(Line& line, const uint8_t* bytes, int count, uint32_t ticks) {
  const uint32_t start = dos::BiosTicks();
  while (count > 0) {
    const int n = WriteLine(line, bytes, count);
    bytes += n;
    count -= n;
    // Testing the count first lets a block that finishes late still succeed.
    if (count > 0 && dos::TicksSince(start) > ticks) return false;
  }
  return true;
}

bool CarrierLost(Line& line) {
  if (line.kind == LineKind::kConsole || line.watched == 0) return false;
  // One watched bit going down is enough: with watched 0xA0 (DCD and DSR), a status of 0x20
  // reports a loss.
  return (ModemStatus(line) & line.watched) != line.watched;
}

bool OutputDone(Line& line) {
  switch (line.kind) {
    case LineKind::kUart:
      // Tests the transmitter-empty bit, not the THRE bit WriteLine uses, because the last byte
      // may still be shifting out when THRE is set.
      return (dos::Inb(line.base + kLsr) & kLsrTransmitterEmpty) != 0;
    case LineKind::kFossil:
      // The shift binds tighter than the mask, so this tests AH: AX = 6088h gives 60h and true,
      // 2088h gives 20h and false.
      return (FossilCall(kFossilStatus, 0, line.port) >> 8 & kFossilOutputEmpty) != 0;
    case LineKind::kConsole:
      return true;
  }
  return true;
}

}  // namespace door
