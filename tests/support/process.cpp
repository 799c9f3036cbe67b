/*
 * Forks a child whose three standard streams are pipes, feeds it the input, then gathers its
 * output and error until both reach their end or the timeout passes, and finally reaps it. A
 * requested reply is sent from inside that same loop, because it depends on the output gathered so
 * far.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace korvan::testing {

ProcessResult RunProcess(const ProcessOptions& options) {
  ProcessResult result;
  int in[2], out[2], err[2];
  // The copies dup2 makes lose O_CLOEXEC, so the program keeps descriptors 0, 1 and 2 but not the
  // original pipe ends. Otherwise it would hold the write end of its own input and never read its
  // end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    return result;
  }
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : options.env) envStrings.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    for (const auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::signal(SIGPIPE, SIG_IGN);
  std::size_t written = 0;
  // With SIGPIPE ignored, writing to a child that has gone returns -1 and ends this loop instead
  // of killing the test.
  while (written < options.input.size()) {
    ssize_t n = ::write(in[1], options.input.data() + written, options.input.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  if (!options.keepInputOpen && options.replyAfter.empty()) {
    ::close(in[1]);
    in[1] = -1;
  }
  bool replied = options.replyAfter.empty();
  bool outOpen = true, errOpen = true;
  char buffer[4096];
  while (outOpen || errOpen) {
    auto left = options.timeout - std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - start);
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    // poll skips a negative descriptor and sets its revents to 0, so a stream that has ended no
    // longer wakes the loop.
    pollfd fds[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
    int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        (i == 0 ? outOpen : errOpen) = false;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
    // Searches everything gathered so far, so text split between two reads is still found.
    if (!replied && result.out.find(options.replyAfter) != std::string::npos) {
      replied = true;
      ssize_t sent = ::write(in[1], options.reply.data(), options.reply.size());
      (void)sent;  // a program that is gone already gets no answer
      ::close(in[1]);
      in[1] = -1;
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (in[1] >= 0) ::close(in[1]);
  ::close(out[0]);
  ::close(err[0]);
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  // A child ended by a signal has no exit code and keeps the initial -1.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace korvan::testing
