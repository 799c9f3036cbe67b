// TESTFOSL.COM: a small FOSSIL driver that stands in for a real one (as a
// BBS would load) in the tests of tests/dos. It stays resident, hooks INT 14h
// and serves one 16550 UART by polling, without interrupts: the functions
// 00h-06h, 08h-0Ch, 18h and 19h of FSC-0015, with a 256-byte input buffer
// (filled whenever it is called) so that it can peek. It is not meant for a
// real BBS: without interrupts, bytes that arrive while nobody calls it wait
// in the UART's FIFO and are lost when that overflows.
//
//   TESTFOSL.COM [/C:n] [/B:rate] [/X] [/W]
//     /C:n     serve COMn (1-4; default 1)
//     /B:rate  set the UART to rate 8N1 now and keep that rate (a locked port)
//     /X       only set the rate (/B) and leave, without staying resident
//     /W       first wait until the port's DSR or DCD is up, at most 10 s: a
//              caller is online, as when a BBS starts a door
#include "../common/dos.h"

struct FossilRegisters {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
  uint16_t di;
  uint16_t es;
};

// Shared with fossil_entry.S.
extern "C" {
FossilRegisters gFossilRegisters;
uint16_t gServedDx;
uint16_t gOldInt14[2];  // offset, segment
void FossilEntry();
void FossilService();
extern char __bss_end[];  // com.ld: the end of the program's memory
}

namespace {

constexpr uint8_t kHighestFunction = 0x19;
constexpr uint8_t kRevision = 5;
constexpr uint16_t kSignature = 0x1954;

constexpr uint16_t kData = 0, kIer = 1, kFifo = 2, kLcr = 3, kMcr = 4, kLsr = 5, kMsr = 6;
constexpr uint8_t kLsrDataReady = 0x01;
constexpr uint8_t kLsrOverrun = 0x02;
constexpr uint8_t kLsrThrEmpty = 0x20;
constexpr uint8_t kLsrTransmitterEmpty = 0x40;
constexpr uint8_t kMcrDtr = 0x01;
constexpr uint8_t kMcrRts = 0x02;
constexpr int kFifoDepth = 16;

// The rates of AH=00h (AL bits 7-5), as divisors of 115200.
constexpr uint16_t kDivisors[8] = {6, 3, 384, 192, 96, 48, 24, 12};

struct Driver {
  uint16_t base = 0x3F8;
  bool locked = false;  // /B: AH=00h leaves the rate alone
  bool overrun = false;
  uint8_t input[256];
  uint8_t head = 0;  // wraps at 256 by its type
  uint8_t tail = 0;
};

Driver driver;

uint8_t Lsr() { return dos::Inb(driver.base + kLsr); }

// Moves what the UART has received into the input buffer.
void Poll() {
  uint8_t lsr;
  while (((lsr = Lsr()) & kLsrDataReady) != 0) {
    const uint8_t byte = dos::Inb(driver.base + kData);
    if (static_cast<uint8_t>(driver.head + 1) == driver.tail) {
      driver.overrun = true;
    } else {
      driver.input[driver.head++] = byte;
    }
  }
  if ((lsr & kLsrOverrun) != 0) driver.overrun = true;
}

bool InputWaiting() { return driver.head != driver.tail; }

// AH: bit 0 input waiting, bit 1 overrun, bit 5 room to send, bit 6 nothing
// left to send; AL: the modem status lines (bit 7 DCD), bit 3 always set.
uint16_t Status() {
  Poll();
  const uint8_t lsr = Lsr();
  uint8_t ah = lsr & (kLsrThrEmpty | kLsrTransmitterEmpty);
  if (InputWaiting()) ah |= 0x01;
  if (driver.overrun) ah |= 0x02;
  const uint8_t al = (dos::Inb(driver.base + kMsr) & 0xF0) | 0x08;
  return static_cast<uint16_t>(ah << 8 | al);
}

void SetRate(uint16_t divisor, uint8_t lcr) {
  dos::Outb(driver.base + kLcr, 0x80);
  dos::Outb(driver.base + kData, static_cast<uint8_t>(divisor));
  dos::Outb(driver.base + kIer, static_cast<uint8_t>(divisor >> 8));
  dos::Outb(driver.base + kLcr, lcr);
}

void SetDtr(bool on) {
  const uint8_t mcr = dos::Inb(driver.base + kMcr);
  dos::Outb(driver.base + kMcr, on ? (mcr | kMcrDtr | kMcrRts) : (mcr & ~kMcrDtr));
}

// Writes what fits in the transmitter now; how many.
uint16_t Send(uint16_t segment, uint16_t offset, uint16_t count) {
  if ((Lsr() & kLsrThrEmpty) == 0) return 0;
  const uint16_t n = count < kFifoDepth ? count : kFifoDepth;
  for (uint16_t i = 0; i < n; ++i) {
    dos::Outb(driver.base + kData, dos::FarPeek(segment, static_cast<uint16_t>(offset + i)));
  }
  return n;
}

uint8_t TakeInput() { return driver.input[driver.tail++]; }

}  // namespace

extern "C" void FossilService() {
  FossilRegisters& r = gFossilRegisters;
  const uint8_t function = static_cast<uint8_t>(r.ax >> 8);
  const uint8_t al = static_cast<uint8_t>(r.ax);
  switch (function) {
    case 0x00: {  // set the line: AL rate, parity, stop bits, word length
      // Word length 5-8 and the stop bit map onto the LCR as they are; parity
      // 01 odd, 11 even.
      uint8_t lcr = al & 0x07;
      if ((al & 0x18) == 0x08) lcr |= 0x08;
      if ((al & 0x18) == 0x18) lcr |= 0x18;
      if (driver.locked) {
        dos::Outb(driver.base + kLcr, lcr);
      } else {
        SetRate(kDivisors[al >> 5], lcr);
      }
      SetDtr(true);
      r.ax = Status();
      break;
    }
    case 0x01: {  // send a byte, waiting for room
      while ((Lsr() & kLsrThrEmpty) == 0) Poll();
      dos::Outb(driver.base + kData, al);
      r.ax = Status();
      break;
    }
    case 0x02:  // receive a byte, waiting for one
      do Poll();
      while (!InputWaiting());
      r.ax = TakeInput();
      break;
    case 0x03:
      r.ax = Status();
      break;
    case 0x04:  // activate: no interrupts (polled), FIFO on, DTR up
      dos::Outb(driver.base + kIer, 0);
      dos::Outb(driver.base + kFifo, 0x01);
      SetDtr(true);
      r.ax = kSignature;
      r.bx = static_cast<uint16_t>(kRevision << 8 | kHighestFunction);
      break;
    case 0x05:
      break;  // deactivate: the line stays as it is
    case 0x06:
      SetDtr(al != 0);
      break;
    case 0x08:  // wait until everything has been sent
      while ((Lsr() & kLsrTransmitterEmpty) == 0) Poll();
      break;
    case 0x09:
      dos::Outb(driver.base + kFifo, 0x05);
      break;    // purge output
    case 0x0A:  // purge input
      Poll();
      driver.tail = driver.head;
      driver.overrun = false;
      break;
    case 0x0B: {  // send a byte if there is room: AX 1 sent, 0 not
      const bool room = (Lsr() & kLsrThrEmpty) != 0;
      if (room) dos::Outb(driver.base + kData, al);
      r.ax = room ? 1 : 0;
      break;
    }
    case 0x0C:  // peek: the next byte, FFFFh when none
      Poll();
      r.ax = InputWaiting() ? driver.input[driver.tail] : 0xFFFF;
      break;
    case 0x18: {  // read a block into ES:DI, at most CX bytes, no waiting
      Poll();
      uint16_t n = 0;
      while (n < r.cx && InputWaiting()) {
        dos::FarPoke(r.es, static_cast<uint16_t>(r.di + n), TakeInput());
        ++n;
      }
      r.ax = n;
      break;
    }
    case 0x19:  // write a block from ES:DI, CX bytes, no waiting
      r.ax = Send(r.es, r.di, r.cx);
      Poll();
      break;
    default:
      break;  // not served: AX as it came
  }
}

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool ParseNumber(const char* text, int length, uint32_t& value) {
  if (length == 0) return false;
  value = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9' || value > 1000000) return false;
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  return true;
}

uint16_t CodeSegment() {
  uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return cs;
}

int Usage() {
  dos::Print(
      "TESTFOSL - a polling FOSSIL for KORVAN's tests, not for a BBS\r\n"
      "Usage: TESTFOSL.COM [/C:n] [/B:rate] [/X] [/W]\r\n");
  return 2;
}

}  // namespace

extern "C" int DosMain(const char* tail, int length) {
  int port = 1;
  uint32_t rate = 0;
  bool stayResident = true;
  bool waitOnline = false;
  for (int at = 0; at < length;) {
    if (tail[at] == ' ' || tail[at] == '\t' || tail[at] == '\r') {
      ++at;
      continue;
    }
    const char* word = tail + at;
    int wordLength = 0;
    while (at < length && tail[at] != ' ' && tail[at] != '\t' && tail[at] != '\r')
      ++at, ++wordLength;
    uint32_t value;
    if (wordLength == 2 && word[0] == '/' && Upper(word[1]) == 'X') {
      stayResident = false;
    } else if (wordLength == 2 && word[0] == '/' && Upper(word[1]) == 'W') {
      waitOnline = true;
    } else if (wordLength > 3 && word[0] == '/' && Upper(word[1]) == 'C' && word[2] == ':' &&
               ParseNumber(word + 3, wordLength - 3, value) && value >= 1 && value <= 4) {
      port = static_cast<int>(value);
    } else if (wordLength > 3 && word[0] == '/' && Upper(word[1]) == 'B' && word[2] == ':' &&
               ParseNumber(word + 3, wordLength - 3, value) && value >= 300 && value <= 115200 &&
               115200 % value == 0) {
      rate = value;
    } else {
      return Usage();
    }
  }
  constexpr uint16_t kBases[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
  driver.base = kBases[port - 1];
  gServedDx = static_cast<uint16_t>(port - 1);
  if (dos::Inb(driver.base + kLsr) == 0xFF) {
    dos::Print("TESTFOSL: no UART on that port\r\n");
    return 1;
  }
  if (rate != 0) {
    SetRate(static_cast<uint16_t>(115200 / rate), 0x03);
    driver.locked = true;
  }
  if (waitOnline) {
    constexpr uint8_t kMsrDsr = 0x20, kMsrDcd = 0x80;
    constexpr uint32_t kWaitTicks = 182;  // 10 s
    const uint32_t start = dos::BiosTicks();
    while ((dos::Inb(driver.base + kMsr) & (kMsrDsr | kMsrDcd)) == 0 &&
           dos::TicksSince(start) < kWaitTicks) {
    }
  }
  if (!stayResident) return 0;

  // The handler now on INT 14h; a FOSSIL there already is not replaced.
  uint16_t oldOffset;
  uint16_t oldSegment;
  asm volatile(
      "pushw %%es\n\t"
      "int $0x21\n\t"
      "movw %%es, %%ax\n\t"
      "popw %%es"
      : "=a"(oldSegment), "=b"(oldOffset)
      : "a"(static_cast<uint16_t>(0x3514))
      : "cc");
  if (dos::FarPeek(oldSegment, static_cast<uint16_t>(oldOffset + 6)) == 0x54 &&
      dos::FarPeek(oldSegment, static_cast<uint16_t>(oldOffset + 7)) == 0x19) {
    dos::Print("TESTFOSL: a FOSSIL is loaded already\r\n");
    return 1;
  }
  gOldInt14[0] = oldOffset;
  gOldInt14[1] = oldSegment;
  asm volatile("int $0x21"
               :
               : "a"(static_cast<uint16_t>(0x2514)),
                 "d"(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&FossilEntry)))
               : "cc", "memory");
  dos::Print("TESTFOSL: test FOSSIL on COM");
  dos::PrintNumber(static_cast<uint32_t>(port));
  dos::Print(" (polled), resident\r\n");

  // The environment is not needed; the program and its data stay, up to the
  // end of the .bss (which holds the handler's stack).
  const uint16_t environment = static_cast<uint16_t>(dos::FarPeek(CodeSegment(), 0x2C) |
                                                     dos::FarPeek(CodeSegment(), 0x2D) << 8);
  asm volatile(
      "pushw %%es\n\t"
      "movw %w1, %%es\n\t"
      "int $0x21\n\t"
      "popw %%es"
      :
      : "a"(static_cast<uint16_t>(0x4900)), "r"(environment)
      : "cc", "memory");
  const uint16_t paragraphs =
      static_cast<uint16_t>((reinterpret_cast<uintptr_t>(__bss_end) + 15) >> 4);
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x3100)), "d"(paragraphs) : "memory");
  return 0;
}
