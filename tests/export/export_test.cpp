#include "export/export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>

#include "export/bulletins.h"
#include "export/export_fixture.h"
#include "export/figures.h"
#include "host/platform.h"
#include "store/snapshot.h"
#include "terminal/virtual_terminal.h"

namespace korvan::testing {
namespace {

namespace fs = std::filesystem;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // Moving on by one character after a hit ends the loop at npos and misses no match that begins
  // inside the last one.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The files the man page lists, and no others.
TEST_F(ExportTest, WritesTheListedFilesIntoExportOfKorvansDirectory) {
  ASSERT_TRUE(Export().ok());
  EXPECT_EQ(directory_, root_ / "home/export");
  std::vector<std::string> expected = {"index.html", "korvan.css", "korvan.json"};
  for (std::string_view extension : {".ANS", ".AVT", ".ASC"}) {
    expected.push_back("KVSTAT" + std::string(extension));
  }
  for (const StatisticsScreen& screen : kStatisticsScreens) {
    for (std::string_view extension : {".ANS", ".AVT", ".ASC"}) {
      expected.push_back(std::string(screen.bulletin) + std::string(extension));
    }
    std::string page = "screen-";
    page += static_cast<char>(std::tolower(static_cast<unsigned char>(screen.key)));
    expected.push_back(page + ".html");
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory_)) {
    const std::string name = entry.path().filename().string();
    names.push_back(name);
    // The bulletins have DOS names: up to eight characters, a dot, three;
    // upper case.
    if (name.starts_with("KVSTAT")) {
      EXPECT_TRUE(std::regex_match(name, std::regex("[A-Z0-9]{1,8}\\.(ANS|AVT|ASC)"))) << name;
    }
  }
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

TEST_F(ExportTest, BulletinFormsShowTheSameScreen) {
  ASSERT_TRUE(Export().ok());
  for (const StatisticsScreen& screen : kStatisticsScreens) {
    SCOPED_TRACE(screen.key);
    std::string name = std::string(screen.bulletin);
    VirtualTerminal ansi;
    ansi.Feed(Read(name + ".ANS"));
    VirtualTerminal avatar;
    avatar.Feed(Read(name + ".AVT"));
    EXPECT_EQ(ansi.Dump(), avatar.Dump());
    EXPECT_EQ(ansi.Row(1), "");  // no title banner: row 1 is the screen file's
    std::string ascii = Read(name + ".ASC");
    EXPECT_TRUE(std::all_of(ascii.begin(), ascii.end(),
                            [](char c) { return c == '\r' || c == '\n' || (c >= 32 && c < 127); }));
    EXPECT_EQ(ascii.find('\x1b'), std::string::npos);
  }
  std::string index = Read("KVSTAT.ASC");
  for (const StatisticsScreen& screen : kStatisticsScreens) {
    EXPECT_NE(index.find("[" + std::string(1, screen.key) + "] " + std::string(screen.title)),
              std::string::npos)
        << screen.key;
  }
  EXPECT_NE(index.find("The Harbour Light BBS"), std::string::npos);
  EXPECT_NE(index.find("Figures of 10.03.2024 04:30"), std::string::npos);
}

// No caller: the caller's row stays as the screen file has it, and the
// caller's name (the sample's caller is first in a list) is nowhere marked.
TEST_F(ExportTest, TheBulletinsHaveNoCaller) {
  ASSERT_TRUE(Export().ok());
  VirtualTerminal screenFile;
  screenFile.Feed(ReadFile(root_ / "home/korvan-1.ANS"));
  VirtualTerminal bulletin;
  bulletin.Feed(Read("KVSTAT1.ANS"));
  EXPECT_EQ(bulletin.Row(21), screenFile.Row(21));
  // Rows 5 to 19 are the fifteen places of the list and 11 is the fixture's textColor. A place
  // marked as the caller's would stand out in another colour.
  for (int row = 5; row <= 19; ++row) EXPECT_EQ(bulletin.Foreground(row, 25), 11) << row;
}

TEST_F(ExportTest, TheIndexPageHasEveryChartListAndScreen) {
  ASSERT_TRUE(Export().ok());
  std::string page = Read("index.html");
  for (std::string_view id :
       {"chart-days", "chart-months", "chart-speeds", "chart-ages", "chart-hours", "chart-weekdays",
        "chart-weeks", "chart-life-calls", "chart-life-users"}) {
    EXPECT_NE(page.find("id=\"" + std::string(id) + "\""), std::string::npos) << id;
  }
  EXPECT_EQ(Count(page, "<svg class=\"chart\""), 9u);
  for (const TopListKind& kind : kTopListKinds) {
    EXPECT_NE(page.find("id=\"top-" + std::string(kind.screen->id) + "\""), std::string::npos);
  }
  for (const StatisticsScreen& screen : kStatisticsScreens) {
    EXPECT_NE(page.find("href=\"screen-"), std::string::npos);
    EXPECT_NE(page.find(std::string(screen.title)), std::string::npos);
  }
  EXPECT_NE(page.find("<h1>The Harbour Light BBS</h1>"), std::string::npos);
  EXPECT_NE(page.find("Statistics of 10 March 2024, 04:30"), std::string::npos);
  EXPECT_EQ(Count(page, "<link rel=\"stylesheet\" href=\"korvan.css\">"), 1u);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("http"), std::string::npos);  // nothing from elsewhere
}

// The screen page shows the cells of the ANSI bulletin.
TEST_F(ExportTest, TheScreenPagesShowTheBulletins) {
  ASSERT_TRUE(Export().ok());
  std::string page = Read("screen-1.html");
  EXPECT_NE(page.find("<pre class=\"screen\">"), std::string::npos);
  EXPECT_NE(page.find("Top 15: calls"), std::string::npos);
  EXPECT_NE(page.find(bbs_.stats.users.topCalls.entries[15].name), std::string::npos);
  EXPECT_NE(page.find("href=\"screen-l.html\""), std::string::npos);  // the one before
  EXPECT_NE(page.find("href=\"screen-2.html\""), std::string::npos);  // the one after
  EXPECT_NE(page.find("\u2550"), std::string::npos);                  // CP437 as Unicode
}

TEST_F(ExportTest, RankMovementAfterTwoExportsWithChangedData) {
  ASSERT_TRUE(Export().ok());
  EXPECT_EQ(Read("index.html").find("class=\"up\""), std::string::npos);  // nothing to compare
  TopList& calls = bbs_.stats.users.topCalls;
  std::swap(calls.entries[15].name, calls.entries[13].name);  // third to first, first to third
  calls.entries[1].name = "Newcomer Nils";
  clock_ = doorkit::FixedClock(doorkit::DateTime{2024, 3, 11, 1, 4, 30, 0, 0});
  ASSERT_TRUE(Export().ok());
  std::string page = Read("index.html");
  std::size_t list = page.find("id=\"top-calls\"");
  std::string card = page.substr(list, page.find("</article>", list) - list);
  EXPECT_NE(card.find("<span class=\"up\" title=\"up 2 places\">"), std::string::npos);
  EXPECT_NE(card.find("<span class=\"down\" title=\"down 2 places\">"), std::string::npos);
  EXPECT_NE(card.find("<span class=\"fresh\" title=\"new in the list\">new</span>"),
            std::string::npos);
  EXPECT_EQ(Count(card, "class=\"same\""), 12u);
  EXPECT_NE(page.find("since the export of 10 March 2024, 20:15"), std::string::npos);
}

// The records board and the heat map of the call log: the busiest hour of
// the week is the busiest cell of calls by weekday and hour (the first in
// the week of two alike), the cells take their colour level from it.
TEST_F(ExportTest, TheCallLogsRecordsAndHeatMap) {
  CallLogRecords& log = bbs_.stats.callLog.records;
  log.callsByWeekdayHour = {};
  log.callsByWeekdayHour[4][21] = 500;  // Friday
  log.callsByWeekdayHour[6][21] = 500;  // Sunday
  log.callsByWeekdayHour[0][3] = 1;
  log.callsByWeekdayHour[2][12] = 251;
  ASSERT_TRUE(Export().ok());
  std::string page = Read("index.html");
  std::size_t at = page.find("id=\"records\"");
  ASSERT_NE(at, std::string::npos);
  std::string board = page.substr(at, page.find("</article>", at) - at);
  for (std::string_view shown :
       {"<span>Busiest day</span><b>61 calls</b><span>Sun 31 Dec 2023</span>",
        "<span>Busiest hour of the week</span><b>500 calls</b><span>Fridays, 21:00&#8211;21:59",
        "<span>Longest call</span><b>4h 12m 07s</b>", "Sat 7 Jan 2023 from 21:04, node 2",
        "<span>Most calls of one user in one day</span><b>9 calls</b>", "Thu 29 Feb 2024"}) {
    EXPECT_NE(board.find(shown), std::string::npos) << shown << "\n" << board;
  }
  at = page.find("id=\"heatmap\"");
  ASSERT_NE(at, std::string::npos);
  std::string map = page.substr(at, page.find("</article>", at) - at);
  // Both tables (weekdays across and down) hold the 168 cells.
  EXPECT_EQ(Count(map, "<table class=\"heat "), 2u);
  EXPECT_EQ(Count(map, "<td class=\"heat"), 2 * 168u);
  EXPECT_EQ(Count(map, "<td class=\"heat4\""), 2 * 2u);
  EXPECT_EQ(Count(map, "<td class=\"heat3\""), 2 * 1u);  // 251 of 500: above the half
  EXPECT_EQ(Count(map, "<td class=\"heat1\""), 2 * 1u);
  EXPECT_EQ(Count(map, "<td class=\"heat0\""), 2 * 164u);
  EXPECT_NE(map.find("title=\"Fri 21:00&#8211;21:59: 500 calls\">500</td>"), std::string::npos);
  EXPECT_NE(
      map.find("<li class=\"heat1\">1&#8211;125</li><li class=\"heat2\">126&#8211;250</li>"
               "<li class=\"heat3\">251&#8211;375</li><li class=\"heat4\">376&#8211;500</li>"),
      std::string::npos);
  EXPECT_NE(map.find("1,252 calls"), std::string::npos);

  nlohmann::json doc = nlohmann::json::parse(Read("korvan.json"));
  const nlohmann::json& records = doc["callLogRecords"];
  EXPECT_EQ(records["busiestHourOfWeek"],
            (nlohmann::json{{"weekday", 5}, {"hour", 21}, {"calls", 500}}));
  EXPECT_EQ(records["callsByWeekdayHour"][6]["weekday"], 7);
  EXPECT_EQ(records["callsByWeekdayHour"][6]["calls"][21], 500);
  EXPECT_EQ(records["busiestDay"], (nlohmann::json{{"date", "2023-12-31"}, {"calls", 61}}));
  EXPECT_EQ(records["longestCall"]["login"], "21:04:09");
  EXPECT_EQ(records["longestCall"]["seconds"], 15127);
  EXPECT_EQ(records["mostCallsInOneDay"]["date"], "2024-02-29");

  // A call log without a dated call has no records to show.
  log = CallLogRecords{};
  ASSERT_TRUE(Export().ok());
  page = Read("index.html");
  EXPECT_NE(page.find("No dated calls in the call log yet."), std::string::npos);
  EXPECT_EQ(page.find("<table class=\"heat"), std::string::npos);
  doc = nlohmann::json::parse(Read("korvan.json"));
  EXPECT_TRUE(doc["callLogRecords"]["busiestDay"].is_null());
  EXPECT_TRUE(doc["callLogRecords"]["busiestHourOfWeek"].is_null());
  EXPECT_TRUE(doc["callLogRecords"]["longestCall"].is_null());
}

// The page as screen W and G show them: weeks 1 to 52 (the time log's week
// 53, the year's last day or two, in neither; the page drew 53 bars), and
// at most the 30 birthdays of screen G (a large BBS listed 300), the rest
// in korvan.json (the sample's last and these 100). A birthday whose birth year is not known shows
// no age.
TEST_F(ExportTest, ThePageShowsWeeksAndBirthdaysAsTheScreensDo) {
  UserTables& users = bbs_.stats.users;
  for (std::size_t j = 0; j < 100; ++j) {
    BirthdayEntry& b = users.birthdays[200 + j];
    b = {"User " + std::to_string(j), "12.03.1980", 3, 43, 0, j != 1};
  }
  ASSERT_TRUE(Export().ok());
  std::string page = Read("index.html");
  const std::size_t weeks = page.find("id=\"chart-weeks\"");
  ASSERT_NE(weeks, std::string::npos);
  const std::string weekChart = page.substr(weeks, page.find("</article>", weeks) - weeks);
  EXPECT_EQ(Count(weekChart, "<g>"), 52u);
  EXPECT_NE(weekChart.find("weeks 1 to 52 as on screen W"), std::string::npos);
  const std::size_t at = page.find("id=\"birthdays\"");
  ASSERT_NE(at, std::string::npos);
  const std::string birthdays = page.substr(at, page.find("</article>", at) - at);
  EXPECT_EQ(Count(birthdays, "<tr"), 1u + kShownBirthdays);  // the heading's and 30
  EXPECT_NE(birthdays.find("User 1</td><td class=\"n\">&#8211;"), std::string::npos);
  EXPECT_NE(birthdays.find("71 more in korvan.json"), std::string::npos);
  nlohmann::json doc = nlohmann::json::parse(Read("korvan.json"));
  EXPECT_EQ(doc["birthdays"].size(), 101u);  // and the sample's last
  EXPECT_TRUE(doc["birthdays"][1]["age"].is_null());
  EXPECT_EQ(doc["timeLog"]["weeks"].size(), 53u);
}

// A snapshot without KORVAN.$18: the page and korvan.json say what needs a
// fresh analysis instead of showing zeros or guesses as figures.
TEST_F(ExportTest, WithoutTheHistoryThePageAsksForAFreshAnalysis) {
  history_ = false;
  ASSERT_TRUE(Export().ok());
  std::string page = Read("index.html");
  EXPECT_NE(page.find("The calls and the new users of every month, every connect speed one by "
                      "one, the calls per day of each month and the users of unknown age need "
                      "a fresh analysis"),
            std::string::npos);
  EXPECT_EQ(page.find("id=\"chart-life-calls\""), std::string::npos);
  EXPECT_NE(page.find("all others together (every speed one by one needs a fresh analysis)"),
            std::string::npos);
  EXPECT_NE(page.find("as guesses until a fresh analysis leaves them out"), std::string::npos);
  nlohmann::json doc = nlohmann::json::parse(Read("korvan.json"));
  EXPECT_TRUE(doc["history"].is_null());
  EXPECT_TRUE(doc["speeds"]["everySpeed"].is_null());
  EXPECT_TRUE(doc["ages"]["unknown"].is_null());
  EXPECT_TRUE(doc["months"][0]["days"].is_null());
}

// A snapshot without KORVAN.$17 holds no records: the page says that a fresh
// analysis makes them, and shows no zeros in their place.
TEST_F(ExportTest, WithoutTheCallLogsRecordsThePageAsksForAFreshAnalysis) {
  bbs_.stats.callLog.records = CallLogRecords{};
  callLogRecords_ = false;
  ASSERT_TRUE(Export().ok());
  std::string page = Read("index.html");
  EXPECT_NE(page.find("The records and the calls by weekday and hour need a fresh analysis"),
            std::string::npos);
  EXPECT_EQ(page.find("id=\"heatmap\""), std::string::npos);
  EXPECT_EQ(page.find("Busiest day"), std::string::npos);
  EXPECT_TRUE(nlohmann::json::parse(Read("korvan.json"))["callLogRecords"].is_null());
}

// Counts past the 16 bits of the snapshot's narrow fields, through a save
// and a load of the snapshot: korvan.json and the page show them in full.
TEST_F(ExportTest, CountsAboveTheNarrowFieldsShowInFull) {
  Statistics& s = bbs_.stats;
  s.callLog.callsBySpeed[14] = 40000;
  s.callLog.callsBySpeed[12] = 39000;  // 64000 bps
  s.callLog.recent[28].dayCalls = 33000;
  s.users.newUsers[3] = 35000;
  s.users.ages.users = 70000;
  s.users.ages.ageCount[30] = 300;
  s.callLog.onlineSeconds = 5'000'000'000;
  s.callLog.monthCalls[0][3] = 70000;
  s.callLog.records.callsByWeekdayHour[4][21] = 45000;
  s.callLog.records.busiestDayCalls = 36000;
  s.callLog.records.mostCalls = 33333;
  TempDir snapshotDir;
  RunContext snapshotRun = run_;
  snapshotRun.programDir = snapshotDir.path() + "/";
  ASSERT_TRUE(SaveSnapshot(snapshotRun, s).ok());
  Statistics loaded;
  SetStartValues(loaded);
  loaded.system.levels = s.system.levels;
  ASSERT_TRUE(LoadSnapshot(snapshotRun, loaded).ok());
  // The narrow field of KORVAN.$$2 stops at 32767.
  ASSERT_EQ(DecodeI16(EncodeSnapshotFile(1, s), 26), 32767);
  bbs_.stats = loaded;
  ASSERT_TRUE(Export().ok());

  nlohmann::json doc = nlohmann::json::parse(Read("korvan.json"));
  EXPECT_EQ(doc["speeds"]["allCalls"], 40000);
  EXPECT_EQ(doc["totals"]["calls"], 40000);
  EXPECT_EQ(doc["speeds"]["bySpeed"][11], (nlohmann::json{{"speed", 64000}, {"calls", 39000}}));
  EXPECT_EQ(doc["days"][27]["calls"], 33000);
  EXPECT_EQ(doc["months"][2]["newUsers"], 35000);
  EXPECT_EQ(doc["months"][2]["calls"], 70000);
  EXPECT_EQ(doc["ages"]["users"], 70000);
  EXPECT_EQ(doc["totals"]["onlineSeconds"], 5'000'000'000);
  EXPECT_EQ(doc["callLogRecords"]["callsByWeekdayHour"][4]["calls"][21], 45000);
  EXPECT_EQ(doc["callLogRecords"]["busiestDay"]["calls"], 36000);
  EXPECT_EQ(doc["callLogRecords"]["mostCallsInOneDay"]["calls"], 33333);
  bool age30 = false;
  for (const auto& age : doc["ages"]["byAge"])
    age30 = age30 || age == nlohmann::json{{"age", 30}, {"users", 300}};
  EXPECT_TRUE(age30);

  std::string page = Read("index.html");
  for (std::string_view shown :
       {"<b>40,000</b><span>calls in the call log</span>", "Sun 10 Mar 2024: 33,000 calls",
        "64000 bps: 39,000 calls", "March: 70,000 calls", "35,000 new users", "Age 30: 300 users",
        "70,000 users, ", "<b>1,388,889</b><span>hours online</span>", "<b>36,000 calls</b>",
        "<b>45,000 calls</b>", "<b>33,333 calls</b>",
        "title=\"Fri 21:00&#8211;21:59: 45,000 calls\">45.0k</td>"}) {
    EXPECT_NE(page.find(shown), std::string::npos) << shown;
  }
  EXPECT_EQ(page.find("32,767"), std::string::npos);
}

// The export of damaged tables: the page marks each figure that is not
// known and says once what the mark means, the bulletins leave its field
// blank, and a place of a blank name keeps its row everywhere. Before, the
// page showed "110:16" and negative counts, and left the place out.
TEST_F(ExportTest, FiguresNotKnownAreMarkedAndExplainedOnThePage) {
  ASSERT_TRUE(Export().ok());
  const std::string mark = "<abbr class=\"unknown\" title=\"not known\">?</abbr>";
  EXPECT_EQ(Read("index.html").find(mark), std::string::npos);  // the sample has none
  EXPECT_EQ(Read("index.html").find("id=\"not-known\""), std::string::npos);
  Statistics& s = bbs_.stats;
  s.callLog.recent[29].recentLogin = {0x6E, 0x10, 0x19};
  s.callLog.recent[29].recentLogout = {0xFF, 0xC8, 0x63};
  s.users.topCalls.entries[14].value = -5;
  s.users.topCalls.entries[13].name = std::string(23, ' ');
  s.users.userCount = -1;
  s.callLog.recent[28].dayCalls = -1;
  ASSERT_TRUE(Export().ok());
  const std::string page = Read("index.html");
  // A chart's tooltip says it in words.
  EXPECT_NE(page.find("<title>Sun 10 Mar 2024: calls not known, "), std::string::npos);
  EXPECT_NE(page.find("<td class=\"n on\">" + mark + "</td><td class=\"n off\">" + mark),
            std::string::npos);
  EXPECT_NE(page.find("<b>" + mark + "</b><span>users</span>"), std::string::npos);
  const std::size_t callsList = page.find("id=\"top-calls\"");
  EXPECT_NE(page.find("<td class=\"name\">Jonas Peeters</td><td class=\"n\">" + mark, callsList),
            std::string::npos);
  // The blank name's place 3, the same place as before.
  EXPECT_NE(page.find("<td class=\"rank\">3</td><td class=\"move\"><span class=\"fresh\" "
                      "title=\"new in the list\">new</span></td><td class=\"name\"></td>",
                      callsList),
            std::string::npos);
  EXPECT_EQ(page.find("110:16"), std::string::npos);
  EXPECT_EQ(Count(page, "id=\"not-known\""), 1u);
  VirtualTerminal callers;
  callers.Feed(Read(std::string(ScreenOfKey('C').bulletin) + ".ANS"));
  EXPECT_EQ(callers.Text(8, 57, 11), "--:-- --:--");
  VirtualTerminal calls;
  calls.Feed(Read(std::string(ScreenOfKey('1').bulletin) + ".ANS"));
  EXPECT_EQ(calls.Text(6, 25, 36), "Jonas Peeters" + std::string(23, ' '));
}

TEST_F(ExportTest, ExportDirTakesHostAndDosPaths) {
  struct Case {
    std::string exportDir;
    std::string expected;  // under the root
  };
  const std::string driveE = root_ / "drive-e";
  run_.paths = doorkit::DosPaths::FromEnvironment([&driveE](const std::string& name) {
    return name == "KORVAN_DRIVE_E" ? std::optional<std::string>(driveE) : std::nullopt;
  });
  fs::create_directories(root_ / "drive-e/PB/TXT");
  fs::create_directories(root_ / "web");
  const Case cases[] = {
      {root_ / "web", root_ / "web"},
      {root_ / "web/stats", root_ / "web/stats"},   // made when missing
      {"E:\\PB\\TXT\\", root_ / "drive-e/PB/TXT"},  // a DOS path through KORVAN_DRIVE_E
      {"e:\\pb\\txt", root_ / "drive-e/PB/TXT"},    // matched without regard to case
      // A relative path from KORVAN's directory, never from the current one.
      {"stats", root_ / "home/stats"},
      {"stats\\web", root_ / "home/stats/web"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exportDir);
    settings_.exportDir = c.exportDir;
    ASSERT_TRUE(Export().ok());
    EXPECT_EQ(directory_, c.expected);
    EXPECT_TRUE(fs::exists(c.expected + "/index.html"));
  }
}

TEST_F(ExportTest, AnExportDirThatCannotBeUsedIsPathNotFound) {
  root_.Write("a-file", "x");
  struct Case {
    std::string exportDir;
    std::string said;
  };
  const Case cases[] = {
      // (Where the host has drive letters, Q: is its own missing drive.)
      {"Q:\\STATS", doorkit::HostHasDriveLetters() ? "the directory above it is missing"
                                                   : "KORVAN_DRIVE_Q is not set"},
      {root_ / "a-file", "is not a directory"},
      {root_ / "missing/stats", "the directory above it is missing"},
      {root_ / "dangling", "is a link to no directory"},
      {root_ / "loop", "is a link to no directory"},
  };
  std::error_code linked;
  MakeSymlink(root_ / "nowhere", root_ / "dangling", linked);
  if (!linked) MakeSymlink(root_ / "loop", root_ / "loop", linked);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exportDir);
    if (linked && c.said.find("link") != std::string::npos) continue;  // no links on this host
    settings_.exportDir = c.exportDir;
    Status status = Export();
    EXPECT_EQ(status.errorNumber(), kErrPathNotFound);
    EXPECT_NE(status.message().find(c.said), std::string::npos) << status.message();
    EXPECT_NE(status.message().find("EXPORTDIR " + c.exportDir), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(root_ / "missing"));
}

// Texts of ProBoard's files may hold anything: they stay text on every page.
TEST_F(ExportTest, HostileTextsStayText) {
  const std::string hostile = "<script>alert(\"x\")</script> & 'Co'";
  bbs_.stats.users.topCalls.entries[15].name = "<script>alert(1)</scrip";  // cut to 23
  bbs_.stats.users.topMessages.entries[14].name = "Tom & \"Jerry\" <em>";
  bbs_.stats.callLog.recent[29].recentName = "<img src=x onerror=1>";
  bbs_.stats.callLog.recent[29].recentCity = "\"><svg onload=1>";
  bbs_.stats.users.birthdays[291].name = "O'Brien & <small>Sons</small>";
  bbs_.system.config.bbsName = hostile;
  bbs_.system.config.sysopName = "Sys\"op<";
  bbs_.system.config.locationText = "A&B </title>";
  bbs_.system.limits[1].groupText = "<u>";
  bbs_.stats.callLog.records.longestCallName = "<b onclick=1>Long & \"Late\"";
  bbs_.stats.callLog.records.mostCallsName = "'Busy' <i>Bee</i>";
  ASSERT_TRUE(Export().ok());
  std::vector<std::string> pages = {"index.html"};
  for (const StatisticsScreen& screen : kStatisticsScreens) {
    pages.push_back(
        "screen-" +
        std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(screen.key)))) +
        ".html");
  }
  for (const std::string& name : pages) {
    SCOPED_TRACE(name);
    std::string page = Read(name);
    for (std::string_view raw : {"<script", "<img", "<svg onload", "<em>", "<small>", "<u>",
                                 "</title> ", "onerror=1>", "<b onclick", "<i>Bee"}) {
      EXPECT_EQ(page.find(raw), std::string::npos) << raw;
    }
    // Every < in the page opens one of the page's own elements.
    std::regex ownTag(
        "<(/?)(!DOCTYPE|html|head|meta|title|link|body|header|h1|h2|h3|p|nav|a|main|"
        "section|div|b|span|article|table|caption|thead|tbody|tr|th|td|figure|figcaption|"
        "svg|g|rect|line|text|ul|li|i|kbd|pre|footer|abbr)[ >/]");
    for (std::size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
      std::string tag = page.substr(at, 14);
      EXPECT_TRUE(std::regex_search(tag, ownTag, std::regex_constants::match_continuous)) << tag;
    }
  }
  std::string index = Read("index.html");
  EXPECT_NE(index.find("<h1>&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;Co&#39;"
                       "</h1>"),
            std::string::npos);
  EXPECT_NE(index.find("&lt;script&gt;alert(1)&lt;/scrip"), std::string::npos);
  EXPECT_NE(index.find("Tom &amp; &quot;Jerry&quot; &lt;em&gt;"), std::string::npos);
  EXPECT_NE(index.find("&quot;&gt;&lt;svg onload=1&gt;"), std::string::npos);
  EXPECT_NE(index.find("O&#39;Brien &amp; &lt;small&gt;Sons&lt;/small&gt;"), std::string::npos);
  EXPECT_NE(index.find("sysop Sys&quot;op&lt;"), std::string::npos);
  EXPECT_NE(index.find("&lt;b onclick=1&gt;Long &amp; &quot;Late&quot;"), std::string::npos);
  EXPECT_NE(index.find("&#39;Busy&#39; &lt;i&gt;Bee&lt;/i&gt;"), std::string::npos);
  EXPECT_NE(Read("screen-i.html").find("&lt;script&gt;alert(&quot;x&quot;)"), std::string::npos);
  // The names are plain text in korvan.json as well.
  EXPECT_NE(Read("korvan.json").find("\"name\": \"<script>alert(\\\"x\\\")</script> & 'Co'\""),
            std::string::npos);
}

}  // namespace
}  // namespace korvan::testing
