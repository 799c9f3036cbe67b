#include "export/json_document.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>

#include "support/json_schema.h"
#include "tools/support/sample_tables.h"

namespace korvan::testing {
namespace {

#ifdef KORVAN_TEST_SLOWDOWN
constexpr int kSlowdown = KORVAN_TEST_SLOWDOWN;
#else
constexpr int kSlowdown = 1;
#endif

ExportFigures FiguresOf(const support::SampleBbs& bbs) {
  return CollectFigures(
      bbs.stats, bbs.system,
      {"date: 10.03.2024 clock : 04:30\r\n", doorkit::DateTime{2024, 3, 10, 0, 5, 6, 7, 0}, 0});
}

ExportFigures SampleFigures() {
  support::SampleBbs bbs;
  support::FillSampleBbs(bbs);
  bbs.stats.users.topCalls.entries[15].name = "J\x94rg \"<&>\"";
  return FiguresOf(bbs);
}

const JsonSchema& Schema() {
  static const JsonSchema schema = [] {
    std::ifstream in(std::string(KORVAN_SOURCE_DIR) + "/docs/korvan.schema.json");
    return JsonSchema(nlohmann::json::parse(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())));
  }();
  return schema;
}

// Figures that are not known are null, where the schema allows null and
// nowhere else: the document of damaged tables (times out of range, bit
// flips into negative counts, a blank name) meets the schema as the
// sample's does. Before, it held "110:16:25", counts below zero and left a
// place out.
TEST(JsonDocument, FiguresNotKnownAreNullAndTheDocumentMeetsTheSchema) {
  ASSERT_EQ(Schema().SchemaFaults(), std::vector<std::string>{});
  support::SampleBbs bbs;
  support::FillSampleBbs(bbs);
  EXPECT_EQ(Schema().Check(nlohmann::json::parse(JsonDocument(FiguresOf(bbs)))),
            std::vector<std::string>{});
  Statistics& s = bbs.stats;
  s.callLog.recent[29].recentLogin = {0x6E, 0x10, 0x19};
  s.callLog.recent[29].recentLogout = {0xFF, 0xC8, 0x63};
  s.callLog.recent[29].recentSpeed = -1;
  s.callLog.recent[5].daySeconds = -1;
  s.callLog.records.callsByWeekdayHour[0][0] = -1;
  s.callLog.records.longestCallLogin = {23, 60, 0};
  s.callLog.records.busiestDayCalls = -1;
  s.callLog.yearMonthCalls[123][0] = -8;
  s.callLog.otherSpeedCalls[33600] = -3;
  s.callLog.monthDays[4] = -30;
  s.users.topUploads.entries[10].value = -4;
  s.users.topCalls.entries[12].name = std::string(23, '\0');
  s.users.ages.ageCount[30] = -2;
  s.users.ages.unknown = -1;
  s.users.levelUsers[1] = -1;
  s.system.levels[2] = 70000;
  s.system.fileAreaCount = -1;
  bbs.system.timeLog.weekMinutes[9] = -1;
  bbs.system.config.nodeCount = -1;
  const nlohmann::json doc = nlohmann::json::parse(JsonDocument(FiguresOf(bbs)));
  EXPECT_EQ(Schema().Check(doc), std::vector<std::string>{});
  EXPECT_TRUE(doc["recentCallers"][0]["login"].is_null());
  EXPECT_TRUE(doc["recentCallers"][0]["logout"].is_null());
  EXPECT_TRUE(doc["recentCallers"][0]["speed"].is_null());
  EXPECT_TRUE(doc["days"][4]["onlineSeconds"].is_null());
  EXPECT_TRUE(doc["callLogRecords"]["callsByWeekdayHour"][0]["calls"][0].is_null());
  EXPECT_TRUE(doc["callLogRecords"]["longestCall"]["login"].is_null());
  EXPECT_TRUE(doc["callLogRecords"]["busiestDay"]["calls"].is_null());
  EXPECT_TRUE(doc["topLists"]["uploads"]["places"][5]["value"].is_null());
  EXPECT_EQ(doc["topLists"]["calls"]["places"][3]["name"], "");
  EXPECT_EQ(doc["topLists"]["calls"]["places"][3]["rank"], 4);
  EXPECT_TRUE(doc["users"]["byLevel"][0]["users"].is_null());
  EXPECT_TRUE(doc["users"]["byLevel"][1]["level"].is_null());
  EXPECT_TRUE(doc["areas"]["fileAreas"].is_null());
  EXPECT_TRUE(doc["timeLog"]["weeks"][7]["minutes"].is_null());
  EXPECT_TRUE(doc["bbs"]["nodes"].is_null());
  EXPECT_TRUE(doc["ages"]["unknown"].is_null());
  EXPECT_TRUE(doc["months"][3]["days"].is_null());
  // Each place keeps its own: the list's places before and after the blank
  // name are as they were.
  EXPECT_EQ(doc["topLists"]["calls"]["places"].size(), 15u);
}

TEST(JsonDocument, HoldsTheFiguresAsUtf8AndIsoDates) {
  nlohmann::json doc = nlohmann::json::parse(JsonDocument(SampleFigures()));
  EXPECT_EQ(doc["format"], "korvan-statistics");
  EXPECT_EQ(doc["version"], kJsonFormatVersion);
  EXPECT_EQ(doc["analysisTime"], "2024-03-10T04:30");
  EXPECT_EQ(doc["exportTime"], "2024-03-10T05:06:07");
  EXPECT_EQ(doc["bbs"]["name"], "The Harbour Light BBS");
  const auto& first = doc["topLists"]["calls"]["places"][0];
  EXPECT_EQ(first["name"], "J\u00f6rg \"<&>\"");
  EXPECT_EQ(first["rank"], 1);
  EXPECT_TRUE(first["previousRank"].is_null());
  EXPECT_EQ(doc["topLists"].size(), kTopListKinds.size());
  EXPECT_EQ(doc["days"].size(), 28u);
  EXPECT_EQ(doc["days"][27]["today"], true);
  EXPECT_EQ(doc["days"][27]["date"], "2024-03-10");
  EXPECT_EQ(doc["months"].size(), 12u);
  EXPECT_EQ(doc["timeLog"]["weeks"].size(), 53u);
  EXPECT_EQ(doc["speeds"]["bySpeed"].size(), 13u);
  EXPECT_TRUE(doc["speeds"]["bySpeed"][12]["speed"].is_null());  // any other speed
  // Every speed, 0 for local or telnet, ascending.
  const auto& every = doc["speeds"]["everySpeed"];
  ASSERT_EQ(every.size(), 15u);  // the twelve of the sample with calls and three others
  EXPECT_EQ(every[0]["speed"], 0);
  EXPECT_EQ(every[0]["calls"], 420);
  EXPECT_EQ(every.back()["speed"], 64000);
  EXPECT_EQ(doc["months"][2]["days"], 59);
  EXPECT_EQ(doc["ages"]["unknown"], 12);
  const auto& calls = doc["history"]["callsByMonth"];
  ASSERT_EQ(calls.size(), 25u);  // March 2022 to March 2024
  EXPECT_EQ(calls[0]["month"], "2022-03");
  EXPECT_EQ(calls[24]["month"], "2024-03");
  EXPECT_EQ(doc["history"]["newUsersByMonth"][0],
            (nlohmann::json{{"month", "2019-01"}, {"users", 6}}));
}

TEST(JsonDocument, ThePreviousExportIsReadBack) {
  std::string document = JsonDocument(SampleFigures());
  PreviousExport previous = ReadPreviousExport(document);
  EXPECT_EQ(previous.exportTime, "2024-03-10T05:06:07");
  ASSERT_EQ(previous.ranks.size(), kTopListKinds.size());
  ASSERT_EQ(previous.ranks.at("calls").size(), 15u);
  EXPECT_EQ(previous.ranks.at("calls")[0], (PreviousPlace{"J\u00f6rg \"<&>\"", 1}));
}

std::size_t PlacesOf(const PreviousExport& previous) {
  std::size_t places = 0;
  for (const auto& [id, list] : previous.ranks) places += list.size();
  return places;
}

TEST(JsonDocument, AnythingElseGivesNoPreviousExport) {
  for (std::string_view text :
       {"", "{", "[]", "{\"format\":\"other\",\"topLists\":{}}", "\xff\xfe",
        "{\"format\":\"korvan-statistics\",\"topLists\":[1]}",
        "{\"format\":\"korvan-statistics\",\"topLists\":{\"calls\":{\"places\":"
        "[{\"name\":1,\"rank\":1},{\"name\":\"x\",\"rank\":99},{\"name\":\"y\"}]}}}"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(PlacesOf(ReadPreviousExport(text)), 0u);
  }
}

// Whoever can write the export directory can leave any korvan.json there.
// However it is made, reading it takes a bounded time and memory and gives
// nothing to compare with, saying why; it never crashes (a tree of 90,000
// levels overflowed the stack when it was copied).
TEST(JsonDocument, AHostilePreviousDocumentIsRefusedQuickly) {
  const std::string real = JsonDocument(SampleFigures());
  std::string inserted = real;
  inserted.insert(inserted.find("\"topLists\""),
                  "\"deep\": " + std::string(90000, '[') + std::string(90000, ']') + ", ");
  std::string manyKeys = "{\"format\": \"korvan-statistics\"";
  for (int key = 0; manyKeys.size() < kMaxPreviousDocument - 20; ++key) {
    manyKeys += ",\"k" + std::to_string(key) + "\":0";
  }
  manyKeys += "}";
  std::string manyPlaces =
      "{\"format\": \"korvan-statistics\", \"topLists\": {\"calls\": "
      "{\"places\": [{\"rank\": 1, \"name\": \"n\"}";
  for (int place = 0; manyPlaces.size() < kMaxPreviousDocument - 20; ++place) {
    manyPlaces += ",{\"rank\":1,\"name\":\"n" + std::to_string(place) + "\"}";
  }
  manyPlaces += "]}}}";
  struct Case {
    std::string name;
    std::string document;
    std::string refused;  // how the reason begins; empty: read, with at most `places` places
    std::size_t places = 0;
  };
  const Case cases[] = {
      {"100,000 levels", std::string(100000, '['), "not a JSON object"},
      {"100,000 levels in an object", "{\"x\":" + std::string(100000, '['),
       "nested deeper than 16 levels"},
      {"a real document with 90,000 levels inserted", inserted, "nested deeper than 16 levels"},
      {"an array as deep as allowed",
       "{\"format\": \"korvan-statistics\", \"x\": " + std::string(15, '[') + std::string(15, ']') +
           "}",
       ""},
      {"one level more",
       "{\"format\": \"korvan-statistics\", \"x\": " + std::string(16, '[') + std::string(16, ']') +
           "}",
       "nested deeper than 16 levels"},
      {"16 MB of [", std::string(16 << 20, '['), "larger than 2097152 bytes"},
      {"as many keys as fit", manyKeys, ""},
      {"as many places as fit", manyPlaces, "", 15},
      {"an unterminated string of 2 MB", "{\"format\": \"" + std::string(2000000, 'x'),
       "not JSON (at byte "},
      {"a number", "1", "not a JSON object"},
      {"another document", "{\"format\": \"other\"}", "not a document of KORVAN's export"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The processor time of the read: another job on the machine does not
    // count, the sanitizers' slowdown does (kSlowdown).
    const std::clock_t started = std::clock();
    PreviousExport previous = ReadPreviousExport(c.document);
    const double seconds = static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC;
    EXPECT_LT(seconds, 1.0 * kSlowdown);
    if (c.refused.empty()) {
      EXPECT_EQ(previous.refused, "");
    } else {
      EXPECT_TRUE(previous.refused.starts_with(c.refused)) << previous.refused;
      EXPECT_LT(previous.refused.size(), 40u);
    }
    EXPECT_LE(PlacesOf(previous), c.places);
    if (!c.refused.empty()) {
      EXPECT_TRUE(previous.ranks.empty());
      EXPECT_TRUE(previous.exportTime.empty());
    }
  }
  // The real document's places come through the same reader.
  std::size_t names = 0;
  for (const ExportTopList& list : SampleFigures().topLists) {
    std::set<std::string> distinct;
    for (const ExportPlace& place : list.places) distinct.insert(place.name);
    names += distinct.size();
  }
  PreviousExport previous = ReadPreviousExport(real);
  EXPECT_EQ(previous.refused, "");
  EXPECT_EQ(PlacesOf(previous), names);
  EXPECT_GT(names, 100u);
}

// The places of one name are kept each with its rank, in the document's
// order: a list may hold one name twice (two callers whose names share
// their first 23 characters), and each matches one of them.
TEST(JsonDocument, APreviousListKeepsEveryPlaceOfAName) {
  PreviousExport previous = ReadPreviousExport(
      "{\"format\": \"korvan-statistics\", \"topLists\": {\"calls\": {\"places\": ["
      "{\"rank\": 1, \"name\": \"Twin\"}, {\"rank\": 2, \"name\": \"\"},"
      "{\"rank\": 3, \"name\": \"Twin\"}]}}}");
  EXPECT_EQ(previous.ranks.at("calls"),
            (std::vector<PreviousPlace>{{"Twin", 1}, {"", 2}, {"Twin", 3}}));
}

// A key given twice counts with its last value, as a parsed tree has it.
TEST(JsonDocument, TheLastValueOfAKeyCounts) {
  PreviousExport previous = ReadPreviousExport(
      "{\"format\": 1, \"format\": \"korvan-statistics\", \"exportTime\": \"early\","
      "\"topLists\": {\"calls\": {\"places\": [{\"name\": \"gone\", \"rank\": 1}]},"
      "\"calls\": {\"places\": [{\"name\": [\"x\"], \"name\": \"Ann\", \"rank\": 2},"
      "{\"name\": \"Bob\", \"rank\": 3, \"rank\": 1.5}]}, \"nosuchlist\": {\"places\": []}},"
      "\"exportTime\": \"late\"}");
  EXPECT_EQ(previous.refused, "");
  EXPECT_EQ(previous.exportTime, "late");
  ASSERT_EQ(previous.ranks.size(), 1u);
  EXPECT_EQ(previous.ranks.at("calls"), (std::vector<PreviousPlace>{{"Ann", 2}}));
}

}  // namespace
}  // namespace korvan::testing
