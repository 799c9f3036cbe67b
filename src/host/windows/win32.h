#pragma once
// What the host's Windows files share: UTF-8 to UTF-16 and back, the C
// library's error numbers of the system's and Winsock's codes, Winsock
// started, and the lock of handle inheritance. For host/windows/ only.

#include <windows.h>

#include <mutex>
#include <string>
#include <string_view>

#include "host/platform.h"

namespace korvan::doorkit {

// UTF-16 of a path or name. Text that is no UTF-8 is taken in the OEM code
// page: the DOS paths that ProBoard stores are in it.
std::wstring Widen(std::string_view text);
// UTF-8 of a UTF-16 text.
std::string Narrow(std::wstring_view wide);
// The errno value of a Win32 error code.
int ErrnoOf(DWORD error);
// The failure of the last Win32 call.
inline HostError LastError() { return HostError(ErrnoOf(::GetLastError())); }
// The error number of a Winsock error code.
int ErrnoOfSocketError(int error);
// One argument of a command line as the C run-time's parser splits it
// again: quoted when it holds blanks or quotes, the backslashes before a
// quote doubled.
std::wstring QuotedArgument(const std::wstring& arg);
// Starts Winsock once for the process; false when it cannot be had.
bool WinsockStarted();
// Held while a new socket or handle is made and made uninheritable, and
// while StartChildProcess has the child's handles inheritable: a child gets
// those handles and no other.
std::mutex& InheritanceLock();

}  // namespace korvan::doorkit
