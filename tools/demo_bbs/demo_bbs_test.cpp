// Checks the demo BBS from the outside: the files read back at ProBoard's
// offsets, without the generator's own encoders.

#include "demo_bbs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace korvan::demo {
namespace {

using FileBytes = std::vector<std::uint8_t>;

// A file that is missing or can't be opened gives an empty vector, not an error, so the checks on
// size or content have to catch it.
FileBytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return FileBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian: the bytes DA 02 read as 0x02DA = 730. at() throws when the offset is past the
// end, so a file that is too short fails the test instead of yielding stray memory.
unsigned U16(const FileBytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
std::int64_t I32(const FileBytes& b, std::size_t at) {
  // The top byte is widened to uint32_t before its shift because at() promotes to int, where a
  // value of 128 or more shifted by 24 would not fit. The cast on return then gives back negative
  // values.
  const std::uint32_t v = b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) |
                          (static_cast<std::uint32_t>(b.at(at + 3)) << 24);
  return static_cast<std::int32_t>(v);
}
// Unlike U16 and I32 this does no bounds check: the caller must know that at + n lies within the
// file.
std::string Chars(const FileBytes& b, std::size_t at, std::size_t n) {
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                     b.begin() + static_cast<std::ptrdiff_t>(at + n));
}
// A field filled to its full width has no NUL; find() then returns npos and substr() keeps all
// `width` characters.
std::string CString(const FileBytes& b, std::size_t at, std::size_t width) {
  std::string all = Chars(b, at, width);
  return all.substr(0, all.find('\0'));
}
// The byte at `at` is the length and the text starts one byte later, so offsets passed here point
// at the length byte.
std::string Pascal(const FileBytes& b, std::size_t at) { return Chars(b, at + 1, b.at(at)); }

// Each test gets its own output directory and the same small set of options. A test may change
// options_ before it calls Generate(), and then reads the resulting files back through Bbs() and
// Users().
class DemoBbsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // trees.
    root_ = std::filesystem::temp_directory_path() /
            ("korvan-demo-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    // The tests below rely on these values: 60 and 3000 are expected record counts, and the
    // expected dates are worked out from 2026-03-15.
    options_.users = 60;
    options_.calls = 3000;
    options_.seed = 7;
    options_.nodes = 4;
    options_.today = CivilDate{2026, 3, 15};
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // `sub` lets one test hold several trees side by side. The ASSERT leaves only this helper, not
  // the calling test, and summary_ is set only after a successful run.
  void Generate(const std::string& sub = "a") {
    options_.out = root_ / sub;
    DemoSummary summary;
    const Status status = GenerateDemoBbs(options_, summary);
    ASSERT_TRUE(status.ok()) << status.message();
    summary_ = summary;
  }
  FileBytes Bbs(const std::string& name, const std::string& sub = "a") {
    return ReadAll(root_ / sub / "BBS" / name);
  }
  FileBytes Users() { return Bbs("MSGBASE/USERS.BBS"); }

  std::filesystem::path root_;
  DemoOptions options_;
  DemoSummary summary_;
};

// Written out again instead of taken from demo_internal.h, so that a wrong size there shows up as
// a failure here.
constexpr std::size_t kUser = 1016;
constexpr std::size_t kCall = 200;

TEST_F(DemoBbsTest, EveryFileHoldsWholeRecords) {
  Generate();
  struct Case {
    const char* name;
    std::size_t recordSize;
    std::size_t records;  // 0: any number above zero
  };
  const Case cases[] = {
      {"MSGBASE/USERS.BBS", 1016, 60},
      {"MSGBASE/USERSPB.BBS", 711, 60},
      {"BINLOG.PB", 200, 3000},
      {"CONFIG.PRO", 2000, 1},
      {"LIMITS.PRO", 28, 0},
      {"TIMELOG.PRO", 447, 1},
      {"AKA.PRO", 8, 0},
      {"FGROUPS.PB", 100, 0},
      {"FILECFG.PRO", 266, 0},
      {"FILESIDX.PB", 15, 1000},
      {"MGROUPS.PB", 100, 0},
      {"MSGAREAS.PB", 300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileBytes bytes = Bbs(c.name);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.size() % c.recordSize, 0u);
    if (c.records != 0) {
      EXPECT_EQ(bytes.size() / c.recordSize, c.records);
    }
  }
}

// As ProBoard writes them: nine characters in a field of eight, the ninth
// (the year's last digit) then overwritten by the next field's first byte.
TEST_F(DemoBbsTest, DatesFrom2000OnLoseTheirNinthCharacter) {
  Generate();
  const FileBytes users = Users();
  // The sysop opened the BBS eight years before today (2018).
  EXPECT_EQ(users.at(887), 9);
  // The year is written as years since 1900: 2018 gives 118 and the text "03-17-118". Only
  // "03-17-11" fits in the eight bytes, while the length byte before it still says 9.
  EXPECT_EQ(Chars(users, 888, 8), "03-17-11");
  // The newest call of the log is today's: its caller's last call reads so.
  const FileBytes log = Bbs("BINLOG.PB");
  const std::string lastCaller = CString(log, log.size() - kCall + 9, 36);
  // The file size stands for "not found"; the ASSERT_LT below stops the test before it is used as
  // an offset.
  std::size_t caller = users.size();
  for (std::size_t at = 0; at + kUser <= users.size(); at += kUser) {
    if (Pascal(users, at) == lastCaller) caller = at;
  }
  ASSERT_LT(caller, users.size());
  EXPECT_EQ(users.at(caller + 425), 9);
  // 2026 is year 126, so "03-15-126" loses its 6.
  EXPECT_EQ(Chars(users, caller + 426, 8), "03-15-12");
  // The ninth character's byte holds the next field's first byte: the
  // attribute byte after the last call's date, the birth date's length byte
  // after the first call's date, the subscription date's after the birth
  // date. A birth date of the last century keeps 8 characters.
  EXPECT_EQ(users.at(caller + 434), 0x4E);
  EXPECT_EQ(users.at(896), 8);
  const std::string birth = Chars(users, 897, 8);
  EXPECT_EQ(birth[2], '-');
  EXPECT_EQ(birth[5], '-');
  EXPECT_EQ(users.at(905), 8);
  for (std::size_t at = 0; at + kUser <= users.size(); at += kUser) {
    SCOPED_TRACE(Pascal(users, at));
    ASSERT_EQ(users.at(at + 425), 9);
    const std::string last = Chars(users, at + 426, 8);
    EXPECT_TRUE(last.starts_with("0") || last.starts_with("1"));
    // Years 2010 to 2019 leave "11" and 2020 to 2029 leave "12", which covers the time from the
    // opening in 2018 to today.
    EXPECT_TRUE(last.substr(6) == "11" || last.substr(6) == "12") << last;
    // A digit here would mean that the ninth character of the date had survived.
    EXPECT_FALSE(users.at(at + 434) >= '0' && users.at(at + 434) <= '9');
  }
}

TEST_F(DemoBbsTest, SameOptionsGiveTheSameBytes) {
  // The first two runs differ only in their output directory, so equal bytes also show that the
  // path doesn't leak into these files.
  Generate("a");
  Generate("b");
  options_.seed = 8;
  Generate("c");
  for (const char* name : {"MSGBASE/USERS.BBS", "MSGBASE/USERSPB.BBS", "BINLOG.PB", "TIMELOG.PRO",
                           "FILESIDX.PB", "CONFIG.PRO"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Bbs(name, "a"), Bbs(name, "b"));
  }
  EXPECT_NE(Bbs("MSGBASE/USERS.BBS", "a"), Bbs("MSGBASE/USERS.BBS", "c"));
  EXPECT_NE(Bbs("BINLOG.PB", "a"), Bbs("BINLOG.PB", "c"));
}

TEST_F(DemoBbsTest, CallLogBelongsToTheUsersAndTheTimeLogAddsUp) {
  Generate();
  const FileBytes users = Users();
  std::set<std::string> names;
  for (std::size_t at = 0; at + kUser <= users.size(); at += kUser) names.insert(Pascal(users, at));
  // The log identifies a caller by name alone, so a duplicate would make its records ambiguous.
  ASSERT_EQ(names.size(), 60u) << "user names must be unique";

  const FileBytes log = Bbs("BINLOG.PB");
  std::int64_t remote = 0;
  std::int64_t previous = 0;
  bool overMidnight = false;
  std::set<unsigned> nodes;
  for (std::size_t at = 0; at + kCall <= log.size(); at += kCall) {
    SCOPED_TRACE(at / kCall);
    EXPECT_TRUE(names.count(CString(log, at + 9, 36)));
    // ProBoard writes a call's record when it ends: the logouts are in order.
    const std::int64_t day =
        DaysFromCivil(CivilDate{1900 + log.at(at + 2), log.at(at + 1), log.at(at)});
    const int login = log.at(at + 3) * 3600 + log.at(at + 4) * 60 + log.at(at + 5);
    const int logout = log.at(at + 6) * 3600 + log.at(at + 7) * 60 + log.at(at + 8);
    // The record's date is the day of the login, so a logout past midnight needs the modulo. Login
    // 23:50 (85800) and logout 00:10 (600) give 1200 seconds, which puts the end at 00:10 of the
    // following day.
    const std::int64_t when = day * 86400 + login + (logout - login + 86400) % 86400;
    EXPECT_GE(when, previous);
    previous = when;
    if (logout < login) overMidnight = true;
    nodes.insert(U16(log, at + 101));
    // A non-zero value at offset 97 marks a remote call; the total must match the counter in the
    // time log.
    if (I32(log, at + 97) != 0) ++remote;
  }
  EXPECT_TRUE(overMidnight);
  // Four calls a day on four nodes: the hunt group rarely reaches node 4.
  EXPECT_TRUE(nodes.count(1) && nodes.count(2));
  EXPECT_LE(*nodes.rbegin(), 4u);
  // The newest call is today, 2026-03-15.
  EXPECT_EQ(Chars(log, log.size() - kCall, 3), std::string("\x0F\x03\x7E"));

  const FileBytes timeLog = Bbs("TIMELOG.PRO");
  std::int64_t hours = 0;
  std::int64_t days = 0;
  std::int64_t weeks = 0;
  // Slots count from 1, so each base lies one slot before its table: hours start at 5, weekdays at
  // 101, weeks at 129, and the last week slot ends where the remote call counter begins at 341.
  for (std::size_t n = 1; n <= 24; ++n) hours += I32(timeLog, 1 + 4 * n);
  for (std::size_t n = 1; n <= 7; ++n) days += I32(timeLog, 97 + 4 * n);
  for (std::size_t n = 1; n <= 53; ++n) weeks += I32(timeLog, 125 + 4 * n);
  EXPECT_GT(hours, 3000);
  // The same minutes are split three ways, so the three sums must agree exactly.
  EXPECT_EQ(hours, days);
  EXPECT_EQ(hours, weeks);
  EXPECT_EQ(I32(timeLog, 341), remote);
  EXPECT_EQ(U16(timeLog, 0), 730u);
  // The evening is busier than the small hours, Saturday busier than Tuesday.
  EXPECT_GT(I32(timeLog, 1 + 4 * 22), 3 * I32(timeLog, 1 + 4 * 5));
  // Weekday slot 1 is Monday, which makes slot 6 Saturday and slot 2 Tuesday. In the line above,
  // hour slot 22 is 21:00-21:59 and slot 5 is 04:00-04:59.
  EXPECT_GT(I32(timeLog, 97 + 4 * 6), I32(timeLog, 97 + 4 * 2));
}

TEST_F(DemoBbsTest, ConfigNamesTheSysopTheStaffAndTheUserFiles) {
  Generate();
  const FileBytes config = Bbs("CONFIG.PRO");
  const FileBytes users = Users();
  EXPECT_EQ(CString(config, 81, 36), "Tobias Quennell");
  EXPECT_EQ(Pascal(users, 0), "Tobias Quennell");
  // The name has 15 characters, so its NUL is at 81 + 15 and this is the first byte after it.
  EXPECT_NE(config.at(81 + 16), 0) << "old bytes after the NUL, as ProBoard leaves them";
  EXPECT_EQ(CString(config, 239, 61), "D:\\BBS\\MSGBASE\\");
  EXPECT_EQ(U16(config, 444), 4u);
  EXPECT_EQ(CString(config, 1354, 36), "Tidewater Junction BBS");

  std::set<unsigned> levels;
  const FileBytes limits = Bbs("LIMITS.PRO");
  for (std::size_t at = 0; at + 28 <= limits.size(); at += 28) levels.insert(U16(limits, at));
  int staff = 0;
  int sysops = 0;
  for (std::size_t at = 0; at + kUser <= users.size(); at += kUser) {
    const unsigned level = U16(users, at + 450);
    // Every user's security level must have a record in LIMITS.PRO, whose records begin with the
    // level.
    EXPECT_TRUE(levels.count(level)) << level;
    staff += level == 90 ? 1 : 0;
    sysops += level == 100 ? 1 : 0;
  }
  EXPECT_EQ(staff, 3);
  EXPECT_EQ(sysops, 1);
}

TEST_F(DemoBbsTest, OneBirthdayTodayAndSomeInTheComingWeek) {
  Generate();
  const FileBytes users = Users();
  int today = 0;
  int coming = 0;
  for (std::size_t at = 0; at + kUser <= users.size(); at += kUser) {
    // Offset 896 is the length byte, so the text starts at 897 and its first five characters are
    // month and day. Being zero-padded, they compare correctly as strings as long as the range
    // stays within one year.
    const std::string monthDay = Chars(users, at + 897, 5);
    today += monthDay == "03-15" ? 1 : 0;
    coming += monthDay > "03-15" && monthDay <= "03-22" ? 1 : 0;
  }
  EXPECT_EQ(today, 1);
  EXPECT_GE(coming, 3);
}

TEST_F(DemoBbsTest, DropFileNamesAnOrdinaryCaller) {
  options_.dropfileDir = root_ / "node1";
  Generate();
  std::ifstream in(root_ / "node1" / "DOOR32.SYS", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // getline() removes the LF only, so a remaining CR proves that the line ended in CR LF.
    ASSERT_TRUE(line.ends_with('\r'));
    line.pop_back();
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "0");  // local
  EXPECT_EQ(lines[1], "0");
  EXPECT_EQ(lines[8], "60");
  EXPECT_EQ(lines[9], "1");  // ANSI
  EXPECT_EQ(lines[5], summary_.demoCallerName);
  const FileBytes users = Users();
  // The fifth line holds a record number counted from 1: record 1 is at offset 0, record 2 at
  // 1016.
  const std::size_t at = (std::stoul(lines[4]) - 1) * kUser;
  EXPECT_EQ(Pascal(users, at), lines[5]);
  EXPECT_NE(lines[5], "Tobias Quennell");
  // Levels 90 and 100 belong to the co-sysops and the sysop, so the caller must be below both.
  EXPECT_LT(U16(users, at + 450), 90u);
  EXPECT_GT(I32(users, at + 456), 1);
}

TEST(ParseDemoOptions, AcceptsTheOptionsAndRefusesBadValues) {
  struct Case {
    std::vector<std::string_view> args;
    bool ok;
  };
  // Values may follow an option as the next argument or after "=". The refused cases cover a count
  // that is too small, trailing characters, a negative number, a day missing from a non-leap year,
  // a two-digit year, an option without its value and an unknown option.
  const std::vector<Case> cases = {
      {{}, true},
      {{"--users", "100000", "--calls", "1000000", "--seed", "42", "--nodes", "6"}, true},
      {{"--out=/tmp/x", "--today=2026-02-28", "--dropfile", "/tmp/x/node1"}, true},
      {{"--users", "5"}, false},
      {{"--users", "12x"}, false},
      {{"--calls", "-1"}, false},
      {{"--nodes", "0"}, false},
      {{"--today", "2026-02-29"}, false},
      {{"--today", "26-03-15"}, false},
      {{"--seed"}, false},
      {{"--colour", "red"}, false},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (std::string_view a : c.args) joined += std::string(a) + " ";
    SCOPED_TRACE(joined);
    // Fresh for each case, so that nothing parsed earlier carries over.
    DemoOptions options;
    bool todayGiven = false;
    bool help = false;
    EXPECT_EQ(ParseDemoOptions(c.args, options, todayGiven, help).ok(), c.ok);
  }
  DemoOptions options;
  bool todayGiven = false;
  bool help = false;
  const std::vector<std::string_view> args = {"--users", "1234", "--today", "2025-12-31"};
  ASSERT_TRUE(ParseDemoOptions(args, options, todayGiven, help).ok());
  EXPECT_EQ(options.users, 1234);
  // The flag tells the caller not to replace the parsed date with the clock's.
  EXPECT_TRUE(todayGiven);
  EXPECT_EQ(options.today.year, 2025);
  EXPECT_EQ(options.today.day, 31);
}

}  // namespace
}  // namespace korvan::demo
