#include "frame/run_modes.h"

#include "doorkit/text.h"

namespace korvan {
namespace {

constexpr std::uint8_t kLightGreen = 10;
constexpr std::uint8_t kLightCyan = 11;
constexpr std::uint8_t kYellow = 14;
constexpr std::uint8_t kWhite = 15;
constexpr std::uint8_t kYellowBlinking = 142;

void Line(doorkit::Terminal& terminal, const std::string& text) {
  terminal.Write(text);
  terminal.LineEnd();
}

}  // namespace

void WriteTitleBanner(doorkit::Terminal& terminal) {
  terminal.GotoXY(1, 1);
  terminal.Write("\x1b[0;1;31mKORVAN ");
  terminal.Write("\x1b[36m Version 1.11");
  terminal.LineEnd();
}

void WriteHelpText(doorkit::Terminal& terminal) {
  terminal.Clear();
  terminal.SetForeground(kLightCyan);
  Line(terminal, "The following commandline parameters are available");
  terminal.LineEnd();
  terminal.SetForeground(kLightCyan);
  terminal.Write("MAINT   : ");
  terminal.SetForeground(kWhite);
  Line(terminal, "do Maintenance Run without activating DOOR");
  terminal.SetForeground(kLightCyan);
  terminal.Write("EXPORT  : ");
  terminal.SetForeground(kWhite);
  Line(terminal, "write Bulletin files, korvan.json and the Web page of the last data update");
  terminal.SetForeground(kLightCyan);
  terminal.Write("EXCLUDE : ");
  terminal.SetForeground(kWhite);
  Line(terminal, "Create List of User that should be excluded from TOP-Lists");
  Line(terminal, "          see EXCLUDESECURITY within KORVAN.CFG");
  Line(terminal, "          you can add User that do not match the EXCLUDESECURITY");
  Line(terminal, "          by your own - Editing KORVAN.EXC - using a normal Text-Editor.");
  terminal.SetForeground(kLightCyan);
  terminal.LineEnd();
  Line(terminal, "Only ONE parameter at a time !!");
}

void WriteProBoardMissing(doorkit::Terminal& terminal) {
  terminal.Clear();
  terminal.SetForeground(kYellow);
  Line(terminal, "Enviroment Variable : PROBOARD not found");
  Line(terminal, "THIS Program will NOT work on any OTHER BBS-SYSTEM than PROBOARD");
}

std::optional<char> AskForUpdate(doorkit::Door& door, const std::string& lastUpdateText) {
  doorkit::Terminal& terminal = door.terminal();
  WriteTitleBanner(terminal);
  terminal.LineEnd();
  terminal.LineEnd();
  terminal.SetForeground(kYellow);
  terminal.Write("Last Data Update : ");
  terminal.WriteData(lastUpdateText);
  terminal.LineEnd();
  terminal.SetForeground(kWhite);
  terminal.Write("update data : <");
  terminal.SetForeground(kYellowBlinking);
  terminal.Write("Y");
  terminal.SetForeground(kWhite);
  terminal.Write(">es or use last data update <");
  terminal.SetForeground(kYellowBlinking);
  terminal.Write("N");
  terminal.SetForeground(kWhite);
  terminal.Write(">o");
  auto key = door.WaitForKey("yYnN");
  if (!key) return std::nullopt;
  return doorkit::UpperCase(*key);
}

void WriteExitScreen(doorkit::Door& door, const std::string& bbsName) {
  doorkit::Terminal& terminal = door.terminal();
  terminal.LineEnd();
  terminal.LineEnd();
  terminal.SetForeground(kLightGreen);
  terminal.Write("now returning to ");
  terminal.WriteData(bbsName);
  terminal.LineEnd();
  (void)door.Pause(500);
}

}  // namespace korvan
