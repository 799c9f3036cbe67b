#include "host/program_dir.h"

#include <algorithm>

#include "host/platform.h"

namespace korvan::doorkit {
namespace {

// The directory with '/' between its components and at its end. On a host
// with drive letters that also marks it as the host's own path (C:/KORVAN/),
// which no KORVAN_DRIVE_x takes for a DOS drive.
std::string HostDirectory(std::string dir) {
  std::replace_if(
      dir.begin(), dir.end(),
      [](char c) { return PathSeparators().find(c) != std::string_view::npos; }, '/');
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

std::string ProgramDir(const EnvLookup& env) {
  if (env) {
    if (auto home = env("KORVAN_HOME"); home && !home->empty()) return HostDirectory(*home);
  }
  std::string exe = ExecutablePath();
  std::size_t slash = exe.find_last_of(PathSeparators());
  return slash == std::string::npos ? "./" : HostDirectory(exe.substr(0, slash));
}

}  // namespace korvan::doorkit
