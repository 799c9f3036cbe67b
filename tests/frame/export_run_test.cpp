// The export as build/korvan writes it for a demo BBS: the bulletins against
// what a real door session sends for each screen, the run's failures, and
// the names that ProBoard's files may hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "demo_bbs.h"
#include "export/bulletins.h"
#include "export/export_files.h"
#include "frame/messages.h"
#include "host/platform.h"
#include "support/json_schema.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "terminal/terminal.h"
#include "terminal/virtual_terminal.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#endif

namespace korvan {
namespace {

namespace fs = std::filesystem;

// A caller whose name is in no list: the session then highlights nothing.
constexpr std::string_view kCaller = "Nobody Listed";

// Why the checks by python3-jsonschema and Chromium run on the Linux build
// only: those are the Linux host's programs.
constexpr std::string_view kLinuxToolsOnly =
    "a tool of the Linux host: the Linux build checks this export, which the Windows build "
    "writes alike (the Wine stage compares them)";

class ExportRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(UseDemoBbs("bbs", 12)); }

  // Generates a demo BBS into `folder` of the root, KORVAN's directory and
  // the node's when they are not there yet, and points the runs at them.
  void UseDemoBbs(const std::string& folder, unsigned seed) {
    demo::DemoOptions options;
    options.out = root_ / folder;
    options.users = 80;
    options.calls = 4000;
    options.seed = seed;
    options.nodes = 3;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    doorkit::LocalTimeOf(now, local);
    options.today = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    options.todayEndSecond = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    demo::DemoSummary summary;
    ASSERT_TRUE(demo::GenerateDemoBbs(options, summary).ok());
    if (!fs::exists(root_ / "home")) {
      fs::create_directories(root_ / "home");
      fs::create_directories(root_ / "node");
      for (const auto& entry :
           fs::directory_iterator(std::string(KORVAN_SOURCE_DIR) + "/assets/screens")) {
        fs::copy_file(entry.path(), root_ / ("home/" + entry.path().filename().string()));
      }
      WriteConfig("EXPORTDIR=" + (root_ / "out") + "\r\n");
    }
    env_["PROBOARD"] = summary.proboardDir.string();
    env_["KORVAN_DRIVE_D"] = summary.driveD.string();
    env_.emplace("KORVAN_HOME", root_ / "home");
    env_.emplace("LANG", "C");
    env_.emplace("PATH", "/usr/bin:/bin");
  }

  void WriteConfig(const std::string& more) { WriteConfig(more, root_ / "home"); }
  void WriteConfig(const std::string& more, const std::string& home) {
    testing::WriteFile(
        home + "/KORVAN.CFG",
        "TEXTCOLOR=11\r\nBESTVALUECOLOR=14\r\nLOWVALUECOLOR=12\r\nBACKGROUNDCOLOR=0\r\n"
        "DATEBACKGROUNDCOLOR=1\r\nYEAR=26\r\nENABLE=1234567fFgGmMcCbBuUaAsStTwWiIdDxXeElLqQ"
        "\r\n" +
            more);
  }

  testing::ProcessResult Run(std::vector<std::string> args, std::string input = {}) {
    testing::ProcessOptions options;
    options.args.push_back(KORVAN_BINARY);
    for (auto& a : args) options.args.push_back(a);
    options.env = env_;
    options.cwd = root_ / "node";
    options.input = std::move(input);
    return testing::RunProcess(options);
  }

  // A door session with DIRECT: once the menu is on the caller's screen
  // (the title banner after the menu file has come), the caller presses
  // `key` and hangs up. Returns everything the session sent.
  std::string Session(char key, const std::string& banner) {
    testing::ProcessOptions options;
    options.args = {KORVAN_BINARY, "DOOR", "DIRECT"};
    options.env = env_;
    options.env["KORVAN_DROPFILE"] = root_ / "node/DOOR32.SYS";
    options.cwd = root_ / "node";
    options.replyAfter = banner;
    options.reply = std::string(1, key);
    options.timeout = std::chrono::seconds(20);
    testing::ProcessResult result = testing::RunProcess(options);
    EXPECT_EQ(result.exitCode, 0);
    return result.out;
  }

  // What a door session sends after the menu once the caller presses `key`,
  // up to the title banner written over the finished screen.
  std::string SessionScreen(char key, doorkit::Emulation emulation) {
    root_.Write("node/DOOR32.SYS", "0\r\n0\r\n38400\r\nTestBBS\r\n1\r\n" + std::string(kCaller) +
                                       "\r\nnobody\r\n10\r\n60\r\n" +
                                       (emulation == doorkit::Emulation::kAvatar ? "2" : "1") +
                                       "\r\n1\r\n");
    // The menu ends with the banner, and so does the screen; the line ends
    // after the key, which ends the session there.
    doorkit::StringSink banner;
    doorkit::Terminal terminal(banner, emulation);
    WriteTitleBanner(terminal);
    const std::string out = Session(key, banner.bytes());
    std::size_t afterMenu = out.find(banner.bytes());
    if (afterMenu == std::string::npos || !out.ends_with(banner.bytes())) {
      ADD_FAILURE() << "no menu and screen in the session's output";
      return {};
    }
    afterMenu += banner.bytes().size();
    return out.substr(afterMenu, out.size() - banner.bytes().size() - afterMenu);
  }

  std::map<std::string, std::string> Files(const std::string& directory) const {
    std::map<std::string, std::string> files;
    if (!fs::exists(directory)) return files;
    for (const auto& entry : fs::directory_iterator(directory)) {
      files[entry.path().filename().string()] =
          entry.is_directory() ? "<dir>" : testing::ReadFile(entry.path().string());
    }
    return files;
  }

  testing::TempDir root_;
  std::map<std::string, std::string> env_;
};

// Each bulletin is what a door session sends for its screen when the caller
// opens it from the menu, from the screen file to the last value. The top lists, which a session
// ends with the caller's row, send the bulletin first and then only that row.
TEST_F(ExportRun, EachBulletinIsWhatADoorSessionSendsForItsScreen) {
  ASSERT_EQ(Run({"MAINT"}).exitCode, 0);
  const std::string caller(kCaller);
  for (const StatisticsScreen& screen : kStatisticsScreens) {
    for (auto [emulation, extension] : {std::pair{doorkit::Emulation::kAnsi, ".ANS"},
                                        std::pair{doorkit::Emulation::kAvatar, ".AVT"}}) {
      SCOPED_TRACE(std::string(1, screen.key) + extension);
      std::string bulletin =
          testing::ReadFile(root_ / ("out/" + std::string(screen.bulletin) + extension));
      ASSERT_GT(bulletin.size(), 500u);
      std::string session = SessionScreen(screen.key, emulation);
      bool hasCallerRow = screen.key >= '1' && screen.key <= '7';
      if (!hasCallerRow) {
        EXPECT_TRUE(session == bulletin) << "the bulletin differs from the session's screen";
        continue;
      }
      ASSERT_GT(session.size(), bulletin.size());
      EXPECT_TRUE(session.compare(0, bulletin.size(), bulletin) == 0)
          << "the session's screen does not begin with the bulletin";
      VirtualTerminal shownBySession;
      shownBySession.Feed(session);
      VirtualTerminal shownByBulletin;
      shownByBulletin.Feed(bulletin);
      for (int row = 1; row <= VirtualTerminal::kRows; ++row) {
        if (row == 21) continue;  // the caller's row
        for (int column = 1; column <= VirtualTerminal::kColumns; ++column) {
          ASSERT_EQ(shownBySession.At(row, column), shownByBulletin.At(row, column))
              << "row " << row << " column " << column;
        }
      }
      EXPECT_NE(shownBySession.Row(21).find(caller), std::string::npos);
      EXPECT_EQ(shownByBulletin.Row(21).find(caller), std::string::npos);
    }
  }
}

TEST_F(ExportRun, MaintWritesTheExportOnlyWithExportDir) {
  WriteConfig("");
  ASSERT_EQ(Run({"MAINT"}).exitCode, 0);
  EXPECT_FALSE(fs::exists(root_ / "home/export"));
  EXPECT_FALSE(fs::exists(root_ / "out"));
  testing::ProcessResult exported = Run({"EXPORT"});
  EXPECT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_EQ(Files(root_ / "home/export").size(), 3u * 23 + 22 + 3);
  EXPECT_NE(exported.out.find("export: 94 files in " + (root_ / "home/export")), std::string::npos)
      << exported.out;
  // With EXPORTDIR, MAINT writes the same bulletins right after the snapshot.
  WriteConfig("EXPORTDIR=" + (root_ / "out") + "\r\n");
  ASSERT_EQ(Run({"MAINT"}).exitCode, 0);
  std::map<std::string, std::string> byExport = Files(root_ / "home/export");
  std::map<std::string, std::string> byMaint = Files(root_ / "out");
  ASSERT_EQ(byMaint.size(), byExport.size());
  for (const auto& [name, contents] : byExport) {
    // The screens' bulletins (the index names the minute of the analysis).
    if (name.starts_with("KVSTAT") && name[6] != '.') {
      EXPECT_EQ(byMaint[name], contents) << name;
    }
  }
}

// Before the first MAINT one line says what to do (there was a line for each
// of the seventeen snapshot files before it); a snapshot that lacks a file
// still names that one.
TEST_F(ExportRun, ExportWithoutASnapshotFails) {
  testing::ProcessResult result = Run({"export"});
  EXPECT_EQ(result.exitCode, kErrFileNotFound);
  EXPECT_EQ(result.err.rfind("KORVAN: Error 2: no snapshot to export", 0), 0u) << result.err;
  EXPECT_NE(result.err.find("run korvan MAINT first"), std::string::npos);
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_FALSE(fs::exists(root_ / "out"));

  ASSERT_EQ(Run({"MAINT"}).exitCode, 0);
  fs::remove(root_ / "home/KORVAN.$$4");
  result = Run({"export"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("KORVAN: KORVAN.$$4: cannot open"), std::string::npos) << result.err;
}

TEST_F(ExportRun, AnExportDirThatCannotBeUsedEndsTheRunWithALineOnStandardError) {
  ASSERT_EQ(Run({"MAINT"}).exitCode, 0);
  root_.Write("a-file", "x");
  const std::pair<std::string, std::string> cases[] = {
      // (Where the host has drive letters, X: is its own missing drive.)
      {"X:\\STATS", doorkit::HostHasDriveLetters() ? "the directory above it is missing"
                                                   : "KORVAN_DRIVE_X is not set"},
      {root_ / "a-file", "is not a directory"},
      {root_ / "no/such/dir", "the directory above it is missing"},
      {root_ / "dangling", "is a link to no directory"},
  };
  std::error_code linked;
  testing::MakeSymlink(root_ / "nowhere", root_ / "dangling", linked);
  for (const auto& [exportDir, said] : cases) {
    SCOPED_TRACE(exportDir);
    if (linked && said.find("link") != std::string::npos) continue;  // no links on this host
    WriteConfig("EXPORTDIR=" + exportDir + "\r\n");
    for (const char* mode : {"EXPORT", "MAINT"}) {
      testing::ProcessResult result = Run({mode});
      EXPECT_EQ(result.exitCode, kErrPathNotFound) << mode;
      EXPECT_NE(result.err.find("KORVAN: Error 3: EXPORTDIR " + exportDir), std::string::npos)
          << result.err;
      EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
    }
  }
}

// A run that cannot write its files leaves the previous export whole.
TEST_F(ExportRun, AFailedExportLeavesThePreviousOne) {
  ASSERT_EQ(Run({"MAINT"}).exitCode, 0);
  std::map<std::string, std::string> before = Files(root_ / "out");
  ASSERT_EQ(before.size(), 94u);
  // An obstacle where the temporary of one file goes: it cannot be created.
  fs::create_directories(root_ / "out/KVSTATM.AVT.tmp");
  testing::ProcessResult result = Run({"EXPORT"});
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.err.find("KORVAN: Error "), std::string::npos);
  EXPECT_NE(result.err.find("KVSTATM.AVT.tmp"), std::string::npos) << result.err;
  fs::remove(root_ / "out/KVSTATM.AVT.tmp");
  EXPECT_TRUE(Files(root_ / "out") == before) << "the previous export changed";
}

// The korvan.json already in the directory is outside input: one nested
// 90,000 levels deep (which crashed every run that read it) is passed over
// with one line, and the lists are compared with nothing.
TEST_F(ExportRun, AHostilePreviousKorvanJsonIsPassedOver) {
  ASSERT_EQ(Run({"MAINT"}).exitCode, 0);
  const std::string real = testing::ReadFile(root_ / "out/korvan.json");
  ASSERT_NE(real.find("\"topLists\""), std::string::npos);
  std::string deep = real;
  deep.insert(deep.find("\"topLists\""),
              "\"deep\": " + std::string(90000, '[') + std::string(90000, ']') + ", ");
  for (const char* mode : {"EXPORT", "MAINT"}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(testing::WriteFile(root_ / "out/korvan.json", deep));
    testing::ProcessResult result = Run({mode});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "KORVAN: the previous korvan.json is passed over (" + (root_ / "out") +
                              "/korvan.json: nested deeper than 16 levels); the top lists show no "
                              "moves this time\n");
    nlohmann::json doc = nlohmann::json::parse(testing::ReadFile(root_ / "out/korvan.json"));
    EXPECT_EQ(doc["topLists"]["calls"]["comparedWithPrevious"], false);
  }
}

// A file of the export that cannot be replaced leaves the previous export
// whole, with one error line: a directory in the place of korvan.json (the
// run stops before it writes), an immutable index.html (the switch of the
// other 93 files is undone).
TEST_F(ExportRun, AFileThatCannotBeReplacedLeavesThePreviousExport) {
  ASSERT_EQ(Run({"MAINT"}).exitCode, 0);
  // The runs that fail would write every screen in another colour.
  WriteConfig("EXPORTDIR=" + (root_ / "out") + "\r\nTEXTCOLOR=10\r\n");
  auto changed = [&](const std::map<std::string, std::string>& before) {
    std::size_t files = 0;
    for (const auto& [name, contents] : Files(root_ / "out")) {
      auto found = before.find(name);
      if (found == before.end() || found->second != contents) ++files;
    }
    return files;
  };
  fs::remove(root_ / "out/korvan.json");
  fs::create_directory(root_ / "out/korvan.json");
  std::map<std::string, std::string> before = Files(root_ / "out");
  for (const char* mode : {"EXPORT", "MAINT"}) {
    SCOPED_TRACE(mode);
    testing::ProcessResult result = Run({mode});
    EXPECT_EQ(result.exitCode, kErrDiskWrite);
    EXPECT_NE(result.err.find("KORVAN: Error 101: cannot replace " + (root_ / "out") +
                              "/korvan.json: " + std::strerror(EISDIR) + "\n"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(Files(root_ / "out") == before) << "the previous export changed";
  }
  fs::remove(root_ / "out/korvan.json");
  ASSERT_EQ(Run({"EXPORT"}).exitCode, 0);
  EXPECT_GT(changed(before), 60u);  // what the failed runs would have changed
  WriteConfig("EXPORTDIR=" + (root_ / "out") + "\r\n");

  if (doorkit::HostHasDriveLetters()) return;  // no chattr
  auto chattr = [&](const char* change) {
    testing::ProcessOptions options;
    options.args = {"/usr/bin/chattr", change, root_ / "out/index.html"};
    options.env = {{"PATH", "/usr/bin:/bin"}};
    return testing::RunProcess(options).exitCode == 0;
  };
  if (!chattr("+i")) GTEST_SKIP() << "chattr +i needs root and a file system that has it";
  before = Files(root_ / "out");
  testing::ProcessResult result = Run({"EXPORT"});
  ASSERT_TRUE(chattr("-i"));
  EXPECT_EQ(result.exitCode, kErrAccessDenied);
  EXPECT_NE(
      result.err.find("KORVAN: Error 5: cannot rename into place: " + (root_ / "out") +
                      "/index.html: " + std::strerror(EPERM) + "; the previous export is kept\n"),
      std::string::npos)
      << result.err;
  EXPECT_TRUE(Files(root_ / "out") == before) << "the previous export changed";
  ASSERT_EQ(Run({"EXPORT"}).exitCode, 0);
  EXPECT_GT(changed(before), 60u);
}

// The export's lock is KORVAN.XLK in KORVAN's directory: a lock that any
// local user can take on the export directory keeps no run waiting; a run
// that holds KORVAN.XLK makes EXPORT give up after ten seconds.
TEST_F(ExportRun, OnlyAnotherRunsLockKeepsTheExportWaiting) {
  ASSERT_EQ(Run({"MAINT"}).exitCode, 0);
  {
    doorkit::DirectoryLock foreign(root_ / "out");
    testing::ProcessResult result = Run({"EXPORT"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
  }
  std::map<std::string, std::string> before = Files(root_ / "out");
  doorkit::FileHandle holder;
  ASSERT_TRUE(doorkit::OpenLockFile(root_ / "home/KORVAN.XLK", holder).ok());
  ASSERT_TRUE(doorkit::TryLockFile(holder.get(), true).ok());
  testing::ProcessOptions options;
  options.args = {KORVAN_BINARY, "EXPORT"};
  options.env = env_;
  options.cwd = root_ / "node";
  options.timeout = std::chrono::seconds(30);
  testing::ProcessResult result = testing::RunProcess(options);
  EXPECT_EQ(result.exitCode, kErrAccessDenied);
  EXPECT_NE(result.err.find("KORVAN: Error 5: cannot lock " + (root_ / "home/KORVAN.XLK") +
                            ": another KORVAN process holds it"),
            std::string::npos)
      << result.err;
  EXPECT_GE(result.elapsed, std::chrono::seconds(10));
  EXPECT_TRUE(Files(root_ / "out") == before) << "the export changed";
}

#ifndef _WIN32
// The program itself killed at random moments, most of them while it writes
// and switches: each file of the export directory is classified against the
// two reference exports (old and new, korvan.json's export time and the
// page's aside). After a kill the directory may hold a mix; once the next
// run has begun (taken the lock and recovered, before writing), never.
TEST_F(ExportRun, KilledExportsLeaveOneWholeExport) {
  // KORVAN's directory and the export in memory: a kill loses nothing a sync
  // would have saved there, and the loop runs at the program's own speed.
  testing::TempDir shm("/dev/shm");
  const std::string home = shm / "home";
  const std::string out = shm / "out";
  fs::copy(root_ / "home", home, fs::copy_options::recursive);
  WriteConfig("EXPORTDIR=" + out + "\r\n", home);
  env_["KORVAN_HOME"] = home;
  ASSERT_EQ(Run({"MAINT"}).exitCode, 0);
  const std::map<std::string, std::string> oldExport = Files(out);
  // A day later, the analysis of another BBS, exported over the old export.
  ASSERT_NO_FATAL_FAILURE(UseDemoBbs("bbs2", 13));
  ASSERT_EQ(Run({"MAINT"}).exitCode, 0);
  auto restoreOld = [&] {
    fs::remove_all(out);
    fs::create_directory(out);
    for (const auto& [name, contents] : oldExport) testing::WriteFile(out + "/" + name, contents);
  };
  restoreOld();
  ASSERT_EQ(Run({"EXPORT"}).exitCode, 0);
  const std::map<std::string, std::string> newExport = Files(out);
  ASSERT_EQ(oldExport.size(), 94u);
  ASSERT_EQ(newExport.size(), 94u);

  // Without the times of the run itself.
  auto masked = [](const std::string& name, std::string contents) {
    std::string_view key = name == "korvan.json" ? "\"exportTime\": \"" : ", exported ";
    std::size_t at = contents.find(key);
    if (at != std::string::npos && (name == "korvan.json" || name == "index.html")) {
      contents.erase(at, contents.find_first_of("\"<.", at + key.size()) - at);
    }
    return contents;
  };
  enum class Holds { kOldExport, kNewExport, kMixed };
  auto classify = [&] {
    std::map<std::string, std::string> now = Files(out);
    std::size_t asOld = 0;
    std::size_t asNew = 0;
    for (const auto& [name, contents] : oldExport) {
      auto found = now.find(name);
      if (found == now.end()) continue;
      const std::string shown = masked(name, found->second);
      if (shown == masked(name, contents)) ++asOld;
      if (shown == masked(name, newExport.at(name))) ++asNew;
    }
    if (asOld == oldExport.size()) return Holds::kOldExport;
    if (asNew == newExport.size()) return Holds::kNewExport;
    return Holds::kMixed;
  };
  ASSERT_EQ(classify(), Holds::kNewExport);
  restoreOld();
  ASSERT_EQ(classify(), Holds::kOldExport);

  std::vector<std::string> envText;
  for (const auto& [name, value] : env_) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : envText) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = KORVAN_BINARY;
  std::string mode = "EXPORT";
  char* argv[] = {program.data(), mode.data(), nullptr};
  const std::string node = root_ / "node";
  auto start = [&] {
    pid_t pid = ::fork();
    if (pid == 0) {
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(node.c_str()) == 0) ::execve(argv[0], argv, envp.data());
      ::_exit(127);
    }
    return pid;
  };
  auto stop = [](pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  };
  // When the switch ends: index.html, renamed last, is a new file.
  struct stat before {};
  ASSERT_EQ(::stat((out + "/index.html").c_str(), &before), 0);
  auto began = std::chrono::steady_clock::now();
  pid_t pid = start();
  long switched = -1;
  while (std::chrono::steady_clock::now() - began < std::chrono::seconds(10)) {
    struct stat now {};
    if (::stat((out + "/index.html").c_str(), &now) == 0 && now.st_ino != before.st_ino) {
      switched = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::steady_clock::now() - began)
                                       .count());
      break;
    }
    ::usleep(100);
  }
  stop(pid);
  ASSERT_GT(switched, 0) << "the export never switched";

  // A third of the kills anywhere in the run, the rest around the moment
  // the switch ends, where the program writes and switches; that moment is
  // tracked as the loop goes (a kill that finds the new export came late).
  std::mt19937 random(2024);
  std::uniform_int_distribution<long> anywhere(0, switched);
  std::uniform_int_distribution<long> around(-1500, 500);
  long target = switched;
  // (A program built with AddressSanitizer starts slowly: fewer kills.)
#ifdef __SANITIZE_ADDRESS__
  constexpr int kKills = 40;
#else
  constexpr int kKills = 120;
#endif
  std::map<Holds, int> seen;
  int afterCommit = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    restoreOld();
    pid = start();
    ASSERT_GT(pid, 0);
    const bool tracking = kill % 3 != 0;
    ::usleep(static_cast<useconds_t>(tracking ? std::max(0L, target + around(random))
                                              : anywhere(random)));
    stop(pid);
    const Holds found = classify();
    if (tracking && found != Holds::kMixed) target += found == Holds::kNewExport ? -300 : 300;
    ++seen[found];
    if (fs::exists(home + "/KORVAN.XJN")) ++afterCommit;
    ExportCommit next({out, home + "/KORVAN.XLK", home + "/KORVAN.XJN", home + "/KORVAN.XUN"});
    ASSERT_TRUE(next.Begin().ok());
    ASSERT_NE(classify(), Holds::kMixed) << "after kill " << kill;
  }
  std::printf(
      "%d kills of EXPORT (its switch ends %ld us after the start): the directory held the "
      "old export %d times, the new one %d, a mix %d (%d after the commit); after the next run "
      "began: 0 mixed\n",
      kKills, switched, seen[Holds::kOldExport], seen[Holds::kNewExport], seen[Holds::kMixed],
      afterCommit);
  EXPECT_GT(seen[Holds::kNewExport] + afterCommit, 0);
}
#endif

#ifndef _WIN32
// Under a file-size limit (ulimit -f) a file of the export cannot be written
// whole: a write error like any other, with one line, the temporaries gone
// and the previous export whole, not an end by SIGXFSZ.
TEST_F(ExportRun, AFileSizeLimitIsAWriteError) {
  ASSERT_EQ(Run({"MAINT"}).exitCode, 0);
  const std::map<std::string, std::string> before = Files(root_ / "out");
  for (const char* mode : {"EXPORT", "MAINT"}) {
    SCOPED_TRACE(mode);
    testing::ProcessOptions options;
    // 20 blocks of 1024 bytes: the snapshot's files fit, the web page not.
    options.args = {"/bin/bash", "-c", "ulimit -f 20 && exec \"$0\" \"$1\"", KORVAN_BINARY, mode};
    options.env = env_;
    options.cwd = root_ / "node";
    testing::ProcessResult result = testing::RunProcess(options);
    EXPECT_EQ(result.exitCode, kErrDiskWrite);
    EXPECT_TRUE(result.err.starts_with("KORVAN: Error 101: cannot write " + (root_ / "out/")))
        << result.err;
    EXPECT_NE(result.err.find(".tmp: " + std::string(std::strerror(EFBIG)) + "\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE(Files(root_ / "out") == before) << "the previous export changed";
  }
}
#endif

// korvan.json against docs/korvan.schema.json, by Debian's python3-jsonschema:
// the first export, and one that compares its lists with the first.
TEST_F(ExportRun, KorvanJsonMeetsItsSchema) {
  if (doorkit::HostHasDriveLetters()) GTEST_SKIP() << kLinuxToolsOnly;
  // The tests' own checker (testing::JsonSchema, which the export's fuzz
  // target uses) judges every document as python3-jsonschema does.
  const testing::JsonSchema schema(nlohmann::json::parse(
      testing::ReadFile(std::string(KORVAN_SOURCE_DIR) + "/docs/korvan.schema.json")));
  ASSERT_EQ(schema.SchemaFaults(), std::vector<std::string>{});
  auto validate = [&](const std::string& document) {
    testing::ProcessOptions options;
    options.args = {"/usr/bin/python3",
                    std::string(KORVAN_SOURCE_DIR) + "/tests/export/validate_json.py",
                    std::string(KORVAN_SOURCE_DIR) + "/docs/korvan.schema.json", document};
    options.env = {{"PATH", "/usr/bin:/bin"}};
    testing::ProcessResult result = testing::RunProcess(options);
    if (result.exitCode == 0 || result.exitCode == 1) {
      const std::vector<std::string> errors =
          schema.Check(nlohmann::json::parse(testing::ReadFile(document)));
      EXPECT_EQ(errors.empty(), result.exitCode == 0) << document << ": python3-jsonschema says\n"
                                                      << result.out << "testing::JsonSchema says\n"
                                                      << ::testing::PrintToString(errors);
    }
    return result;
  };
  ASSERT_EQ(Run({"MAINT"}).exitCode, 0);
  testing::ProcessResult first = validate(root_ / "out/korvan.json");
  if (first.exitCode == 77 || first.exitCode == 127 || first.exitCode == -1) {
    GTEST_SKIP() << "no JSON Schema validator: " << first.out << first.err;
  }
  EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
  ASSERT_EQ(Run({"EXPORT"}).exitCode, 0);
  nlohmann::json doc = nlohmann::json::parse(testing::ReadFile(root_ / "out/korvan.json"));
  ASSERT_EQ(doc["topLists"]["calls"]["comparedWithPrevious"], true);
  testing::ProcessResult second = validate(root_ / "out/korvan.json");
  EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
  // The schema is no formality: documents that break it fail.
  auto broken = [&](auto change) {
    nlohmann::json copy = doc;
    change(copy);
    root_.Write("broken.json", copy.dump());
    return validate(root_ / "broken.json");
  };
  const std::function<void(nlohmann::json&)> changes[] = {
      [](nlohmann::json& d) { d["version"] = 2; },
      [](nlohmann::json& d) { d["days"].erase(0); },
      [](nlohmann::json& d) { d["topLists"]["calls"]["places"][0]["rank"] = 16; },
      [](nlohmann::json& d) { d["topLists"]["absent"]["places"][0]["value"] = 1; },
      [](nlohmann::json& d) { d["recentCallers"][0]["date"] = "24.12.2026"; },
      [](nlohmann::json& d) { d["bbs"]["extra"] = 1; },
      [](nlohmann::json& d) { d.erase("limits"); },
      [](nlohmann::json& d) { d["callLogRecords"]["callsByWeekdayHour"][0]["calls"].erase(0); },
      [](nlohmann::json& d) { d["callLogRecords"]["busiestHourOfWeek"]["hour"] = 24; },
      [](nlohmann::json& d) { d["callLogRecords"]["longestCall"]["date"] = "2026-13-01"; },
      // What a field cannot hold: a time of day past 23:59:59, counts below
      // zero, a rank or an age out of range, a node past 16 bits; a null
      // where none may stand; a digit of another script, which Python's \\d
      // would take.
      [](nlohmann::json& d) { d["recentCallers"][0]["login"] = "110:16:25"; },
      [](nlohmann::json& d) { d["recentCallers"][0]["logout"] = "24:00:00"; },
      [](nlohmann::json& d) { d["callLogRecords"]["callsByWeekdayHour"][2]["calls"][5] = -1; },
      [](nlohmann::json& d) { d["topLists"]["calls"]["places"][0]["value"] = -3; },
      [](nlohmann::json& d) { d["topLists"]["calls"]["places"][0]["previousRank"] = 0; },
      [](nlohmann::json& d) { d["days"][0]["calls"] = -1; },
      [](nlohmann::json& d) { d["timeLog"]["hoursOnline"] = -0.5; },
      [](nlohmann::json& d) { d["recentCallers"][0]["node"] = 65536; },
      [](nlohmann::json& d) { d["recentCallers"][0]["node"] = nullptr; },
      [](nlohmann::json& d) { d["topLists"]["calls"]["places"][0]["rank"] = nullptr; },
      [](nlohmann::json& d) { d["ages"]["averageAge"] = 151; },
      [](nlohmann::json& d) { d["exportTime"] = "2026-03-28T12:00:0\u0661"; },
  };
  for (const auto& change : changes) {
    testing::ProcessResult result = broken(change);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
  }
  // Figures that are not known, and a blank name: still valid.
  const std::function<void(nlohmann::json&)> unknowns[] = {
      [](nlohmann::json& d) {
        d["recentCallers"][0]["login"] = nullptr;
        d["recentCallers"][0]["speed"] = nullptr;
        d["topLists"]["calls"]["places"][0]["value"] = nullptr;
        d["topLists"]["calls"]["places"][1]["name"] = "";
        d["days"][0]["calls"] = nullptr;
        d["callLogRecords"]["callsByWeekdayHour"][2]["calls"][5] = nullptr;
        d["timeLog"]["hoursOnline"] = nullptr;
        d["ages"]["averageAge"] = nullptr;
        d["totals"]["callLog"]["days"] = nullptr;
      },
  };
  for (const auto& change : unknowns) {
    testing::ProcessResult result = broken(change);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  }
  EXPECT_EQ(doc["callLogRecords"]["callsByWeekdayHour"].size(), 7u);
  EXPECT_GT(doc["callLogRecords"]["busiestDay"]["calls"], 0);
  // A snapshot of an earlier version, without KORVAN.$17, holds no records
  // of the call log: the document says null, the page asks for an analysis.
  fs::remove(root_ / "home/KORVAN.$17");
  ASSERT_EQ(Run({"EXPORT"}).exitCode, 0);
  doc = nlohmann::json::parse(testing::ReadFile(root_ / "out/korvan.json"));
  EXPECT_TRUE(doc["callLogRecords"].is_null());
  testing::ProcessResult third = validate(root_ / "out/korvan.json");
  EXPECT_EQ(third.exitCode, 0) << third.out << third.err;
  std::string page = testing::ReadFile(root_ / "out/index.html");
  EXPECT_NE(page.find("need a fresh analysis"), std::string::npos);
  EXPECT_EQ(page.find("id=\"heatmap\""), std::string::npos);
}

// The web page in a real browser: scripts/page-shots renders index.html and
// a screen page in headless Chromium at 360 and 1920 pixels, and a probe in a
// copy of each page reports what loaded and how wide everything is.
TEST_F(ExportRun, ThePageRendersInChromiumAtBothWidths) {
  if (doorkit::HostHasDriveLetters()) GTEST_SKIP() << kLinuxToolsOnly;
  ASSERT_EQ(Run({"MAINT"}).exitCode, 0);
  auto shots = [&](const std::string& exportDir, const std::string& outDir,
                   std::vector<std::string> widths) {
    testing::ProcessOptions options;
    options.args = {std::string(KORVAN_SOURCE_DIR) + "/scripts/page-shots", exportDir, outDir};
    for (auto& w : widths) options.args.push_back(w);
    options.env = {
        {"PATH", "/usr/bin:/bin"}, {"HOME", root_ / "browser-home"}, {"TMPDIR", root_.path()}};
    options.timeout = std::chrono::seconds(300);
    return testing::RunProcess(options);
  };
  testing::ProcessResult result = shots(root_ / "out", root_ / "shots", {"360", "1920"});
  if (result.exitCode == 77) GTEST_SKIP() << result.out;
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  // Every speed of the call log; weeks 1 to 52 as on screen W; every month
  // of the BBS's life.
  const nlohmann::json doc = nlohmann::json::parse(testing::ReadFile(root_ / "out/korvan.json"));
  const std::map<std::string, std::size_t> bars = {
      {"chart-days", 28},
      {"chart-months", 12},
      {"chart-speeds", doc["speeds"]["everySpeed"].size()},
      {"chart-hours", 24},
      {"chart-weekdays", 7},
      {"chart-weeks", 52},
      {"chart-ages", 0},
      {"chart-life-calls", doc["history"]["callsByMonth"].size()},
      {"chart-life-users", doc["history"]["newUsersByMonth"].size()}};
  ASSERT_GT(doc["speeds"]["everySpeed"].size(), 13u);
  auto pngSize = [](const std::string& path) {
    std::string png = testing::ReadFile(path);
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::pair{0u, 0u};
    auto at = [&](std::size_t i) {
      return static_cast<unsigned>(static_cast<unsigned char>(png[i])) << 24 |
             static_cast<unsigned>(static_cast<unsigned char>(png[i + 1])) << 16 |
             static_cast<unsigned>(static_cast<unsigned char>(png[i + 2])) << 8 |
             static_cast<unsigned>(static_cast<unsigned char>(png[i + 3]));
    };
    return std::pair{at(16), at(20)};
  };
  for (unsigned width : {360u, 1920u}) {
    for (std::string page : {"index", "screen-1"}) {
      SCOPED_TRACE(page + " at " + std::to_string(width));
      std::string base = root_ / ("shots/" + page + "-" + std::to_string(width));
      nlohmann::json probe = nlohmann::json::parse(testing::ReadFile(base + ".json"));
      EXPECT_EQ(probe["width"], width);
      EXPECT_LE(probe["scrollWidth"], width) << "wider than the window: " << probe["wider"];
      EXPECT_TRUE(probe["errors"].empty()) << probe["errors"];
      EXPECT_EQ(probe["styleSheets"], 1);
      EXPECT_GT(probe["cssRules"], 50);
      auto [pngWidth, pngHeight] = pngSize(base + ".png");
      EXPECT_EQ(pngWidth, width);
      EXPECT_EQ(pngHeight, probe["pageHeight"]);
      if (page != "index") {
        // The screen at a readable size (it scrolls in a narrow window, it
        // was scaled down to 4-pixel text), every span on its grid of
        // cells: columns line up and rows meet, no gap between them.
        const auto& screen = probe["screen"];
        ASSERT_TRUE(screen.is_object()) << probe;
        EXPECT_GE(screen["fontSize"], 14);
        EXPECT_LE(screen["fontSize"], 20);
        EXPECT_GT(screen["spans"], 100);
        EXPECT_EQ(screen["offGrid"], 0);
        continue;
      }
      // One of the heat map's two forms shows: weekdays down a narrow window.
      ASSERT_EQ(probe["heatMaps"].size(), 1u) << probe["heatMaps"];
      const auto& heat = probe["heatMaps"][0];
      EXPECT_EQ(heat["card"], "heatmap");
      EXPECT_EQ(heat["across"], width > 1000);
      EXPECT_EQ(heat["cells"], 168);
      EXPECT_GT(heat["width"], 250);
      EXPECT_GT(heat["height"], 150);
      EXPECT_EQ(probe["records"], 4);
      ASSERT_EQ(probe["charts"].size(), bars.size());
      for (const auto& chart : probe["charts"]) {
        std::string card = chart["card"];
        ASSERT_TRUE(bars.count(card)) << card;
        EXPECT_GT(chart["width"], 250) << card;
        EXPECT_GT(chart["height"], 100) << card;
        if (bars.at(card) > 0) {
          EXPECT_EQ(chart["bars"], bars.at(card)) << card;
        }
        EXPECT_GT(chart["bars"], 0) << card;
      }
    }
  }
  // The probe is no formality: without the stylesheet it reports the error.
  fs::copy(root_ / "out", root_ / "broken");
  fs::remove(root_ / "broken/korvan.css");
  ASSERT_EQ(shots(root_ / "broken", root_ / "broken-shots", {"1920"}).exitCode, 0);
  nlohmann::json probe =
      nlohmann::json::parse(testing::ReadFile(root_ / "broken-shots/index-1920.json"));
  EXPECT_FALSE(probe["errors"].empty());
  EXPECT_EQ(probe["cssRules"], 0);
}

// User names, cities, the BBS's texts and the area names may hold HTML.
TEST_F(ExportRun, NamesFromProBoardsFilesStayText) {
  ASSERT_EQ(Run({"MAINT"}).exitCode, 0);
  nlohmann::json doc = nlohmann::json::parse(testing::ReadFile(root_ / "out/korvan.json"));
  const std::string first = doc["topLists"]["calls"]["places"][0]["name"];
  const std::string hostile = "<script>x</script>&\"'";  // as long as a name may be
  // That user's name everywhere ProBoard keeps it: USERS.BBS (length byte
  // first), USERSPB.BBS and the call log (NUL-terminated).
  auto patch = [&](const std::string& file, std::size_t recordSize, std::size_t offset,
                   bool lengthFirst) {
    std::string bytes = testing::ReadFile(file);
    ASSERT_FALSE(bytes.empty()) << file;
    for (std::size_t r = 0; r + recordSize <= bytes.size(); r += recordSize) {
      std::size_t at = r + offset;
      std::string name = lengthFirst ? bytes.substr(at + 1, static_cast<unsigned char>(bytes[at]))
                                     : bytes.substr(at, bytes.find('\0', at) - at);
      if (name != first) continue;
      if (lengthFirst) {
        bytes[at] = static_cast<char>(hostile.size());
        bytes.replace(at + 1, hostile.size(), hostile);
      } else {
        bytes.replace(at, 36, hostile + std::string(36 - hostile.size(), '\0'));
      }
    }
    ASSERT_TRUE(testing::WriteFile(file, bytes));
  };
  const std::string bbs = env_["PROBOARD"];
  const std::string users = env_["KORVAN_DRIVE_D"] + "/BBS/MSGBASE";
  patch(users + "/USERS.BBS", 1016, 0, true);
  patch(users + "/USERSPB.BBS", 711, 0, false);
  patch(bbs + "/BINLOG.PB", 200, 9, false);
  // The BBS's name and location in CONFIG.PRO, an area's name in the area
  // files (the export shows only their count, which stays).
  std::string config = testing::ReadFile(bbs + "/CONFIG.PRO");
  config.replace(1354, 36, std::string("<b onclick=\"x\">BBS & Co</b>") + std::string(9, '\0'));
  config.replace(1550, 36, std::string("'><i>Here</i>") + std::string(23, '\0'));
  ASSERT_TRUE(testing::WriteFile(bbs + "/CONFIG.PRO", config));
  for (auto [file, recordSize, offset] :
       {std::tuple{"/MSGAREAS.PB", 300, 4}, std::tuple{"/FILECFG.PRO", 266, 0}}) {
    std::string areas = testing::ReadFile(bbs + file);
    ASSERT_GE(areas.size(), static_cast<std::size_t>(recordSize)) << file;
    areas.replace(offset, 24, "<script>area</script>&\"'");
    ASSERT_TRUE(testing::WriteFile(bbs + file, areas));
  }
  ASSERT_EQ(Run({"MAINT"}).exitCode, 0);

  std::string index = testing::ReadFile(root_ / "out/index.html");
  EXPECT_NE(index.find("&lt;script&gt;x&lt;/script&gt;&amp;&quot;&#39;"), std::string::npos);
  EXPECT_NE(index.find("<h1>&lt;b onclick=&quot;x&quot;&gt;BBS &amp; Co&lt;/b&gt;</h1>"),
            std::string::npos);
  EXPECT_NE(index.find("&#39;&gt;&lt;i&gt;Here&lt;/i&gt;"), std::string::npos);
  for (const auto& [name, contents] : Files(root_ / "out")) {
    if (!name.ends_with(".html")) continue;
    SCOPED_TRACE(name);
    for (std::string_view raw : {"<script", "<b onclick", "<i>Here", "onclick=\"x\""}) {
      EXPECT_EQ(contents.find(raw), std::string::npos) << raw;
    }
  }
  EXPECT_NE(testing::ReadFile(root_ / "out/screen-1.html").find("&lt;script&gt;x&lt;/script"),
            std::string::npos);
  nlohmann::json after = nlohmann::json::parse(testing::ReadFile(root_ / "out/korvan.json"));
  EXPECT_EQ(after["topLists"]["calls"]["places"][0]["name"], hostile);
  EXPECT_EQ(after["bbs"]["name"], "<b onclick=\"x\">BBS & Co</b>");
  EXPECT_EQ(after["areas"], doc["areas"]);
}

}  // namespace
}  // namespace korvan
