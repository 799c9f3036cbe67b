#pragma once
// What the fuzz targets share: a scratch directory of the fuzzing process
// (on /dev/shm when it is there, else TMPDIR or /tmp), removed at exit, and
// a run of the analysis pointed at it.

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis.h"
#include "host/clock.h"
#include "store/statistics.h"
#include "terminal/terminal.h"

namespace korvan::fuzz {

class ScratchDir {
 public:
  ScratchDir() {
    std::string base = "/dev/shm";
    std::error_code ec;
    if (!std::filesystem::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0) {
      const char* tmp = std::getenv("TMPDIR");
      base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    }
    std::string pattern = base + "/korvan-fuzz-" + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) std::abort();
    path_ = buffer.data();
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory with a trailing '/'.
  std::string dir() const { return path_ + "/"; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The scratch directory of this process, made at the first call. The one
// object a target keeps between inputs; it is never changed after it is made.
inline const ScratchDir& Scratch() {
  static const ScratchDir dir;
  return dir;
}

// Empties a directory below the scratch directory (made if need be) and
// returns its path with a trailing '/'.
inline std::string FreshDir(std::string_view name) {
  std::filesystem::path dir = std::filesystem::path(Scratch().path()) / std::string(name);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  std::filesystem::create_directories(dir, ignored);
  return dir.string() + "/";
}

inline void WriteFile(const std::string& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits an input into parts at each occurrence of `separator`; the parts
// are the files of a multi-file target.
inline std::vector<std::string_view> Split(std::string_view input, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t at = input.find(separator);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + separator.size());
  }
  parts.push_back(input);
  return parts;
}

// A ProBoard tree as the tree targets take it: the parts of the input
// between "\xff\xfeFILE" marks are these files, in this order.
inline constexpr std::array<const char*, 13> kTreeFiles = {
    "CONFIG.PRO",  "LIMITS.PRO",  "TIMELOG.PRO", "AKA.PRO",     "FGROUPS.PB",
    "FILECFG.PRO", "FILESIDX.PB", "MGROUPS.PB",  "MSGAREAS.PB", "MESSAGES.PB",
    "BINLOG.PB",   "USERS.BBS",   "USERSPB.BBS"};

// Writes the tree of `input` into `dir` (a missing part leaves its file
// away); returns the number of parts.
inline std::size_t WriteTree(const std::string& dir, std::string_view input) {
  const std::vector<std::string_view> parts = Split(input, std::string_view("\xff\xfe"
                                                                            "FILE",
                                                                            6));
  for (std::size_t i = 0; i < parts.size() && i < kTreeFiles.size(); ++i) {
    WriteFile(dir + kTreeFiles[i], parts[i]);
  }
  return parts.size();
}

inline doorkit::DateTime FuzzDate() {
  doorkit::DateTime d;
  d.year = 2026;
  d.month = 3;
  d.day = 28;
  d.dayOfWeek = 6;
  d.hour = 12;
  return d;
}

// One analysis run over a ProBoard tree at `dir` (the ProBoard directory and
// the user-file directory both), in MAINT mode with the diagnostics kept.
struct AnalysisRun {
  explicit AnalysisRun(const std::string& dir)
      : clock(FuzzDate()), terminal(sink, doorkit::Emulation::kAnsi) {
    run.mode = RunMode::kMaint;
    run.programDir = dir;
    run.proboardDir = dir;
    run.userFileDir = dir;
    run.runDate = FuzzDate();
    run.env = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    run.clock = &clock;
    run.diagnostics = &diagnostics;
    settings.yearSetting = 26;
    settings.excludeSecurity = 100;
    SetStartValues(stats);
  }

  // The run's state as the analysis takes it.
  AnalysisInput Input() const { return {run, settings, exclude}; }
  AnalysisResults Results() { return {system, stats, standing}; }

  doorkit::FixedClock clock;
  RunContext run;
  std::ostringstream diagnostics;
  doorkit::StringSink sink;
  doorkit::Terminal terminal;
  Settings settings;
  ProBoardSystem system;
  Statistics stats;
  CallerStanding standing;
  ExcludeTable exclude;
};

// Stops the fuzzer with a finding when a property fails.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

// The ranked tables stay in their order whatever the data: the top lists
// with the first place in entry 15, the absence list likewise with the
// smallest value first, the birthdays by their day key.
inline void RequireRankedTables(const Statistics& stats) {
  for (const TopList* list :
       {&stats.users.topMessages, &stats.users.topDownloads, &stats.users.topUploads,
        &stats.users.topDownloadKB, &stats.users.topUploadKB, &stats.users.topCalls,
        &stats.online.topOnlineTime}) {
    for (std::size_t i = 1; i < 15; ++i) {
      Require(list->entries[i].value <= list->entries[i + 1].value);
    }
  }
  for (std::size_t i = 1; i < 15; ++i) {
    Require(stats.users.topAbsent.entries[i].value >= stats.users.topAbsent.entries[i + 1].value);
  }
  for (std::size_t i = 1; i < stats.users.birthdays.size() - 1; ++i) {
    Require(stats.users.birthdays[i].daysKey <= stats.users.birthdays[i + 1].daysKey);
  }
  for (const TopList* list :
       {&stats.users.topMessages, &stats.users.topAbsent, &stats.online.topOnlineTime}) {
    for (const TopEntry& e : list->entries) Require(e.name.size() <= kTopNameLength);
  }
  std::int64_t aged = 0;
  for (std::size_t a = 1; a < stats.users.ages.ageCount.size(); ++a)
    aged += stats.users.ages.ageCount[a];
  Require(stats.users.ages.users >= 0 && aged <= stats.users.ages.users);
}

}  // namespace korvan::fuzz
