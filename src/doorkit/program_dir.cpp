#include "doorkit/program_dir.h"

#include <unistd.h>

#include <vector>

namespace korvan::doorkit {
namespace {

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

std::string ProgramDir(const EnvLookup& env) {
  if (env) {
    if (auto home = env("KORVAN_HOME"); home && !home->empty()) return WithSlash(*home);
  }
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return "./";
    if (static_cast<std::size_t>(n) < buffer.size()) {
      std::string exe(buffer.data(), static_cast<std::size_t>(n));
      std::size_t slash = exe.rfind('/');
      return slash == std::string::npos ? "./" : exe.substr(0, slash + 1);
    }
    buffer.resize(buffer.size() * 2);  // cut off: try again with more room
  }
}

}  // namespace korvan::doorkit
