/*
 * Finds the program's directory, ending in a separator: a nonempty KORVAN_HOME wins, otherwise the
 * executable's path is cut after its last separator.
 */
#include "doorkit/program_dir.h"

#include "doorkit/platform.h"

namespace korvan::doorkit {
namespace {

std::string WithSlash(std::string dir) {
  if (dir.empty() || PathSeparators().find(dir.back()) == std::string_view::npos) dir += '/';
  return dir;
}

}  // namespace

std::string ProgramDir(const EnvLookup& env) {
  if (env) {
    if (auto home = env("KORVAN_HOME"); home && !home->empty()) return WithSlash(*home);
  }
  std::string exe = ExecutablePath();
  std::size_t slash = exe.find_last_of(PathSeparators());
  // "/opt/door/run" gives "/opt/door/"; a bare "run" gives "./".
  return slash == std::string::npos ? "./" : exe.substr(0, slash + 1);
}

}  // namespace korvan::doorkit
