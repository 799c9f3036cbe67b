// DOS, BIOS and port services for our .COM programs, by inline assembly.
// The programs are built with gcc -m16: 32-bit code in a 16-bit segment, with
// CS = DS = ES = SS, so a pointer is an offset in that one segment. Nothing
// here changes DS, ES or SS; a far address is reached through FS.
#ifndef KORVAN_DOS_COMMON_DOS_H
#define KORVAN_DOS_COMMON_DOS_H

#include <stdint.h>

extern "C" {
void* memset(void* dest, int value, unsigned long count);
void* memcpy(void* dest, const void* src, unsigned long count);
int DosMain(const char* tail, int length);
}

namespace dos {

// The standard handles.
constexpr uint16_t kStdout = 1;

// Ticks of the BIOS clock per second (18.2) and per day, after which the count
// at 0040:006C starts again at 0.
constexpr uint32_t kTicksPerDay = 0x1800B0;

inline uint8_t Inb(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

inline void Outb(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

// The BIOS tick count at 0040:006C.
inline uint32_t BiosTicks() {
  uint32_t ticks;
  asm volatile(
      "pushw %%fs\n\t"
      "movw $0x40, %%dx\n\t"
      "movw %%dx, %%fs\n\t"
      "movl %%fs:0x6c, %0\n\t"
      "popw %%fs"
      : "=r"(ticks)
      :
      : "edx");
  return ticks;
}

// Ticks from `since` to now, correct across midnight.
inline uint32_t TicksSince(uint32_t since) {
  uint32_t now = BiosTicks();
  return now >= since ? now - since : now + kTicksPerDay - since;
}

// One byte at segment:offset anywhere in the first megabyte.
inline uint8_t FarPeek(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile(
      "pushw %%fs\n\t"
      "movw %w1, %%fs\n\t"
      "movb %%fs:(%w2), %0\n\t"
      "popw %%fs"
      : "=q"(value)
      : "r"(segment), "b"(offset)
      : "memory");
  return value;
}

inline void FarPoke(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile(
      "pushw %%fs\n\t"
      "movw %w0, %%fs\n\t"
      "movb %2, %%fs:(%w1)\n\t"
      "popw %%fs"
      :
      : "r"(segment), "b"(offset), "q"(value)
      : "memory");
}

// Opens a file for reading; the handle, or -1.
inline int Open(const char* path) {
  uint16_t ax = 0x3D00;
  uint8_t failed;
  asm volatile("int $0x21\n\tsetc %1" : "+a"(ax), "=qm"(failed) : "d"(path) : "memory", "cc");
  return failed ? -1 : ax;
}

// Reads up to `count` bytes; the number read, or -1.
inline int Read(uint16_t handle, void* buffer, uint16_t count) {
  uint16_t ax = 0x3F00;
  uint8_t failed;
  asm volatile("int $0x21\n\tsetc %1"
               : "+a"(ax), "=qm"(failed)
               : "b"(handle), "c"(count), "d"(buffer)
               : "memory", "cc");
  return failed ? -1 : ax;
}

// Writes `count` bytes; the number written, or -1. DOSBox's console renders
// ANSI sequences written to the standard output.
inline int Write(uint16_t handle, const void* buffer, uint16_t count) {
  uint16_t ax = 0x4000;
  uint8_t failed;
  asm volatile("int $0x21\n\tsetc %1"
               : "+a"(ax), "=qm"(failed)
               : "b"(handle), "c"(count), "d"(buffer)
               : "memory", "cc");
  return failed ? -1 : ax;
}

inline void Close(uint16_t handle) {
  uint16_t ax = 0x3E00;
  asm volatile("int $0x21" : "+a"(ax) : "b"(handle) : "memory", "cc");
}

[[noreturn]] inline void Exit(uint8_t errorlevel) {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | errorlevel)) : "memory");
  __builtin_unreachable();
}

// INT 16h: a key when one is waiting (AH scan code, AL character), else -1.
inline int32_t PollKey() {
  uint16_t ax = 0x0100;
  uint8_t none;
  asm volatile("int $0x16\n\tsetz %1" : "+a"(ax), "=qm"(none) : : "cc");
  if (none) return -1;
  ax = 0x0000;
  asm volatile("int $0x16" : "+a"(ax) : : "cc");
  return ax;
}

// The registers of one INT 14h call, in and out.
struct Int14Registers {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
  void* di;  // ES:DI with ES = DS, for the block functions
};

inline void Int14(Int14Registers& r) {
  asm volatile("int $0x14"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx)
               : "d"(r.dx), "D"(r.di)
               : "memory", "cc");
}

// Text to the standard output.
void Print(const char* text);
// A decimal number to the standard output.
void PrintNumber(uint32_t value);

}  // namespace dos

#endif  // KORVAN_DOS_COMMON_DOS_H
