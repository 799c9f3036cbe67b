#include "export/bulletins.h"

#include "base/version.h"
#include "session/door.h"
#include "session/screen_file.h"
#include "text/text.h"

namespace korvan {
namespace {

constexpr std::string_view kNoStopKeys = "";

// Attributes of the index: background in bits 4-6, foreground in bits 0-3.
constexpr std::uint8_t kFrame = 0x09;    // light blue
constexpr std::uint8_t kTitle = 0x1f;    // white on blue
constexpr std::uint8_t kLabel = 0x03;    // cyan
constexpr std::uint8_t kCaption = 0x0b;  // light cyan
constexpr std::uint8_t kRule = 0x01;     // blue
constexpr std::uint8_t kKey = 0x0e;      // yellow
constexpr std::uint8_t kEntry = 0x07;    // light grey
constexpr std::uint8_t kHint = 0x08;     // dark grey

constexpr int kColumns = 80;
constexpr int kTop = 2;
constexpr int kBottom = 24;
constexpr char kDoubleHorizontal = '\xcd';
constexpr char kDoubleVertical = '\xba';
constexpr char kSingleHorizontal = '\xc4';
constexpr char kTitleLeft = '\xb5';
constexpr char kTitleRight = '\xc6';

class Painter {
 public:
  explicit Painter(doorkit::Terminal& terminal) : terminal_(terminal) {}

  void Text(int row, int column, std::uint8_t attribute, std::string_view text) {
    terminal_.GotoXY(column, row);
    terminal_.SetBackground(static_cast<std::uint8_t>(attribute >> 4));
    terminal_.SetForeground(static_cast<std::uint8_t>(attribute & 0x0f));
    terminal_.WriteData(text);
  }
  void Centred(int row, std::uint8_t attribute, std::string_view text) {
    Text(row, (kColumns - static_cast<int>(text.size())) / 2 + 1, attribute, text);
  }

 private:
  doorkit::Terminal& terminal_;
};

}  // namespace

std::string ScreenBulletin(const StatisticsScreen& screen, doorkit::Emulation emulation,
                           const RunContext& run, const ScreenContext& screens) {
  // A door without a session whose local screen is caught here: the kit's
  // own display of a screen file, its bytes kept instead of shown.
  std::string bytes;
  doorkit::Door door(doorkit::OpenCapture(bytes));
  doorkit::Terminal& terminal = door.terminal();
  // The terminal as a session has it when the menu shows the first screen
  // of the call: the time-log reader left the foreground at TEXTCOLOR,
  // nothing has set the background, and after the title banner what the
  // terminal shows is not known. (A screen's first colour change sends the
  // foreground it finds, so a later screen of the same call may begin with
  // another, invisible, colour sequence.) The set-up's own bytes are not
  // part of the bulletin.
  terminal.SetEmulation(emulation);
  terminal.SetForeground(screens.settings.textColor);
  terminal.WriteRaw({});
  terminal.Flush();
  bytes.clear();
  const std::string extension = emulation == doorkit::Emulation::kAvatar ? ".AVT" : ".ANS";
  doorkit::ShowScreenFile(door, run.paths, run.programDir + std::string(screen.file) + extension,
                          extension, kNoStopKeys, false);
  screen.draw(screens, terminal);
  terminal.Flush();
  return bytes;
}

std::string IndexBulletin(doorkit::Emulation emulation, std::string_view bbsName,
                          std::string_view figuresOf) {
  doorkit::StringSink sink;
  doorkit::Terminal terminal(sink, emulation);
  Painter p(terminal);
  terminal.Clear();
  const std::string horizontal(kColumns - 2, kDoubleHorizontal);
  p.Text(kTop, 1, kFrame, "\xc9" + horizontal + "\xbb");
  for (int row = kTop + 1; row < kBottom; ++row) {
    p.Text(row, 1, kFrame, std::string(1, kDoubleVertical));
    p.Text(row, kColumns, kFrame, std::string(1, kDoubleVertical));
  }
  p.Text(kBottom, 1, kFrame, "\xc8" + horizontal + "\xbc");
  const std::string title = " KORVAN  BBS statistics ";
  const int titleColumn = (kColumns - static_cast<int>(title.size())) / 2 + 1;
  p.Text(kTop, titleColumn - 1, kFrame, std::string(1, kTitleLeft));
  p.Text(kTop, titleColumn, kTitle, title);
  p.Text(kTop, titleColumn + static_cast<int>(title.size()), kFrame, std::string(1, kTitleRight));
  p.Centred(3, kCaption, doorkit::Cut(doorkit::Trim(doorkit::TextFromArray(bbsName)), 76));
  if (!figuresOf.empty()) p.Centred(4, kLabel, "Figures of " + std::string(figuresOf));

  struct Column {
    ScreenGroup group;
    int column;
  };
  for (Column c : {Column{ScreenGroup::kTopLists, 6}, Column{ScreenGroup::kActivity, 32},
                   Column{ScreenGroup::kSystem, 56}}) {
    const std::string_view group = GroupTitle(c.group);
    p.Text(6, c.column, kCaption, group);
    p.Text(7, c.column, kRule, std::string(group.size(), kSingleHorizontal));
    int row = 9;
    for (const StatisticsScreen& screen : kStatisticsScreens) {
      if (screen.group != c.group) continue;
      p.Text(row, c.column, kLabel, "[");
      p.Text(row, c.column + 1, kKey, std::string(1, screen.key));
      p.Text(row, c.column + 2, kLabel, "]");
      p.Text(row, c.column + 4, kEntry, screen.title);
      ++row;
    }
  }
  p.Text(19, 20, kRule, std::string(42, kSingleHorizontal));
  p.Centred(21, kHint, "Press the key of your choice");
  p.Text(kBottom, 64, kFrame, std::string(1, kTitleLeft));
  p.Text(kBottom, 65, kCaption, " KORVAN " + std::string(kVersion) + " ");
  p.Text(kBottom, 78, kFrame, std::string(1, kTitleRight));
  terminal.SetBackground(0);
  terminal.SetForeground(7);
  terminal.GotoXY(1, kBottom);
  terminal.LineEnd();
  return sink.bytes();
}

}  // namespace korvan
