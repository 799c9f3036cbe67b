// korvan-demo-bbs: writes the demo ProBoard tree and prints how to use it.

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "demo_bbs.h"
#include "host/platform.h"

// Exit codes: 2 for a command line that cannot be parsed, 1 when the tree cannot be generated, 0
// after success or a request for help. Errors go to stderr, so stdout carries just the help or the
// results.
int main(int argc, char** argv) {
  using namespace korvan::demo;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  DemoOptions options;
  bool todayGiven = false;
  bool helpWanted = false;
  if (korvan::Status s = ParseDemoOptions(args, options, todayGiven, helpWanted); !s.ok()) {
    std::fprintf(stderr, "korvan-demo-bbs: %s\n%s", s.message().c_str(), DemoUsage().c_str());
    return 2;
  }
  if (helpWanted) {
    std::fputs(DemoUsage().c_str(), stdout);
    return 0;
  }
  if (!todayGiven) {
    // Without --today the log ends now, in local time.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    korvan::doorkit::LocalTimeOf(now, local);
    // std::tm counts years from 1900 and months from 0, so tm_year 97 with tm_mon 0 becomes
    // January 1997.
    options.today = CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    // Seconds since local midnight: 13:05:09 gives 46800 + 300 + 9 = 47109.
    options.todayEndSecond = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  }
  std::error_code ec;
  // The error_code overload does not throw; if the path cannot be made absolute, it stays as it
  // was given.
  const std::filesystem::path absolute = std::filesystem::absolute(options.out, ec);
  if (!ec) options.out = absolute.lexically_normal();
  // A path that ends in a separator has an empty file name, and its parent is the same directory
  // without the separator: /tmp/demo/ becomes /tmp/demo.
  if (!options.out.empty() && !options.out.has_filename()) options.out = options.out.parent_path();

  // The steady clock keeps the elapsed time right even if the system clock is set during the run.
  const auto started = std::chrono::steady_clock::now();
  DemoSummary summary;
  if (korvan::Status s = GenerateDemoBbs(options, summary); !s.ok()) {
    std::fprintf(stderr, "korvan-demo-bbs: %s\n", s.message().c_str());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%s: %lld users, %lld calls on %d nodes, %lld indexed files (%.2f s)\n",
              summary.bbsName.c_str(), static_cast<long long>(summary.users),
              static_cast<long long>(summary.calls), summary.nodes,
              static_cast<long long>(summary.indexedFiles), seconds);
  std::printf("sysop: %s\nco-sysops: %s\nbirthday today: %s\ndemo caller: %s\n",
              summary.sysopName.c_str(), summary.staffNames.c_str(),
              summary.birthdayTodayName.c_str(), summary.demoCallerName.c_str());
  if (!options.dropfileDir.empty()) {
    std::printf("drop file: %s\n", (options.dropfileDir / "DOOR32.SYS").string().c_str());
  }
  std::printf("PROBOARD=%s\nKORVAN_DRIVE_D=%s\n", summary.proboardDir.string().c_str(),
              summary.driveD.string().c_str());
  return 0;
}
