#pragma once
// The layer's handles on POSIX hosts: a NativeHandle holds a descriptor.
// For the host's own files (host/posix/, session/posix/) only.

#include <climits>

#include "host/platform.h"

namespace korvan::doorkit {

inline NativeHandle HandleOfDescriptor(int fd) { return NativeHandle(fd); }

// The descriptor `handle` holds; -1 for a value that no descriptor has.
inline int DescriptorOf(NativeHandle handle) {
  std::intptr_t value = handle.value();
  return value >= 0 && value <= INT_MAX ? static_cast<int>(value) : -1;
}

}  // namespace korvan::doorkit
