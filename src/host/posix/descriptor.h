#pragma once
// The layer's handles on POSIX hosts (a NativeHandle holds a descriptor), and
// the failure and the retry of a system call that a signal interrupted.
// For the host's own files (host/posix/, session/posix/) only.

#include <cerrno>
#include <climits>

#include "host/platform.h"

namespace korvan::doorkit {

inline NativeHandle HandleOfDescriptor(int fd) { return NativeHandle(fd); }

// The descriptor `handle` holds; -1 for a value that no descriptor has.
inline int DescriptorOf(NativeHandle handle) {
  std::intptr_t value = handle.value();
  return value >= 0 && value <= INT_MAX ? static_cast<int>(value) : -1;
}

// The failure that the last call left in errno.
inline HostError LastError() { return HostError(errno); }

// `call` until a signal no longer interrupts it: its result.
template <typename Call>
auto Uninterrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace korvan::doorkit
