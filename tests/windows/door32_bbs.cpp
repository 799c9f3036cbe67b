// korvan-door32-bbs: plays a Windows BBS package that starts a DOOR32 door
// over its socket, for the end-to-end check of the Windows build (under
// Wine: tests/windows/wine_check.sh).
//
//   korvan-door32-bbs NODEDIR CALLER PROGRAM [ARGUMENT ...]
//
// It connects two sockets over the loopback (the caller's end and the
// BBS's), writes NODEDIR\DOOR32.SYS with comm type 2 and the handle of the
// BBS's end, which the door inherits, and starts PROGRAM with KORVAN_DROPFILE
// naming that file. Then it plays the caller: once the menu has come (the
// title banner), it presses 1, after that screen any key, then Q, and waits
// for the door's end. All is well (exit status 0) when the door ended with
// 0, the caller saw the menu, screen 1 and the exit line, and the BBS's end
// of the line works as before: it is still connected and blocking.

#include <windows.h>
#include <winsock2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

bool Fail(const char* what) {
  std::fprintf(stderr, "korvan-door32-bbs: %s (error %d)\n", what, ::WSAGetLastError());
  return false;
}

// Reads the caller's screen until `text` has come after its first `from`
// bytes, at most `wait`.
bool Await(SOCKET caller, std::string& screen, const std::string& text, std::chrono::seconds wait,
           std::size_t from = 0) {
  auto deadline = Clock::now() + wait;
  while (screen.find(text, from) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(caller, &readable);
    timeval slice{0, 100000};
    if (::select(0, &readable, nullptr, nullptr, &slice) <= 0) continue;
    char buffer[4096];
    int n = ::recv(caller, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    screen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

bool Press(SOCKET caller, char key) { return ::send(caller, &key, 1, 0) == 1; }

std::wstring Widen(const char* text) {
  int length = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length - 1 : 0), L'\0');
  if (length > 1) ::MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
  return wide;
}

std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  return L"\"" + arg + L"\"";
}

bool Run(int argc, char** argv) {
  WSADATA data;
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return Fail("no Winsock");
  SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::listen(listener, 1) != 0) {
    return Fail("cannot listen on the loopback");
  }
  SOCKET caller = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (::connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return Fail("cannot connect the caller");
  }
  SOCKET line = ::accept(listener, nullptr, nullptr);
  ::closesocket(listener);
  if (line == INVALID_SOCKET) return Fail("no connection");
  // Only the BBS's end goes to the door.
  ::SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(reinterpret_cast<HANDLE>(line), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

  std::string dropFile = std::string(argv[1]) + "\\DOOR32.SYS";
  std::FILE* drop = std::fopen(dropFile.c_str(), "wb");
  if (drop == nullptr) return Fail("cannot write DOOR32.SYS");
  std::fprintf(drop,
               "2\r\n%llu\r\n38400\r\nTest BBS 1.0\r\n1\r\n%s\r\n%s\r\n10\r\n60\r\n1\r\n1\r\n",
               static_cast<unsigned long long>(line), argv[2], argv[2]);
  std::fclose(drop);
  ::SetEnvironmentVariableW(L"KORVAN_DROPFILE", Widen(dropFile.c_str()).c_str());

  std::wstring commandLine;
  for (int i = 3; i < argc; ++i) commandLine += (i > 3 ? L" " : L"") + Quoted(Widen(argv[i]));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION door{};
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &door)) {
    return Fail("cannot start the door");
  }

  std::string screen;
  bool menu = Await(caller, screen, "Version", std::chrono::seconds(30));
  std::size_t afterMenu = screen.size();
  // Screen 1 ends with the title banner written over it.
  bool screenOne = menu && Press(caller, '1') &&
                   Await(caller, screen, "Version", std::chrono::seconds(10), afterMenu);
  if (screenOne) Press(caller, 'x');
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Press(caller, 'Q');
  bool exitLine = Await(caller, screen, "now returning to", std::chrono::seconds(10));
  DWORD waited = ::WaitForSingleObject(door.hProcess, 20000);
  DWORD code = 1;
  if (waited != WAIT_OBJECT_0) {
    ::TerminateProcess(door.hProcess, 1);
  } else {
    ::GetExitCodeProcess(door.hProcess, &code);
  }
  std::printf("door32 session: menu %s, screen 1 %s, exit line %s, exit status %lu\n",
              menu ? "yes" : "no", screenOne ? "yes" : "no", exitLine ? "yes" : "no",
              static_cast<unsigned long>(code));

  // The line is the BBS's again: connected, and blocking as it was handed
  // over (a read waits for the byte the caller sends a little later).
  std::thread later([caller] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Press(caller, 'z');
  });
  char back = 0;
  auto start = Clock::now();
  int got = ::recv(line, &back, 1, 0);
  auto waitedFor = Clock::now() - start;
  later.join();
  bool blocking = got == 1 && back == 'z' && waitedFor >= std::chrono::milliseconds(200);
  std::printf("the BBS's line after the door: %s\n",
              blocking ? "connected and blocking" : "changed");
  ::closesocket(line);
  ::closesocket(caller);
  return menu && screenOne && exitLine && code == 0 && blocking;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: korvan-door32-bbs NODEDIR CALLER PROGRAM [ARGUMENT ...]\n");
    return 2;
  }
  return Run(argc, argv) ? 0 : 1;
}
