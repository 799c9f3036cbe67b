#pragma once
// Tables, settings and a virtual terminal for the screen tests: a screen is
// drawn over a blank screen and the test reads what a caller sees.

#include <gtest/gtest.h>

#include <string>

#include "host/clock.h"
#include "screens/screens.h"
#include "terminal/terminal.h"
#include "terminal/virtual_terminal.h"

namespace korvan::testing {

// Distinct colours, so that every mark can be told apart.
constexpr std::uint8_t kText = 7;
constexpr std::uint8_t kBest = 14;
constexpr std::uint8_t kLow = 12;
constexpr std::uint8_t kBack = 1;
constexpr std::uint8_t kDateBack = 4;

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() : clock_(doorkit::DateTime{2024, 3, 10, 0, 12, 0, 0, 0}) {
    settings_.textColor = kText;
    settings_.bestValueColor = kBest;
    settings_.lowValueColor = kLow;
    settings_.backgroundColor = kBack;
    settings_.dateBackgroundColor = kDateBack;
    SetStartValues(stats_);
  }

  // Draws the screen of `key` and returns what the caller sees.
  VirtualTerminal Show(char key, doorkit::Emulation emulation = doorkit::Emulation::kAnsi) {
    doorkit::StringSink sink;
    doorkit::Terminal terminal(sink, emulation);
    const RunContext run = Run();
    const ScreenContext context{
        settings_, stats_, system_, standing_, hasCaller_ ? &run.caller : nullptr, run};
    EXPECT_TRUE(ShowStatisticsScreen(key, context, terminal)) << key;
    bytes_ = sink.bytes();
    VirtualTerminal vt;
    vt.Feed(bytes_);
    return vt;
  }

  // The run of the screens: the fixed clock, the time zone, the caller.
  RunContext Run() const {
    RunContext run;
    run.clock = &clock_;
    run.tzOffset = tzOffset_;
    run.caller.name = callerName_;
    return run;
  }

  Settings settings_;
  Statistics stats_;
  ProBoardSystem system_;
  CallerStanding standing_;
  std::string callerName_ = "Jane Caller";
  doorkit::FixedClock clock_;
  std::int16_t tzOffset_ = 0;
  bool hasCaller_ = true;
  std::string bytes_;  // what the last Show sent
};

}  // namespace korvan::testing
