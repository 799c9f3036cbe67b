// RunProcess on Windows: CreateProcessW with pipes for the three standard
// handles, read by a thread each so that neither fills up and stalls the
// child.

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/windows/win32.h"
#include "support/process.h"

namespace korvan::testing {
namespace {

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  int length =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  return wide;
}

// Reads standard output or error to its end. On standard output, once
// `replyAfter` has come, `reply` is written to the child's standard input
// `input`, which is then closed.
void ReadAll(HANDLE pipe, std::string& into, const ProcessOptions* replying, HANDLE input) {
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    into.append(buffer, got);
    if (replying != nullptr && into.find(replying->replyAfter) != std::string::npos) {
      DWORD written = 0;
      ::WriteFile(input, replying->reply.data(), static_cast<DWORD>(replying->reply.size()),
                  &written, nullptr);
      ::CloseHandle(input);
      replying = nullptr;
    }
  }
  if (replying != nullptr) ::CloseHandle(input);
}

}  // namespace

ProcessResult RunProcess(const ProcessOptions& options) {
  ProcessResult result;
  if (options.args.empty()) return result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
  if (!::CreatePipe(&inRead, &inWrite, &inherit, 0)) return result;
  ::CreatePipe(&outRead, &outWrite, &inherit, 0);
  ::CreatePipe(&errRead, &errWrite, &inherit, 0);
  for (HANDLE own : {inWrite, outRead, errRead})
    ::SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0);

  std::wstring program = Widen(options.args[0]);
  for (wchar_t& c : program) {
    if (c == L'/') c = L'\\';
  }
  std::wstring commandLine = doorkit::QuotedArgument(program);
  for (std::size_t i = 1; i < options.args.size(); ++i) {
    commandLine += L" " + doorkit::QuotedArgument(Widen(options.args[i]));
  }
  // The whole environment as given, sorted as Windows keeps it, and the
  // system's own variables, without which a program cannot even start its
  // sockets.
  std::map<std::wstring, std::wstring> variables;
  for (const auto& [name, value] : options.env) variables[Widen(name)] = Widen(value);
  for (const wchar_t* system : {L"SystemRoot", L"windir", L"TEMP", L"TMP"}) {
    wchar_t value[1024];
    DWORD length = ::GetEnvironmentVariableW(system, value, 1024);
    if (length > 0 && length < 1024 && !variables.count(system)) variables[system] = value;
  }
  std::wstring block;
  for (const auto& [name, value] : variables) block += name + L"=" + value + L'\0';
  block += L'\0';
  std::wstring cwd = Widen(options.cwd);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  auto start = std::chrono::steady_clock::now();
  // Wine under a heavy load now and then fails to start a process at all;
  // a second try starts it, and a third failure is told on standard error.
  BOOL started = FALSE;
  DWORD startError = 0;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                               CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(),
                               cwd.empty() ? nullptr : cwd.c_str(), &startup, &process);
    if (!started) startError = ::GetLastError();
  }
  for (HANDLE theirs : {inRead, outWrite, errWrite}) ::CloseHandle(theirs);
  if (!started) {
    for (HANDLE own : {inWrite, outRead, errRead}) ::CloseHandle(own);
    result.err = "the process could not be started: Windows error " + std::to_string(startError);
    return result;
  }
  DWORD written = 0;
  ::WriteFile(inWrite, options.input.data(), static_cast<DWORD>(options.input.size()), &written,
              nullptr);
  const bool replying = !options.replyAfter.empty();
  std::thread outReader(ReadAll, outRead, std::ref(result.out), replying ? &options : nullptr,
                        inWrite);
  std::thread errReader(ReadAll, errRead, std::ref(result.err), nullptr, nullptr);
  if (replying) {
    inWrite = nullptr;  // the reader closes it once it has answered
  } else if (!options.keepInputOpen) {
    ::CloseHandle(inWrite);
    inWrite = nullptr;
  }
  DWORD waited =
      ::WaitForSingleObject(process.hProcess, static_cast<DWORD>(options.timeout.count()));
  if (waited != WAIT_OBJECT_0) {
    result.timedOut = true;
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, INFINITE);
  }
  outReader.join();
  errReader.join();
  if (inWrite != nullptr) ::CloseHandle(inWrite);
  ::CloseHandle(outRead);
  ::CloseHandle(errRead);
  DWORD code = 0;
  if (!result.timedOut && ::GetExitCodeProcess(process.hProcess, &code)) {
    result.exitCode = static_cast<int>(code);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  // Standard error is a text stream on Windows, whose line ends are CR LF.
  std::string err;
  for (std::size_t i = 0; i < result.err.size(); ++i) {
    if (result.err[i] == '\r' && i + 1 < result.err.size() && result.err[i + 1] == '\n') continue;
    err.push_back(result.err[i]);
  }
  result.err = std::move(err);
  return result;
}

}  // namespace korvan::testing
