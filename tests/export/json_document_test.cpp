#include "export/json_document.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tools/support/sample_tables.h"

namespace korvan::testing {
namespace {

ExportFigures SampleFigures() {
  support::SampleBbs bbs;
  support::FillSampleBbs(bbs);
  bbs.stats.users.topCalls.entries[15].name = "J\x94rg \"<&>\"";
  return CollectFigures(
      bbs.stats, bbs.system,
      {"date: 10.03.2024 clock : 04:30\r\n", doorkit::DateTime{2024, 3, 10, 0, 5, 6, 7, 0}, 0});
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
  EXPECT_EQ(previous.ranks.at("calls").at("J\u00f6rg \"<&>\""), 1);
  EXPECT_EQ(previous.ranks.at("calls").size(), 15u);
}

TEST(JsonDocument, AnythingElseGivesNoPreviousExport) {
  for (std::string_view text :
       {"", "{", "[]", "{\"format\":\"other\",\"topLists\":{}}", "\xff\xfe",
        "{\"format\":\"korvan-statistics\",\"topLists\":[1]}",
        "{\"format\":\"korvan-statistics\",\"topLists\":{\"calls\":{\"places\":"
        "[{\"name\":1,\"rank\":1},{\"name\":\"x\",\"rank\":99},{\"name\":\"y\"}]}}}"}) {
    SCOPED_TRACE(text);
    PreviousExport previous = ReadPreviousExport(text);
    std::size_t places = 0;
    for (const auto& [id, list] : previous.ranks) places += list.size();
    EXPECT_EQ(places, 0u);
  }
}

}  // namespace
}  // namespace korvan::testing
