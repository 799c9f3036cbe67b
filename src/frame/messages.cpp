/*
 * Writes the frame's fixed texts to a Terminal, and for the update prompt and the exit screen also
 * waits on the Door. Text of the program's own goes through Write; values from elsewhere, such as
 * the BBS name, the export directory and the date of the last update, go through WriteData. A
 * foreground colour holds until the next one is set, so each coloured part sets its own before
 * writing. The usage and the version set no colour, which lets them go to plain output as they
 * are.
 */
#include "frame/messages.h"

#include "text/text.h"

namespace korvan {
namespace {

constexpr std::uint8_t kLightGreen = 10;
constexpr std::uint8_t kLightCyan = 11;
constexpr std::uint8_t kYellow = 14;
constexpr std::uint8_t kWhite = 15;
// 128 + 14: the yellow above with the blink bit of a DOS text attribute added.
constexpr std::uint8_t kYellowBlinking = 142;

// Passes the text to Write, so it is for the program's own words; a value from elsewhere needs
// WriteData and its own LineEnd.
void Line(doorkit::Terminal& terminal, const std::string& text) {
  terminal.Write(text);
  terminal.LineEnd();
}

}  // namespace

void WriteTitleBanner(doorkit::Terminal& terminal) {
  // Moves to the top row without clearing, so a screen drawn before stays visible below the
  // banner. The menu relies on this when it writes the banner after a screen file.
  terminal.GotoXY(1, 1);
  // 0 clears earlier attributes, 1 is bold and 31 red. The 36 that follows changes only the
  // colour, so the version is bold too, in cyan. Nothing resets the colour afterwards; the next
  // text must set its own.
  terminal.Write("\x1b[0;1;31mKORVAN ");
  terminal.Write("\x1b[36m Version " + std::string(kVersion));
  terminal.LineEnd();
}

// The host is a parameter, so the same build can write either text. Line ends are part of the
// literals, and a changed line must keep within the 80 columns.
void WriteUsage(doorkit::Terminal& terminal, UsageHost host) {
  const bool windows = host == UsageHost::kWindows;
  terminal.Write(
      "Usage: korvan [WORD [DIRECT]]  a door session (WORD: any but the words below);\n"
      "                               DIRECT skips the update question\n"
      "       korvan MAINT            the nightly analysis; writes the snapshot (and\n"
      "                               the export, when KORVAN.CFG sets EXPORTDIR)\n"
      "       korvan EXPORT           bulletin files, korvan.json and a web page from\n"
      "                               the snapshot, into EXPORTDIR\n"
      "       korvan EXCLUDE          writes KORVAN.EXC, whom the top lists leave out\n"
      "       korvan CHECK            checks the set-up and says what is wrong; writes\n"
      "                               nothing (exit status 0: nothing wrong)\n"
      "       korvan LISTEN [ADDRESS:]PORT\n"
      "                               a door session for each caller that KORVDOOR.COM\n"
      "                               sends from a ProBoard in a DOS emulator\n"
      "       korvan HELP             the command-line parameters, as a screen\n"
      "       korvan --help | -h      this text\n"
      "       korvan --version        the version\n"
      "\n"
      "Environment:\n");
  // Each host has a complete text of its own here: a variable added to one must be added to the
  // other by hand.
  terminal.Write(
      windows ? "  PROBOARD          ProBoard's system folder (C:\\PB); every mode needs it\n"
                "  KORVAN_DRIVE_<L>  only for ProBoard in a DOS emulator: the Windows folder\n"
                "                    of its drive L (KORVAN_DRIVE_C=C:\\DOSBOX\\C); without\n"
                "                    it L: is Windows' own drive\n"
                "  KORVAN_HOME       KORVAN's own folder instead of the program's\n"
                "  KORVAN_DROPFILE   the drop file of a door session; without it, the first of\n"
                "                    DOOR32.SYS, EXITINFO.BBS, DOOR.SYS and DORINFOn.DEF in the\n"
                "                    current folder\n"
              : "  PROBOARD          ProBoard's system directory; every mode needs it\n"
                "  KORVAN_DRIVE_<L>  the Linux directory of DOS drive L: KORVAN_DRIVE_C=/srv/c\n"
                "  KORVAN_HOME       KORVAN's own directory instead of the program's\n"
                "  KORVAN_DROPFILE   the drop file of a door session; without it, the first of\n"
                "                    DOOR32.SYS, EXITINFO.BBS, DOOR.SYS and DORINFOn.DEF in the\n"
                "                    current directory\n");
  // The 8 is plain text, not taken from kDefaultScanThreads; the two must be changed together.
  terminal.Write(
      "  TZ                CET-01, EST+05 ...: the whole-hour offset of stored dates\n"
      "  KORVAN_THREADS    the threads of an analysis (default: one per core, at\n"
      "                    most 8)\n"
      "\n");
  // Only the first line of this paragraph differs by host; it breaks off in mid-sentence and the
  // next Write carries on for both.
  terminal.Write(windows
                     ? "Files in KORVAN's folder: KORVAN.CFG (the settings), KORVAN.EXC (the\n"
                     : "Files in KORVAN's directory: KORVAN.CFG (the settings), KORVAN.EXC (the\n");
  terminal.Write(
      "exclusion list), Korvan and korvan-* .ANS/.AVT (the screens), KORVAN.$$1 ..\n"
      "KORVAN.$18 and KORVAN.$$$ (the snapshot).\n"
      "\n");
  terminal.Write(
      windows ? "Exit status 0 when the run did its job; README.txt lists the others.\n"
                "Documentation: README.txt beside korvan.exe, and the guides in its docs\n"
                "folder (setup-windows.md first).\n"
              : "Exit status 0 when the run did its job; the man page lists the others.\n"
                "Documentation: man korvan; README.md and the guides in share/doc/korvan of\n"
                "the installation (/usr/local/share/doc/korvan, or /usr/share/doc/korvan).\n");
}

void WriteVersion(doorkit::Terminal& terminal) {
  terminal.Write("korvan " + std::string(kVersion) + "\n");
}

// Code 0 ends every attribute, bold and blinking included, not just the foreground colour.
void ResetColours(doorkit::Terminal& terminal) { terminal.Write("\x1b[0m"); }

// Each entry is a keyword in light cyan, padded so that its text starts in column 11, and a
// description in white. Continuation lines begin with ten spaces to line up with it and stay white
// because no colour is set between them. A new keyword longer than eight letters would break the
// columns.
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
  Line(terminal, "write Bulletin files, korvan.json and the Web page");
  Line(terminal, "          of the last data update");
  terminal.SetForeground(kLightCyan);
  terminal.Write("LISTEN  : ");
  terminal.SetForeground(kWhite);
  Line(terminal, "serve KORVDOOR.COM's callers (ProBoard in a DOS emulator)");
  Line(terminal, "          LISTEN [ADDRESS:]PORT, for example LISTEN 5150");
  terminal.SetForeground(kLightCyan);
  terminal.Write("EXCLUDE : ");
  terminal.SetForeground(kWhite);
  Line(terminal, "Create List of User that should be excluded from TOP-Lists");
  Line(terminal, "          see EXCLUDESECURITY within KORVAN.CFG");
  Line(terminal, "          you can add User that do not match the EXCLUDESECURITY");
  Line(terminal, "          by your own - Editing KORVAN.EXC - using a normal Text-Editor.");
  terminal.SetForeground(kLightCyan);
  terminal.Write("CHECK   : ");
  terminal.SetForeground(kWhite);
  Line(terminal, "check the set-up and say what is wrong: KORVAN.CFG, ProBoard's");
  Line(terminal, "          files, the screen files, KORVAN.EXC, the snapshot, EXPORTDIR");
  terminal.SetForeground(kLightCyan);
  terminal.LineEnd();
  Line(terminal, "Only ONE parameter at a time !!");
}

void WriteProBoardMissing(doorkit::Terminal& terminal) {
  terminal.Clear();
  terminal.SetForeground(kYellow);
  // RunProgram sends the same array to standard error, so a change of wording reaches both places.
  for (std::string_view line : kProBoardMissing) Line(terminal, std::string(line));
}

std::optional<char> AskForUpdate(doorkit::Door& door, const std::string& lastUpdateText) {
  doorkit::Terminal& terminal = door.terminal();
  WriteTitleBanner(terminal);
  terminal.LineEnd();
  terminal.LineEnd();
  terminal.SetForeground(kYellow);
  terminal.Write("Last Data Update : ");
  // The text is handed in by the caller of this function, so it goes through WriteData, unlike the
  // label before it.
  terminal.WriteData(lastUpdateText);
  terminal.LineEnd();
  terminal.SetForeground(kWhite);
  // The prompt is written in pieces so that only the letters Y and N blink; white is set again
  // after each for the bracket and the words that follow.
  terminal.Write("update data : <");
  terminal.SetForeground(kYellowBlinking);
  terminal.Write("Y");
  terminal.SetForeground(kWhite);
  terminal.Write(">es or use last data update <");
  terminal.SetForeground(kYellowBlinking);
  terminal.Write("N");
  terminal.SetForeground(kWhite);
  terminal.Write(">o");
  // Both cases are listed because the key comes back as typed; the upper-casing below turns "y"
  // into 'Y', so callers compare with two values only.
  auto key = door.WaitForKey("yYnN");
  // The end of the session is kept apart from N, so a caller that is gone is not taken for one who
  // chose the old data.
  if (!key) return std::nullopt;
  return doorkit::UpperCase(*key);
}

void WriteNoAsciiSupported(doorkit::Terminal& terminal) {
  // Sets no colour, since the caller it is meant for has no emulation to show one.
  Line(terminal, "sorry .. no ASCII supported .. switch your settings to ANSI or AVT ");
}

std::string CountOf(std::int64_t n, std::string_view thing) {
  // Only an "s" is added, so `thing` must form its plural that way: "entry" would become "entrys".
  // Zero takes the plural, as in "0 nodes".
  return std::to_string(n) + " " + std::string(thing) + (n == 1 ? "" : "s");
}

void WriteExportDone(doorkit::Terminal& terminal, std::size_t files, const std::string& directory) {
  terminal.LineEnd();
  // The directory is not the program's own text, so the joined line goes through WriteData as a
  // whole.
  terminal.WriteData("export: " + std::to_string(files) + " files in " + directory);
  terminal.LineEnd();
}

// Needs the Door for the pause, which comes last so that the text can be read before the run ends.
// The result of the pause is dropped: nothing follows that a session ended meanwhile would change.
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
