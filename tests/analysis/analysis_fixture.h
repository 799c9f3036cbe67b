/*
 * Holds what an analysis run reads and fills. A test writes its data files, adjusts run or
 * settings, passes Input() and Results() to the analysis, and then checks the tables, the
 * diagnostics and the bytes in sink.
 */
#pragma once
// A ProBoard tree in a temporary directory with a run context, a terminal
// writing into a string and diagnostics collected, for the analysis tests.

#include <cstdlib>
#include <sstream>
#include <string>

#include "analysis/analysis.h"
#include "host/clock.h"
#include "support/real_data.h"
#include "support/temp_dir.h"
#include "terminal/terminal.h"

namespace korvan::testing {

inline doorkit::DateTime Date(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
  doorkit::DateTime d;
  d.year = year;
  d.month = month;
  d.day = day;
  return d;
}

// Finds no variable at all, so the environment of the machine running the tests has no influence.
inline doorkit::EnvLookup NoEnvironment() {
  return [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
}

struct AnalysisFixture {
  // The default day is fixed and goes to both the clock and runDate, so results that depend on the
  // date stay the same.
  explicit AnalysisFixture(doorkit::DateTime today = Date(2026, 3, 28))
      : clock(today), terminal(sink, doorkit::Emulation::kAnsi) {
    run.mode = RunMode::kMaint;
    run.programDir = dir.dir();
    run.proboardDir = dir.path() + "/pb";
    run.userFileDir = dir.path() + "/users";
    run.runDate = today;
    run.env = NoEnvironment();
    // These pointers lead to this fixture's own members. After copying run into another fixture
    // they still point here, so a test must set diagnostics again to collect the notes separately.
    run.clock = &clock;
    run.diagnostics = &diagnostics;
    SetStartValues(stats);
  }

  // The fixture's state as the analysis takes it.
  AnalysisInput Input() const { return {run, settings, exclude}; }
  AnalysisResults Results() { return {system, stats, standing}; }

  void WriteProBoard(std::string_view name, std::string_view contents) {
    dir.Write("pb/" + std::string(name), contents);
  }
  void WriteUsers(std::string_view name, std::string_view contents) {
    dir.Write("users/" + std::string(name), contents);
  }

  TempDir dir;
  doorkit::FixedClock clock;
  RunContext run;
  std::ostringstream diagnostics;
  // Must stay declared before terminal: members are built in this order, and terminal is
  // constructed with sink.
  doorkit::StringSink sink;
  doorkit::Terminal terminal;
  Settings settings;
  ProBoardSystem system;
  Statistics stats;
  CallerStanding standing;
  ExcludeTable exclude;
};

inline std::string Repeat(const std::string& record, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += record;
  return out;
}

}  // namespace korvan::testing
