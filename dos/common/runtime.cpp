// The few library functions that gcc may call on its own (structure copies,
// clearing arrays), and the console output of dos.h. String instructions, so
// that gcc cannot turn these loops into calls of themselves.
#include "dos.h"

extern "C" void* memset(void* dest, int value, unsigned long count) {
  void* d = dest;
  asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
  return dest;
}

extern "C" void* memcpy(void* dest, const void* src, unsigned long count) {
  void* d = dest;
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(count) : : "memory");
  return dest;
}

namespace dos {

void Print(const char* text) {
  uint16_t length = 0;
  while (text[length] != 0) ++length;
  Write(kStdout, text, length);
}

void PrintNumber(uint32_t value) {
  char digits[11];
  int at = sizeof digits - 1;
  digits[at] = 0;
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  Print(digits + at);
}

}  // namespace dos
