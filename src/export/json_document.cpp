/*
 * Writes the export's figures as one JSON text and reads back from an earlier such text what the
 * comparison of ranks needs. JsonDocument builds an ordered tree section by section, through
 * helpers that turn an unknown figure or an empty date into null, and dumps it at the end.
 * ReadPreviousExport goes the other way without a tree: the parser feeds PreviousReader, which
 * tracks the kind of each open container and gathers the places of the top lists, and the result
 * is handed out after the whole text has been accepted. Both directions share the format name and
 * the keys on the way to a place, so a key renamed in one must be renamed in the other.
 */
#include "export/json_document.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "base/version.h"

namespace korvan {
namespace {

using Json = nlohmann::ordered_json;

// JsonDocument writes this name and ReadPreviousExport demands it, so changing it makes the
// documents written before the change refused and their ranks lost to the comparison.
constexpr std::string_view kFormatName = "korvan-statistics";
// Bounds two things in the reader: the highest rank it accepts and the number of places it keeps
// of one list.
constexpr std::int64_t kMaxRank = 15;

// Figures with a fraction, to two decimals: more is noise of the division.
double Rounded(double value) { return std::round(value * 100) / 100; }

// A date or time of the figures; null where they hold none.
Json DateOrNull(const std::string& iso) { return iso.empty() ? Json(nullptr) : Json(iso); }

// A figure; null where it is not known.
Json Known(const std::optional<std::int64_t>& value) {
  // Tests whether the optional holds a value, not the number itself: a known 0 is written as 0.
  return value ? Json(*value) : Json(nullptr);
}
// Goes through Rounded: 1234.5678 becomes 123456.78, then 123457, and is written as 1234.57.
Json Known(const std::optional<double>& value) {
  return value ? Json(Rounded(*value)) : Json(nullptr);
}

// Dereferences each list's kind and its screen, so both pointers must be set before the figures
// come here.
Json TopLists(const ExportFigures& f) {
  Json lists = Json::object();
  for (const ExportTopList& list : f.topLists) {
    Json places = Json::array();
    for (const ExportPlace& place : list.places) {
      // A braced list of pairs that each start with a string becomes a JSON object, not an array;
      // the same form is used throughout.
      Json entry = {{"rank", place.rank}, {"name", place.name}};
      // The list of absent users gets a date and a number of days in place of the plain value, so
      // a consumer has to look at menuKey or the list's id before it reads a place.
      if (list.kind->screen->key == 'F') {
        entry["lastCall"] = DateOrNull(place.lastCall);
        entry["daysAbsent"] = Known(place.value);
      } else {
        entry["value"] = Known(place.value);
      }
      entry["previousRank"] = place.previousRank ? Json(*place.previousRank) : Json(nullptr);
      places.push_back(std::move(entry));
    }
    // The screen's id is the key that KnownList looks for when this document is read back. A
    // changed id therefore counts as a list the previous export did not have.
    lists[std::string(list.kind->screen->id)] = {
        {"menuKey", std::string(1, list.kind->screen->key)},
        {"unit", list.kind->unit},
        {"comparedWithPrevious", list.compared},
        {"places", std::move(places)}};
  }
  return lists;
}

// Numbers the values in their order from `first` on, under the name in `key`: the 24 hours from 0
// give 0 to 23, the 53 weeks from 1 give 1 to 53.
Json Minutes(std::string_view key, std::int64_t first, const auto& minutes) {
  Json slots = Json::array();
  std::int64_t number = first;
  for (const std::optional<std::int64_t>& value : minutes) {
    slots.push_back({{key, number++}, {"minutes", Known(value)}});
  }
  return slots;
}

// The records of the call log; null when the snapshot holds none.
Json CallLogDocument(const std::optional<ExportCallLog>& log) {
  if (!log) return nullptr;
  Json grid = Json::array();
  for (const auto& hours : log->callsByWeekdayHour) {
    Json calls = Json::array();
    for (const std::optional<std::int64_t>& c : hours) calls.push_back(Known(c));
    // The size is taken before the row is added, so the first row, Monday, gets 1 and the seventh,
    // Sunday, gets 7.
    grid.push_back({{"weekday", grid.size() + 1}, {"calls", std::move(calls)}});
  }
  Json doc = {{"callsByWeekdayHour", std::move(grid)}};
  // An empty date marks a record that does not exist; the whole entry is then null, rather than an
  // object full of nulls.
  doc["busiestDay"] = log->busiestDay.empty()
                          ? Json(nullptr)
                          : Json{{"date", log->busiestDay}, {"calls", Known(log->busiestDayCalls)}};
  // The stored weekday counts from 0 with -1 for none; adding 1 matches the numbers of the grid
  // above. The cell [4][20] is written as weekday 5, hour 20.
  doc["busiestHourOfWeek"] = log->busiestWeekday < 0 ? Json(nullptr)
                                                     : Json{{"weekday", log->busiestWeekday + 1},
                                                            {"hour", log->busiestHour},
                                                            {"calls", log->busiestHourCalls}};
  doc["longestCall"] = log->longestCallDate.empty()
                           ? Json(nullptr)
                           : Json{{"name", log->longestCallName},
                                  {"date", log->longestCallDate},
                                  {"login", DateOrNull(log->longestCallLogin)},
                                  {"seconds", Known(log->longestCallSeconds)},
                                  {"node", log->longestCallNode}};
  doc["mostCallsInOneDay"] = log->mostCallsDate.empty() ? Json(nullptr)
                                                        : Json{{"name", log->mostCallsName},
                                                               {"date", log->mostCallsDate},
                                                               {"calls", Known(log->mostCalls)}};
  return doc;
}

// "2026-01" and the count of each month, under `key`.
Json MonthSeries(const std::vector<ExportMonthOfYear>& series, std::string_view key) {
  Json months = Json::array();
  for (const ExportMonthOfYear& m : series) {
    // Months below 10 get a leading zero, so 3 gives "-03" and 11 gives "-11"; the texts then sort
    // by date within a year.
    std::string month =
        std::to_string(m.year) + (m.month < 10 ? "-0" : "-") + std::to_string(m.month);
    months.push_back({{"month", std::move(month)}, {key, Known(m.count)}});
  }
  return months;
}

// The BBS over its whole life; null when the snapshot holds none.
Json HistoryDocument(const std::optional<ExportHistory>& history) {
  // Null says that the snapshot has no history, while an empty array below says that it has one
  // without any month.
  if (!history) return nullptr;
  return {{"callsByMonth", MonthSeries(history->calls, "calls")},
          {"newUsersByMonth", MonthSeries(history->newUsers, "users")}};
}

// The previous document read event by event: nlohmann's SAX parser keeps
// its own stack and never recurses, and the reader stops it at the first
// container deeper than kMaxPreviousDepth. Only the format, the export time
// and each known list's names and places are kept; a key given twice counts
// with its last value, as in a parsed tree.
class PreviousReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  const std::string& format() const { return format_; }
  const std::string& refused() const { return refused_; }
  // The first reason stays, so a later and less exact one cannot hide it.
  void Refuse(std::string why) {
    if (refused_.empty()) refused_ = std::move(why);
  }
  // Moves the result out, so it is called once and last, after refused() and format() have been
  // checked.
  PreviousExport Take() { return std::move(previous_); }

  bool null() override { return Scalar(); }
  bool boolean(bool) override { return Scalar(); }
  // The parser reports negative numbers here and the others through number_unsigned, so a valid
  // rank normally arrives by the latter.
  bool number_integer(number_integer_t value) override { return Rank(value); }
  bool number_unsigned(number_unsigned_t value) override {
    // Anything above kMaxRank becomes 0, which Rank turns down: 16 and the largest 64-bit number
    // both end as 0, and the conversion to a signed number never meets one beyond its range.
    return Rank(value > static_cast<number_unsigned_t>(kMaxRank) ? 0 : value);
  }
  // A rank written as 1.0 arrives here and is not taken, which leaves its place without a rank.
  bool number_float(number_float_t, const string_t&) override { return Scalar(); }
  // The conditions exclude each other because key_ has one value, so the text is moved at most
  // once. Strings in other containers are passed over.
  bool string(string_t& value) override {
    if (Is(Kind::kRoot) && key_ == "format") format_ = std::move(value);
    if (Is(Kind::kRoot) && key_ == "exportTime") previous_.exportTime = std::move(value);
    if (Is(Kind::kPlace) && key_ == "name") name_ = std::move(value);
    return Scalar();
  }
  bool binary(binary_t&) override { return Scalar(); }
  bool start_object(std::size_t) override { return Open(true); }
  bool key(string_t& value) override {
    // Clearing happens at the key, before its value is seen, so a later value of the wrong type
    // also wipes the earlier one: a name given first as text and then as null leaves the place
    // without a name.
    key_ = std::move(value);
    // A later value of a key replaces the earlier one.
    if (Is(Kind::kRoot) && key_ == "format") format_.clear();
    if (Is(Kind::kRoot) && key_ == "exportTime") previous_.exportTime.clear();
    if (Is(Kind::kRoot) && key_ == "topLists") previous_.ranks.clear();
    if (Is(Kind::kTopLists)) previous_.ranks.erase(key_);
    if (Is(Kind::kList) && key_ == "places") previous_.ranks.erase(list_);
    if (Is(Kind::kPlace) && key_ == "name") name_.reset();
    if (Is(Kind::kPlace) && key_ == "rank") rank_.reset();
    return true;
  }
  bool end_object() override {
    // A place lacking a usable name or rank is dropped silently, and so are those after the
    // fifteenth kept. This must run before Close, which removes the kind being tested.
    if (Is(Kind::kPlace) && name_ && rank_) {
      auto& places = previous_.ranks[list_];
      if (places.size() < static_cast<std::size_t>(kMaxRank)) places.push_back({*name_, *rank_});
    }
    return Close();
  }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    // Not the parser's own message: it quotes the token, which may be the
    // whole file.
    Refuse("not JSON (at byte " + std::to_string(position) + ")");
    return false;
  }

 private:
  // What a container is: the ones on the way to a place, and the rest.
  enum class Kind { kRoot, kTopLists, kList, kPlaces, kPlace, kOther };

  // Looks at the innermost container alone, so a "name" inside some object nested in a place is
  // not mistaken for the place's own.
  bool Is(Kind kind) const { return !open_.empty() && open_.back() == kind; }

  // Every scalar event ends here. Outside any container the value is the whole document, which is
  // refused; returning false makes the parser stop.
  bool Scalar() {
    if (open_.empty()) Refuse("not a JSON object");
    return refused_.empty();
  }

  // A number out of range leaves rank_ as key() reset it, that is empty. The range check also
  // makes the cast to int lossless.
  bool Rank(std::int64_t value) {
    if (Is(Kind::kPlace) && key_ == "rank" && value >= 1 && value <= kMaxRank) {
      rank_ = static_cast<int>(value);
    }
    return Scalar();
  }

  // Derives the kind from the parent's kind and the last key: root object, "topLists", a known
  // list id, the "places" array, then an object for each place. No branch accepts kOther as a
  // parent, so all that lies below an unrelated container stays kOther and is skipped.
  bool Open(bool object) {
    // Checked before the push, so open_ never grows beyond the limit.
    if (open_.size() >= static_cast<std::size_t>(kMaxPreviousDepth)) {
      Refuse("nested deeper than " + std::to_string(kMaxPreviousDepth) + " levels");
      return false;
    }
    Kind kind = Kind::kOther;
    if (open_.empty()) {
      // An array at the top still gets the kind kRoot below, but the refusal makes this call
      // return false and the parse ends there.
      if (!object) Refuse("not a JSON object");
      kind = Kind::kRoot;
    } else if (Is(Kind::kRoot) && key_ == "topLists" && object) {
      kind = Kind::kTopLists;
    } else if (Is(Kind::kTopLists) && object && KnownList(key_)) {
      kind = Kind::kList;
      // Kept apart from key_, which the keys inside the places overwrite before end_object needs
      // the id.
      list_ = key_;
    } else if (Is(Kind::kList) && key_ == "places" && !object) {
      kind = Kind::kPlaces;
      // Creates the entry even if no place follows, which tells an empty list from one the
      // document does not have.
      previous_.ranks[list_];
    } else if (Is(Kind::kPlaces) && object) {
      kind = Kind::kPlace;
      // Without this a place that lacks a rank or a name would inherit that of the place before
      // it.
      name_.reset();
      rank_.reset();
    }
    open_.push_back(kind);
    return refused_.empty();
  }

  // The parser pairs each end with a start that Open accepted, so there is a container to remove.
  // key_ need not be restored: the next member of an object brings its own key, and elements of an
  // array are judged by their kind.
  bool Close() {
    open_.pop_back();
    return true;
  }

  // Lists with other ids are skipped as kOther. With the eight kinds of the table at most 120
  // places are kept, however many the document holds.
  static bool KnownList(std::string_view id) {
    return std::any_of(kTopListKinds.begin(), kTopListKinds.end(),
                       [id](const TopListKind& kind) { return kind.screen->id == id; });
  }

  std::vector<Kind> open_;  // the open containers, the outermost first
  std::string key_;         // the last key read
  std::string list_;        // the id of the list being read
  std::string format_;
  std::optional<std::string> name_;  // of the place being read
  std::optional<int> rank_;
  PreviousExport previous_;
  // Empty while the document is acceptable; once set, Scalar and Open return false.
  std::string refused_;
};

}  // namespace

// The keys appear in the text in the order they are assigned here, since the tree is an ordered
// one.
std::string JsonDocument(const ExportFigures& f) {
  Json doc;
  doc["format"] = kFormatName;
  // The reader in this file does not look at the version: a previous document of another version
  // is read as long as its format name matches.
  doc["version"] = kJsonFormatVersion;
  doc["generator"] = "KORVAN " + std::string(kVersion);
  doc["analysisTime"] = DateOrNull(f.analysisTime);
  doc["exportTime"] = f.exportTime;
  doc["bbs"] = {{"name", f.bbsName},
                {"location", f.location},
                {"phone", f.phone},
                {"sysop", f.sysopName},
                {"nodes", Known(f.nodes)}};
  doc["topLists"] = TopLists(f);

  Json birthdays = Json::array();
  for (const ExportBirthday& b : f.birthdays) {
    birthdays.push_back({{"date", DateOrNull(b.birthday)},
                         {"name", b.name},
                         {"age", Known(b.age)},
                         {"today", b.today}});
  }
  doc["birthdays"] = std::move(birthdays);

  Json callers = Json::array();
  for (const ExportCaller& c : f.recentCallers) {
    callers.push_back({{"name", c.name},
                       {"city", c.city},
                       {"date", DateOrNull(c.date)},
                       {"login", DateOrNull(c.login)},
                       {"logout", DateOrNull(c.logout)},
                       {"node", c.node},
                       {"speed", Known(c.speed)}});
  }
  doc["recentCallers"] = std::move(callers);

  Json days = Json::array();
  for (const ExportDay& d : f.days) {
    days.push_back({{"date", DateOrNull(d.date)},
                    {"calls", Known(d.calls)},
                    {"onlineSeconds", Known(d.onlineSeconds)},
                    {"today", d.today}});
  }
  doc["days"] = std::move(days);

  Json months = Json::array();
  for (const ExportMonth& m : f.months) {
    Json nodes = Json::array();
    // shownNodes must not exceed the size of nodeCalls, which is 6. With 2 the entries [0] and [1]
    // are written as nodes 1 and 2.
    for (int n = 0; n < f.shownNodes; ++n) {
      nodes.push_back(
          {{"node", n + 1}, {"calls", Known(m.nodeCalls[static_cast<std::size_t>(n)])}});
    }
    months.push_back({{"month", m.month},
                      {"calls", Known(m.calls)},
                      {"nodes", std::move(nodes)},
                      {"newUsers", Known(m.newUsers)},
                      {"days", Known(m.days)}});
  }
  doc["months"] = std::move(months);

  doc["timeLog"] = {{"hoursOnline", Known(f.onlineHours)},
                    {"days", Known(f.timeLogDays)},
                    {"calls", Known(f.timeLogCalls)},
                    {"hours", Minutes("hour", 0, f.hourMinutes)},
                    {"weekdays", Minutes("weekday", 1, f.weekdayMinutes)},
                    {"weeks", Minutes("week", 1, f.weekMinutes)}};

  Json speeds = Json::array();
  for (const ExportSpeed& s : f.speeds) {
    // In this list 0 stands for any other speed and is written as null. In everySpeed below 0 is a
    // real entry and stays 0, and null there marks the calls of the unlisted speeds.
    speeds.push_back(
        {{"speed", s.speed == 0 ? Json(nullptr) : Json(s.speed)}, {"calls", Known(s.calls)}});
  }
  Json everySpeed = nullptr;
  if (f.everySpeed) {
    everySpeed = Json::array();
    for (const ExportSpeed& s : f.everySpeed->bySpeed) {
      everySpeed.push_back({{"speed", s.speed}, {"calls", Known(s.calls)}});
    }
    // An optional without a value also differs from 0, so an unknown number is written with null
    // calls; the entry is left out just for a known 0.
    if (f.everySpeed->unlistedCalls != 0) {
      everySpeed.push_back({{"speed", nullptr}, {"calls", Known(f.everySpeed->unlistedCalls)}});
    }
  }
  doc["speeds"] = {{"allCalls", Known(f.allCalls)},
                   {"bySpeed", std::move(speeds)},
                   {"everySpeed", std::move(everySpeed)}};

  Json ages = Json::array();
  // Starts at 1 because index 0 is unused. Ages with a known count of 0 are left out, while an
  // unknown count is written as null.
  for (std::size_t age = 1; age < f.usersByAge.size(); ++age) {
    if (f.usersByAge[age] != 0) ages.push_back({{"age", age}, {"users", Known(f.usersByAge[age])}});
  }
  doc["ages"] = {{"users", Known(f.agedUsers)},
                 {"averageAge", Known(f.averageAge)},
                 {"byAge", std::move(ages)},
                 {"unknown", Known(f.unknownAges)}};

  Json buckets = Json::array();
  for (const ExportCallBucket& b : f.usersByCalls) {
    // Here a null mostCalls means that the bucket has no upper end, not that the figure is
    // unknown.
    buckets.push_back(
        {{"fewestCalls", b.fewest}, {"mostCalls", Known(b.most)}, {"users", Known(b.users)}});
  }
  Json levels = Json::array();
  for (const ExportLevel& l : f.levels) {
    levels.push_back({{"level", Known(l.level)}, {"users", Known(l.users)}});
  }
  doc["users"] = {
      {"count", Known(f.users)}, {"byCalls", std::move(buckets)}, {"byLevel", std::move(levels)}};

  doc["areas"] = {{"fileGroups", Known(f.fileGroups)},
                  {"fileAreas", Known(f.fileAreas)},
                  {"indexedFiles", Known(f.indexedFiles)},
                  {"messageGroups", Known(f.messageGroups)},
                  {"messageAreas", Known(f.messageAreas)}};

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

  // userCalls adds up the users' own counters and calls counts the records of the call log, so the
  // two need not agree.
  doc["totals"] = {{"downloads", Known(f.downloads)},
                   {"downloadKB", Known(f.downloadKB)},
                   {"uploads", Known(f.uploads)},
                   {"uploadKB", Known(f.uploadKB)},
                   {"messages", Known(f.messages)},
                   {"userCalls", Known(f.systemCalls)},
                   {"calls", Known(f.allCalls)},
                   {"onlineSeconds", Known(f.onlineSeconds)},
                   {"callLog",
                    {{"first", DateOrNull(f.callLogFirst)},
                     {"last", DateOrNull(f.callLogLast)},
                     {"days", Known(f.callLogDays)}}}};
  doc["callLogRecords"] = CallLogDocument(f.callLog);
  doc["history"] = HistoryDocument(f.history);
  // Text stays UTF-8 instead of being escaped to ASCII. Bytes that are not valid UTF-8 become the
  // replacement character; with the default handler dump would throw and there would be no
  // document.
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// On failure the result carries the reason in `refused` and nothing that was read, so half a
// document never reaches the comparison.
PreviousExport ReadPreviousExport(std::string_view document) {
  PreviousExport previous;
  // The size is tested before parsing starts; a document of exactly the limit is still read.
  if (document.size() > kMaxPreviousDocument) {
    previous.refused = "larger than " + std::to_string(kMaxPreviousDocument) + " bytes";
    return previous;
  }
  PreviousReader reader;
  bool read = nlohmann::json::sax_parse(document.begin(), document.end(), &reader);
  // The format can be judged only after the whole text, because its key may stand anywhere and a
  // later one replaces it. A missing format is empty and fails here too.
  if (read && reader.format() != kFormatName) reader.Refuse("not a document of KORVAN's export");
  if (!reader.refused().empty() || !read) {
    previous.refused = reader.refused().empty() ? "not JSON" : reader.refused();
    return previous;
  }
  return reader.Take();
}

}  // namespace korvan
