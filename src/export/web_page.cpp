/*
 * Builds the HTML of the export as strings: IndexPage for the page of all figures, ScreenPage for
 * one statistics screen. IndexPage joins the results of the section builders, each of which reads
 * the same ExportFigures and returns a closed section, and looks through the finished text for the
 * unknown mark at the end. Figures pass through small formatters that turn a missing value into
 * that mark or, in a chart, into words. Names and other plain text are escaped where they enter
 * the markup, while values, details and captions are handed on as finished markup, so a caller
 * escapes what it puts in them.
 */
#include "export/web_page.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/version.h"
#include "calendar/date_time.h"
#include "export/charts.h"
#include "export/export_text.h"
#include "export/screen_text.h"
#include "export/web_style.h"
#include "screens/field_values.h"

namespace korvan {
namespace {

// Monday comes first because WeekdayOf counts from Monday as 0. The figures by weekday are
// labelled through the same index, so another order here would put wrong names on them.
constexpr std::array<std::string_view, 7> kWeekdays = {"Mon", "Tue", "Wed", "Thu",
                                                       "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kWeekdayNames = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
// An upper limit: Callers shows fewer rows when the figures hold fewer.
constexpr std::size_t kShownCallers = 15;
constexpr std::size_t kShownWeeks = 52;

// The mark of a figure that is not known (its stored value lies outside
// what it can be: screens/field_values.h); the page's note explains it.
constexpr std::string_view kUnknownMark = "<abbr class=\"unknown\" title=\"not known\">?</abbr>";
// Where the page has text only (a chart's tooltip or value).
constexpr std::string_view kUnknownText = "not known";

using Known = std::optional<std::int64_t>;
using KnownReal = std::optional<double>;

std::string Esc(std::string_view text) { return HtmlEscape(text); }

// A double holds whole numbers exactly up to 2^53; a larger count would lose its last digits here.
double Real(std::int64_t value) { return static_cast<double>(value); }

// The length of a bar: 0 for a figure that is not known.
double Real(const Known& value) { return value ? Real(*value) : 0; }

std::string Int(std::int64_t value) { return GroupedNumber(Real(value)); }
// The result can be markup, so it goes into the page without Esc and stays out of attributes and
// chart texts. Code that writes those tests the value first and uses the overload for a plain
// number.
std::string Int(const Known& value) { return value ? Int(*value) : std::string(kUnknownMark); }
// As text, for a chart: "1 call", "1,234 calls", "calls not known".
std::string Counted(const Known& value, std::string_view one, std::string_view many) {
  // Only exactly 1 takes the singular, so 0 reads "0 calls". The unknown case uses words, not the
  // mark, because a tooltip would show the tags.
  if (!value) return std::string(many) + " " + std::string(kUnknownText);
  return Int(*value) + " " + std::string(*value == 1 ? one : many);
}

std::string Number(const KnownReal& value, int decimals) {
  return value ? GroupedNumber(*value, decimals) : std::string(kUnknownMark);
}

// "12.3 %", or `unknown` (the mark; words in a chart's tooltip).
std::string Percent(const KnownReal& part, const KnownReal& whole,
                    std::string_view unknown = kUnknownMark) {
  // Callers pass whole counts (Known) too: std::optional turns an empty one into an empty
  // KnownReal and a held count into a double, so a missing figure stays missing and ends in
  // `unknown`.
  const KnownReal share = KnownShare(part, whole);
  return share ? GroupedNumber(*share, 1) + " %" : std::string(unknown);
}

// The parts of an ISO date ("2026-12-22..."); false for an empty or short one.
bool DateParts(std::string_view iso, int& year, int& month, int& day) {
  // The first ten characters are copied into a std::string because sscanf needs a terminating
  // null, which a string_view does not promise. A time behind the date is cut off by this. The
  // month is checked because callers index the month names with month - 1; the day is passed on as
  // read. A text under ten characters leaves the three numbers untouched, so callers set them to 0
  // first.
  return iso.size() >= 10 &&
         std::sscanf(std::string(iso.substr(0, 10)).c_str(), "%4d-%2d-%2d", &year, &month, &day) ==
             3 &&
         month >= 1 && month <= 12;
}

// "22 Dec 2026"; "" for no date.
std::string ShortDate(std::string_view iso) {
  int year = 0, month = 0, day = 0;
  // A text that DateParts refuses gives an empty string, so a table cell stays blank. The day goes
  // through an int and loses its leading zero: "2026-12-05" becomes "5 Dec 2026".
  if (!DateParts(iso, year, month, day)) return {};
  return std::to_string(day) + " " +
         std::string(kShortMonthNames[static_cast<std::size_t>(month - 1)]) + " " +
         std::to_string(year);
}

// "Mar 2025".
std::string ShortMonth(const ExportMonthOfYear& m) {
  // The month must be 1 to 12: it is used as an index without a check, unlike the months that come
  // through DateParts.
  return std::string(kShortMonthNames[static_cast<std::size_t>(m.month - 1)]) + " " +
         std::to_string(m.year);
}

// "22 December 2026, 04:30"; the date alone without a time.
std::string LongTime(std::string_view iso) {
  int year = 0, month = 0, day = 0;
  if (!DateParts(iso, year, month, day)) return {};
  std::string text = std::to_string(day) + " " +
                     std::string(kMonthNames[static_cast<std::size_t>(month - 1)]) + " " +
                     std::to_string(year);
  // The hour and minute stand at positions 11 to 15, hence the 16 characters:
  // "2026-12-22T04:30:15" adds ", 04:30" and drops the seconds.
  if (iso.size() >= 16 && iso[10] == 'T') text += ", " + std::string(iso.substr(11, 5));
  return text;
}

// 0 Monday .. 6 Sunday; -1 for no date.
int WeekdayOf(std::string_view iso) {
  int year = 0, month = 0, day = 0;
  std::int32_t count = 0;
  // DateToCount can still refuse a date that DateParts let through, so both have to succeed before
  // `count` is used.
  if (!DateParts(iso, year, month, day) ||
      !DateToCount(0, static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                   static_cast<std::uint16_t>(day), 0, 0, 0, count)) {
    return -1;
  }
  // Adding 3 puts day 0 on index 3, the Thursday of kWeekdays. Day 4, 5 January 1970, gives 7 % 7
  // = 0, a Monday.
  return static_cast<int>((count / kSecondsPerDay + 3) % 7);  // 1 January 1970 was a Thursday
}

std::string HoursAndMinutes(const Known& minutes) {
  if (!minutes) return std::string(kUnknownMark);
  // Hours are not turned into days: 75,015 minutes read "1,250h 15m".
  return Int(*minutes / 60) + "h " + std::to_string(*minutes % 60) + "m";
}

// "12.5 h"; `unknown` when not known (words for a chart, the mark in the
// page's text).
std::string Hours(const KnownReal& hours, std::string_view unknown = kUnknownText) {
  // The default here is the words, while Percent defaults to the mark. Text of the page itself
  // therefore has to pass kUnknownMark, as the caption in TimeCharts does.
  return hours ? GroupedNumber(*hours, 1) + " h" : std::string(unknown);
}

// Seconds as hours; none when not known.
KnownReal HoursOf(const Known& seconds) { return KnownRatio(seconds, 3600.0); }

// `pageClass`: the class of the html element (the screen pages are black
// to the window's edges).
std::string Head(std::string_view title, std::string_view pageClass = {}) {
  // The result ends after the head element, so the caller goes on with the body tag. The title is
  // escaped here and has to come in as plain text; the page class is written as it is.
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\"";
  if (!pageClass.empty()) html += " class=\"" + std::string(pageClass) + "\"";
  return html +
         ">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"generator\" content=\"KORVAN " +
         std::string(kVersion) + "\">\n<title>" + Esc(title) +
         "</title>\n<link rel=\"stylesheet\" href=\"" + std::string(kStyleSheetName) +
         "\">\n</head>\n";
}

std::string BbsTitle(const ExportFigures& f) {
  // Returned as plain text. Head escapes its title itself and the page headers call Esc, so
  // escaping here too would do it twice.
  return f.bbsName.empty() ? std::string("BBS statistics") : f.bbsName;
}

// The rank movement cell of a place.
std::string Movement(const ExportTopList& list, const ExportPlace& place) {
  // This test has to come first: without a list to compare with, a missing previous rank says
  // nothing about the name, and such a place would be marked as new.
  if (!list.compared) return "<td class=\"move\"></td>";
  if (!place.previousRank) {
    return "<td class=\"move\"><span class=\"fresh\" title=\"new in the list\">new</span></td>";
  }
  // The old rank minus the new one, as a smaller rank is the better one: from 7 to 3 gives 4, up
  // four places; from 2 to 5 gives -3, down three.
  int change = *place.previousRank - place.rank;
  if (change > 0) {
    // The first entity is an upward triangle, the second a narrow no-break space that keeps the
    // arrow and its number on one line.
    return "<td class=\"move\"><span class=\"up\" title=\"up " + std::to_string(change) +
           (change == 1 ? " place" : " places") + "\">&#9650;&#8239;" + std::to_string(change) +
           "</span></td>";
  }
  if (change < 0) {
    return "<td class=\"move\"><span class=\"down\" title=\"down " + std::to_string(-change) +
           (change == -1 ? " place" : " places") + "\">&#9660;&#8239;" + std::to_string(-change) +
           "</span></td>";
  }
  return "<td class=\"move\"><span class=\"same\" title=\"same place\">&#8211;</span></td>";
}

std::string TopListCard(const ExportTopList& list) {
  // The list's kind and the kind's screen are followed without a test, so both pointers must be
  // set.
  const TopListKind& kind = *list.kind;
  // The list of screen F has two columns for its figure, the date of the last call and the days.
  // This flag must steer the heading and the rows alike, or the cells would not stand under their
  // headings.
  bool absent = kind.screen->key == 'F';
  std::string html = "<article class=\"card\" id=\"top-" + std::string(kind.screen->id) +
                     "\"><h3>" + Esc(kind.screen->title) + "</h3>\n";
  // The card closes itself here, since the table that follows is not started for an empty list.
  if (list.places.empty()) return html + "<p class=\"note\">No entries yet.</p></article>\n";
  html +=
      "<table><thead><tr><th class=\"n\">#</th><th><span class=\"sr\">Move</span></th>"
      "<th>Name</th>";
  html += absent ? "<th class=\"n\">Last call</th><th class=\"n\">Days</th>"
                 : "<th class=\"n\">" + Esc(kind.heading) + "</th>";
  html += "</tr></thead><tbody>\n";
  for (const ExportPlace& place : list.places) {
    html += "<tr><td class=\"rank\">" + std::to_string(place.rank) + "</td>" +
            Movement(list, place) + "<td class=\"name\">" + Esc(place.name) + "</td>";
    if (absent) {
      html += "<td class=\"n\">" + Esc(ShortDate(place.lastCall)) + "</td><td class=\"n\">" +
              Int(place.value) + "</td>";
    } else {
      // The values of the list with key 2 are minutes and are shown as hours and minutes; the
      // other lists in this branch show a plain number.
      html += "<td class=\"n\">" +
              (kind.screen->key == '2' ? HoursAndMinutes(place.value) : Int(place.value)) + "</td>";
    }
    html += "</tr>\n";
  }
  return html + "</tbody></table></article>\n";
}

std::string Tile(const std::string& value, std::string_view label) {
  // The value goes in as it is because it can be the unknown mark, which Esc would turn into
  // visible tags. The label is plain text and is escaped.
  return "<div class=\"tile\"><b>" + value + "</b><span>" + Esc(label) + "</span></div>";
}

std::string ChartCard(std::string_view id, std::string_view heading, const std::string& svg,
                      const std::string& caption, const std::string& legend = {}) {
  // Of the arguments only the heading is escaped. The drawing, the legend and the caption are
  // markup, so a caller that puts a name or a date into the caption escapes it itself.
  return "<article class=\"card\" id=\"" + std::string(id) + "\"><h3>" + Esc(heading) +
         "</h3><figure>" + svg + legend + "<figcaption>" + caption +
         "</figcaption></figure></article>\n";
}

std::string Legend(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string html = "<ul class=\"legend\">";
  // The first string of a pair is the class that colours the swatch. It has to be the class of the
  // chart's own segments, as in MonthsChart, which fills both lists side by side.
  for (const auto& [classes, label] : entries) {
    html += "<li><i class=\"" + classes + "\"></i>" + Esc(label) + "</li>";
  }
  return html + "</ul>";
}

std::string Summary(const ExportFigures& f) {
  std::string html =
      "<section id=\"summary\" aria-labelledby=\"h-summary\">"
      "<h2 id=\"h-summary\">At a glance</h2><div class=\"tiles\">";
  html += Tile(Int(f.users), "users");
  html += Tile(Int(f.allCalls), "calls in the call log");
  html += Tile(Number(KnownRatio(f.allCalls, f.callLogDays), 1), "calls per day");
  html += Tile(Number(HoursOf(f.onlineSeconds), 0), "hours online");
  // Seconds become minutes first and are then shared out among the calls: 36,000 seconds and 200
  // calls are 600 minutes, 3.0 a call.
  html += Tile(Number(KnownRatio(KnownRatio(f.onlineSeconds, 60.0), f.allCalls), 1),
               "minutes per call");
  html += Tile(Int(f.messages), "messages");
  html += Tile(Int(f.downloads), "downloads");
  html += Tile(Int(f.uploads), "uploads");
  html += Tile(Int(f.nodes), f.nodes == 1 ? "node" : "nodes");
  html += "</div>";
  // Only the first date is tested, so the last one is expected to be filled in along with it.
  if (!f.callLogFirst.empty()) {
    html += "<p class=\"note\">The call log runs from " + Esc(ShortDate(f.callLogFirst)) + " to " +
            Esc(ShortDate(f.callLogLast)) + ".</p>";
  }
  return html + "</section>\n";
}

// "4h 12m 07s" of a call's seconds.
std::string CallLength(const Known& seconds) {
  if (!seconds) return std::string(kUnknownMark);
  // Pads minutes and seconds to two digits; the hours stay unpadded and are not limited to a day.
  // 15,127 seconds are 4 hours, then 15,127 / 60 % 60 = 12 minutes, and 7 seconds are left.
  auto two = [](std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return Int(*seconds / 3600) + "h " + two(*seconds / 60 % 60) + "m " + two(*seconds % 60) + "s";
}

// "21:05" of a time of day ("21:05:33"); the mark when it is none.
std::string Clock(std::string_view iso) {
  // The result is finished markup, either the mark or escaped text, so callers add it without
  // another Esc.
  return iso.empty() ? std::string(kUnknownMark) : Esc(iso.substr(0, 5));
}

// "Fri 3 Jan 2025".
std::string DayWithWeekday(std::string_view iso) {
  // With no weekday (-1) the date stands alone, and without a date both parts are empty. The
  // result is plain text; RecordsBoard escapes it.
  int weekday = WeekdayOf(iso);
  return (weekday >= 0 ? std::string(kWeekdays[static_cast<std::size_t>(weekday)]) + " " : "") +
         ShortDate(iso);
}

// "21:00-21:59" of an hour of the day.
std::string HourSpan(int hour) {
  std::string h = (hour < 10 ? "0" : "") + std::to_string(hour);
  // The dash is an HTML entity, so the result belongs in markup or in a title attribute and must
  // not pass through Esc. Hour 9 gives 09:00 to 09:59.
  return h + ":00&#8211;" + h + ":59";
}

std::string Record(std::string_view label, const std::string& value, const std::string& detail) {
  // The value and the detail are markup, as the detail can hold a span around a name. Callers
  // escape the names and dates within them.
  return "<div class=\"record\"><span>" + Esc(label) + "</span><b>" + value + "</b><span>" +
         detail + "</span></div>";
}

std::string RecordsBoard(const ExportCallLog& log) {
  std::string html = "<article class=\"card wide\" id=\"records\"><h3>Records</h3>";
  // A weekday below 0 stands for no busiest hour. The note replaces the board only when the
  // busiest day is missing as well; otherwise each record below has its own test and is left out
  // alone.
  if (log.busiestWeekday < 0 && log.busiestDay.empty()) {
    return html + "<p class=\"note\">No dated calls in the call log yet.</p></article>\n";
  }
  html += "<div class=\"records\">";
  if (!log.busiestDay.empty()) {
    html += Record("Busiest day", Int(log.busiestDayCalls) + " calls",
                   Esc(DayWithWeekday(log.busiestDay)));
  }
  if (log.busiestWeekday >= 0) {
    // The full names are used because an "s" is added to them: "Fridays, 21:00" and so on.
    html += Record("Busiest hour of the week", Int(log.busiestHourCalls) + " calls",
                   std::string(kWeekdayNames[static_cast<std::size_t>(log.busiestWeekday)]) +
                       "s, " + HourSpan(log.busiestHour) + ", over the whole call log");
  }
  // The date decides whether there is such a record. The length and the login time may be missing
  // all the same and then show the mark.
  if (!log.longestCallDate.empty()) {
    html += Record("Longest call", CallLength(log.longestCallSeconds),
                   "<span class=\"name\">" + Esc(log.longestCallName) + "</span>, " +
                       Esc(DayWithWeekday(log.longestCallDate)) + " from " +
                       Clock(log.longestCallLogin) + ", node " + Int(log.longestCallNode));
  }
  if (!log.mostCallsDate.empty()) {
    html += Record("Most calls of one user in one day", Int(log.mostCalls) + " calls",
                   "<span class=\"name\">" + Esc(log.mostCallsName) + "</span>, " +
                       Esc(DayWithWeekday(log.mostCallsDate)));
  }
  return html + "</div></article>\n";
}

// The colour level of a heat-map cell: 0 for no calls (or calls not
// known), then 1 to kHeatLevels - 1 in equal steps up to the busiest cell.
int HeatLevel(std::int64_t calls, std::int64_t most) {
  // Also keeps the division below from a divisor of 0 when the log has no busiest hour.
  if (calls <= 0 || most <= 0) return 0;
  constexpr std::int64_t kSteps = kHeatLevels - 1;
  // Adding most - 1 rounds up, so a single call already gets level 1. Were there five steps and a
  // most of 100, 20 calls would give 199 / 100 = 1, 21 calls 204 / 100 = 2, and 100 calls 5.
  // `calls` must not exceed `most`, or the level would pass the last one. HeatLegend draws the
  // same borders and has to change with this.
  return static_cast<int>((calls * kSteps + most - 1) / most);
}

// A cell's number, short enough for the narrow table: 12.3k from 10,000 on.
std::string HeatNumber(std::int64_t calls) {
  if (calls < 10000) return std::to_string(calls);
  // One decimal below 100,000 and none from there on, so the text stays short: 12,345 is 12.3k and
  // 123,456 is 123k.
  if (calls < 1000000) return GroupedNumber(Real(calls) / 1000, calls < 100000 ? 1 : 0) + "k";
  return GroupedNumber(Real(calls) / 1000000, 1) + "M";
}

std::string HeatCell(const ExportCallLog& log, std::size_t weekday, std::size_t hour) {
  const Known& calls = log.callsByWeekdayHour[weekday][hour];
  const std::string when =
      std::string(kWeekdays[weekday]) + " " + HourSpan(static_cast<int>(hour)) + ": ";
  // An unknown count takes the colour of no calls, so the mark in the cell and the words in the
  // title are what tells the two apart.
  if (!calls) {
    return "<td class=\"heat0\" title=\"" + when + std::string(kUnknownText) + "\">" +
           std::string(kUnknownMark) + "</td>";
  }
  // The title gives the count in full, since HeatNumber shortens the larger ones. The level is
  // measured against the busiest hour of the whole log, the same number that HeatMap gives to the
  // legend.
  return "<td class=\"heat" + std::to_string(HeatLevel(*calls, log.busiestHourCalls)) +
         "\" title=\"" + when + Int(*calls) + (*calls == 1 ? " call" : " calls") + "\">" +
         HeatNumber(*calls) + "</td>";
}

std::string HourLabel(std::size_t hour) { return (hour < 10 ? "0" : "") + std::to_string(hour); }

// The heat map twice: weekdays as rows for a wide window, hours as rows for
// a narrow one (the stylesheet shows one of them).
std::string HeatTables(const ExportCallLog& log) {
  const std::string caption =
      "<caption class=\"sr\">Calls by weekday and hour of login, over the whole call log"
      "</caption>";
  // The empty first cell of the heading row stands above the column of weekday names.
  std::string wide = "<table class=\"heat across\">" + caption + "<thead><tr><td></td>";
  for (std::size_t h = 0; h < 24; ++h) {
    wide += "<th scope=\"col\" title=\"" + HourSpan(static_cast<int>(h)) + "\">" + HourLabel(h) +
            "</th>";
  }
  wide += "</tr></thead><tbody>\n";
  for (std::size_t w = 0; w < 7; ++w) {
    wide += "<tr><th scope=\"row\">" + std::string(kWeekdays[w]) + "</th>";
    for (std::size_t h = 0; h < 24; ++h) wide += HeatCell(log, w, h);
    wide += "</tr>\n";
  }
  wide += "</tbody></table>\n";
  std::string tall = "<table class=\"heat down\">" + caption + "<thead><tr><td></td>";
  for (std::size_t w = 0; w < 7; ++w) {
    tall += "<th scope=\"col\">" + std::string(kWeekdays[w]) + "</th>";
  }
  tall += "</tr></thead><tbody>\n";
  for (std::size_t h = 0; h < 24; ++h) {
    tall += "<tr><th scope=\"row\" title=\"" + HourSpan(static_cast<int>(h)) + "\">" +
            HourLabel(h) + "</th>";
    // The weekday stays the first index although the rows are hours here, so both tables show the
    // same cell for the same weekday and hour.
    for (std::size_t w = 0; w < 7; ++w) tall += HeatCell(log, w, h);
    tall += "</tr>\n";
  }
  return wide + tall + "</tbody></table>\n";
}

// What each colour of the heat map stands for.
std::string HeatLegend(std::int64_t most) {
  std::string html = "<ul class=\"heat-legend\" aria-label=\"Colours of the heat map\">";
  html += "<li class=\"heat0\">no calls</li>";
  std::int64_t from = 1;
  for (int level = 1; level < kHeatLevels; ++level) {
    // The upper border of a level, rounded down, which matches HeatLevel rounding up. Were there
    // five steps and a most of 12, the levels would end at 2, 4, 7, 9 and 12, and HeatLevel puts 7
    // calls at level 3 and 8 at level 4.
    const std::int64_t to = most * level / (kHeatLevels - 1);
    // With few calls some levels stay empty: of five steps with a most of 3, the first ends at 0
    // and is skipped, the second is just 1. `from` is left alone here, so the next level takes up
    // where the last shown one ended.
    if (to < from) continue;  // a level that no count reaches
    html += "<li class=\"heat" + std::to_string(level) + "\">" +
            (to == from ? Int(to) : Int(from) + "&#8211;" + Int(to)) + "</li>";
    from = to + 1;
  }
  return html + "</ul>";
}

std::string HeatMap(const ExportCallLog& log) {
  KnownSum calls;
  for (const auto& hours : log.callsByWeekdayHour) {
    for (const Known& c : hours) calls.Add(c);
  }
  std::string html =
      "<article class=\"card wide\" id=\"heatmap\"><h3>Calls by weekday and hour</h3>";
  // An empty sum is not equal to 0, so a table with unknown cells is still drawn and its total
  // shows the mark. Only a known total of 0 gives the note.
  if (calls.value() == 0) return html + "<p class=\"note\">No dated calls yet.</p></article>\n";
  return html + "<figure>" + HeatTables(log) + HeatLegend(log.busiestHourCalls) +
         "<figcaption>Logins by weekday and hour over the whole call log, " + Int(calls.value()) +
         " calls; the legend gives the calls of each colour.</figcaption></figure></article>\n";
}

std::string CallLog(const ExportFigures& f) {
  std::string html =
      "<section id=\"calllog\" aria-labelledby=\"h-calllog\"><h2 id=\"h-calllog\">The call "
      "log</h2>";
  // The figures of the call log are optional, and both cards below dereference them, so this
  // return must come first. The note takes the id of the records card, so a link to that id still
  // has a target.
  if (!f.callLog) {
    return html +
           "<p class=\"note missing\" id=\"records\">The records and the calls by weekday and "
           "hour need a fresh analysis: this snapshot was saved by an earlier version of KORVAN "
           "and does not hold them. The next korvan MAINT (or a caller's fresh analysis) "
           "makes them.</p></section>\n";
  }
  return html + "<div class=\"cards\">\n" + RecordsBoard(*f.callLog) + HeatMap(*f.callLog) +
         "</div></section>\n";
}

// The months of the BBS's life as a chart: one bar a month, the year under
// its January (under every few where the years are many; under the first
// month too when half a year or more of it is shown), the month of the
// analysis, still in progress then, in the colour of today.
std::string LifeChart(std::string_view id, std::string_view heading, std::string title,
                      const std::vector<ExportMonthOfYear>& months, std::string_view unit,
                      std::string_view analysisTime, const std::string& caption) {
  // A year label every year while a year's bars are as wide as a label and
  // the room between two (four digits under 7.5 years of bars).
  constexpr std::size_t kMonthsPerLabelledYear = 90;
  BarChart chart;
  chart.title = std::move(title);
  const int firstYear = months.empty() ? 0 : months.front().year;
  // Rounds up: up to 90 months give 1, 91 give 2, and 200 give 289 / 90 = 3, a label every third
  // year. The lower limit of 1 is for an empty series, as the remainder below needs a divisor
  // other than 0.
  const int labelEvery = static_cast<int>(std::max<std::size_t>(
      1, (months.size() + kMonthsPerLabelledYear - 1) / kMonthsPerLabelledYear));
  int analysisYear = 0, analysisMonth = 0, analysisDay = 0;
  // The result is not tested: an empty or short time leaves the numbers at 0, and then no bar is
  // marked.
  DateParts(analysisTime, analysisYear, analysisMonth, analysisDay);
  bool marked = false;
  for (std::size_t i = 0; i < months.size(); ++i) {
    const ExportMonthOfYear& m = months[i];
    ChartBar bar;
    bar.segments = {Real(m.count)};
    // Januaries are counted from the first year shown. A series from March 1994 has 1994 under its
    // first bar; one from October 1994 does not, because the label of January 1995 follows only
    // three bars later.
    const bool labelled = m.month == 1 ? (m.year - firstYear) % labelEvery == 0
                                       : i == 0 && labelEvery == 1 && m.month <= 7;
    if (labelled) bar.label = std::to_string(m.year);
    bar.marked = m.year == analysisYear && m.month == analysisMonth;
    marked = marked || bar.marked;
    bar.tooltip = std::string(kMonthNames[static_cast<std::size_t>(m.month - 1)]) + " " +
                  std::to_string(m.year) + ": " + Counted(m.count, unit, unit) +
                  (bar.marked ? " (so far)" : "");
    chart.bars.push_back(std::move(bar));
  }
  std::string legend;
  // Without a marked bar the chart has one colour and needs no legend.
  if (marked) legend = Legend({{"sb", std::string(unit)}, {"st", "this month, so far"}});
  return ChartCard(id, heading, VerticalBarChart(chart), caption, legend);
}

std::string History(const ExportFigures& f) {
  std::string html =
      "<section id=\"history\" aria-labelledby=\"h-history\"><h2 id=\"h-history\">Over the "
      "years</h2>";
  // The history is optional like the call log, and the cards below read its series without another
  // test.
  if (!f.history) {
    return html +
           "<p class=\"note missing\">The calls and the new users of every month, every "
           "connect speed one by one, the calls per day of each month and the users of "
           "unknown age need a fresh analysis: this snapshot was saved by an earlier version of "
           "KORVAN and does not hold them (KORVAN.$18). The next korvan MAINT (or a caller's "
           "fresh analysis) makes them.</p></section>\n";
  }
  // A series' chart, or what stands in for it when the series is empty.
  auto card = [&f](std::string_view id, std::string_view heading, std::string title,
                   const std::vector<ExportMonthOfYear>& series, std::string_view unit,
                   const std::string& what, std::string_view none) {
    // Must return before the caption is made, which takes the first and last month of the series.
    // Those two are shown as its span, so the months have to be in order of time.
    if (series.empty()) {
      return "<article class=\"card\" id=\"" + std::string(id) + "\"><h3>" + Esc(heading) +
             "</h3><p class=\"note\">" + Esc(none) + "</p></article>\n";
    }
    // If a count is missing, the total shows the mark rather than a sum that is too small.
    KnownSum sum;
    for (const ExportMonthOfYear& m : series) sum.Add(m.count);
    return LifeChart(id, heading, std::move(title), series, unit, f.analysisTime,
                     what + ", " + Esc(ShortMonth(series.front())) + " to " +
                         Esc(ShortMonth(series.back())) + ": " + Int(sum.value()) + " " +
                         std::string(unit) + ".");
  };
  const std::string calls =
      card("chart-life-calls", "Calls per month", "Calls of every month of the call log",
           f.history->calls, "calls", "Every month of the call log",
           "No dated calls in the call log yet.");
  const std::string users =
      card("chart-life-users", "New users per month",
           "New users of every month by their first call", f.history->newUsers, "new users",
           "The users of USERS.BBS by the month of their first call (a year that USERS.BBS lost "
           "the last digit of, as it does from 2000 on, taken from the order of the file, which "
           "is that of the first calls)",
           "No first calls in the user file.");
  return html + "<div class=\"cards charts\">\n" + calls + users + "</div></section>\n";
}

std::string TopLists(const ExportFigures& f, std::string_view previousExportTime) {
  std::string html =
      "<section id=\"top\" aria-labelledby=\"h-top\"><h2 id=\"h-top\">Top lists</h2>";
  // One compared list is enough for the note. A list that has nothing to compare with leaves its
  // move cells empty through Movement.
  bool compared = std::any_of(f.topLists.begin(), f.topLists.end(),
                              [](const ExportTopList& l) { return l.compared; });
  if (compared && !previousExportTime.empty()) {
    html += "<p class=\"note\">Arrows show the move since the export of " +
            Esc(LongTime(previousExportTime)) + ".</p>";
  }
  html += "<div class=\"cards\">\n";
  for (const ExportTopList& list : f.topLists) html += TopListCard(list);
  return html + "</div></section>\n";
}

std::string DaysChart(const ExportFigures& f) {
  BarChart chart;
  chart.title = "Calls of the last 28 days";
  for (std::size_t i = 0; i < f.days.size(); ++i) {
    const ExportDay& day = f.days[i];
    ChartBar bar;
    // An unknown count draws a bar of length 0, like a day without calls; the tooltip tells them
    // apart.
    bar.segments = {Real(day.calls)};
    bar.marked = day.today;
    int weekday = WeekdayOf(day.date);
    std::string when =
        (weekday >= 0 ? std::string(kWeekdays[static_cast<std::size_t>(weekday)]) + " "
                      : std::string()) +
        ShortDate(day.date);
    bar.tooltip = when + ": " + Counted(day.calls, "call", "calls") + ", " +
                  Hours(HoursOf(day.onlineSeconds)) + " online" + (day.today ? " (so far)" : "");
    // A label every week, counted back from today.
    if ((f.days.size() - 1 - i) % 7 == 0) {
      // With 28 days the labelled bars are those at 6, 13, 20 and 27, so the last bar has a label
      // whatever the number of days.
      int year = 0, month = 0, dayOfMonth = 0;
      if (DateParts(day.date, year, month, dayOfMonth)) {
        bar.label = std::to_string(dayOfMonth) + " " +
                    std::string(kShortMonthNames[static_cast<std::size_t>(month - 1)]);
      }
    }
    chart.bars.push_back(std::move(bar));
  }
  // The average below divides by a fixed 28, so it holds only while the figures carry exactly that
  // many days.
  KnownSum calls;
  for (const ExportDay& day : f.days) calls.Add(day.calls);
  return ChartCard("chart-days", "The last 28 days", VerticalBarChart(chart),
                   Int(calls.value()) + " calls, " + Number(KnownRatio(calls.value(), 28.0), 1) +
                       " a day on average.",
                   Legend({{"sb", "calls"}, {"st", "today, so far"}}));
}

std::string MonthsChart(const ExportFigures& f) {
  BarChart chart;
  chart.title = "Calls per calendar month, by node";
  std::vector<std::pair<std::string, std::string>> legend;
  // The classes are matched to the segments by position: each bar below must push its nodes in
  // this order, with the rest last. The number of shown nodes must not exceed the entries of
  // nodeCalls.
  for (int n = 0; n < f.shownNodes; ++n) {
    chart.segmentClasses.push_back("s" + std::to_string(n + 1));
    legend.push_back({"s" + std::to_string(n + 1), "node " + std::to_string(n + 1)});
  }
  // The calls of a month on the nodes without a row of their own; none
  // when any count is not known.
  auto otherNodes = [&f](const ExportMonth& m) -> Known {
    KnownSum nodes;
    for (int n = 0; n < f.shownNodes; ++n) nodes.Add(m.nodeCalls[static_cast<std::size_t>(n)]);
    if (!m.calls || !nodes.value()) return std::nullopt;
    // The total and the node counts are separate figures and need not agree: a total of 90 with
    // nodes of 60 and 40 gives 0 here, not -10.
    return std::max<std::int64_t>(0, *m.calls - *nodes.value());
  };
  bool others = false;
  // Decided over all months before a bar is built, so that every bar has the same number of
  // segments. A month whose rest is not known does not by itself bring in the extra one.
  for (const ExportMonth& m : f.months) others = others || otherNodes(m).value_or(0) > 0;
  if (others || f.shownNodes == 0) {
    chart.segmentClasses.push_back(f.shownNodes == 0 ? "sb" : "s7");
    legend.push_back(
        {f.shownNodes == 0 ? "sb" : "s7", f.shownNodes == 0 ? "all nodes" : "other nodes"});
  }
  for (const ExportMonth& m : f.months) {
    ChartBar bar;
    std::string parts;
    for (int n = 0; n < f.shownNodes; ++n) {
      const Known& calls = m.nodeCalls[static_cast<std::size_t>(n)];
      bar.segments.push_back(Real(calls));
      parts += (parts.empty() ? "" : ", ") + std::string("node ") + std::to_string(n + 1) + " " +
               (calls ? Int(*calls) : std::string(kUnknownText));
    }
    if (others || f.shownNodes == 0) {
      // With no node shown on its own, the single segment is the month's whole count.
      const Known rest = f.shownNodes == 0 ? m.calls : otherNodes(m);
      bar.segments.push_back(Real(rest));
      if (f.shownNodes > 0) {
        parts += ", other nodes " + (rest ? Int(*rest) : std::string(kUnknownText));
      }
    }
    bar.label = std::string(kShortMonthNames[static_cast<std::size_t>(m.month - 1)]);
    bar.tooltip = std::string(kMonthNames[static_cast<std::size_t>(m.month - 1)]) + ": " +
                  Counted(m.calls, "call", "calls") + (parts.empty() ? "" : " (" + parts + ")");
    // All three tests are needed: the days and the calls can each be missing, and the days are the
    // divisor.
    if (m.days && *m.days > 0 && m.calls) {
      bar.tooltip += ", " + GroupedNumber(Real(*m.calls) / Real(*m.days), 1) + " a day over " +
                     Int(*m.days) + " days";
    }
    bar.tooltip += ", " + Counted(m.newUsers, "new user", "new users");
    chart.bars.push_back(std::move(bar));
  }
  // The first month is read without a test, so there must be at least one. Whether it has a number
  // of days decides the caption for all of them.
  return ChartCard("chart-months", "Calls per month", VerticalBarChart(chart),
                   std::string("All nodes together and each node; every year of the call log "
                               "counts in its calendar month") +
                       (f.months[0].days ? "; a bar's tooltip gives the month's calls per day "
                                           "over its days in the call log."
                                         : "."),
                   Legend(legend));
}

std::string SlotChart(std::string_view id, std::string_view heading, std::string title,
                      const std::vector<std::pair<std::string, Known>>& slots,
                      std::size_t labelEvery, const KnownReal& totalHours,
                      const std::string& caption) {
  BarChart chart;
  chart.title = std::move(title);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // The slots hold minutes, while the total for the percentage is in hours, so this conversion
    // has to come before the share is taken.
    const KnownReal hours = KnownRatio(slots[i].second, 60.0);
    ChartBar bar;
    bar.segments = {hours.value_or(0)};
    // labelEvery must not be 0. The hours use 3, giving 00, 03 up to 21; the weeks use 4, giving
    // 1, 5 up to 49.
    if (i % labelEvery == 0) bar.label = slots[i].first;
    bar.tooltip = slots[i].first + ": " + Hours(hours) + " (" +
                  Percent(hours, totalHours, kUnknownText) + ")";
    chart.bars.push_back(std::move(bar));
  }
  return ChartCard(id, heading, VerticalBarChart(chart), caption);
}

std::string TimeCharts(const ExportFigures& f) {
  std::string caption = "Hours online from ProBoard's time log (" + Int(f.timeLogDays) + " days, " +
                        Hours(f.onlineHours, kUnknownMark) + " in all).";
  std::vector<std::pair<std::string, Known>> hours;
  for (std::size_t h = 0; h < f.hourMinutes.size(); ++h) {
    hours.push_back({(h < 10 ? "0" : "") + std::to_string(h), f.hourMinutes[h]});
  }
  std::vector<std::pair<std::string, Known>> weekdays;
  for (std::size_t d = 0; d < f.weekdayMinutes.size(); ++d) {
    weekdays.push_back({std::string(kWeekdays[d]), f.weekdayMinutes[d]});
  }
  // Weeks 1 to 52, as screen W shows them: the time log's week 53, the
  // year's last day or two, is in neither.
  std::vector<std::pair<std::string, Known>> weeks;
  // The loop runs to kShownWeeks and not to the size of the array, so weekMinutes must have at
  // least 52 entries.
  for (std::size_t w = 0; w < kShownWeeks; ++w) {
    weeks.push_back({std::to_string(w + 1), f.weekMinutes[w]});
  }
  std::string html =
      "<section id=\"time\" aria-labelledby=\"h-time\"><h2 id=\"h-time\">Time online</h2>"
      "<div class=\"cards charts\">\n";
  html += SlotChart("chart-hours", "By hour of the day", "Hours online by hour of the day", hours,
                    3, f.onlineHours, caption);
  html += SlotChart("chart-weekdays", "By weekday", "Hours online by weekday", weekdays, 1,
                    f.onlineHours, caption);
  // Takes the final full stop off the shared caption so that the sentence can go on; the caption
  // therefore has to end in exactly one character of punctuation.
  html += SlotChart("chart-weeks", "By week of the year", "Hours online by week of the year", weeks,
                    4, f.onlineHours,
                    caption.substr(0, caption.size() - 1) +
                        "; weeks 1 to 52 as on screen W, the year's last day or two (the time "
                        "log's week 53) in none.");
  return html + "</div></section>\n";
}

std::string SpeedsChart(const ExportFigures& f) {
  std::vector<ChartRow> rows;
  auto row = [&](const std::string& label, const std::string& what, const Known& calls) {
    rows.push_back({label, Real(calls),
                    calls ? Int(*calls) + " (" + Percent(calls, f.allCalls, kUnknownText) + ")"
                          : std::string(kUnknownText),
                    what + ": " + Counted(calls, "call", "calls")});
  };
  // Speed 0 means different things in the two sources: in the short list it is all other speeds
  // together, in the full one a local or telnet call. The two branches must not be merged without
  // keeping that apart.
  if (!f.everySpeed) {
    for (const ExportSpeed& s : f.speeds) {
      std::string label = s.speed == 0 ? std::string("other") : std::to_string(s.speed);
      row(label, s.speed == 0 ? std::string("other speeds") : label + " bps", s.calls);
    }
    return ChartCard("chart-speeds", "Connect speeds",
                     HorizontalBarChart("Calls by connect speed", rows),
                     "Bits per second, of " + Int(f.allCalls) +
                         " calls: the twelve speeds of screen B and all others together (every "
                         "speed one by one needs a fresh analysis).");
  }
  for (const ExportSpeed& s : f.everySpeed->bySpeed) {
    if (s.speed == 0) {
      row("local", "local or telnet calls", s.calls);
    } else {
      row(std::to_string(s.speed), std::to_string(s.speed) + " bps", s.calls);
    }
  }
  // The row for the rest is left out when there is nothing in it. This is the "other" of the full
  // list, separate from its speed 0.
  if (f.everySpeed->unlistedCalls != 0) {
    row("other", "the speeds beyond the listed ones", f.everySpeed->unlistedCalls);
  }
  return ChartCard("chart-speeds", "Connect speeds",
                   HorizontalBarChart("Calls by connect speed", rows),
                   "Every speed of the call log in bits per second, of " + Int(f.allCalls) +
                       " calls; local: a call at the BBS or over telnet (speed 0).");
}

std::string AgesChart(const ExportFigures& f) {
  std::size_t first = 0, last = 0;
  // Starts at 1, so entry 0 is never counted as an age, and `first` can use 0 for "none found
  // yet".
  for (std::size_t age = 1; age < f.usersByAge.size(); ++age) {
    if (f.usersByAge[age] == 0) continue;
    if (first == 0) first = age;
    last = age;
  }
  BarChart chart;
  chart.title = "Users by age";
  if (first > 0) {
    // 17 becomes 15, and 3 becomes 0, which the loop below raises to 1 to stay clear of entry 0.
    // Ages without users between the ends keep an empty bar, so that the axis runs evenly.
    first -= first % 5;  // the axis starts at a round age
    for (std::size_t age = std::max<std::size_t>(first, 1); age <= last; ++age) {
      ChartBar bar;
      bar.segments = {Real(f.usersByAge[age])};
      if (age % 10 == 0) bar.label = std::to_string(age);
      bar.tooltip =
          "Age " + std::to_string(age) + ": " + Counted(f.usersByAge[age], "user", "users");
      chart.bars.push_back(std::move(bar));
    }
  }
  std::string caption =
      Int(f.agedUsers) + " users, " + Number(f.averageAge, 1) + " years old on average";
  // Each of the three branches ends the sentence itself, as the caption has no full stop yet.
  if (!f.history) {
    caption +=
        "; birth years that lost their last digit are in it as guesses until a fresh "
        "analysis leaves them out.";
  } else if (f.unknownAges != 0) {
    caption += "; " + Int(f.unknownAges) + (f.unknownAges == 1 ? " user" : " users") +
               " of unknown age (no birth date, or its year's last digit lost) left out.";
  } else {
    caption += ".";
  }
  return ChartCard("chart-ages", "Ages of the users", VerticalBarChart(chart), caption);
}

std::string Activity(const ExportFigures& f) {
  return "<section id=\"activity\" aria-labelledby=\"h-activity\"><h2 id=\"h-activity\">"
         "Activity</h2><div class=\"cards charts\">\n" +
         DaysChart(f) + MonthsChart(f) + SpeedsChart(f) + AgesChart(f) + "</div></section>\n";
}

std::string Callers(const ExportFigures& f) {
  std::string html =
      "<section id=\"callers\" aria-labelledby=\"h-callers\"><h2 id=\"h-callers\">Callers</h2>"
      "<div class=\"cards\"><article class=\"card wide\" id=\"last-callers\"><h3>The last "
      "callers</h3><table class=\"callers\"><thead><tr><th>Name</th><th>City</th>"
      "<th class=\"n\">Date</th><th class=\"n\">On</th><th class=\"n\">Off</th>"
      "<th class=\"n\">Node</th><th class=\"n\">Speed</th></tr></thead><tbody>\n";
  // Takes the callers from the front in the order the figures give them, without sorting.
  std::size_t shown = std::min(kShownCallers, f.recentCallers.size());
  for (std::size_t i = 0; i < shown; ++i) {
    const ExportCaller& c = f.recentCallers[i];
    // Both branches for the speed close the node's cell and open the next one, because the class
    // of that cell depends on the speed: 0 shows "local".
    html += "<tr><td class=\"name\">" + Esc(c.name) + "</td><td class=\"city\">" + Esc(c.city) +
            "</td><td class=\"n date\">" + Esc(ShortDate(c.date)) + "</td><td class=\"n on\">" +
            Clock(c.login) + "</td><td class=\"n off\">" + Clock(c.logout) +
            "</td><td class=\"n node\">" + Int(c.node) +
            (c.speed == 0 ? std::string("</td><td class=\"n speed local\">local")
                          : "</td><td class=\"n speed\">" + Int(c.speed)) +
            "</td></tr>\n";
  }
  html += "</tbody></table>";
  if (shown == 0) html += "<p class=\"note\">No calls yet.</p>";
  html += "</article>\n<article class=\"card\" id=\"birthdays\"><h3>Coming birthdays</h3>";
  if (f.birthdays.empty()) {
    html += "<p class=\"note\">No birthdays in the next days.</p>";
  } else {
    html +=
        "<table><thead><tr><th>Date</th><th>Name</th><th class=\"n\">Age</th></tr></thead>"
        "<tbody>\n";
    // The type is named because std::min needs both arguments to have the same one. The full list
    // stays in the JSON, which the note below points to.
    const std::size_t listed = std::min<std::size_t>(kShownBirthdays, f.birthdays.size());
    bool unknownAge = false;
    for (std::size_t i = 0; i < listed; ++i) {
      const ExportBirthday& b = f.birthdays[i];
      std::string when = b.today ? std::string("today") : ShortDate(b.birthday);
      // Gathered over the listed rows only, so the dash is explained just when the reader can see
      // one.
      unknownAge = unknownAge || !b.age;
      html += std::string("<tr") + (b.today ? " class=\"today\"" : "") + "><td>" + Esc(when) +
              "</td><td class=\"name\">" + Esc(b.name) + "</td><td class=\"n\">" +
              (b.age ? Int(*b.age) : std::string("&#8211;")) + "</td></tr>\n";
    }
    html += "</tbody></table>";
    std::string notes;
    if (unknownAge) notes += "&#8211;: the birth year is not known. ";
    if (f.birthdays.size() > listed) {
      notes += "The first " + Int(static_cast<std::int64_t>(listed)) + " as screen G shows them; " +
               Int(static_cast<std::int64_t>(f.birthdays.size() - listed)) + " more in " +
               std::string(kJsonName) + ".";
    }
    if (!notes.empty()) html += "<p class=\"note\">" + notes + "</p>";
  }
  return html + "</article></div></section>\n";
}

std::string Users(const ExportFigures& f) {
  std::string html =
      "<section id=\"users\" aria-labelledby=\"h-users\"><h2 id=\"h-users\">Users</h2>"
      "<div class=\"cards\"><article class=\"card\" id=\"users-by-calls\"><h3>Users by their "
      "calls</h3><table><thead><tr><th>Calls</th><th class=\"n\">Users</th><th class=\"n\">Share"
      "</th></tr></thead><tbody>\n";
  for (const ExportCallBucket& b : f.usersByCalls) {
    // A group without an upper limit that starts at 101 reads "more than 100"; equal limits give a
    // single number, the others a range.
    std::string calls = !b.most               ? "more than " + Int(b.fewest - 1)
                        : *b.most == b.fewest ? Int(b.fewest)
                                              : Int(b.fewest) + "&#8211;" + Int(*b.most);
    html += "<tr><td>" + calls + "</td><td class=\"n\">" + Int(b.users) + "</td><td class=\"n\">" +
            Percent(b.users, f.users) + "</td></tr>\n";
  }
  // Divides systemCalls, not the allCalls of the call log that the tiles of Summary use, so the
  // two averages have different bases.
  html += "</tbody></table><p class=\"note\">" + Number(KnownRatio(f.systemCalls, f.users), 1) +
          " calls per user.</p></article>\n";
  html += "<article class=\"card\" id=\"levels\"><h3>Security levels</h3>";
  if (f.levels.empty()) {
    html += "<p class=\"note\">No levels in LIMITS.PRO.</p>";
  } else {
    html +=
        "<table><thead><tr><th class=\"n\">Level</th><th class=\"n\">Users</th>"
        "<th class=\"n\">Share</th></tr></thead><tbody>\n";
    for (const ExportLevel& l : f.levels) {
      html += "<tr><td class=\"n\">" + Int(l.level) + "</td><td class=\"n\">" + Int(l.users) +
              "</td><td class=\"n\">" + Percent(l.users, f.users) + "</td></tr>\n";
    }
    html += "</tbody></table>";
  }
  return html + "</article></div></section>\n";
}

std::string FigureRow(std::string_view label, const std::string& value) {
  // The value goes in as markup because it can be the unknown mark; a caller with plain text, such
  // as a network address, escapes it first.
  return "<tr><td>" + Esc(label) + "</td><td class=\"n\">" + value + "</td></tr>\n";
}

std::string System(const ExportFigures& f) {
  std::string html =
      "<section id=\"system\" aria-labelledby=\"h-system\"><h2 id=\"h-system\">System</h2>"
      "<div class=\"cards\"><article class=\"card\" id=\"files\"><h3>File transfers</h3>"
      "<table><tbody>\n";
  html += FigureRow("File groups", Int(f.fileGroups));
  html += FigureRow("File areas", Int(f.fileAreas));
  html += FigureRow("Files", Int(f.indexedFiles));
  html += FigureRow("Downloads", Int(f.downloads));
  // The figures hold KB, so 5,120 shows as 5.0 MB.
  html += FigureRow("MB downloaded", Number(KnownRatio(f.downloadKB, 1024.0), 1));
  html += FigureRow("Uploads", Int(f.uploads));
  html += FigureRow("MB uploaded", Number(KnownRatio(f.uploadKB, 1024.0), 1));
  html += FigureRow("Downloads per upload", Number(KnownRatio(f.downloads, f.uploads), 1));
  html += FigureRow("KB per download", Number(KnownRatio(f.downloadKB, f.downloads), 1));
  html +=
      "</tbody></table></article>\n<article class=\"card\" id=\"messages\"><h3>Messages"
      "</h3><table><tbody>\n";
  html += FigureRow("Message groups", Int(f.messageGroups));
  html += FigureRow("Message areas", Int(f.messageAreas));
  html += FigureRow("Messages posted", Int(f.messages));
  html += FigureRow("Messages per user", Number(KnownRatio(f.messages, f.users), 2));
  html += FigureRow("Messages per call", Number(KnownRatio(f.messages, f.systemCalls), 2));
  // One row for each address, all with the same label; no address, no row.
  for (const ExportAka& a : f.akas) html += FigureRow("Network address", Esc(a.text));
  html +=
      "</tbody></table></article>\n<article class=\"card\" id=\"limits\"><h3>Limits of the "
      "security levels</h3>";
  if (f.limits.empty()) {
    html += "<p class=\"note\">No levels in LIMITS.PRO.</p>";
  } else {
    html +=
        "<div class=\"scroll\"><table><thead><tr><th class=\"n\">Level</th><th>Group</th>"
        "<th class=\"n\">Minutes</th><th class=\"n\">KB</th><th class=\"n\">Up %</th>"
        "</tr></thead><tbody>\n";
    for (const ExportLimit& l : f.limits) {
      html += "<tr><td class=\"n\">" + Int(l.level) + "</td><td>" + Esc(l.group) +
              "</td><td class=\"n\">" + Int(l.timeLimit) + "</td><td class=\"n\">" +
              Int(l.downloadLimit) + "</td><td class=\"n\">" + Int(l.uploadPercent) +
              "</td></tr>\n";
    }
    html += "</tbody></table></div>";
  }
  return html + "</article></div></section>\n";
}

std::string ScreenLinks() {
  std::string html =
      "<section id=\"screens\" aria-labelledby=\"h-screens\"><h2 id=\"h-screens\">The screens"
      "</h2><p class=\"note\">Each statistics screen as callers see it in the door.</p>"
      "<ul class=\"screens\">\n";
  for (const StatisticsScreen& screen : kStatisticsScreens) {
    // The link uses ScreenPageName, the function behind the links between the screen pages too, so
    // the pages have to be stored under the names it returns.
    html += "<li><a href=\"" + ScreenPageName(screen.key) + "\"><kbd>" +
            std::string(1, screen.key) + "</kbd>" + Esc(screen.title) + "</a></li>\n";
  }
  return html + "</ul><p class=\"note\">All figures as data: <a href=\"" + std::string(kJsonName) +
         "\">" + std::string(kJsonName) + "</a>.</p></section>\n";
}

}  // namespace

std::string ScreenPageName(char key) {
  // Changes only the letters A to Z, without regard to the locale: F gives "screen-f.html" and 2
  // gives "screen-2.html".
  char lower = key >= 'A' && key <= 'Z' ? static_cast<char>(key - 'A' + 'a') : key;
  return "screen-" + std::string(1, lower) + ".html";
}

std::string IndexPage(const ExportFigures& f, std::string_view previousExportTime) {
  std::string html = Head(BbsTitle(f) + " - statistics");
  html += "<body>\n<header class=\"site\"><h1>" + Esc(BbsTitle(f)) + "</h1><p>";
  // Without the time of the analysis the line keeps the bare word, so the paragraph is not empty
  // when the sysop and the place are missing too.
  html += f.analysisTime.empty() ? std::string("Statistics")
                                 : "Statistics of " + Esc(LongTime(f.analysisTime));
  if (!f.sysopName.empty()) html += " &#183; sysop " + Esc(f.sysopName);
  if (!f.location.empty()) html += " &#183; " + Esc(f.location);
  html +=
      "</p><nav aria-label=\"Sections\"><a href=\"#summary\">At a glance</a>"
      "<a href=\"#calllog\">Call log</a><a href=\"#history\">Over the years</a>"
      "<a href=\"#top\">Top lists</a><a "
      "href=\"#activity\">Activity</a>"
      "<a href=\"#time\">Time online</a><a href=\"#callers\">Callers</a>"
      "<a href=\"#users\">Users</a><a href=\"#system\">System</a>"
      "<a href=\"#screens\">Screens</a></nav></header>\n<main>\n";
  // The sections in the order of the page: what the whole call log tells
  // (its records, calls by weekday and hour) belongs right after the key
  // figures, before the top lists.
  html += Summary(f);
  html += CallLog(f);
  html += History(f);
  html += TopLists(f, previousExportTime);
  html += Activity(f);
  html += TimeCharts(f);
  html += Callers(f);
  html += Users(f);
  html += System(f);
  html += ScreenLinks();
  // Must run after the last section, or a mark further down would go unexplained. It looks for the
  // mark itself, so a figure that is missing only in a chart's words does not bring the note.
  if (html.find(kUnknownMark) != std::string::npos) {
    html += "<p class=\"note\" id=\"not-known\">" + std::string(kUnknownMark) +
            " marks a figure that is not known: the snapshot or a ProBoard file holds a value "
            "that no such figure can be (only a damaged file holds one), or the figure is "
            "computed from one. The screens leave its field blank.</p>\n";
  }
  html +=
      "</main>\n<footer>Made by KORVAN " + std::string(kVersion) + " from the files of ProBoard";
  // The full stop of the footer is added after this, so the sentence ends properly with or without
  // an export time.
  if (!f.exportTime.empty()) html += ", exported " + Esc(LongTime(f.exportTime));
  return html + ".</footer>\n</body>\n</html>\n";
}

std::string ScreenPage(const ExportFigures& f, const StatisticsScreen& screen,
                       const VirtualTerminal& shown) {
  // Finds the place of the screen by its key. The screen should be one of kStatisticsScreens,
  // since the neighbours are taken from this position.
  std::size_t index = 0;
  while (index < kStatisticsScreens.size() && kStatisticsScreens[index].key != screen.key) ++index;
  // The size is added before 1 is taken off because the index is unsigned and would wrap below 0.
  // The first screen thus leads back to the last, and the last on to the first.
  const StatisticsScreen& before =
      kStatisticsScreens[(index + kStatisticsScreens.size() - 1) % kStatisticsScreens.size()];
  const StatisticsScreen& after = kStatisticsScreens[(index + 1) % kStatisticsScreens.size()];
  std::string html = Head(std::string(screen.title) + " - " + BbsTitle(f), "screen-page");
  html += "<body>\n<header class=\"bar\"><a href=\"" + std::string(kIndexPageName) + "\">&#8592; " +
          Esc(BbsTitle(f)) + "</a><h1>[" + std::string(1, screen.key) + "] " + Esc(screen.title) +
          "</h1><a href=\"" + ScreenPageName(before.key) + "\">&#8249; " + Esc(before.title) +
          "</a><a href=\"" + ScreenPageName(after.key) + "\">" + Esc(after.title) +
          " &#8250;</a></header>\n";
  // The rows come escaped from HtmlScreenRows and go in as they are. Nothing may stand between
  // them and the tags, as a pre element shows each space.
  html +=
      "<main><p class=\"hint\">The screen is 80 columns wide: scroll sideways to see all "
      "of it.</p><div class=\"scroll\"><pre class=\"screen\">" +
      HtmlScreenRows(shown) + "</pre></div></main>\n</body>\n</html>\n";
  return html;
}

}  // namespace korvan
