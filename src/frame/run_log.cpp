/*
 * Writes the steps of a run as plain lines through the terminal, which puts the stamp before each.
 * Text streamed into notes() is gathered in Lines::overflow up to a line feed; Note then copies
 * the line to standard error, where that is a separate file, and hands it to Step. The stamping
 * callback holds the clock by reference, so the clock must live as long as the log.
 */
#include "frame/run_log.h"

#include <cstdio>

#include "context/run_context.h"

namespace korvan {
namespace {

// "2027-01-02 03:15:20 ".
std::string Stamp(const doorkit::DateTime& t) {
  char text[48];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u ", unsigned{t.year},
                unsigned{t.month}, unsigned{t.day}, unsigned{t.hour}, unsigned{t.minute},
                unsigned{t.second});
  return text;
}

}  // namespace

RunLog::RunLog(doorkit::Terminal& terminal, const doorkit::Clock& clock, std::ostream& errors,
               bool errorsAreTheLog)
    : terminal_(terminal), errors_(errors), errorsAreTheLog_(errorsAreTheLog) {
  terminal_.SetEmulation(doorkit::Emulation::kPlain);
  terminal_.StampLines([&clock] { return Stamp(clock.Now()); });
}

void RunLog::Step(std::string_view line) {
  terminal_.WriteData(line);
  terminal_.LineEnd();
}

std::string RunLog::Elapsed() const {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start_)
                      .count();
  char text[32];
  // Tenths are cut, not rounded: 1987 ms gives 1 and 987 / 100 = 9, so "1.9 s".
  std::snprintf(text, sizeof text, "%lld.%lld s", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000 / 100));
  return text;
}

void RunLog::Note(std::string_view line) {
  // Written before the prefix is cut off below, so that standard error gets the line whole.
  if (!errorsAreTheLog_) errors_ << line << '\n' << std::flush;
  if (line.starts_with(RunContext::kSysopLinePrefix)) {
    line.remove_prefix(RunContext::kSysopLinePrefix.size());
  }
  Step(line);
}

// No put area is ever set, so each character arrives here; text without its line feed waits in
// line_ and is not logged.
RunLog::Lines::int_type RunLog::Lines::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  if (ch == '\n') {
    log_.Note(line_);
    line_.clear();
  } else {
    line_ += ch;
  }
  return c;
}

}  // namespace korvan
