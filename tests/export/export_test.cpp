#include "export/export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "doorkit/platform.h"
#include "export/bulletins.h"
#include "export/export_fixture.h"
#include "export/figures.h"
#include "export/virtual_terminal.h"

namespace korvan::testing {
namespace {

namespace fs = std::filesystem;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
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
  for (const ExportScreen& screen : kExportScreens) {
    for (std::string_view extension : {".ANS", ".AVT", ".ASC"}) {
      expected.push_back(BulletinName(screen.key) + std::string(extension));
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
  for (const ExportScreen& screen : kExportScreens) {
    SCOPED_TRACE(screen.key);
    std::string name = BulletinName(screen.key);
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
  for (const ExportScreen& screen : kExportScreens) {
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
  for (int row = 5; row <= 19; ++row) EXPECT_EQ(bulletin.Foreground(row, 25), 11) << row;
}

TEST_F(ExportTest, TheIndexPageHasEveryChartListAndScreen) {
  ASSERT_TRUE(Export().ok());
  std::string page = Read("index.html");
  for (std::string_view id : {"chart-days", "chart-months", "chart-speeds", "chart-ages",
                              "chart-hours", "chart-weekdays", "chart-weeks"}) {
    EXPECT_NE(page.find("id=\"" + std::string(id) + "\""), std::string::npos) << id;
  }
  EXPECT_EQ(Count(page, "<svg class=\"chart\""), 7u);
  for (const TopListKind& kind : kTopListKinds) {
    EXPECT_NE(page.find("id=\"top-" + std::string(kind.id) + "\""), std::string::npos);
  }
  for (const ExportScreen& screen : kExportScreens) {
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
  EXPECT_NE(page.find(bbs_.stats.topCalls.entries[15].name), std::string::npos);
  EXPECT_NE(page.find("href=\"screen-l.html\""), std::string::npos);  // the one before
  EXPECT_NE(page.find("href=\"screen-2.html\""), std::string::npos);  // the one after
  EXPECT_NE(page.find("\u2550"), std::string::npos);                  // CP437 as Unicode
}

TEST_F(ExportTest, RankMovementAfterTwoExportsWithChangedData) {
  ASSERT_TRUE(Export().ok());
  EXPECT_EQ(Read("index.html").find("class=\"up\""), std::string::npos);  // nothing to compare
  TopList& calls = bbs_.stats.topCalls;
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exportDir);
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
  bbs_.stats.topCalls.entries[15].name = "<script>alert(1)</scrip";  // cut to 23
  bbs_.stats.topMessages.entries[14].name = "Tom & \"Jerry\" <em>";
  bbs_.stats.recent[29].recentName = "<img src=x onerror=1>";
  bbs_.stats.recent[29].recentCity = "\"><svg onload=1>";
  bbs_.stats.birthdays[291].name = "O'Brien & <small>Sons</small>";
  bbs_.system.config.bbsName = hostile;
  bbs_.system.config.sysopName = "Sys\"op<";
  bbs_.system.config.locationText = "A&B </title>";
  bbs_.system.limits[1].groupText = "<u>";
  ASSERT_TRUE(Export().ok());
  std::vector<std::string> pages = {"index.html"};
  for (const ExportScreen& screen : kExportScreens) {
    pages.push_back(
        "screen-" +
        std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(screen.key)))) +
        ".html");
  }
  for (const std::string& name : pages) {
    SCOPED_TRACE(name);
    std::string page = Read(name);
    for (std::string_view raw :
         {"<script", "<img", "<svg onload", "<em>", "<small>", "<u>", "</title> ", "onerror=1>"}) {
      EXPECT_EQ(page.find(raw), std::string::npos) << raw;
    }
    // Every < in the page opens one of the page's own elements.
    std::regex ownTag(
        "<(/?)(!DOCTYPE|html|head|meta|title|link|body|header|h1|h2|h3|p|nav|a|main|"
        "section|div|b|span|article|table|thead|tbody|tr|th|td|figure|figcaption|"
        "svg|g|rect|line|text|ul|li|i|kbd|pre|footer)[ >/]");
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
  EXPECT_NE(Read("screen-i.html").find("&lt;script&gt;alert(&quot;x&quot;)"), std::string::npos);
  // The names are plain text in korvan.json as well.
  EXPECT_NE(Read("korvan.json").find("\"name\": \"<script>alert(\\\"x\\\")</script> & 'Co'\""),
            std::string::npos);
}

}  // namespace
}  // namespace korvan::testing
