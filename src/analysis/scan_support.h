#pragma once
// What every scan shares: the progress line (and base/saturate.h, the
// counters of fixed-width fields that stop at their maximum).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/saturate.h"
#include "base/status.h"
#include "terminal/terminal.h"

namespace korvan {

// What a scan returns when the door session behind its terminal has ended
// during it (a hang-up, the caller's time up): the scan is given up at once,
// its tables are not saved, and the frame ends the session.
Status AnalysisAbandoned();

// A scan's progress line on its own screen row: the label, the record count
// in 6 columns and the closing text, then the running record number at
// column 30. On a plain terminal (a log) the scan has one line instead, the
// file's name and its record count. Start and Show also serve the door session behind the terminal
// (Terminal::KeepAlive), so that a caller who hangs up during a fresh
// analysis ends it within a second; they return false when the session has
// ended, and the scan then returns AnalysisAbandoned().
class ProgressLine {
 public:
  // `file`: the name of the file scanned, as ProBoard names it (USERS.BBS).
  ProgressLine(doorkit::Terminal& terminal, int row, std::string_view file)
      : terminal_(terminal), row_(row), file_(file) {}
  [[nodiscard]] bool Start(std::string_view label, std::uint64_t count, std::string_view closing);
  [[nodiscard]] bool Show(std::uint64_t number);

  // Whether record number i is one to show: every tenth up to 10000, then
  // every thousandth (no one reads faster; the figures shown stay those of
  // every tenth record).
  static bool IsShown(std::uint64_t i) {
    return i % 10 == 0 && (i <= kEveryTenthUpTo || i % 1000 == 0);
  }

 private:
  static constexpr std::uint64_t kEveryTenthUpTo = 10000;

  bool Plain() const { return terminal_.emulation() == doorkit::Emulation::kPlain; }

  doorkit::Terminal& terminal_;
  int row_;
  std::string_view file_;
};

}  // namespace korvan
