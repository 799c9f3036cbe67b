// The shipped KORVAN.CFG and the keys that the man page documents, read by
// the program's own configuration reader.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "context/run_context.h"
#include "context/settings.h"
#include "frame/config_file.h"
#include "support/temp_dir.h"
#include "terminal/terminal.h"

namespace korvan {
namespace {

std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(KORVAN_SOURCE_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << relative;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Reads `contents` as KORVAN.CFG; returns what the reader wrote (its
// messages) and the settings.
struct ReadResult {
  ConfigOutcome outcome;
  std::string messages;
  Settings settings;
};

ReadResult ReadAsConfig(const std::string& contents) {
  testing::TempDir dir;
  dir.Write("KORVAN.CFG", contents);
  RunContext run;
  run.programDir = dir.dir();
  doorkit::StringSink sink;
  doorkit::Terminal terminal(sink, doorkit::Emulation::kAnsi);
  ReadResult result;
  result.outcome = ReadConfigFile(run, result.settings, terminal);
  result.messages = sink.bytes();
  return result;
}

// The keys the sample sets, active or commented out (";KEY=value").
std::set<std::string> SampleKeys(const std::string& sample, bool activeOnly) {
  std::set<std::string> keys;
  const std::regex setting(activeOnly ? "^([A-Z0-9]+)=" : "^;?([A-Z0-9]+)=");
  for (const std::string& line : Lines(sample)) {
    std::smatch match;
    if (std::regex_search(line, match, setting)) keys.insert(match[1]);
  }
  return keys;
}

// The keys the man page's CONFIGURATION section names as tags (the bold words
// right after a .TP line).
std::set<std::string> ManPageKeys(const std::string& page) {
  std::set<std::string> keys;
  bool inSection = false;
  bool afterTp = false;
  const std::regex word("[A-Z][A-Z0-9]+");
  for (const std::string& line : Lines(page)) {
    if (line.rfind(".SH", 0) == 0) inSection = line == ".SH CONFIGURATION";
    if (!inSection) continue;
    if (afterTp && (line.rfind(".B ", 0) == 0 || line.rfind(".BR ", 0) == 0)) {
      for (std::sregex_iterator it(line.begin() + line.find(' '), line.end(), word), end; it != end;
           ++it) {
        keys.insert(it->str());
      }
    }
    afterTp = line == ".TP";
  }
  return keys;
}

const char* const kAllKeys[] = {
    "TEXTCOLOR",       "BESTVALUECOLOR", "LOWVALUECOLOR", "BACKGROUNDCOLOR", "DATEBACKGROUNDCOLOR",
    "EXCLUDESECURITY", "YEAR",           "ENABLE",        "SYSOPDEFINEDY",   "SYSOPDEFINEDZ",
    "SYSOPDEFINED8",   "SYSOPDEFINED9",  "SYSOPDEFINED0", "MOREY",           "MOREZ",
    "MORE8",           "MORE9",          "MORE0",         "EXPORTDIR",
};

TEST(SampleConfig, ReadsWithoutMessagesAndSetsTheShippedValues) {
  ReadResult read = ReadAsConfig(ReadSource("assets/KORVAN.CFG"));
  EXPECT_EQ(read.outcome, ConfigOutcome::kRead);
  EXPECT_EQ(read.messages, "");
  const Settings& s = read.settings;
  EXPECT_EQ(s.textColor, 11);
  EXPECT_EQ(s.bestValueColor, 14);
  EXPECT_EQ(s.lowValueColor, 12);
  EXPECT_EQ(s.backgroundColor, 0);
  EXPECT_EQ(s.dateBackgroundColor, 1);
  EXPECT_EQ(s.excludeSecurity, 100);
  EXPECT_EQ(s.yearSetting, 0);  // the current year
  // Text and background differ, so nothing is drawn invisible.
  EXPECT_NE(s.textColor % 8, s.backgroundColor % 8);
  EXPECT_NE(s.bestValueColor % 8, s.dateBackgroundColor % 8);
  // Every statistics screen in both cases, and Q, so that callers can leave.
  for (char key : std::string("1234567FGMCBUASTWIDXELQ")) {
    SCOPED_TRACE(std::string(1, key));
    EXPECT_NE(s.enabledKeys.find(key), std::string::npos);
    if (key >= 'A' && key <= 'Z') {
      EXPECT_NE(s.enabledKeys.find(static_cast<char>(key - 'A' + 'a')), std::string::npos);
    }
  }
  EXPECT_EQ(s.enabledKeys.find(' '), std::string::npos);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.sysopScreen[static_cast<std::size_t>(i)], "");
}

TEST(SampleConfig, CommentedExamplesReadCleanlyOnceEnabled) {
  std::string sample = ReadSource("assets/KORVAN.CFG");
  std::string enabled;
  for (const std::string& line : Lines(sample)) {
    bool example = line.rfind(";SYSOPDEFINED", 0) == 0 || line.rfind(";MORE", 0) == 0;
    enabled += (example ? line.substr(1) : line) + "\n";
  }
  ReadResult read = ReadAsConfig(enabled);
  EXPECT_EQ(read.outcome, ConfigOutcome::kRead);
  EXPECT_EQ(read.messages, "");
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(read.settings.sysopScreen[i], "");
    EXPECT_NE(read.settings.moreSetting[i], "");
  }
  EXPECT_EQ(read.settings.moreSetting[0], "NO");
}

TEST(SampleConfig, EveryDocumentedKeyIsInTheSampleAndKnownToTheReader) {
  const std::string sample = ReadSource("assets/KORVAN.CFG");
  const std::set<std::string> inSample = SampleKeys(sample, false);
  const std::set<std::string> active = SampleKeys(sample, true);
  const std::set<std::string> inManPage = ManPageKeys(ReadSource("man/korvan.1"));

  std::set<std::string> all(std::begin(kAllKeys), std::end(kAllKeys));
  EXPECT_EQ(inManPage, all) << "the man page's CONFIGURATION tags";
  EXPECT_EQ(inSample, all) << "the sample's settings, active or commented out";
  // A missing colour is black: the sample sets every number but YEAR, whose
  // absence is the current year.
  for (const char* key : {"TEXTCOLOR", "BESTVALUECOLOR", "LOWVALUECOLOR", "BACKGROUNDCOLOR",
                          "DATEBACKGROUNDCOLOR", "EXCLUDESECURITY", "ENABLE"}) {
    EXPECT_TRUE(active.count(key)) << key << " is not set in the sample";
  }
  EXPECT_FALSE(active.count("YEAR")) << "a YEAR in the sample goes stale at New Year";

  // Each of these keys, in any case, is one the reader takes; a name that
  // is not would stop the reading with its message.
  std::set<std::string> named = inSample;
  named.insert(inManPage.begin(), inManPage.end());
  for (const std::string& key : named) {
    SCOPED_TRACE(key);
    std::string lower;
    for (char c : key) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const std::string& spelling : {key, lower}) {
      ReadResult read = ReadAsConfig(spelling + "=1\n");
      EXPECT_EQ(read.outcome, ConfigOutcome::kRead);
      EXPECT_EQ(read.messages, "");
    }
  }
  // The check above does catch an unknown key.
  EXPECT_NE(ReadAsConfig("TEXTCOLOUR=1\n").messages, "");
}

}  // namespace
}  // namespace korvan
