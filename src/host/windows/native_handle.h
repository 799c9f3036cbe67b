#pragma once
// The layer's handles on Windows: a NativeHandle holds the value of a HANDLE
// or of a SOCKET (INVALID_HANDLE_VALUE and INVALID_SOCKET are both its
// none). For the host's own files (host/windows/, session/windows/) only.

#include <windows.h>
#include <winsock2.h>

#include <cstdint>

#include "host/platform.h"

namespace korvan::doorkit {

inline HANDLE HandleOf(NativeHandle handle) { return reinterpret_cast<HANDLE>(handle.value()); }
inline NativeHandle NativeHandleOf(HANDLE handle) {
  return NativeHandle(reinterpret_cast<std::intptr_t>(handle));
}

inline SOCKET SocketOf(NativeHandle handle) { return static_cast<SOCKET>(handle.value()); }
inline NativeHandle NativeHandleOfSocket(SOCKET socket) {
  return NativeHandle(static_cast<std::intptr_t>(socket));
}

}  // namespace korvan::doorkit
