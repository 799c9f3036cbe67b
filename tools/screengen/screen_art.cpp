/*
 * Draws the menu and the statistics screens on a character canvas and turns a canvas into ANSI or
 * AVATAR bytes. DrawScreens pairs each drawing with its file name; every drawing function starts
 * from a blank canvas, calls Frame, then adds labels and reserves blank fields for values that are
 * filled in later. Rows and columns count from 1. The canvas notes the first clash between a label
 * and a field, or a field that leaves the screen, and goes on drawing, so the caller has to look
 * at conflict() before it uses the encoded bytes.
 */
#include "screen_art.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/version.h"
#include "screens/screen_table.h"

namespace korvan::screengen {
namespace {

// Attributes: background in bits 4-6, foreground in bits 0-3.
constexpr std::uint8_t kFrame = 0x09;    // light blue
constexpr std::uint8_t kTitle = 0x1f;    // white on blue
constexpr std::uint8_t kLabel = 0x03;    // cyan
constexpr std::uint8_t kHeader = 0x0f;   // white
constexpr std::uint8_t kRule = 0x01;     // blue
constexpr std::uint8_t kLeader = 0x08;   // dark grey
constexpr std::uint8_t kKey = 0x0e;      // yellow
constexpr std::uint8_t kEntry = 0x07;    // light grey
constexpr std::uint8_t kCaption = 0x0b;  // light cyan

// Code page 437 line drawing.
constexpr char kDoubleHorizontal = '\xcd';
constexpr char kDoubleVertical = '\xba';
constexpr char kDoubleTopLeft = '\xc9';
constexpr char kDoubleTopRight = '\xbb';
constexpr char kDoubleBottomLeft = '\xc8';
constexpr char kDoubleBottomRight = '\xbc';
constexpr char kTitleLeft = '\xb5';  // double vertical to single left
constexpr char kTitleRight = '\xc6';
constexpr char kSingleHorizontal = '\xc4';
constexpr char kSingleVertical = '\xb3';
constexpr char kTickUp = '\xc1';

// The frame covers rows 2 to 24 and the hint takes row 23, so the screens keep their own contents
// within rows 3 to 22.
constexpr int kTop = 2;
constexpr int kBottom = 24;
constexpr int kHintRow = 23;

// Pads a label with a blank and dots so that it fills firstColumn to lastColumn inclusive; note
// that the last column comes first in the arguments. Leader("Sysop", 31, 4) is 28 characters wide:
// the word, a blank and 22 dots.
std::string Leader(const std::string& label, int lastColumn, int firstColumn) {
  int width = lastColumn - firstColumn + 1;
  std::string text = label + " ";
  while (static_cast<int>(text.size()) < width) text += '.';
  // A label that is longer than the width is cut, so it cannot run into the field to its right.
  return text.substr(0, static_cast<std::size_t>(width));
}

// Draws the border, then the title and the version over it. The lines have to come first, because
// a later label simply replaces an earlier one.
void Frame(Canvas& c, const std::string& title, const std::string& hint) {
  c.Fill(kTop, 2, kColumns - 1, kDoubleHorizontal, kFrame);
  c.Fill(kBottom, 2, kColumns - 1, kDoubleHorizontal, kFrame);
  for (int row = kTop + 1; row < kBottom; ++row) {
    c.Text(row, 1, std::string(1, kDoubleVertical), kFrame);
    c.Text(row, kColumns, std::string(1, kDoubleVertical), kFrame);
  }
  c.Text(kTop, 1, std::string(1, kDoubleTopLeft), kFrame);
  c.Text(kTop, kColumns, std::string(1, kDoubleTopRight), kFrame);
  c.Text(kBottom, 1, std::string(1, kDoubleBottomLeft), kFrame);
  c.Text(kBottom, kColumns, std::string(1, kDoubleBottomRight), kFrame);
  std::string shown = " " + title + " ";
  // Centres the title with its two blanks. On 80 columns " Users " has 7 characters and starts at
  // (80 - 7) / 2 + 1 = 37, with the brackets at 36 and 44; an odd remainder leaves the spare
  // column on the right.
  int column = (kColumns - static_cast<int>(shown.size())) / 2 + 1;
  c.Text(kTop, column - 1, std::string(1, kTitleLeft), kFrame);
  c.Text(kTop, column, shown, kTitle);
  c.Text(kTop, column + static_cast<int>(shown.size()), std::string(1, kTitleRight), kFrame);
  // The version tag has fixed columns: 8 characters of name from column 65, the version from 73, a
  // blank, and the bracket at 78. A version of four characters fills the gap exactly; another
  // length needs other columns here.
  c.Text(kBottom, 64, std::string(1, kTitleLeft), kFrame);
  c.Text(kBottom, 65, " KORVAN " + std::string(kVersion) + " ", kCaption);
  c.Text(kBottom, 78, std::string(1, kTitleRight), kFrame);
  if (!hint.empty()) {
    c.Text(kHintRow, (kColumns - static_cast<int>(hint.size())) / 2 + 1, hint, kLeader);
  }
}

// Centres the text by the same sum as the title in Frame, without brackets: 44 characters on 80
// columns start at column 19.
void Caption(Canvas& c, int row, const std::string& text) {
  c.Text(row, (kColumns - static_cast<int>(text.size())) / 2 + 1, text, kCaption);
}

// Both end rows are included. A divider must stay in a gap between fields, or the canvas reports a
// clash, whichever of the two is drawn first.
void Divider(Canvas& c, int column, int firstRow, int lastRow) {
  for (int row = firstRow; row <= lastRow; ++row) {
    c.Text(row, column, std::string(1, kSingleVertical), kRule);
  }
}

// The default columns leave one blank between the line and the frame on either side.
void Rule(Canvas& c, int row, int firstColumn = 3, int lastColumn = kColumns - 2) {
  c.Fill(row, firstColumn, lastColumn, kSingleHorizontal, kRule);
}

// Meant for 0 to 99: 7 gives "07" and 12 gives "12".
std::string Two(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

const std::string kBackHint = "Press any key to return to the menu";

// Keys 1, 3..7: a top list with the caller's place and counter.
Canvas CounterList(const std::string& title, const std::string& valueHeader, bool withPlace,
                   int valueWidth) {
  Canvas c;
  Frame(c, title, kBackHint);
  c.RightText(4, 22, "Place", kHeader);
  c.Text(4, 25, "Name", kHeader);
  // The name and the counter share one field that starts at column 25, so the heading ends on the
  // field's last column: 24 + 36 = 60 for a width of 36.
  c.RightText(4, 24 + valueWidth, valueHeader, kHeader);
  // The fifteen places take rows 5 to 19, which leaves row 20 for the rule and row 21 for the
  // caller's own line.
  for (int place = 1; place <= 15; ++place) {
    int row = 4 + place;
    c.RightText(row, 22, std::to_string(place) + ".", kLabel);
    c.Field(row, 25, valueWidth);
  }
  Rule(c, 20);
  // The caller's place field covers columns 19 to 22 and so ends under the place numbers. Without
  // a place the line keeps the word and the counter field alone.
  if (withPlace) {
    c.Text(21, 5, "You", kHeader);
    c.Field(21, 19, 4);
  } else {
    c.Text(21, 5, "You", kHeader);
  }
  c.Field(21, 25, valueWidth);
  return c;
}

// The caption takes row 4, so the headings move to row 5 and the places to rows 6 to 20, one row
// lower than in CounterList.
Canvas AbsentUsers() {
  Canvas c;
  Frame(c, "Absent longest", kBackHint);
  Caption(c, 4, "The users whose last call lies furthest back");
  c.RightText(5, 15, "Place", kHeader);
  c.Text(5, 17, "Name", kHeader);
  c.Text(5, 47, "Last call", kHeader);
  c.RightText(5, 65, "Days", kHeader);
  for (int place = 1; place <= 15; ++place) {
    int row = 5 + place;
    c.RightText(row, 15, std::to_string(place) + ".", kLabel);
    // One field holds the name, the date and the days: 17 + 49 - 1 = 65, the column where the last
    // heading ends.
    c.Field(row, 17, 49);
  }
  return c;
}

Canvas Birthdays() {
  Canvas c;
  Frame(c, "Coming birthdays", kBackHint);
  Caption(c, 4, "Birthdays of today and the next seven days, soonest first");
  // Two halves of fifteen rows each. The second field of a row holds both name and age: it runs
  // from column + 11 to column + 34, where the heading of the age ends. The left half thus stops
  // at column 36, clear of the divider at 39.
  for (int column : {2, 42}) {
    c.Text(6, column, "Date", kHeader);
    c.Text(6, column + 11, "Name", kHeader);
    c.Text(6, column + 32, "Age", kHeader);
    for (int row = 7; row <= 21; ++row) {
      c.Field(row, column, 10);
      c.Field(row, column + 11, 24);
    }
  }
  Divider(c, 39, 6, 21);
  return c;
}

Canvas DayActivity() {
  Canvas c;
  Frame(c, "The last 28 days", kBackHint);
  Caption(c, 4, "Calls, hours online and minutes per call of each day");
  for (int base : {4, 44}) {
    c.Text(6, base, "Date", kHeader);
    c.RightText(6, base + 16, "Calls", kHeader);
    c.RightText(6, base + 24, "Hours", kHeader);
    c.RightText(6, base + 32, "Minutes", kHeader);
  }
  // Two halves of 14 rows make the 28 days. The counters share a field of 19 columns, 18 to 36 on
  // the left and 58 to 76 on the right, ending under the last heading.
  for (int row = 7; row <= 20; ++row) {
    c.Field(row, 4, 10);
    c.Field(row, 18, 19);
    // The right half has no date field on row 20, because the word "Today" is drawn there below
    // and would clash with it.
    if (row <= 19) c.Field(row, 44, 10);
    c.Field(row, 58, 19);
  }
  c.Text(20, 44, "Today", kHeader);
  Divider(c, 40, 6, 20);
  Rule(c, 21);
  c.RightText(22, 54, "Average of 28 days", kHeader);
  // Ends at column 76 like the right half's counters, so the averages can line up with the
  // headings above.
  c.Field(22, 57, 20);
  return c;
}

Canvas RecentCallers() {
  Canvas c;
  Frame(c, "Recent callers", kBackHint);
  Caption(c, 4, "The fifteen most recent callers, newest first");
  c.Text(6, 4, "Name", kHeader);
  c.Text(6, 28, "City", kHeader);
  c.Text(6, 50, "Date", kHeader);
  c.Text(6, 57, "On", kHeader);
  c.Text(6, 63, "Off", kHeader);
  c.RightText(6, 70, "Nd", kHeader);
  c.RightText(6, 76, "Speed", kHeader);
  Rule(c, 7);
  // Fifteen callers fill rows 8 to 22, down to the row above the hint. One blank column separates
  // neighbouring fields: 4 to 26, 28 to 48, 50 to 55 and so on to 76.
  for (int row = 8; row <= 22; ++row) {
    c.Field(row, 4, 23);
    c.Field(row, 28, 21);
    c.Field(row, 50, 6);
    c.Field(row, 57, 5);
    c.Field(row, 63, 5);
    c.Field(row, 69, 2);
    c.Field(row, 72, 5);
  }
  return c;
}

Canvas Speeds() {
  Canvas c;
  Frame(c, "Connect speeds", kBackHint);
  c.RightText(3, 50, "All calls:", kHeader);
  c.Field(3, 52, 6);
  Caption(c, 4, "Calls per connect speed and their share of all calls");
  c.RightText(6, 9, "Speed", kHeader);
  c.Text(6, 11, "Share", kHeader);
  c.RightText(6, 68, "Calls", kHeader);
  c.RightText(6, 76, "%", kHeader);
  Rule(c, 7);
  const char* speeds[] = {"2400",  "9600",  "12000", "14400", "16800", "19200", "21600",
                          "24000", "26400", "28800", "38400", "64000", "other"};
  // The names in the array and the 13 rows belong together: entry e stands on row 7 + e, so the
  // last one is on row 20, just above the axis. Another speed needs the axis moved down.
  for (int e = 1; e <= 13; ++e) {
    int row = 7 + e;
    c.RightText(row, 9, speeds[e - 1], kLabel);
    c.Field(row, 11, 50);
    c.Field(row, 64, 5);
    c.Field(row, 71, 6);
  }
  // The axis under the share field, which covers columns 11 to 60. A quarter of that span is about
  // 12 columns, hence the ticks at 11, 23, 35, 48 and 60 for 0, 25, 50, 75 and 100 percent. The
  // ticks replace parts of the line and must follow it.
  c.Fill(21, 11, 60, kSingleHorizontal, kRule);
  for (int column : {11, 23, 35, 48, 60}) c.Text(21, column, std::string(1, kTickUp), kRule);
  c.Text(22, 11, "0", kLeader);
  c.Text(22, 22, "25", kLeader);
  c.Text(22, 34, "50", kLeader);
  c.Text(22, 47, "75", kLeader);
  c.Text(22, 58, "100%", kLeader);
  return c;
}

Canvas Ages() {
  Canvas c;
  Frame(c, "Ages of the users", kBackHint);
  c.RightText(3, 41, "Users:", kHeader);
  c.Field(3, 43, 5);
  c.RightText(3, 61, "Average age:", kHeader);
  c.Field(3, 63, 5);
  // A run of ages in one block, with the row of its first age. The column is where the block's
  // value field starts; the headings and ages are placed relative to it.
  struct Block {
    int column;
    int firstAge;
    int lastAge;
    int firstRow;
  };
  // Each block uses rows 8 to 21. The first starts at row 9, because row 8 is kept for ages 1-9,
  // and the last ends with age 63 at row 8 + 63 - 51 = 20, because row 21 is kept for 64+.
  const Block blocks[] = {{9, 10, 22, 9}, {28, 23, 36, 8}, {47, 37, 50, 8}, {66, 51, 63, 8}};
  for (const Block& b : blocks) {
    c.RightText(6, b.column - 3, "Age", kHeader);
    c.RightText(6, b.column + 3, "Users", kHeader);
    c.RightText(6, b.column + 10, "%", kHeader);
    for (int age = b.firstAge; age <= b.lastAge; ++age) {
      int row = b.firstRow + age - b.firstAge;
      c.RightText(row, b.column - 3, std::to_string(age), kLabel);
      // Eleven columns hold the count, ending at column + 3, and the percentage, ending at column
      // + 10.
      c.Field(row, b.column, 11);
    }
  }
  c.RightText(8, 6, "1-9", kLabel);
  c.Field(8, 9, 11);
  c.RightText(21, 63, "64+", kLabel);
  c.Field(21, 66, 11);
  Rule(c, 7);
  for (int column : {21, 40, 59}) Divider(c, column, 6, 21);
  return c;
}

Canvas MonthActivity() {
  Canvas c;
  Frame(c, "Calls per month", kBackHint);
  Caption(c, 3, "Calls of every calendar month, for all nodes and per node");
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Month m has the four columns from 6 + 5 * m: January 11 to 14, December 66 to 69. The headings
  // end on the last of them, and the total follows at 71 to 76.
  for (int m = 1; m <= 12; ++m) c.RightText(5, 6 + 5 * m + 3, months[m - 1], kHeader);
  c.RightText(5, 76, "Total", kHeader);
  // Reserves the twelve months and the total on a row, so that all the rows share the same
  // columns.
  auto fields = [&](int row) {
    for (int m = 1; m <= 12; ++m) c.Field(row, 6 + 5 * m, 4);
    c.Field(row, 71, 6);
  };
  c.Text(6, 2, "Calls", kHeader);
  c.Text(7, 2, " per day", kLabel);
  fields(6);
  fields(7);
  // Node n takes rows 6 + 2n and 7 + 2n. Six nodes end at row 19, right above the line on row 20;
  // a seventh would run into it.
  for (int n = 1; n <= 6; ++n) {
    c.Text(6 + 2 * n, 2, "Node " + std::to_string(n), kHeader);
    c.Text(7 + 2 * n, 2, " share %", kLabel);
    fields(6 + 2 * n);
    fields(7 + 2 * n);
  }
  c.Fill(20, 2, kColumns - 1, kSingleHorizontal, kRule);
  // Row labels start at column 2 and have to end before column 11, where January's field begins,
  // hence the short wording.
  c.Text(21, 2, "New usrs", kHeader);
  fields(21);
  return c;
}

// The totals on row 4 of the hour and weekday screens. Those screens have no Caption, which would
// need the same row.
void TimeLogHead(Canvas& c) {
  c.RightText(4, 18, "Hours online:", kHeader);
  c.Field(4, 20, 8);
  c.RightText(4, 41, "Days logged:", kHeader);
  c.Field(4, 43, 6);
}

Canvas HourScreen() {
  Canvas c;
  Frame(c, "Time online by hour", kBackHint);
  TimeLogHead(c);
  for (int base : {4, 45}) {
    c.Text(7, base, "Hour", kHeader);
    c.RightText(7, base + 21, "Hours", kHeader);
    c.RightText(7, base + 31, "%", kHeader);
  }
  Rule(c, 8);
  for (int slot = 1; slot <= 24; ++slot) {
    bool left = slot <= 12;
    // Slots 1 to 12 go to the left half and 13 to 24 to the right, both on rows 9 to 20. Slot 13
    // is on row 13 - 4 = 9 and shows 12:00-12:59.
    int row = left ? slot + 8 : slot - 4;
    int hour = slot - 1;  // slot 1 holds 00:00-00:59
    c.Text(row, left ? 4 : 45, Two(hour) + ":00-" + Two(hour) + ":59", kLabel);
    c.Field(row, left ? 18 : 59, 18);
  }
  Divider(c, 40, 7, 20);
  return c;
}

Canvas WeekdayScreen() {
  Canvas c;
  Frame(c, "Time online by weekday", kBackHint);
  TimeLogHead(c);
  c.Text(8, 4, "Day", kHeader);
  c.RightText(8, 25, "Hours", kHeader);
  c.RightText(8, 35, "%", kHeader);
  // The rule stops at column 36, since the table fills just the left half and the explanation
  // stands to its right.
  Rule(c, 9, 3, 36);
  const char* days[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                        "Friday", "Saturday", "Sunday"};  // slot 1 is Monday
  for (int slot = 1; slot <= 7; ++slot) {
    c.Text(slot + 9, 4, days[slot - 1], kLabel);
    c.Field(slot + 9, 18, 18);
  }
  c.Text(10, 44, "Hours online on each day of the", kCaption);
  c.Text(11, 44, "week, and their share of all", kCaption);
  c.Text(12, 44, "hours online in the time log.", kCaption);
  return c;
}

Canvas WeekScreen() {
  Canvas c;
  Frame(c, "Time online by week", kBackHint);
  Caption(c, 4, "Hours online in each week of the year, and their share");
  struct Block {
    int column;
    int firstSlot;
  };
  // Four blocks of 13 slots cover slots 2 to 53, which are weeks 1 to 52; slot 1 gets no line. The
  // third block starts with slot 28, so week 27 is at its top on row 9.
  const Block blocks[] = {{9, 2}, {28, 15}, {47, 28}, {66, 41}};
  for (const Block& b : blocks) {
    c.RightText(7, b.column - 2, "Week", kHeader);
    c.RightText(7, b.column + 5, "Hours", kHeader);
    c.RightText(7, b.column + 10, "%", kHeader);
    for (int slot = b.firstSlot; slot < b.firstSlot + 13; ++slot) {
      int row = slot - b.firstSlot + 9;
      c.RightText(row, b.column - 2, std::to_string(slot - 1), kLabel);  // slot n is week n-1
      c.Field(row, b.column, 11);
    }
  }
  Rule(c, 8);
  for (int column : {21, 40, 59}) Divider(c, column, 7, 21);
  return c;
}

Canvas SystemInfo() {
  Canvas c;
  Frame(c, "System information", kBackHint);
  // The row number ties a label to the Field calls below. Each row listed here has a field there,
  // so a new label needs its own field, and a moved one has to be moved in both places.
  const std::pair<int, const char*> labels[] = {
      {7, "BBS name"},
      {8, "Location"},
      {9, "Phone"},
      {10, "Sysop"},
      {11, "Days in the time log"},
      {12, "Nodes"},
      {13, "Remote calls (time log)"},
      {14, "Hours online (time log)"},
      {15, "Users"},
      {16, "Days in the call log"},
      {17, "Calls in the call log"},
      {18, "Hours online (call log)"},
      {19, "Calls per day"},
      {20, "Hours online per day"},
      {21, "Minutes per call"},
  };
  for (const auto& [row, label] : labels) c.Text(row, 4, Leader(label, 31, 4), kLabel);
  for (const auto& [row, label] : labels) c.Text(row, 4, label, kLabel);
  c.Text(5, 4, "The BBS", kHeader);
  // The leaders end at column 31, so fields from column 33 leave one blank after the dots.
  c.Field(7, 33, 36);
  c.Field(8, 33, 36);
  c.Field(9, 33, 26);
  c.Field(10, 33, 36);
  for (int row : {11, 12, 13, 15, 17, 19, 20, 21}) c.Field(row, 33, 6);
  for (int row : {14, 18}) c.Field(row, 33, 9);
  c.Field(16, 33, 6);
  // The row of the users has a second field, columns 46 to 73, beside the count.
  c.Field(16, 46, 28);
  return c;
}

Canvas FileScreen() {
  Canvas c;
  Frame(c, "File transfers", kBackHint);
  const std::pair<int, const char*> labels[] = {
      {7, "File groups"},       {8, "File areas"},       {9, "Files in the index"},
      {11, "Downloads"},        {12, "KB downloaded"},   {13, "Uploads"},
      {14, "KB uploaded"},      {15, "Files up / down"}, {16, "KB up / down"},
      {17, "KB per download"},  {18, "KB per upload"},   {19, "Downloads per user"},
      {20, "Uploads per user"},
  };
  // The leader text contains the label, so it is drawn first in grey and the label is then drawn
  // over it in its own colour. In the other order the label would turn grey too.
  for (const auto& [row, label] : labels) {
    c.Text(row, 4, Leader(label, 35, 4), kLeader);
    c.Text(row, 4, label, kLabel);
  }
  c.Text(5, 4, "Files", kHeader);
  c.Text(10, 4, "Transfers", kHeader);
  for (int row : {7, 8, 9, 11, 12, 13, 14, 15, 16}) c.Field(row, 37, 10);
  // The transferred KB again in larger units, each field followed by its unit: 53 to 61 for MB and
  // 68 to 73 for GB.
  for (int row : {12, 14}) {
    c.Field(row, 53, 9);
    c.Text(row, 63, "MB", kLabel);
    c.Field(row, 68, 6);
    c.Text(row, 75, "GB", kLabel);
  }
  // A pair of values around a slash, then a ratio written as "1 :" with its second number in the
  // field at column 66.
  for (int row : {15, 16}) {
    c.Text(row, 48, "/", kLabel);
    c.Field(row, 49, 10);
    c.Text(row, 62, "1 :", kLabel);
    c.Field(row, 66, 4);
  }
  for (int row : {17, 18, 19, 20}) c.Field(row, 37, 5);
  // Files per user, then KB per user with its unit after it.
  for (int row : {19, 20}) {
    c.Text(row, 43, "files", kLabel);
    c.Field(row, 54, 7);
    c.Text(row, 62, "KB", kLabel);
  }
  return c;
}

Canvas UserScreen() {
  Canvas c;
  Frame(c, "Users", kBackHint);
  c.Text(3, 3, "Users by number of calls", kCaption);
  c.Text(3, 40, "Users per security level", kCaption);
  c.RightText(4, 27, "Users", kHeader);
  c.RightText(4, 32, "%", kHeader);
  const char* buckets[] = {"1 call",      "2-5 calls",    "6-10 calls",    "11-25 calls",
                           "26-50 calls", "51-100 calls", "over 100 calls"};
  // The seven call ranges use rows 5 to 11. Each field covers count and percentage, columns 23 to
  // 32, and ends under the percent heading.
  for (int i = 0; i < 7; ++i) {
    c.Text(5 + i, 3, Leader(buckets[i], 21, 3), kLeader);
    c.Text(5 + i, 3, buckets[i], kLabel);
    c.Field(5 + i, 23, 10);
  }
  c.Text(13, 3, Leader("Calls per user", 21, 3), kLeader);
  c.Text(13, 3, "Calls per user", kLabel);
  // An average has no percentage, so this field is five columns wide and stops under the heading
  // of the counts.
  c.Field(13, 23, 5);
  for (int base : {40, 62}) {
    // The users of a level stand after a blank (a count of five digits ran
    // into the level): their heading too.
    c.RightText(4, base + 4, "Level", kHeader);
    c.RightText(4, base + 10, "Users", kHeader);
    c.RightText(4, base + 14, "%", kHeader);
    // Seventeen rows in each of two halves give room for 34 levels. A field of 15 columns ends at
    // base + 14, under the percent sign.
    for (int row = 5; row <= 21; ++row) c.Field(row, base, 15);
  }
  Divider(c, 36, 3, 21);
  // Starts one row lower than the other divider, because the heading on row 3 spans columns 40 to
  // 63 and would be cut at column 58.
  Divider(c, 58, 4, 21);
  return c;
}

Canvas MessageScreen() {
  Canvas c;
  Frame(c, "Messages", kBackHint);
  const std::pair<int, const char*> labels[] = {
      {7, "Message groups"},     {8, "Message areas"},      {9, "Messages posted"},
      {10, "Messages per user"}, {11, "Messages per call"}, {12, "Network addresses"},
  };
  for (const auto& [row, label] : labels) {
    c.Text(row, 4, Leader(label, 37, 4), kLeader);
    c.Text(row, 4, label, kLabel);
  }
  c.Text(5, 4, "Message base", kHeader);
  for (int row = 7; row <= 11; ++row) c.Field(row, 39, 5);
  // Ten rows for network addresses. Just the first has a label, so the others read as a
  // continuation of the list.
  for (int row = 12; row <= 21; ++row) c.Field(row, 39, 24);
  return c;
}

Canvas LimitsScreen() {
  Canvas c;
  Frame(c, "Security levels", kBackHint);
  for (int base : {4, 46}) {
    c.RightText(4, base + 4, "Level", kHeader);
    c.Text(4, base + 7, "Group", kHeader);
    c.RightText(4, base + 18, "Min", kHeader);
    c.RightText(4, base + 24, "KB", kHeader);
    c.RightText(4, base + 30, "Up%", kHeader);
    // One field takes a whole level, base to base + 30, where the last heading ends. The two
    // halves hold 34 levels.
    for (int row = 5; row <= 21; ++row) c.Field(row, base, 31);
  }
  Divider(c, 40, 4, 21);
  c.Text(22, 5, "Min: minutes per day   KB: download KB per day   Up%: uploads required", kLeader);
  return c;
}

Canvas Menu() {
  Canvas c;
  Frame(c, "KORVAN  BBS statistics", "Press the key of your choice");
  // A column of the menu: its group's screens in the order of the table.
  auto column = [&](int base, ScreenGroup group) {
    const std::string heading(GroupTitle(group));
    c.Text(5, base, heading, kCaption);
    c.Fill(6, base, base + static_cast<int>(heading.size()) - 1, kSingleHorizontal, kRule);
    int row = 8;
    for (const StatisticsScreen& screen : kStatisticsScreens) {
      if (screen.group != group) continue;
      // The std::string around the bracket is needed: adding a char to a literal would move the
      // pointer instead of joining text. The key is then drawn again in its own colour.
      c.Text(row, base, std::string("[") + screen.key + "]", kLabel);
      c.Text(row, base + 1, std::string(1, screen.key), kKey);
      c.Text(row, base + 4, std::string(screen.title), kEntry);
      ++row;
    }
  };
  column(6, ScreenGroup::kTopLists);
  column(32, ScreenGroup::kActivity);
  column(56, ScreenGroup::kSystem);
  Rule(c, 18, 20, 61);
  c.Text(20, 32, "[", kLabel);
  c.Text(20, 33, "Q", kKey);
  c.Text(20, 34, "]", kLabel);
  c.Text(20, 36, "Leave the statistics", kEntry);
  return c;
}

// The art of the statistics screen of `key`, for every row of
// kStatisticsScreens.
Canvas ArtOf(char key) {
  switch (key) {
    case '1':
      return CounterList("Top 15: calls", "Calls", true, 36);
    case '2':
      return CounterList("Top 15: time online", "Time online", false, 36);
    case '3':
      return CounterList("Top 15: downloads", "Downloads", true, 36);
    case '4':
      return CounterList("Top 15: KB downloaded", "KB", true, 36);
    case '5':
      return CounterList("Top 15: uploads", "Uploads", true, 36);
    case '6':
      return CounterList("Top 15: KB uploaded", "KB", true, 36);
    case '7':
      return CounterList("Top 15: messages posted", "Messages", true, 36);
    case 'F':
      return AbsentUsers();
    case 'G':
      return Birthdays();
    case 'M':
      return DayActivity();
    case 'C':
      return RecentCallers();
    case 'B':
      return Speeds();
    case 'U':
      return Ages();
    case 'A':
      return MonthActivity();
    case 'S':
      return HourScreen();
    case 'T':
      return WeekdayScreen();
    case 'W':
      return WeekScreen();
    case 'I':
      return SystemInfo();
    case 'D':
      return FileScreen();
    case 'X':
      return UserScreen();
    case 'E':
      return MessageScreen();
    case 'L':
      return LimitsScreen();
    default:
      break;
  }
  // A screen of the table without its art is a fault of this generator.
  std::fprintf(stderr, "screengen: no art for the screen of key %c\n", key);
  // Stops the whole run. The generator calls DrawScreens before it opens its first output file, so
  // no file has been touched by then.
  std::abort();
}

}  // namespace

// Writes one cell. A position outside the screen is dropped without a report, which clips long
// labels at the edge. A cell reserved by Field is still overwritten, but the clash is recorded,
// even when the new character is a blank.
void Canvas::Put(int row, int column, char character, std::uint8_t attribute) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return;
  auto r = static_cast<std::size_t>(row - 1);
  auto k = static_cast<std::size_t>(column - 1);
  // The first clash is kept, as later ones often follow from it.
  if (field_[r][k] && conflict_.empty()) {
    conflict_ =
        "label over the field at row " + std::to_string(row) + ", column " + std::to_string(column);
  }
  cells_[r][k] = Cell{character, attribute};
}

// Text does not wrap: what goes past the last column is dropped by Put.
void Canvas::Text(int row, int column, const std::string& text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    Put(row, column + static_cast<int>(i), text[i], attribute);
  }
}

// Places the text so that its last character is on lastColumn: "Place" at 22 starts at 22 - 5 + 1
// = 18.
void Canvas::RightText(int row, int lastColumn, const std::string& text, std::uint8_t attribute) {
  Text(row, lastColumn - static_cast<int>(text.size()) + 1, text, attribute);
}

// Both ends are included; nothing is drawn when firstColumn lies beyond lastColumn.
void Canvas::Fill(int row, int firstColumn, int lastColumn, char character,
                  std::uint8_t attribute) {
  for (int column = firstColumn; column <= lastColumn; ++column) {
    Put(row, column, character, attribute);
  }
}

// Reserves cells for a value. Put checks for labels drawn after a field, and the test here finds
// labels drawn before it, so a clash shows up in either order. Unlike a label, a field that leaves
// the screen is recorded as a conflict.
void Canvas::Field(int row, int column, int width) {
  for (int k = column; k < column + width; ++k) {
    if (row < 1 || row > kRows || k < 1 || k > kColumns) {
      if (conflict_.empty()) conflict_ = "field outside the screen at row " + std::to_string(row);
      // Skipping the cell keeps the array accesses below within bounds.
      continue;
    }
    const Cell& cell = At(row, k);
    // A blank inside an earlier label looks the same as an untouched cell, so just visible
    // characters count as a clash here.
    if (cell.character != ' ' && conflict_.empty()) {
      conflict_ =
          "field over a label at row " + std::to_string(row) + ", column " + std::to_string(k);
    }
    field_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(k - 1)] = true;
    // The default cell also removes a colour that an earlier blank may have left behind.
    cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(k - 1)] = Cell{};
  }
}

namespace {

// Indexed by the three colour bits of a PC attribute. ANSI numbers the colours with the red and
// blue bits swapped: blue is 1 here and 4 there, red is 4 here and 1 there.
constexpr char kAnsiColour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// The cells of a row up to its last one that shows anything.
int LastShown(const Canvas& canvas, int row) {
  for (int column = kColumns; column >= 1; --column) {
    const Cell& cell = canvas.At(row, column);
    // A blank on a coloured background is visible and counts; a blank on black does not, whatever
    // its foreground. The result 0 stands for an empty row, which both encoders skip.
    if (cell.character != ' ' || (cell.attribute & 0x70) != 0) return column;
  }
  return 0;
}

}  // namespace

// Clears the screen, then positions the cursor for each row that shows something and sends its
// cells up to the last visible one. Absolute positions avoid line ends and any dependence on how
// the terminal wraps a full row.
std::string EncodeAnsi(const Canvas& canvas) {
  std::string out = "\x1b[0m\x1b[2J";
  // No attribute equals -1, so the first cell sent sets its colour. The value carries over from
  // row to row, because moving the cursor leaves the colour alone.
  int current = -1;
  for (int row = 1; row <= kRows; ++row) {
    int last = LastShown(canvas, row);
    if (last == 0) continue;
    out += "\x1b[" + std::to_string(row) + ";1H";
    for (int column = 1; column <= last; ++column) {
      const Cell& cell = canvas.At(row, column);
      if (cell.attribute != current) {
        current = cell.attribute;
        // Starts with a reset because a new colour alone would not end bold or blinking. Attribute
        // 0x1f becomes 0;1;37;44: bold for bit 3, white on blue.
        out += "\x1b[0;";
        if (current & 0x08) out += "1;";
        if (current & 0x80) out += "5;";
        out += '3';
        out += kAnsiColour[current & 7];
        out += ";4";
        out += kAnsiColour[(current >> 4) & 7];
        out += 'm';
      }
      out += cell.character;
    }
  }
  out += "\x1b[0m";
  return out;
}

// Follows the same path as EncodeAnsi, with AVATAR commands: ^L clears, ^V^H moves the cursor,
// ^V^A sets the attribute and ^Y repeats a character.
std::string EncodeAvatar(const Canvas& canvas) {
  std::string out = "\x0c";
  int current = 3;  // ^L leaves attribute 3
  for (int row = 1; row <= kRows; ++row) {
    int last = LastShown(canvas, row);
    if (last == 0) continue;
    // Row and column go out as raw bytes, so row 10 has the value of a line feed. The result has
    // to be written in binary mode.
    out += std::string{'\x16', '\x08', static_cast<char>(row), '\x01'};
    int column = 1;
    while (column <= last) {
      const Cell& cell = canvas.At(row, column);
      if (cell.attribute != current) {
        current = cell.attribute;
        // The attribute byte carries seven bits; blinking needs its own command, sent after it.
        out += std::string{'\x16', '\x01', static_cast<char>(current & 0x7f)};
        if (current & 0x80) out += std::string{'\x16', '\x02'};
      }
      int run = 1;
      // The bound is tested first, so At is not asked for a column beyond the row's last visible
      // one. A run also stays within one row, so its length fits the count byte.
      while (column + run <= last && canvas.At(row, column + run).character == cell.character &&
             canvas.At(row, column + run).attribute == cell.attribute) {
        ++run;
      }
      // A repeat command takes three bytes, so it saves nothing below four cells; 22 dots shrink
      // to three bytes.
      if (run >= 4) {
        out += std::string{'\x19', cell.character, static_cast<char>(run)};
      } else {
        out += std::string(static_cast<std::size_t>(run), cell.character);
      }
      column += run;
    }
  }
  // Leaves the terminal in light grey on black, as the final reset does in EncodeAnsi.
  out += std::string{'\x16', '\x01', '\x07'};
  return out;
}

// Returns the menu first, then the screens in table order. Conflicts are not examined here; they
// stay in each canvas for the caller.
std::vector<ScreenFile> DrawScreens() {
  std::vector<ScreenFile> files;
  files.push_back({std::string(kMenuScreenFile), Menu()});
  for (const StatisticsScreen& screen : kStatisticsScreens) {
    files.push_back({std::string(screen.file), ArtOf(screen.key)});
  }
  return files;
}

}  // namespace korvan::screengen
