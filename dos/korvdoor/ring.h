// A byte queue of fixed size between a line that reads and one that writes.
#ifndef KORVAN_DOS_KORVDOOR_RING_H
#define KORVAN_DOS_KORVDOOR_RING_H

#include <stdint.h>

namespace door {

struct Ring {
  static constexpr uint16_t kSize = 1024;  // a power of two; holds kSize - 1 bytes
  uint8_t bytes[kSize];
  uint16_t head = 0;  // where the next byte goes
  uint16_t tail = 0;  // the oldest byte

  uint16_t Count() const { return static_cast<uint16_t>((head - tail) & (kSize - 1)); }
  uint16_t Free() const { return static_cast<uint16_t>(kSize - 1 - Count()); }
  bool Empty() const { return head == tail; }
  // The caller checks Free() first.
  void Put(uint8_t byte) {
    bytes[head] = byte;
    head = static_cast<uint16_t>((head + 1) & (kSize - 1));
  }
  // The oldest bytes that lie in one piece, and their number.
  const uint8_t* Front() const { return bytes + tail; }
  uint16_t FrontLength() const {
    return head >= tail ? static_cast<uint16_t>(head - tail) : static_cast<uint16_t>(kSize - tail);
  }
  void Drop(uint16_t count) { tail = static_cast<uint16_t>((tail + count) & (kSize - 1)); }
};

}  // namespace door

#endif  // KORVAN_DOS_KORVDOOR_RING_H
