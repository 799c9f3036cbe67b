#include "export/export_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#endif

#include "export/export_fixture.h"
#include "host/platform.h"
#include "support/temp_dir.h"

namespace korvan::testing {
namespace {

namespace fs = std::filesystem;
using doorkit::WriteStep;

// Both sets have the same names but different contents, so a file left from the wrong set is
// noticed. The names are in sorted order, as Names() returns them.
const std::vector<ExportFile> kOld = {{"A.ANS", "old a"}, {"b.html", "old b"}, {"c.json", "old c"}};
const std::vector<ExportFile> kNew = {{"A.ANS", "new a"}, {"b.html", "new b"}, {"c.json", "new c"}};

using Listing = std::map<std::string, std::string>;

// Every entry of `directory`: a file with its bytes, a link as "-> target",
// a directory as "<dir>".
Listing Contents(const std::string& directory) {
  Listing entries;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(directory, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[name] = "<dir>";
    } else {
      entries[name] = ReadFile(entry.path().string());
    }
  }
  return entries;
}

Listing AsListing(const std::vector<ExportFile>& files) {
  Listing entries;
  for (const ExportFile& file : files) entries[file.name] = file.contents;
  return entries;
}

// An export directory "out" and KORVAN's directory "home" beside it.
struct Dirs {
  Dirs() { Make(); }
  explicit Dirs(const std::string& base) : root(base) { Make(); }
  void Make() const {
    fs::create_directories(root / "out");
    fs::create_directories(root / "home");
  }
  std::string out() const { return root / "out"; }
  std::string home() const { return root / "home"; }
  ExportTarget target() const {
    return {out(), root / "home/KORVAN.XLK", root / "home/KORVAN.XJN", root / "home/KORVAN.XUN"};
  }
  // Nothing of a run is left: the export's files alone, the lock alone.
  void ExpectOnly(const Listing& files) const {
    EXPECT_TRUE(Contents(out()) == files) << "the export directory differs";
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Contents(home())) names.push_back(name);
    EXPECT_EQ(names, std::vector<std::string>{"KORVAN.XLK"});
  }

  TempDir root;
};

TEST(ExportFiles, WritesEveryFileAndLeavesNothingElse) {
  Dirs dirs;
  ASSERT_TRUE(WriteFilesTogether(dirs.target(), kOld).ok());
  ASSERT_TRUE(WriteFilesTogether(dirs.target(), kNew).ok());
  dirs.ExpectOnly(AsListing(kNew));
}

// A failure while the temporaries or the journal are written, at any file
// and step, leaves the previous export whole and removes every temporary.
TEST(ExportFiles, AFailureBeforeTheCommitLeavesThePreviousExport) {
  std::vector<std::pair<std::string, WriteStep>> failures;
  for (const ExportFile& file : kNew) {
    for (WriteStep step : {WriteStep::kCreate, WriteStep::kWrite, WriteStep::kSync}) {
      failures.emplace_back(file.name, step);
    }
  }
  for (WriteStep step :
       {WriteStep::kCreate, WriteStep::kWrite, WriteStep::kSync, WriteStep::kRename}) {
    failures.emplace_back("KORVAN.XJN", step);
  }
  for (const auto& [failing, step] : failures) {
    SCOPED_TRACE(failing + " step " + std::to_string(static_cast<int>(step)));
    Dirs dirs;
    ASSERT_TRUE(WriteFilesTogether(dirs.target(), kOld).ok());
    ExportOptions options;
    options.fault = [&, step = step](std::string_view name, WriteStep s) {
      return name == failing && s == step ? ENOSPC : 0;
    };
    Status status = WriteFilesTogether(dirs.target(), kNew, options);
    EXPECT_EQ(status.errorNumber(), kErrDiskWrite);
    EXPECT_NE(status.message().find(failing), std::string::npos) << status.message();
    dirs.ExpectOnly(AsListing(kOld));
  }
}

// A file that cannot be replaced once others are (an immutable file, one of
// another user in a sticky directory; here a rename that fails): the switch
// is undone, and the previous export is there as it was, also when there
// was none.
TEST(ExportFiles, AFailedRenameUndoesTheSwitch) {
  for (bool first : {false, true}) {
    for (const ExportFile& failing : kNew) {
      SCOPED_TRACE(failing.name + (first ? " in a first export" : ""));
      Dirs dirs;
      if (!first) {
        ASSERT_TRUE(WriteFilesTogether(dirs.target(), kOld).ok());
      }
      ExportOptions options;
      options.fault = [&](std::string_view name, WriteStep step) {
        return name == failing.name && step == WriteStep::kRename ? EIO : 0;
      };
      Status status = WriteFilesTogether(dirs.target(), kNew, options);
      EXPECT_EQ(status.errorNumber(), kErrDiskWrite);
      EXPECT_EQ(status.message(), "cannot rename into place: " + dirs.out() + "/" + failing.name +
                                      ": " + std::strerror(EIO) + "; the previous export is kept");
      dirs.ExpectOnly(first ? Listing{} : AsListing(kOld));
    }
  }
}

// A directory in the place of a file cannot be replaced: the run stops
// before it writes anything.
TEST(ExportFiles, ADirectoryInThePlaceOfAFileStopsTheRun) {
  Dirs dirs;
  ASSERT_TRUE(WriteFilesTogether(dirs.target(), kOld).ok());
  fs::remove(dirs.root / "out/c.json");
  fs::create_directory(dirs.root / "out/c.json");
  Status status = WriteFilesTogether(dirs.target(), kNew);
  EXPECT_EQ(status.errorNumber(), kErrDiskWrite);
  EXPECT_EQ(status.message(), "cannot replace " + dirs.out() + "/c.json: " + std::strerror(EISDIR));
  Listing before = AsListing(kOld);
  before["c.json"] = "<dir>";
  dirs.ExpectOnly(before);
}

// Links planted under the names of the export are never followed: a
// temporary's is replaced, a file's is replaced by the new file and put
// back, as the link it was, when the switch is undone.
TEST(ExportFiles, LinksAreReplacedOrPutBackNeverFollowed) {
  Dirs dirs;
  TempDir outside;
  ASSERT_TRUE(WriteFile(outside.File("target"), "not the export's"));
  ASSERT_TRUE(WriteFilesTogether(dirs.target(), kOld).ok());
  ASSERT_TRUE(WriteFile(dirs.root / "out/c.json.tmp", "left behind"));
  std::error_code linked;
  MakeSymlink(outside.File("target"), dirs.root / "out/A.ANS.tmp", linked);
  if (linked) GTEST_SKIP() << "the host makes no symbolic link here: " << linked.message();
  fs::remove(dirs.root / "out/b.html");
  MakeSymlink(outside.File("target"), dirs.root / "out/b.html", linked);
  ASSERT_FALSE(linked);
  Listing before = AsListing(kOld);
  before["b.html"] = "-> " + outside.File("target");

  ExportOptions failLast;
  failLast.fault = [](std::string_view name, WriteStep step) {
    return name == "c.json" && step == WriteStep::kRename ? EIO : 0;
  };
  EXPECT_FALSE(WriteFilesTogether(dirs.target(), kNew, failLast).ok());
  dirs.ExpectOnly(before);
  ASSERT_TRUE(WriteFilesTogether(dirs.target(), kNew).ok());
  dirs.ExpectOnly(AsListing(kNew));
  EXPECT_EQ(outside.Read("target"), "not the export's");
}

TEST(ExportFiles, AnUnwritableDirectoryIsReportedWithThePath) {
  Dirs dirs;
  ExportTarget target = dirs.target();
  target.directory = dirs.root / "missing";
  Status status = WriteFilesTogether(target, kNew);
  EXPECT_EQ(status.errorNumber(), kErrFileNotFound);
  EXPECT_NE(status.message().find(dirs.root / "missing/A.ANS.tmp"), std::string::npos);
}

// The lock is KORVAN.XLK in KORVAN's directory, which only KORVAN's user
// may open: the export directory, which every local user may open and lock,
// keeps no run waiting; a run that holds KORVAN.XLK makes the next give up
// after the wait, and the export stays as it was.
TEST(ExportFiles, TheLockIsKorvansOwnFile) {
  Dirs dirs;
  ASSERT_TRUE(WriteFilesTogether(dirs.target(), kOld).ok());
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(::stat((dirs.root / "home/KORVAN.XLK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
  {
    doorkit::DirectoryLock foreign(dirs.out());
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(WriteFilesTogether(dirs.target(), kNew).ok());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  }
  doorkit::FileHandle holder;
  ASSERT_TRUE(doorkit::OpenLockFile(dirs.root / "home/KORVAN.XLK", holder).ok());
  ASSERT_TRUE(doorkit::TryLockFile(holder.get(), true).ok());
  ExportOptions options;
  options.lockWait = std::chrono::milliseconds(300);
  auto started = std::chrono::steady_clock::now();
  Status status = WriteFilesTogether(dirs.target(), kOld, options);
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(status.errorNumber(), kErrAccessDenied);
  EXPECT_EQ(status.message(),
            "cannot lock " + dirs.root / "home/KORVAN.XLK" + ": another KORVAN process holds it");
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::seconds(5));
  dirs.ExpectOnly(AsListing(kNew));
}

// The kill loops need processes that die at any moment: fork() and SIGKILL.
#ifndef _WIN32

// What the export directory holds against the two exports of a test.
enum class Holds { kOldExport, kNewExport, kMixed };

// The two reference exports: the sample BBS's, and the same a day later in
// another text colour. Every file of the export is in both; all but the
// stylesheet and some plain-ASCII bulletins differ between them.
class ExportCrashSafety : public ExportTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Export().ok());
    old_ = FilesOf(directory_);
    std::swap(bbs_.stats.users.topCalls.entries[15].name,
              bbs_.stats.users.topCalls.entries[13].name);
    for (TopList* list : {&bbs_.stats.users.topMessages, &bbs_.stats.users.topDownloads,
                          &bbs_.stats.users.topUploads, &bbs_.stats.users.topDownloadKB,
                          &bbs_.stats.users.topUploadKB, &bbs_.stats.online.topOnlineTime}) {
      for (TopEntry& entry : list->entries) entry.value += 1;
    }
    settings_.textColor = 10;
    clock_ = doorkit::FixedClock(doorkit::DateTime{2024, 3, 11, 1, 4, 30, 0, 0});
    stamp_ = "date: 11.03.2024 clock : 04:30\r\n";
    ASSERT_TRUE(Export().ok());
    new_ = FilesOf(directory_);
    ASSERT_EQ(old_.size(), 94u);
    ASSERT_EQ(new_.size(), old_.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < old_.size(); ++i) {
      ASSERT_EQ(old_[i].name, new_[i].name);
      if (old_[i].contents != new_[i].contents) ++differ;
    }
    ASSERT_GE(differ, 75u);
  }

  // The export files in the order the export writes them (index.html last).
  static std::vector<ExportFile> FilesOf(const std::string& directory) {
    std::vector<ExportFile> files;
    for (const auto& [name, contents] : Contents(directory)) files.push_back({name, contents});
    auto last = std::find_if(files.begin(), files.end(),
                             [](const ExportFile& f) { return f.name == "index.html"; });
    std::rotate(last, last + 1, files.end());
    return files;
  }

  // Each file of the export against the two references; other names (the
  // temporaries of a run stopped before its commit, which the next run's
  // write removes) are no part of it.
  Holds Classify(const Dirs& dirs) const {
    Listing now = Contents(dirs.out());
    std::size_t asOld = 0;
    std::size_t asNew = 0;
    for (std::size_t i = 0; i < old_.size(); ++i) {
      auto found = now.find(old_[i].name);
      if (found == now.end()) continue;
      if (found->second == old_[i].contents) ++asOld;
      if (found->second == new_[i].contents) ++asNew;
    }
    if (asOld == old_.size()) return Holds::kOldExport;
    if (asNew == new_.size()) return Holds::kNewExport;
    return Holds::kMixed;
  }

  // After the next run's beginning: one whole export, no journal, and
  // nothing else but temporaries.
  void ExpectWhole(const Dirs& dirs, Holds expected) const {
    EXPECT_EQ(Classify(dirs), expected);
    for (const auto& [name, bytes] : Contents(dirs.out())) {
      bool exportFile = std::any_of(old_.begin(), old_.end(),
                                    [&](const ExportFile& f) { return f.name == name; });
      EXPECT_TRUE(exportFile || name.ends_with(".tmp")) << name;
    }
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Contents(dirs.home())) names.push_back(name);
    EXPECT_EQ(names, std::vector<std::string>{"KORVAN.XLK"});
  }

  // The next run's beginning: the lock and the recovery, before it writes.
  static void BeginAsTheNextRunDoes(const Dirs& dirs) {
    ExportCommit next(dirs.target());
    ASSERT_TRUE(next.Begin().ok());
  }

  std::vector<ExportFile> old_;
  std::vector<ExportFile> new_;
};

// A fork under AddressSanitizer costs some ten times as much (the kernel
// copies the page tables of its shadow memory): its build kills less often.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kUnderSanitizers = true;
#else
constexpr bool kUnderSanitizers = false;
#endif

// Runs `run` in a child that ends at once (as if killed) when the fault
// hook is asked for the `n`th time. True when the child was stopped there,
// false when it ran to its end first.
bool StoppedAtStep(int n, const std::function<void(const doorkit::NamedWriteFault&)>& run) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int asked = 0;
    run([&](std::string_view, WriteStep) {
      if (++asked == n) ::_exit(9);
      return 0;
    });
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 9;
}

// A run stopped at each of its steps in turn (every temporary's creation,
// write and sync, the journal's, every rename): before the commit the next
// run finds the old export, after it the new one, and never anything else.
TEST_F(ExportCrashSafety, ARunStoppedAtAnyStepLeavesOneExport) {
  Dirs dirs("/dev/shm");
  int steps = 0;
  int afterCommit = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("stopped at step " + std::to_string(n));
    ASSERT_TRUE(WriteFilesTogether(dirs.target(), old_).ok());
    dirs.ExpectOnly(AsListing(old_));
    if (!StoppedAtStep(n, [&](const doorkit::NamedWriteFault& fault) {
          (void)WriteFilesTogether(dirs.target(), new_, {fault});
        })) {
      break;
    }
    ++steps;
    const bool committed = fs::exists(dirs.root / "home/KORVAN.XJN");
    if (committed) ++afterCommit;
    BeginAsTheNextRunDoes(dirs);
    ExpectWhole(dirs, committed ? Holds::kNewExport : Holds::kOldExport);
    if (committed) dirs.ExpectOnly(AsListing(new_));
    if (HasFailure()) return;
  }
  // Three steps for each temporary, four for the journal, one rename each.
  EXPECT_EQ(steps, 94 * 3 + 4 + 94);
  EXPECT_EQ(afterCommit, 94);
}

// A switch that fails at its last file is undone; a run stopped at any step
// of the undoing leaves the next run to finish it: the old export again
// (or, stopped before it began to undo, the new one).
// And the next run, stopped while it completes a switch, leaves it to the
// one after.
TEST_F(ExportCrashSafety, UndoingAndRecoveringCanBeStoppedToo) {
  Dirs dirs("/dev/shm");
  int undoSteps = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("undoing stopped at step " + std::to_string(n));
    ASSERT_TRUE(WriteFilesTogether(dirs.target(), old_).ok());
    bool stopped = StoppedAtStep(n, [&](const doorkit::NamedWriteFault& stop) {
      bool failed = false;
      ExportOptions options;
      options.fault = [&](std::string_view name, WriteStep step) {
        if (!failed && name == "index.html" && step == WriteStep::kRename) {
          failed = true;
          return EIO;
        }
        return failed ? stop(name, step) : 0;
      };
      (void)WriteFilesTogether(dirs.target(), new_, options);
    });
    if (!stopped) break;
    ++undoSteps;
    // Stopped before the journal became the undo journal, the run had not
    // decided to undo: the next one completes the switch.
    const bool undoing = fs::exists(dirs.root / "home/KORVAN.XUN");
    EXPECT_EQ(undoing, n > 1);
    BeginAsTheNextRunDoes(dirs);
    ExpectWhole(dirs, undoing ? Holds::kOldExport : Holds::kNewExport);
    dirs.ExpectOnly(AsListing(undoing ? old_ : new_));
    if (HasFailure()) return;
  }
  // The rename to the undo journal, then one rename back for each file
  // switched before index.html.
  EXPECT_EQ(undoSteps, 1 + 93);

  int recoverySteps = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("recovery stopped at step " + std::to_string(n));
    ASSERT_TRUE(WriteFilesTogether(dirs.target(), old_).ok());
    // Stopped halfway through its switch ...
    ASSERT_TRUE(StoppedAtStep(4 + 94 * 3 + 47, [&](const doorkit::NamedWriteFault& fault) {
      (void)WriteFilesTogether(dirs.target(), new_, {fault});
    }));
    ASSERT_EQ(Classify(dirs), Holds::kMixed);
    // ... then the next run, stopped as it completes the switch.
    if (!StoppedAtStep(n, [&](const doorkit::NamedWriteFault& fault) {
          ExportCommit next(dirs.target(), {fault});
          (void)next.Begin();
        })) {
      break;
    }
    ++recoverySteps;
    BeginAsTheNextRunDoes(dirs);
    ExpectWhole(dirs, Holds::kNewExport);
    dirs.ExpectOnly(AsListing(new_));
    if (HasFailure()) return;
  }
  EXPECT_EQ(recoverySteps, 94 - 46);
}

// The kill loop: a child writes the two exports in turn until it is killed
// at a random moment; the loop counts what the directory holds then, and
// after the next run has begun, which must be one whole export. The loop
// runs in memory where there is a tmpfs (a killed process loses nothing
// that a sync would have saved there).
TEST_F(ExportCrashSafety, KilledRunsLeaveOneWholeExport) {
  Dirs dirs("/dev/shm");
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(WriteFilesTogether(dirs.target(), old_).ok());
  auto writeTime = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now() - started)
                       .count();
  std::mt19937 random(2024);
  std::uniform_int_distribution<long> delay(0, 3 * writeTime / 2 + 200);
  constexpr int kKills = kUnderSanitizers ? 150 : 600;
  Holds now = Holds::kOldExport;
  std::map<Holds, int> seen;  // what the directory held after each kill
  int afterCommit = 0;
  int changes = 0;
  started = std::chrono::steady_clock::now();
  for (int kill = 0; kill < kKills; ++kill) {
    const std::vector<ExportFile>& other = now == Holds::kOldExport ? new_ : old_;
    const std::vector<ExportFile>& same = now == Holds::kOldExport ? old_ : new_;
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int g = 0;; ++g) (void)WriteFilesTogether(dirs.target(), g % 2 == 0 ? other : same);
    }
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ++seen[Classify(dirs)];
    if (fs::exists(dirs.root / "home/KORVAN.XJN")) ++afterCommit;

    BeginAsTheNextRunDoes(dirs);
    Holds after = Classify(dirs);
    ASSERT_NE(after, Holds::kMixed) << "after kill " << kill;
    ExpectWhole(dirs, after);
    if (HasFailure()) return;
    if (after != now) ++changes;
    now = after;
  }
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - started)
                     .count();
  std::printf(
      "%d kills in %lld ms (one export %lld us): the directory held the old export %d times, "
      "the new one %d, a mix %d (%d after the commit); after the next run began: %d changes, "
      "0 mixed\n",
      kKills, static_cast<long long>(elapsed), static_cast<long long>(writeTime),
      seen[Holds::kOldExport], seen[Holds::kNewExport], seen[Holds::kMixed], afterCommit, changes);
  EXPECT_GT(changes, 0);
  EXPECT_GT(afterCommit, 0);
  // The next whole run leaves nothing of the killed ones.
  ASSERT_TRUE(WriteFilesTogether(dirs.target(), new_).ok());
  dirs.ExpectOnly(AsListing(new_));
}

// Without read access to the export directory (0333: no lock could be taken
// on it) two runs still take turns: neither removes the other's temporaries.
TEST(ExportFilesSharing, AnUnreadableDirectoryStillKeepsTwoRunsApart) {
  Dirs dirs("/dev/shm");
  ::chmod(dirs.home().c_str(), 0777);
  ::chmod(dirs.out().c_str(), 0333);
  // Root reads every directory: the runs are then another user's.
  const bool asRoot = ::geteuid() == 0;
  auto runs = [&](const std::vector<ExportFile>& files) {
    pid_t pid = ::fork();
    if (pid == 0) {
      if (asRoot && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
      for (int i = 0; i < 50; ++i) {
        if (!WriteFilesTogether(dirs.target(), files).ok()) ::_exit(1);
      }
      ::_exit(0);
    }
    return pid;
  };
  pid_t first = runs(kOld);
  pid_t second = runs(kNew);
  for (pid_t pid : {first, second}) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ::chmod(dirs.out().c_str(), 0755);
  Listing left = Contents(dirs.out());
  EXPECT_TRUE(left == AsListing(kOld) || left == AsListing(kNew));
}

#endif

}  // namespace
}  // namespace korvan::testing
