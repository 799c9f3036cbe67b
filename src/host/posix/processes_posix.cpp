// Child processes, private temporary directories and the requests to stop
// on POSIX hosts: posix_spawn, mkdtemp, a signalfd.

#include <signal.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host/platform.h"
#include "host/posix/descriptor.h"

extern char** environ;

namespace korvan::doorkit {
namespace {

// Also about how late Wait can notice a child's end, and how far it can overrun its timeout.
constexpr auto kWaitStep = std::chrono::milliseconds(5);

// This process's environment with `changes` set in it, as NAME=value
// strings.
std::vector<std::string> EnvironmentWith(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  // The map holds each name once. emplace keeps the first of duplicate entries, while the
  // assignment below lets `changes` win: PATH=/bin with a change of PATH to /opt gives the single
  // string PATH=/opt.
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    std::size_t equals = text.find('=');
    // An entry without a name is left out. The split is at the first '=', so A=b=c is the variable
    // A with the value b=c.
    if (equals == std::string_view::npos || equals == 0) continue;
    variables.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  for (const auto& [name, value] : changes) variables[name] = value;
  std::vector<std::string> strings;
  for (const auto& [name, value] : variables) strings.push_back(name + "=" + value);
  return strings;
}

// The signals that stop the listener.
sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
  return set;
}

}  // namespace

// Looks at least once, even with a timeout of 0. True means that the child was collected and the
// object no longer runs one; false leaves `code` untouched.
bool ChildProcess::Wait(std::chrono::milliseconds timeout, int& code) {
  if (!running()) return false;
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t done =
        Uninterrupted([&] { return ::waitpid(static_cast<pid_t>(id_), &status, WNOHANG); });
    // ECHILD means there is no such child left to wait for: it counts as ended, with its exit code
    // unknown.
    if (done == static_cast<pid_t>(id_) || (done < 0 && errno == ECHILD)) {
      // An exit with 3 gives 3. A child ended by a signal gives -1, as does one whose status could
      // not be had.
      code = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      // Once collected, the number may go to another process, so it must be forgotten before a
      // later Kill could signal it.
      id_ = kNone;
      return true;
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kWaitStep);
  }
}

void ChildProcess::Kill() {
  if (!running()) return;
  ::kill(static_cast<pid_t>(id_), SIGKILL);
  // This wait may block, as SIGKILL can be neither caught nor ignored. It collects the child,
  // which would otherwise remain as a zombie.
  int status = 0;
  (void)Uninterrupted([&] { return ::waitpid(static_cast<pid_t>(id_), &status, 0); });
  id_ = kNone;
}

HostError StartChildProcess(const ChildLaunch& launch, ChildProcess& child) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  // The posix_spawn family returns its error number instead of setting errno, so LastError() would
  // not do here.
  if (int failed = ::posix_spawn_file_actions_init(&actions); failed != 0) return HostError(failed);
  if (int failed = ::posix_spawnattr_init(&attributes); failed != 0) {
    ::posix_spawn_file_actions_destroy(&actions);
    return HostError(failed);
  }
  // dup2 leaves the copies open in the child though the originals are
  // close-on-exec; every other descriptor of ours is close-on-exec.
  ::posix_spawn_file_actions_adddup2(&actions, DescriptorOf(launch.input), STDIN_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, DescriptorOf(launch.output), STDOUT_FILENO);
  // Without a handle of its own for errors, the child writes to this process's standard error.
  if (launch.error.valid()) {
    ::posix_spawn_file_actions_adddup2(&actions, DescriptorOf(launch.error), STDERR_FILENO);
  }
  // A blocked or ignored signal stays so across an exec. StopRequests blocks the stop signals
  // here, so without the empty mask a child would not be stopped by SIGTERM. The process group of
  // its own keeps a terminal's Ctrl-C, sent to the foreground group, from the child.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults = StopSignals();
  sigaddset(&defaults, SIGPIPE);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setpgroup(&attributes, 0);
  ::posix_spawnattr_setflags(
      &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> args{launch.program};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  std::vector<std::string> env = EnvironmentWith(launch.environment);
  // These point into the strings of `args` and `env`, which must not change or move until
  // posix_spawn() has returned. Both lists end with a null pointer.
  std::vector<char*> argv, envp;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (std::string& variable : env) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  int failed =
      ::posix_spawn(&pid, launch.program.c_str(), &actions, &attributes, argv.data(), envp.data());
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return HostError(failed);
  // Reached only on success, so a failed start leaves `child` as it was. The handles in `launch`
  // are not closed here.
  child = ChildProcess();
  child.id_ = pid;
  return HostError();
}

HostError MakePrivateDirectory(std::string_view prefix, std::string& path) {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, so the pattern is never empty when its last character is
  // looked at. TMPDIR=/var/tmp and the prefix k- give /var/tmp/k-XXXXXX, whose X's mkdtemp()
  // replaces in place.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp");
  if (pattern.back() != '/') pattern += '/';
  pattern += std::string(prefix) + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return LastError();  // mode 0700
  path = pattern;
  return HostError();
}

// rmdir() refuses a directory that still has entries, so nothing in it can be lost.
HostError RemoveEmptyDirectory(const std::string& path) {
  return ::rmdir(path.c_str()) == 0 ? HostError() : LastError();
}

struct StopRequests::State {
  int fd = -1;
  sigset_t oldMask;
};

// The signals are blocked before the signalfd is made: a blocked signal stays pending until it is
// read, where an unblocked one would take its usual action. Threads inherit the mask at their
// start, so this object must be made before other threads.
StopRequests::StopRequests() {
  auto state = std::make_unique<State>();
  sigset_t stop = StopSignals();
  if (::pthread_sigmask(SIG_BLOCK, &stop, &state->oldMask) != 0) return;
  state->fd = ::signalfd(-1, &stop, SFD_NONBLOCK | SFD_CLOEXEC);
  if (state->fd < 0) {
    ::pthread_sigmask(SIG_SETMASK, &state->oldMask, nullptr);
    return;
  }
  // Set only after both steps worked. Otherwise state_ stays null: the handle is then invalid,
  // Take gives false and the destructor has nothing to undo.
  state_ = std::move(state);
}

StopRequests::~StopRequests() {
  if (!state_) return;
  (void)Take();  // a request taken in must not strike once it is unblocked
  ::close(state_->fd);
  ::pthread_sigmask(SIG_SETMASK, &state_->oldMask, nullptr);
}

// For waiting on only: the descriptor still belongs to this object, which closes it.
NativeHandle StopRequests::handle() const {
  return state_ ? HandleOfDescriptor(state_->fd) : NativeHandle();
}

// Reads until the non-blocking descriptor is empty, so one true may stand for several signals and
// the next call gives false unless another has come.
bool StopRequests::Take() {
  if (!state_) return false;
  signalfd_siginfo info;
  bool any = false;
  while (::read(state_->fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) any = true;
  return any;
}

}  // namespace korvan::doorkit
