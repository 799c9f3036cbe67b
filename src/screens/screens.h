#pragma once
#include "analysis/proboard_files.h"
#include "doorkit/clock.h"
#include "doorkit/door.h"
#include "doorkit/terminal.h"
#include "frame/settings.h"
#include "store/statistics.h"
namespace korvan {
struct ScreenContext { const Settings& settings; Statistics& stats; const ProBoardSystem& system; const CallerStanding& standing; std::string callerName; doorkit::CallerCounters callerCounters; const doorkit::Clock& clock; std::int16_t tzOffset; };
[[nodiscard]] bool ShowStatisticsScreen(char key, ScreenContext& context, doorkit::Terminal& terminal);
}
