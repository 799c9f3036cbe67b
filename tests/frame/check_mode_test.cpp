// korvan CHECK on a demo BBS set up as the README says, and on the same set-up
// with one thing wrong at a time.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demo_bbs.h"
#include "host/platform.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

// Fixture that keeps one complete KORVAN set-up on disk and runs the real program against it as a
// child process. The tests judge it from outside: by exit code, standard output and error, and the
// files below the root. A test may spoil the files or env_ as it likes, since Fresh() builds both
// anew.
class Check : public ::testing::Test {
 protected:
  // A failed ASSERT in Fresh() returns from Fresh() alone, but gtest sees the fatal failure after
  // SetUp() and skips the test body.
  void SetUp() override { Fresh(); }

  // A new set-up, as the README makes it: the demo BBS, KORVAN's directory
  // with the screen files and the sample KORVAN.CFG, EXCLUDE and MAINT run.
  void Fresh() {
    // The new directory is made before the old TempDir object is destroyed. A path taken from
    // Root() earlier is stale from here on, so a test that calls Fresh() itself must build its
    // paths again.
    root_ = std::make_unique<testing::TempDir>();
    demo::DemoOptions options;
    options.out = Root() / "bbs";
    options.users = 40;
    options.calls = 500;
    options.nodes = 2;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    doorkit::LocalTimeOf(now, local);
    // tm_year counts from 1900 and tm_mon from 0: 5 March 2026 comes as 126, 2, 5 and is passed on
    // as 2026, 3, 5.
    options.today = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    demo::DemoSummary summary;
    ASSERT_TRUE(demo::GenerateDemoBbs(options, summary).ok());
    // copy_file makes no directories, so home has to exist before the loop.
    fs::create_directories(Root() / "home");
    for (const auto& entry :
         fs::directory_iterator(std::string(KORVAN_SOURCE_DIR) + "/assets/screens")) {
      fs::copy_file(entry.path(), Root() / ("home/" + entry.path().filename().string()));
    }
    std::string sample = testing::ReadFile(std::string(KORVAN_SOURCE_DIR) + "/assets/KORVAN.CFG");
    // The demo's staff have level 90 or more.
    const std::size_t at = sample.find("EXCLUDESECURITY=100");
    // With npos the replace below would throw, so a sample without this text stops here.
    ASSERT_NE(at, std::string::npos);
    // 19 is the length of EXCLUDESECURITY=100; the line end behind it stays as it is.
    sample.replace(at, 19, "EXCLUDESECURITY=90");
    Root().Write("home/KORVAN.CFG", sample);
    // Assigned as a whole, so a variable that a test erased or changed is back after the next
    // Fresh(). It has to be filled before the two runs below, because Run() hands it to the
    // program.
    env_ = {{"KORVAN_HOME", Root() / "home"},
            {"PROBOARD", summary.proboardDir.string()},
            {"KORVAN_DRIVE_D", summary.driveD.string()},
            {"PATH", "/usr/bin:/bin"}};
    // These runs leave KORVAN.EXC and the snapshot behind, which CHECK looks for; without them it
    // would answer with the notes "none" and "none yet".
    ASSERT_EQ(Run({"EXCLUDE"}).exitCode, 0);
    ASSERT_EQ(Run({"MAINT"}).exitCode, 0);
  }

  // The reference holds until the next Fresh(), which replaces the object behind it.
  const testing::TempDir& Root() const { return *root_; }

  // Starts the program with its own path as the first argument. The working directory is the root
  // and not home, so CHECK cannot find KORVAN's directory just by being started in it.
  testing::ProcessResult Run(std::vector<std::string> args) const {
    testing::ProcessOptions options;
    options.args = {KORVAN_BINARY};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.env = env_;
    options.cwd = Root().path();
    testing::ProcessResult result = testing::RunProcess(options);
    // The expected texts end their lines with a bare line feed. Standard error is left as it came.
    result.out = testing::WithLf(result.out);  // CHECK's plain lines
    return result;
  }

  // Every file below the root with its size and time: what a run changed.
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> Files() const {
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(Root().path())) {
      if (entry.is_regular_file()) {
        files[entry.path().string()] = {entry.file_size(), entry.last_write_time()};
      } else {
        // A directory goes in with size 0 and a default time: it counts for being there, not for
        // its own time.
        files[entry.path().string()] = {0, {}};
      }
    }
    return files;
  }

  // Plain substring search; a caller that needs the start of a line puts a line feed in front of
  // the part.
  static bool Has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
  }

  // Held by pointer so that Fresh() can swap the directory in the middle of a test.
  std::unique_ptr<testing::TempDir> root_;
  // The environment Run() passes on; some cases below erase or change entries to spoil the set-up.
  std::map<std::string, std::string> env_;
};

// A set-up as the README makes it: every line "ok" or "note", exit code 0,
// and not a byte written (no lock file either).
TEST_F(Check, ASoundSetUpHasNothingWrong) {
  // Taken after Fresh() has run EXCLUDE and MAINT, so a difference comes from CHECK alone: a file
  // added, removed, resized or written again makes the maps unequal.
  const auto before = Files();
  // Lower case here and upper case in the tests below: the mode is taken either way.
  testing::ProcessResult result = Run({"check"});
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(Files(), before);
  // With position 0, rfind can match at the very start alone, so this means "begins with".
  EXPECT_EQ(result.out.rfind("KORVAN ", 0), 0u);
  EXPECT_TRUE(result.out.ends_with("\nCHECK: nothing wrong\n")) << result.out;
  // The 40 and 500 are options.users and options.calls from Fresh() and must change with them. The
  // parts break off before text that depends on the place or day of the run, such as paths and
  // dates.
  for (const char* part :
       {"ok      KORVAN's directory " /* ... */, "ok      KORVAN.CFG: ", "ok      PROBOARD ",
        "ok      USERS.BBS: 40 records, ", "ok      BINLOG.PB: 500 records",
        "ok      screen files: all 46 in ", "ok      KORVAN.EXC: 4 names",
        "ok      snapshot: date: ", "ok      the export: "}) {
    EXPECT_TRUE(Has(result.out, part)) << part << "\n" << result.out;
  }
  EXPECT_FALSE(Has(result.out, "problem")) << result.out;
  // No escape character: CHECK writes plain text without ANSI sequences.
  EXPECT_EQ(result.out.find('\x1b'), std::string::npos);
}

// One thing wrong at a time: a line "problem" says what, the others stay
// "ok", and the exit code is 1. Notes tell what a sysop may not mean, and
// fail nothing.
TEST_F(Check, SaysWhatIsWrong) {
  // Functions rather than strings, because Fresh() moves the root for every case.
  auto home = [this] { return Root() / "home"; };
  auto bbs = [this](const char* file) { return Root() / ("bbs/BBS/" + std::string(file)); };
  auto config = [this](const std::string& more) {
    Root().Write("home/KORVAN.CFG",
                 "TEXTCOLOR=11\r\nBESTVALUECOLOR=14\r\nLOWVALUECOLOR=12\r\nBACKGROUNDCOLOR=0\r\n"
                 "EXCLUDESECURITY=90\r\nENABLE=1qQ\r\n" +
                     more);
  };
  const struct {
    const char* what;
    // Damages the set-up that Fresh() and config("") have just made.
    std::function<void()> spoil;
    // How the expected output line begins. It is a function because it may hold paths of the
    // current root, which are known only after Fresh().
    std::function<std::string()> line;
    // 1 where CHECK reports a problem, 0 where it gives a note or still says "ok".
    int code;
  } cases[] = {
      {"no KORVAN.CFG", [&] { fs::remove(home() + "/KORVAN.CFG"); },
       [&] { return "problem KORVAN.CFG: none in " + home() + "/: every setting is 0"; }, 1},
      {"an unknown key", [&] { config("TEXTCOLOUR=3\r\n"); },
       [&] {
         return "problem " + home() +
                "/KORVAN.CFG: unknown key TEXTCOLOUR in line 7; the lines after it are not read";
       },
       1},
      {"no number", [&] { config("EXCLUDESECURITY=15x\r\n"); },
       [&] {
         return "problem " + home() +
                "/KORVAN.CFG: line 7: EXCLUDESECURITY=15x is no number; EXCLUDESECURITY is 0";
       },
       1},
      {"a malformed line", [&] { config("YEAR\r\n"); },
       [&] {
         return "problem " + home() +
                "/KORVAN.CFG: Missing '=' in line 7 (MAINT, EXCLUDE and EXPORT stop at it)";
       },
       1},
      {"black on black", [&] { config("TEXTCOLOR=0\r\n"); },
       [] {
         return std::string(
             "problem TEXTCOLOR 0 and BACKGROUNDCOLOR 0 are one colour: those figures cannot be "
             "seen");
       },
       1},
      {"a sysop screen that is not there",
       [&] { config("SYSOPDEFINEDY=" + home() + "/NEWS.ANS\r\n"); },
       [&] { return "problem SYSOPDEFINEDY: " + home() + "/NEWS.ANS not found"; }, 1},
      {"PROBOARD not set", [&] { env_.erase("PROBOARD"); },
       [] { return std::string("problem PROBOARD is not set"); }, 1},
      {"PROBOARD names no directory", [&] { env_["PROBOARD"] = Root() / "nowhere"; },
       [&] { return "problem PROBOARD " + (Root() / "nowhere"); }, 1},
      {"a drive not mapped", [&] { env_.erase("KORVAN_DRIVE_D"); },
       [] {
         // Where the host has drive letters of its own, D: is Windows' own.
         return std::string(doorkit::HostHasDriveLetters()
                                ? "problem cannot open D:/BBS/MSGBASE/USERS.BBS: No such file or "
                                  "directory (KORVAN_DRIVE_D is not set, so D: is Windows' own "
                                  "drive)"
                                : "problem cannot open D:\\BBS\\MSGBASE\\USERS.BBS: drive D: is "
                                  "not mapped (KORVAN_DRIVE_D is not set)");
       },
       1},
      {"no user file", [&] { fs::remove(bbs("MSGBASE/USERS.BBS")); },
       [] { return std::string("problem cannot open D:\\BBS\\MSGBASE\\USERS.BBS: tried "); }, 1},
      {"a time log of ProBoard 2.2's records",
       [&] { Root().Write("bbs/BBS/TIMELOG.PRO", std::string(4 * 447, '\0')); },
       [] { return std::string("ok      TIMELOG.PRO: 4 records\n"); }, 0},
      {"no call log", [&] { fs::remove(bbs("BINLOG.PB")); },
       [&] {
         return "note    cannot open " + bbs("BINLOG.PB") +
                ": No such file or directory: its figures stay 0";
       },
       0},
      {"a screen file missing", [&] { fs::remove(home() + "/korvan-3.AVT"); },
       [&] { return "problem screen files: korvan-3.AVT missing in " + home() + "/"; }, 1},
      {"no screen files",
       [&] {
         for (const auto& entry : fs::directory_iterator(home())) {
           // Chosen by extension, so that KORVAN.CFG, KORVAN.EXC and the snapshot stay and the
           // screen files remain the one problem.
           const std::string ext = entry.path().extension().string();
           if (ext == ".ANS" || ext == ".AVT") fs::remove(entry.path());
         }
       },
       [&] { return "problem screen files: none of the 46 in " + home() + "/"; }, 1},
      {"no KORVAN.EXC", [&] { fs::remove(home() + "/KORVAN.EXC"); },
       [] {
         return std::string("note    KORVAN.EXC: none; the top lists leave out only the sysop");
       },
       0},
      {"KORVAN.EXC unreadable",
       [&] {
         // The file has to go first, since a directory cannot be made over it. The name then
         // exists but cannot be read as a file, which is a problem, while a file that is simply
         // absent gives a note.
         fs::remove(home() + "/KORVAN.EXC");
         fs::create_directory(home() + "/KORVAN.EXC");
       },
       [] { return std::string("problem cannot read KORVAN.EXC"); }, 1},
      {"no snapshot yet", [&] { fs::remove(home() + "/KORVAN.$$$"); },
       [&] {
         return "note    snapshot: none yet in " + home() +
                "/ (KORVAN.$$$ is missing): run korvan MAINT";
       },
       0},
      {"a snapshot file short", [&] { fs::resize_file(home() + "/KORVAN.$$4", 10); },
       [&] { return "problem snapshot in " + home() + "/: KORVAN.$$4 has 10 bytes, not "; }, 1},
      {"an old snapshot",
       [&] { Root().Write("home/KORVAN.$$$", "date: 01.02.2003 clock : 04:30\r\n"); },
       [] { return std::string("note    the snapshot is "); }, 0},
      {"EXPORTDIR below a missing directory",
       [&] { config("EXPORTDIR=" + (Root() / "no/such/dir") + "\r\n"); },
       [&] {
         // The path comes twice, as the setting and as the directory it leads to. What fails is
         // the missing parent no/such: a missing last part alone is fine, as the relative
         // EXPORTDIR case shows.
         return "problem EXPORTDIR " + (Root() / "no/such/dir") + ": " + (Root() / "no/such/dir") +
                " cannot be made: the directory above it is missing";
       },
       1},
      {"EXPORTDIR a file", [&] { config("EXPORTDIR=" + home() + "/KORVAN.CFG\r\n"); },
       [&] {
         return "problem EXPORTDIR " + home() + "/KORVAN.CFG: " + home() +
                "/KORVAN.CFG is not a directory";
       },
       1},
      {"a relative EXPORTDIR", [&] { config("EXPORTDIR=web\r\n"); },
       [&] { return "ok      EXPORTDIR web: " + home() + "/web, made by the first export"; }, 0},
      {"a stale YEAR", [&] { config("YEAR=96\r\n"); },
       [] { return std::string("note    YEAR=96 is 1996, the clock says "); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes the damage of the case before, so that one fault at a time is tested.
    Fresh();
    // Has to come before spoil(): written afterwards it would bring back a removed KORVAN.CFG and
    // wipe the lines a case has added.
    config("");
    c.spoil();
    testing::ProcessResult result = Run({"CHECK"});
    EXPECT_EQ(result.exitCode, c.code) << result.out;
    // The line feed in front pins the text to the start of a line. Its end stays open, so an
    // expected line may stop before a part that varies, such as the snapshot's date.
    EXPECT_TRUE(Has(result.out, "\n" + c.line())) << c.line() << "\n" << result.out;
    // The closing count also proves that the damage caused no second problem elsewhere.
    EXPECT_TRUE(
        result.out.ends_with(c.code == 0 ? "\nCHECK: nothing wrong\n" : "\nCHECK: 1 problem\n"))
        << result.out;
  }
}

#ifndef _WIN32
// KORVAN's directory where the user cannot write (the program's directory
// of an installation, without KORVAN_HOME): MAINT could not save there.
TEST_F(Check, SaysWhenKorvansDirectoryIsNotWritable) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write everywhere";
  // Without write permission on the directory no file can be created in it, though it can still be
  // listed and read.
  fs::permissions(Root() / "home", fs::perms::owner_write, fs::perm_options::remove);
  testing::ProcessResult result = Run({"CHECK"});
  // Given back before the expectations, so that the directory's contents can be deleted again
  // whatever they find.
  fs::permissions(Root() / "home", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(Has(result.out, "problem KORVAN's directory " + (Root() / "home") +
                                  "/ (KORVAN_HOME) is not writable for this user"))
      << result.out;
}
#endif

}  // namespace
}  // namespace korvan
