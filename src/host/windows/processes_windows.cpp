// Child processes, private temporary directories and the requests to stop
// on Windows: CreateProcessW with the standard handles given, a directory
// with an access list of its own, the console's control handler.

#include <windows.h>
#include <winsock2.h>
// After windows.h, whose types it uses.
#include <sddl.h>

#include <atomic>
#include <cerrno>
#include <cwctype>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "host/platform.h"
#include "host/windows/native_handle.h"
#include "host/windows/win32.h"

namespace korvan::doorkit {
namespace {

HANDLE ProcessOf(std::intptr_t id) { return reinterpret_cast<HANDLE>(id); }

// Environment names are compared without regard to case on Windows.
struct NameOrder {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
  }
};

// This process's environment block with `changes` set in it, sorted as
// Windows keeps it.
std::wstring EnvironmentBlockWith(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::map<std::wstring, std::wstring, NameOrder> variables;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      std::wstring_view text(entry);
      // Names such as "=C:" (a drive's directory) begin with '='.
      std::size_t equals = text.find(L'=', 1);
      if (equals == std::wstring_view::npos) continue;
      variables.emplace(std::wstring(text.substr(0, equals)),
                        std::wstring(text.substr(equals + 1)));
    }
    ::FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : changes) variables[Widen(name)] = Widen(value);
  std::wstring out;
  for (const auto& [name, value] : variables) out += name + L"=" + value + L'\0';
  out += L'\0';
  return out;
}

// The security descriptor of a directory that only the user of this process
// may use, and that inherits nothing from the directory above.
bool OwnerOnly(PSECURITY_DESCRIPTOR& descriptor) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  bool ok = size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  ::CloseHandle(token);
  if (!ok) return false;
  LPWSTR sid = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
    return false;
  }
  std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")";
  ::LocalFree(sid);
  return ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr) != 0;
}

// The control handler is called on a thread of its own and without any
// context: the one StopRequests that takes the events is known to it here.
struct ActiveStop {
  std::mutex mutex;
  StopRequests::State* state = nullptr;
};

ActiveStop& Active() {
  static ActiveStop active;
  return active;
}

// How long the handler of a closed window or a shutdown holds the system off
// while the program ends; the system allows about five seconds.
constexpr DWORD kCloseGrace = 4500;

}  // namespace

std::wstring QuotedArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

std::mutex& InheritanceLock() {
  static std::mutex lock;
  return lock;
}

bool ChildProcess::Wait(std::chrono::milliseconds timeout, int& code) {
  if (!running()) return false;
  HANDLE process = ProcessOf(id_);
  if (::WaitForSingleObject(process, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return false;
  }
  DWORD status = 0;
  code = ::GetExitCodeProcess(process, &status) ? static_cast<int>(status) : -1;
  ::CloseHandle(process);
  id_ = kNone;
  return true;
}

void ChildProcess::Kill() {
  if (!running()) return;
  HANDLE process = ProcessOf(id_);
  ::TerminateProcess(process, 1);
  ::WaitForSingleObject(process, INFINITE);
  ::CloseHandle(process);
  id_ = kNone;
}

HostError StartChildProcess(const ChildLaunch& launch, ChildProcess& child) {
  std::wstring program = Widen(launch.program);
  for (wchar_t& c : program) {
    if (c == L'/') c = L'\\';
  }
  std::wstring commandLine = QuotedArgument(program);
  for (const std::string& arg : launch.args) commandLine += L" " + QuotedArgument(Widen(arg));
  std::wstring environment = EnvironmentBlockWith(launch.environment);

  HANDLE handles[3] = {
      HandleOf(launch.input), HandleOf(launch.output),
      launch.error.valid() ? HandleOf(launch.error) : ::GetStdHandle(STD_ERROR_HANDLE)};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = handles[0];
  startup.hStdOutput = handles[1];
  startup.hStdError = handles[2];
  PROCESS_INFORMATION process{};
  BOOL started = FALSE;
  DWORD error = 0;
  {
    // Only these handles are inheritable while the child starts; the flags
    // they had are put back.
    std::lock_guard<std::mutex> lock(InheritanceLock());
    DWORD flags[3] = {};
    for (int i = 0; i < 3; ++i) {
      if (handles[i] == nullptr || handles[i] == INVALID_HANDLE_VALUE) continue;
      ::GetHandleInformation(handles[i], &flags[i]);
      ::SetHandleInformation(handles[i], HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                               CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                               nullptr, &startup, &process);
    error = ::GetLastError();
    for (int i = 0; i < 3; ++i) {
      if (handles[i] == nullptr || handles[i] == INVALID_HANDLE_VALUE) continue;
      ::SetHandleInformation(handles[i], HANDLE_FLAG_INHERIT, flags[i] & HANDLE_FLAG_INHERIT);
    }
  }
  if (!started) return HostError(ErrnoOf(error));
  ::CloseHandle(process.hThread);
  child = ChildProcess();
  child.id_ = reinterpret_cast<std::intptr_t>(process.hProcess);
  return HostError();
}

HostError MakePrivateDirectory(std::string_view prefix, std::string& path) {
  wchar_t base[MAX_PATH + 1];
  DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
  if (length == 0 || length > MAX_PATH) return LastError();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!OwnerOnly(descriptor)) return LastError();
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  std::random_device random;
  HostError result(EEXIST);
  for (int tries = 0; tries < 100 && result.number() == EEXIST; ++tries) {
    wchar_t tail[32];
    ::wsprintfW(tail, L"%08lx", static_cast<unsigned long>(random()));
    std::wstring wide = std::wstring(base, length) + Widen(prefix) + tail;
    if (::CreateDirectoryW(wide.c_str(), &attributes)) {
      path = Narrow(wide);
      for (char& c : path) {
        if (c == '\\') c = '/';
      }
      result = HostError();
    } else {
      result = LastError();
    }
  }
  ::LocalFree(descriptor);
  return result;
}

HostError RemoveEmptyDirectory(const std::string& path) {
  return ::RemoveDirectoryW(Widen(path).c_str()) ? HostError() : LastError();
}

struct StopRequests::State {
  SocketHandle reader;
  SocketHandle writer;
  HANDLE finished = nullptr;  // manual reset: the program is through with its end
  std::atomic<int> handling{0};

  static BOOL WINAPI Handler(DWORD type) {
    State* state = nullptr;
    {
      ActiveStop& active = Active();
      std::lock_guard<std::mutex> lock(active.mutex);
      state = active.state;
      if (state != nullptr) ++state->handling;
    }
    if (state == nullptr) return FALSE;
    const char byte = 1;
    ::send(SocketOf(state->writer.get()), &byte, 1, 0);
    // The system ends the program as soon as the handler returns from these.
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
      ::WaitForSingleObject(state->finished, kCloseGrace);
    }
    --state->handling;
    return TRUE;
  }
};

StopRequests::StopRequests() {
  auto state = std::make_unique<State>();
  if (!ConnectedSocketPair(state->reader, state->writer).ok()) return;
  state->finished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (state->finished == nullptr) return;
  ActiveStop& active = Active();
  std::lock_guard<std::mutex> lock(active.mutex);
  if (active.state != nullptr || !::SetConsoleCtrlHandler(&State::Handler, TRUE)) {
    ::CloseHandle(state->finished);
    return;
  }
  active.state = state.get();
  state_ = std::move(state);
}

StopRequests::~StopRequests() {
  if (!state_) return;
  {
    ActiveStop& active = Active();
    std::lock_guard<std::mutex> lock(active.mutex);
    active.state = nullptr;
  }
  ::SetConsoleCtrlHandler(&State::Handler, FALSE);
  ::SetEvent(state_->finished);
  while (state_->handling.load() > 0) ::Sleep(1);
  ::CloseHandle(state_->finished);
}

NativeHandle StopRequests::handle() const { return state_ ? state_->reader.get() : NativeHandle(); }

bool StopRequests::Take() {
  if (!state_) return false;
  char buffer[16];
  bool any = false;
  std::size_t got = 0;
  while (ReceiveFromSocket(state_->reader.get(), buffer, sizeof buffer, got).ok() && got > 0) {
    any = true;
  }
  return any;
}

}  // namespace korvan::doorkit
