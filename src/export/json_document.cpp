#include "export/json_document.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "base/version.h"

namespace korvan {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kFormatName = "korvan-statistics";
constexpr std::int64_t kMaxRank = 15;

// Figures with a fraction, to two decimals: more is noise of the division.
double Rounded(double value) { return std::round(value * 100) / 100; }

// A date or time of the figures; null where they hold none.
Json DateOrNull(const std::string& iso) { return iso.empty() ? Json(nullptr) : Json(iso); }

Json TopLists(const ExportFigures& f) {
  Json lists = Json::object();
  for (const ExportTopList& list : f.topLists) {
    Json places = Json::array();
    for (const ExportPlace& place : list.places) {
      Json entry = {{"rank", place.rank}, {"name", place.name}};
      if (list.kind->screen->key == 'F') {
        entry["lastCall"] = DateOrNull(place.lastCall);
        entry["daysAbsent"] = place.value;
      } else {
        entry["value"] = place.value;
      }
      entry["previousRank"] = place.previousRank ? Json(*place.previousRank) : Json(nullptr);
      places.push_back(std::move(entry));
    }
    lists[std::string(list.kind->screen->id)] = {
        {"menuKey", std::string(1, list.kind->screen->key)},
        {"unit", list.kind->unit},
        {"comparedWithPrevious", list.compared},
        {"places", std::move(places)}};
  }
  return lists;
}

Json Minutes(std::string_view key, std::int64_t first, const auto& minutes) {
  Json slots = Json::array();
  std::int64_t number = first;
  for (std::int64_t value : minutes) slots.push_back({{key, number++}, {"minutes", value}});
  return slots;
}

// The records of the call log; null when the snapshot holds none.
Json CallLogDocument(const std::optional<ExportCallLog>& log) {
  if (!log) return nullptr;
  Json grid = Json::array();
  for (const auto& hours : log->callsByWeekdayHour) {
    grid.push_back({{"weekday", grid.size() + 1}, {"calls", hours}});
  }
  Json doc = {{"callsByWeekdayHour", std::move(grid)}};
  doc["busiestDay"] = log->busiestDay.empty()
                          ? Json(nullptr)
                          : Json{{"date", log->busiestDay}, {"calls", log->busiestDayCalls}};
  doc["busiestHourOfWeek"] = log->busiestWeekday < 0 ? Json(nullptr)
                                                     : Json{{"weekday", log->busiestWeekday + 1},
                                                            {"hour", log->busiestHour},
                                                            {"calls", log->busiestHourCalls}};
  doc["longestCall"] = log->longestCallDate.empty() ? Json(nullptr)
                                                    : Json{{"name", log->longestCallName},
                                                           {"date", log->longestCallDate},
                                                           {"login", log->longestCallLogin},
                                                           {"seconds", log->longestCallSeconds},
                                                           {"node", log->longestCallNode}};
  doc["mostCallsInOneDay"] = log->mostCallsDate.empty() ? Json(nullptr)
                                                        : Json{{"name", log->mostCallsName},
                                                               {"date", log->mostCallsDate},
                                                               {"calls", log->mostCalls}};
  return doc;
}

// "2026-01" and the count of each month, under `key`.
Json MonthSeries(const std::vector<ExportMonthOfYear>& series, std::string_view key) {
  Json months = Json::array();
  for (const ExportMonthOfYear& m : series) {
    std::string month =
        std::to_string(m.year) + (m.month < 10 ? "-0" : "-") + std::to_string(m.month);
    months.push_back({{"month", std::move(month)}, {key, m.count}});
  }
  return months;
}

// The BBS over its whole life; null when the snapshot holds none.
Json HistoryDocument(const std::optional<ExportHistory>& history) {
  if (!history) return nullptr;
  return {{"callsByMonth", MonthSeries(history->calls, "calls")},
          {"newUsersByMonth", MonthSeries(history->newUsers, "users")}};
}

}  // namespace

std::string JsonDocument(const ExportFigures& f) {
  Json doc;
  doc["format"] = kFormatName;
  doc["version"] = kJsonFormatVersion;
  doc["generator"] = "KORVAN " + std::string(kVersion);
  doc["analysisTime"] = DateOrNull(f.analysisTime);
  doc["exportTime"] = f.exportTime;
  doc["bbs"] = {{"name", f.bbsName},
                {"location", f.location},
                {"phone", f.phone},
                {"sysop", f.sysopName},
                {"nodes", f.nodes}};
  doc["topLists"] = TopLists(f);

  Json birthdays = Json::array();
  for (const ExportBirthday& b : f.birthdays) {
    birthdays.push_back({{"date", DateOrNull(b.birthday)},
                         {"name", b.name},
                         {"age", b.age ? Json(*b.age) : Json(nullptr)},
                         {"today", b.today}});
  }
  doc["birthdays"] = std::move(birthdays);

  Json callers = Json::array();
  for (const ExportCaller& c : f.recentCallers) {
    callers.push_back({{"name", c.name},
                       {"city", c.city},
                       {"date", DateOrNull(c.date)},
                       {"login", c.login},
                       {"logout", c.logout},
                       {"node", c.node},
                       {"speed", c.speed}});
  }
  doc["recentCallers"] = std::move(callers);

  Json days = Json::array();
  for (const ExportDay& d : f.days) {
    days.push_back({{"date", DateOrNull(d.date)},
                    {"calls", d.calls},
                    {"onlineSeconds", d.onlineSeconds},
                    {"today", d.today}});
  }
  doc["days"] = std::move(days);

  Json months = Json::array();
  for (const ExportMonth& m : f.months) {
    Json nodes = Json::array();
    for (int n = 0; n < f.shownNodes; ++n) {
      nodes.push_back({{"node", n + 1}, {"calls", m.nodeCalls[static_cast<std::size_t>(n)]}});
    }
    months.push_back({{"month", m.month},
                      {"calls", m.calls},
                      {"nodes", std::move(nodes)},
                      {"newUsers", m.newUsers},
                      {"days", m.days ? Json(*m.days) : Json(nullptr)}});
  }
  doc["months"] = std::move(months);

  doc["timeLog"] = {{"hoursOnline", Rounded(f.onlineHours)},
                    {"days", f.timeLogDays},
                    {"calls", f.timeLogCalls},
                    {"hours", Minutes("hour", 0, f.hourMinutes)},
                    {"weekdays", Minutes("weekday", 1, f.weekdayMinutes)},
                    {"weeks", Minutes("week", 1, f.weekMinutes)}};

  Json speeds = Json::array();
  for (const ExportSpeed& s : f.speeds) {
    speeds.push_back({{"speed", s.speed == 0 ? Json(nullptr) : Json(s.speed)}, {"calls", s.calls}});
  }
  Json everySpeed = nullptr;
  if (f.everySpeed) {
    everySpeed = Json::array();
    for (const ExportSpeed& s : f.everySpeed->bySpeed) {
      everySpeed.push_back({{"speed", s.speed}, {"calls", s.calls}});
    }
    if (f.everySpeed->unlistedCalls > 0) {
      everySpeed.push_back({{"speed", nullptr}, {"calls", f.everySpeed->unlistedCalls}});
    }
  }
  doc["speeds"] = {{"allCalls", f.allCalls},
                   {"bySpeed", std::move(speeds)},
                   {"everySpeed", std::move(everySpeed)}};

  Json ages = Json::array();
  for (std::size_t age = 1; age < f.usersByAge.size(); ++age) {
    if (f.usersByAge[age] != 0) ages.push_back({{"age", age}, {"users", f.usersByAge[age]}});
  }
  doc["ages"] = {{"users", f.agedUsers},
                 {"averageAge", Rounded(f.averageAge)},
                 {"byAge", std::move(ages)},
                 {"unknown", f.unknownAges ? Json(*f.unknownAges) : Json(nullptr)}};

  Json buckets = Json::array();
  for (const ExportCallBucket& b : f.usersByCalls) {
    buckets.push_back({{"fewestCalls", b.fewest},
                       {"mostCalls", b.most ? Json(*b.most) : Json(nullptr)},
                       {"users", b.users}});
  }
  Json levels = Json::array();
  for (const ExportLevel& l : f.levels) levels.push_back({{"level", l.level}, {"users", l.users}});
  doc["users"] = {
      {"count", f.users}, {"byCalls", std::move(buckets)}, {"byLevel", std::move(levels)}};

  doc["areas"] = {{"fileGroups", f.fileGroups},
                  {"fileAreas", f.fileAreas},
                  {"indexedFiles", f.indexedFiles},
                  {"messageGroups", f.messageGroups},
                  {"messageAreas", f.messageAreas}};

  Json akas = Json::array();
  for (const ExportAka& a : f.akas) {
    akas.push_back({{"address", a.text},
                    {"zone", a.zone},
                    {"net", a.net},
                    {"node", a.node},
                    {"point", a.point}});
  }
  doc["akas"] = std::move(akas);

  Json limits = Json::array();
  for (const ExportLimit& l : f.limits) {
    limits.push_back({{"level", l.level},
                      {"group", l.group},
                      {"timeLimit", l.timeLimit},
                      {"downloadLimit", l.downloadLimit},
                      {"uploadPercent", l.uploadPercent}});
  }
  doc["limits"] = std::move(limits);

  doc["totals"] = {{"downloads", f.downloads},
                   {"downloadKB", f.downloadKB},
                   {"uploads", f.uploads},
                   {"uploadKB", f.uploadKB},
                   {"messages", f.messages},
                   {"userCalls", f.systemCalls},
                   {"calls", f.allCalls},
                   {"onlineSeconds", f.onlineSeconds},
                   {"callLog",
                    {{"first", DateOrNull(f.callLogFirst)},
                     {"last", DateOrNull(f.callLogLast)},
                     {"days", Rounded(f.callLogDays)}}}};
  doc["callLogRecords"] = CallLogDocument(f.callLog);
  doc["history"] = HistoryDocument(f.history);
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

PreviousExport ReadPreviousExport(std::string_view document) {
  PreviousExport previous;
  Json doc = Json::parse(document, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc["format"].is_string() ||
      doc["format"].get<std::string>() != kFormatName) {
    return previous;
  }
  if (doc["exportTime"].is_string()) previous.exportTime = doc["exportTime"].get<std::string>();
  auto lists = doc.find("topLists");
  if (lists == doc.end() || !lists->is_object()) return previous;
  PreviousRanks& ranks = previous.ranks;
  for (const auto& [id, list] : lists->items()) {
    if (!list.is_object() || !list.contains("places") || !list["places"].is_array()) continue;
    auto& places = ranks[id];
    for (const Json& place : list["places"]) {
      if (!place.is_object()) continue;
      auto name = place.find("name");
      auto rank = place.find("rank");
      if (name == place.end() || rank == place.end() || !name->is_string() ||
          !rank->is_number_integer()) {
        continue;
      }
      std::int64_t number = rank->get<std::int64_t>();
      if (number < 1 || number > kMaxRank) continue;
      places.emplace(name->get<std::string>(), static_cast<int>(number));
    }
  }
  return previous;
}

}  // namespace korvan
