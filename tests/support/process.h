#pragma once
// Runs a program as a child process with a given environment, working
// directory and standard input, and collects what it writes.

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "host/platform.h"

namespace korvan::testing {

struct ProcessResult {
  int exitCode = -1;  // -1 when it was killed
  bool timedOut = false;
  std::string out;  // standard output
  std::string err;  // standard error (a Windows program's CR LF line ends read as LF)
  std::chrono::milliseconds elapsed{0};
};

struct ProcessOptions {
  std::vector<std::string> args;           // args[0] is the program
  std::map<std::string, std::string> env;  // the whole environment
  std::string cwd;                         // empty: the test's own
  std::string input;                       // written to standard input, then closed
  bool keepInputOpen = false;              // leave standard input open until the end
  // Once standard output holds `replyAfter` (when not empty), `reply` is
  // written to standard input, which is then closed: a caller who answers
  // a screen and hangs up. Standard input stays open until then.
  std::string replyAfter;
  std::string reply;
  // Long enough for a run under Wine on a busy machine; a run that hangs is
  // killed then (timedOut).
  std::chrono::milliseconds timeout{30000};
};

ProcessResult RunProcess(const ProcessOptions& options);

// A plain text that a child wrote in the host's line ends (CR LF on
// Windows) with LF line ends, as on POSIX: what the plain log and CHECK
// write, for comparing. Screens keep their CR LF on every host; they are
// not for this.
inline std::string WithLf(const std::string& text) {
  std::string lf;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' &&
        doorkit::HostLineEnd() == "\r\n") {
      continue;
    }
    lf.push_back(text[i]);
  }
  return lf;
}

}  // namespace korvan::testing
