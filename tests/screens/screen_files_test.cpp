// The default screen files in assets/screens: what the generator writes, how
// they look in both emulations, and how the values sit on them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "screens/screen_table.h"
#include "terminal/virtual_terminal.h"
#include "tools/support/sample_tables.h"

namespace korvan::testing {

using support::FillSampleBbs;
using support::SampleBbs;

namespace {

namespace fs = std::filesystem;

// Anchored at the source tree through a compile-time macro, so the tests read the committed files
// whatever directory they are started from.
const fs::path kAssets = fs::path(KORVAN_SOURCE_DIR) / "assets" / "screens";

// Menu key and screen file as the sysops' files are named: the table of the
// screens must keep them.
const std::pair<char, const char*> kScreens[] = {
    {'1', "korvan-1"}, {'2', "korvan-2"}, {'3', "korvan-3"}, {'4', "korvan-4"}, {'5', "korvan-5"},
    {'6', "korvan-6"}, {'7', "korvan-7"}, {'F', "korvan-F"}, {'G', "korvan-g"}, {'M', "korvan-M"},
    {'C', "korvan-C"}, {'B', "korvan-b"}, {'U', "korvan-u"}, {'A', "korvan-A"}, {'S', "korvan-S"},
    {'T', "korvan-T"}, {'W', "korvan-W"}, {'I', "korvan-I"}, {'D', "korvan-D"}, {'X', "korvan-X"},
    {'E', "korvan-E"}, {'L', "korvan-L"}};

// Binary mode keeps control bytes and line ends exactly as stored, which the byte comparison and
// the terminal replay both need. A file that cannot be opened comes back as an empty string, not
// as an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each replay starts on a fresh terminal, so the result depends on the given bytes alone. To see
// one output drawn over another, the caller joins both into one string.
VirtualTerminal Replay(const std::string& bytes) {
  VirtualTerminal vt;
  vt.Feed(bytes);
  return vt;
}

TEST(ScreenFiles, CommittedFilesAreTheGeneratorsOutput) {
#ifndef KORVAN_SCREENGEN
  GTEST_SKIP() << "screengen not built";
#else
  // The process id keeps test runs that share the temporary directory from writing into each
  // other's output.
  fs::path out = fs::temp_directory_path() / ("korvan-screengen-" + std::to_string(::getpid()));
  fs::create_directories(out);
  std::string command = std::string(KORVAN_SCREENGEN) + " " + out.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::set<std::string> generated;
  for (const auto& entry : fs::directory_iterator(out)) {
    std::string name = entry.path().filename().string();
    generated.insert(name);
    SCOPED_TRACE(name);
    // Compared inside EXPECT_TRUE so that a mismatch prints the hint below and not two files full
    // of control bytes.
    EXPECT_TRUE(ReadFile(entry.path()) == ReadFile(kAssets / name))
        << "assets/screens is out of date: cmake --build build --target screen-files";
  }
  std::set<std::string> committed;
  for (const auto& entry : fs::directory_iterator(kAssets)) {
    committed.insert(entry.path().filename().string());
  }
  // The loop above visits generated names only. Comparing the two sets also catches a committed
  // file that the generator does not write.
  EXPECT_EQ(committed, generated);
  // The 22 entries of kScreens and the menu make 23 names, each as .ANS and .AVT: 23 * 2 = 46. A
  // new screen changes this number.
  EXPECT_EQ(generated.size(), 46u);
  fs::remove_all(out);
#endif
}

TEST(ScreenFiles, TheTableKeepsTheNamesOfTheSysopsFiles) {
  // Must hold before the loop, which uses one index for both tables. The comparison goes by
  // position, so the order of the entries is fixed as well as their names.
  ASSERT_EQ(std::size(kScreens), kStatisticsScreens.size());
  for (std::size_t i = 0; i < kStatisticsScreens.size(); ++i) {
    EXPECT_EQ(kStatisticsScreens[i].key, kScreens[i].first);
    EXPECT_EQ(kStatisticsScreens[i].file, kScreens[i].second);
  }
  EXPECT_EQ(kMenuScreenFile, "Korvan");
}

TEST(ScreenFiles, AnsiAndAvatarLookTheSame) {
  std::vector<std::string> names = {"Korvan"};
  for (const auto& [key, name] : kScreens) names.push_back(name);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    VirtualTerminal ansi = Replay(ReadFile(kAssets / (name + ".ANS")));
    VirtualTerminal avatar = Replay(ReadFile(kAssets / (name + ".AVT")));
    // A missing file replays as a blank screen, and two blank screens would agree. Demanding text
    // in row 2 keeps that from passing.
    EXPECT_NE(ansi.Row(2), "");
    for (int row = 1; row <= VirtualTerminal::kRows; ++row) {
      EXPECT_EQ(ansi.Row(row), avatar.Row(row)) << row;
      for (int column = 1; column <= VirtualTerminal::kColumns; ++column) {
        // A blank shows its background only.
        bool blank = ansi.At(row, column).character == ' ';
        // The character is taken from the ANSI side only, because the row comparison above already
        // reports differing text. ASSERT in both branches ends the test at the first wrong colour
        // instead of reporting a failure for every cell.
        if (blank) {
          ASSERT_EQ(ansi.Background(row, column), avatar.Background(row, column))
              << row << "," << column;
        } else {
          ASSERT_EQ(ansi.Attr(row, column), avatar.Attr(row, column)) << row << "," << column;
        }
      }
    }
    // Row 1 is the title banner's; the cursor never wraps into row 25.
    EXPECT_EQ(ansi.Row(1), "");
    EXPECT_EQ(ansi.Row(25), "");
  }
}

TEST(ScreenFiles, MenuListsExactlyTheScreensAndQ) {
  VirtualTerminal menu = Replay(ReadFile(kAssets / "Korvan.ANS"));
  std::string dump = menu.Dump();
  std::set<char> listed;
  // Collects each single character enclosed in brackets. The search resumes one position after the
  // last bracket, so "[[A]" still yields A from the second one, and the length check keeps a
  // bracket at the very end from reading past the dump.
  for (std::size_t at = dump.find('['); at != std::string::npos; at = dump.find('[', at + 1)) {
    if (at + 2 < dump.size() && dump[at + 2] == ']') listed.insert(dump[at + 1]);
  }
  // Q stands on the menu but has no entry in kScreens, so it is added by hand.
  std::set<char> expected = {'Q'};
  for (const auto& [key, name] : kScreens) expected.insert(key);
  EXPECT_EQ(listed, expected);
}

// Every cell a routine writes lies on a blank of its screen file: no value
// covers a label or the frame.
TEST(ScreenFiles, ValuesLandOnBlankFields) {
  SampleBbs bbs;
  FillSampleBbs(bbs);
  Settings settings;
  settings.textColor = 7;
  settings.bestValueColor = 14;
  settings.lowValueColor = 12;
  settings.backgroundColor = 0;
  settings.dateBackgroundColor = 1;
  doorkit::FixedClock clock(doorkit::DateTime{2024, 3, 10, 0, 20, 15, 0, 0});
  for (const auto& [key, name] : kScreens) {
    SCOPED_TRACE(name);
    // A fresh copy for each screen, so that the long values set below and anything the routine
    // changes start over in the next round.
    Statistics stats = bbs.stats;
    // Long names and wide values, so that every field is filled to its end.
    stats.users.topCalls.entries[15].name = "Maximilian Vanderstee23";
    stats.callLog.recent[29].recentName = "Maximilian Vanderstee23";
    stats.callLog.recent[29].recentCity = "Sint-Martens-Latem 21";
    std::string file = ReadFile(kAssets / (std::string(name) + ".ANS"));
    doorkit::StringSink sink;
    doorkit::Terminal terminal(sink, doorkit::Emulation::kAnsi);
    RunContext run;
    run.clock = &clock;
    run.caller.name = bbs.callerName;
    const ScreenContext context{settings, stats, bbs.system, bbs.standing, &run.caller, run};
    ASSERT_TRUE(ShowStatisticsScreen(key, context, terminal));
    // The sink holds only what the routine sent, without the screen file. Replaying the file alone
    // and then the file followed by those bytes shows which cells the values changed.
    VirtualTerminal before = Replay(file);
    VirtualTerminal after = Replay(file + sink.bytes());
    int written = 0;
    for (int row = 1; row <= VirtualTerminal::kRows; ++row) {
      for (int column = 1; column <= VirtualTerminal::kColumns; ++column) {
        // A cell counts as written only if it differs between the two replays; one redrawn with
        // identical content is passed over.
        if (before.At(row, column) == after.At(row, column)) continue;
        ++written;
        EXPECT_EQ(before.At(row, column).character, ' ')
            << "value over '" << before.At(row, column).character << "' at row " << row
            << ", column " << column << "\n"
            << after.Dump();
      }
    }
    // Without this, a routine that changed no cell would pass, since the check in the loop would
    // never run.
    EXPECT_GT(written, 0);
  }
}

}  // namespace
}  // namespace korvan::testing
