// bench-measure: runs one command and reports what it cost.
//
//   bench-measure run -- CMD [ARG...]
//     CMD runs with standard input from /dev/null and standard output and
//     error to /dev/null. Prints one line:
//       wall_us=N user_us=N sys_us=N maxrss_kb=N status=N
//     wall_us from just before the fork to the child's end; user, sys and
//     peak resident memory are the child's own (wait4).
//
//   bench-measure until MARKER -- CMD [ARG...]
//     CMD runs with standard input from /dev/null and standard output into a
//     pipe. Prints
//       until_us=N status=N
//     the microseconds from just before the fork until the bytes of MARKER
//     have arrived on that pipe (until_us=-1 when they never come). The rest
//     of the output is read and dropped; a command still running 10 s after
//     the spawn is killed.
//
// Exit status 0 when the measurement was made, 2 on a usage or system error.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kGiveUpAfter = std::chrono::seconds(10);

long long Microseconds(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

long long Microseconds(const timeval& tv) {
  return static_cast<long long>(tv.tv_sec) * 1000000LL + tv.tv_usec;
}

int Usage() {
  std::fputs(
      "usage: bench-measure run -- CMD [ARG...]\n"
      "       bench-measure until MARKER -- CMD [ARG...]\n",
      stderr);
  return 2;
}

// Forks and executes argv; the child's standard output goes to stdoutFd.
pid_t Spawn(const std::vector<char*>& argv, int stdoutFd, int closeInChild) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  int null = ::open("/dev/null", O_RDWR);
  if (null < 0) ::_exit(127);
  ::dup2(null, 0);
  ::dup2(stdoutFd >= 0 ? stdoutFd : null, 1);
  ::dup2(null, 2);
  if (closeInChild >= 0) ::close(closeInChild);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

int ExitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int Run(const std::vector<char*>& argv) {
  const auto start = Clock::now();
  pid_t pid = Spawn(argv, -1, -1);
  if (pid < 0) {
    std::perror("bench-measure: fork");
    return 2;
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("bench-measure: wait4");
      return 2;
    }
  }
  const auto end = Clock::now();
  std::printf("wall_us=%lld user_us=%lld sys_us=%lld maxrss_kb=%ld status=%d\n",
              Microseconds(end - start), Microseconds(usage.ru_utime), Microseconds(usage.ru_stime),
              usage.ru_maxrss, ExitStatus(status));
  return 0;
}

int Until(std::string_view marker, const std::vector<char*>& argv) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    std::perror("bench-measure: pipe");
    return 2;
  }
  const auto start = Clock::now();
  pid_t pid = Spawn(argv, fds[1], fds[0]);
  ::close(fds[1]);
  if (pid < 0) {
    std::perror("bench-measure: fork");
    return 2;
  }
  long long untilUs = -1;
  std::string seen;  // the output so far, less what cannot start the marker
  char chunk[4096];
  bool killed = false;
  for (;;) {
    const auto left = kGiveUpAfter - (Clock::now() - start);
    if (left <= Clock::duration::zero()) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(Microseconds(left) / 1000 + 1));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    ssize_t got = ::read(fds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (untilUs >= 0) continue;
    seen.append(chunk, static_cast<std::size_t>(got));
    if (seen.find(marker) != std::string::npos) {
      untilUs = Microseconds(Clock::now() - start);
      seen.clear();
    } else if (seen.size() > marker.size()) {
      seen.erase(0, seen.size() - marker.size());
    }
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::printf("until_us=%lld status=%d%s\n", untilUs, ExitStatus(status),
              killed ? " killed=1" : "");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::size_t dashes = 0;
  while (dashes < args.size() && args[dashes] != "--") ++dashes;
  if (dashes + 1 >= args.size()) return Usage();
  std::vector<char*> command(argv + 1 + dashes + 1, argv + argc);
  command.push_back(nullptr);
  if (dashes == 1 && args[0] == "run") return Run(command);
  if (dashes == 2 && args[0] == "until") return Until(args[1], command);
  return Usage();
}
