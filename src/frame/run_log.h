#pragma once
// The plain log of a command-line mode whose standard output is no terminal
// (a cron job's, a systemd service's, a file, a pipe): one line for each
// step, after the date and time, with the figures of the step, and every
// line for the sysop (run.diagnostics, run.alerts) in its place; no escape
// codes, no colours, no pause at the end. On a terminal the modes draw their
// screens instead.

#include <chrono>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "host/clock.h"
#include "terminal/terminal.h"

namespace korvan {

class RunLog {
 public:
  // Makes `terminal` (standard output's) a plain, stamped one. `errors` is
  // standard error; `errorsAreTheLog`: it is the same file as standard
  // output (`>>maint.log 2>&1`, a service's journal), so that nothing need
  // be written there twice.
  RunLog(doorkit::Terminal& terminal, const doorkit::Clock& clock, std::ostream& errors,
         bool errorsAreTheLog);
  // The terminal stamps no more lines (its clock may go before it).
  ~RunLog() { terminal_.StampLines({}); }
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // One step's line.
  void Step(std::string_view line);
  // For run.diagnostics and run.alerts: each line ("KORVAN: " and the text)
  // goes into the log without the "KORVAN: ", and to standard error as it is
  // unless that is the log.
  std::ostream& notes() { return notes_; }
  bool errorsAreTheLog() const { return errorsAreTheLog_; }
  // The time since the log began, "0.8 s".
  std::string Elapsed() const;

 private:
  class Lines : public std::streambuf {
   public:
    explicit Lines(RunLog& log) : log_(log) {}

   protected:
    int_type overflow(int_type c) override;

   private:
    RunLog& log_;
    std::string line_;
  };

  void Note(std::string_view line);

  doorkit::Terminal& terminal_;
  std::ostream& errors_;
  bool errorsAreTheLog_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  Lines lines_{*this};
  std::ostream notes_{&lines_};
};

}  // namespace korvan
