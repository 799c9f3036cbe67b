// bench-measure: runs one command and reports what it cost.
//
//   bench-measure run -- CMD [ARG...]
//     CMD runs with standard input from /dev/null and standard output and
//     error to /dev/null. Prints one line:
//       wall_us=N user_us=N sys_us=N maxrss_kb=N status=N
//     wall_us from just before the fork to the child's end; user, sys and
//     peak resident memory are the child's own (wait4).
//
//   bench-measure until MARKER [--nth N] [--input TEXT] -- CMD [ARG...]
//     CMD runs with standard input from /dev/null (with --input from a pipe
//     that holds TEXT and stays open until the marker has come) and standard
//     output into a pipe. Prints
//       until_us=N status=N
//     the microseconds from just before the fork until the bytes of MARKER
//     have arrived on that pipe for the Nth time (1 by default; until_us=-1
//     when they never come). The rest of the output is read and dropped; a
//     command still running 10 s after the spawn is killed.
//
//   bench-measure read THREADS FILE...
//     Reads the files with pread() in blocks of 1 MB on THREADS threads, the
//     blocks of all files handed out in turn, and drops the bytes: the floor
//     of a scan that reads the same files on as many threads (run it under
//     "run" to time it as a command, start-up included, as cat is).
//
// Exit status 0 when the measurement was made, 2 on a usage or system error.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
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
      "       bench-measure until MARKER [--nth N] [--input TEXT] -- CMD [ARG...]\n"
      "       bench-measure read THREADS FILE...\n",
      stderr);
  return 2;
}

// Forks and executes argv; the child's standard input comes from stdinFd
// and its standard output goes to stdoutFd (/dev/null where they are -1).
pid_t Spawn(const std::vector<char*>& argv, int stdinFd, int stdoutFd) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  int null = ::open("/dev/null", O_RDWR);
  if (null < 0) ::_exit(127);
  ::dup2(stdinFd >= 0 ? stdinFd : null, 0);
  ::dup2(stdoutFd >= 0 ? stdoutFd : null, 1);
  ::dup2(null, 2);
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

int Until(std::string_view marker, int nth, std::string_view input,
          const std::vector<char*>& argv) {
  int out[2];
  int in[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0 || (!input.empty() && ::pipe2(in, O_CLOEXEC) != 0)) {
    std::perror("bench-measure: pipe");
    return 2;
  }
  // The input fits into the pipe: it waits there for the command.
  if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) {
    std::perror("bench-measure: write");
    return 2;
  }
  const auto start = Clock::now();
  pid_t pid = Spawn(argv, in[0], out[1]);
  ::close(out[1]);
  if (in[0] >= 0) ::close(in[0]);
  if (pid < 0) {
    std::perror("bench-measure: fork");
    return 2;
  }
  long long untilUs = -1;
  int seenTimes = 0;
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
    pollfd p{out[0], POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(Microseconds(left) / 1000 + 1));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    ssize_t got = ::read(out[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (untilUs >= 0) continue;
    seen.append(chunk, static_cast<std::size_t>(got));
    for (std::size_t at; untilUs < 0 && (at = seen.find(marker)) != std::string::npos;) {
      seen.erase(0, at + marker.size());
      if (++seenTimes == nth) {
        untilUs = Microseconds(Clock::now() - start);
        if (in[1] >= 0) ::close(in[1]);  // the caller goes
        in[1] = -1;
      }
    }
    if (seen.size() > marker.size()) seen.erase(0, seen.size() - marker.size());
  }
  ::close(out[0]);
  if (in[1] >= 0) ::close(in[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::printf("until_us=%lld status=%d%s\n", untilUs, ExitStatus(status),
              killed ? " killed=1" : "");
  return 0;
}

int Read(std::string_view threadsText, const std::vector<char*>& paths) {
  const int threads = std::atoi(std::string(threadsText).c_str());
  if (threads < 1) return Usage();
  constexpr std::size_t kBlock = 1 << 20;
  struct Block {
    int fd;
    off_t at;
  };
  std::vector<Block> blocks;
  std::vector<int> fds;
  for (char* path : paths) {
    if (path == nullptr) continue;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::perror(path);
      return 2;
    }
    fds.push_back(fd);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    for (off_t at = 0; at < size; at += static_cast<off_t>(kBlock)) blocks.push_back({fd, at});
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      std::vector<char> buffer(kBlock);
      for (std::size_t b; (b = next.fetch_add(1)) < blocks.size();) {
        if (::pread(blocks[b].fd, buffer.data(), kBlock, blocks[b].at) < 0) failed = true;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (int fd : fds) ::close(fd);
  return failed ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() >= 3 && args[0] == "read") {
    return Read(args[1], std::vector<char*>(argv + 3, argv + argc));
  }
  std::size_t dashes = 0;
  while (dashes < args.size() && args[dashes] != "--") ++dashes;
  if (dashes + 1 >= args.size()) return Usage();
  std::vector<char*> command(argv + 1 + dashes + 1, argv + argc);
  command.push_back(nullptr);
  if (dashes == 1 && args[0] == "run") return Run(command);
  if (dashes >= 2 && args[0] == "until") {
    int nth = 1;
    std::string_view input;
    for (std::size_t a = 2; a + 1 < dashes; a += 2) {
      if (args[a] == "--nth") {
        nth = std::atoi(std::string(args[a + 1]).c_str());
      } else if (args[a] == "--input") {
        input = args[a + 1];
      } else {
        return Usage();
      }
    }
    if (dashes % 2 != 0 || nth < 1) return Usage();
    return Until(args[1], nth, input, command);
  }
  return Usage();
}
