#pragma once
// The statistics screens as finished bulletin files for ProBoard's own
// menus: for each menu key the screen file and the values written over it,
// exactly the bytes a door session sends for that screen, with no caller;
// and a menu-like index of them. Each comes as ANSI (.ANS) and AVATAR
// (.AVT); the plain ASCII form (.ASC) is made from what the ANSI form shows
// (screen_text.h).

#include <array>
#include <string>
#include <string_view>

#include "context/run_context.h"
#include "screens/screens.h"
#include "terminal/terminal.h"

namespace korvan {

struct ExportScreen {
  char key;                // the menu key, upper case
  std::string_view title;  // as the menu names the screen
  std::string_view group;  // the menu's column: "Top lists", "Activity", "System"
};

// The 22 statistics screens, in the order of the menu.
inline constexpr std::array<ExportScreen, 22> kExportScreens = {{
    {'1', "Most calls", "Top lists"},
    {'2', "Most time online", "Top lists"},
    {'3', "Most downloads", "Top lists"},
    {'4', "Most KB downloaded", "Top lists"},
    {'5', "Most uploads", "Top lists"},
    {'6', "Most KB uploaded", "Top lists"},
    {'7', "Most messages", "Top lists"},
    {'F', "Absent longest", "Top lists"},
    {'G', "Coming birthdays", "Top lists"},
    {'M', "The last 28 days", "Activity"},
    {'C', "Recent callers", "Activity"},
    {'B', "Connect speeds", "Activity"},
    {'U', "Ages of the users", "Activity"},
    {'A', "Calls per month", "Activity"},
    {'S', "Time by hour", "System"},
    {'T', "Time by weekday", "System"},
    {'W', "Time by week", "System"},
    {'I', "System information", "System"},
    {'D', "File transfers", "System"},
    {'X', "Users", "System"},
    {'E', "Messages", "System"},
    {'L', "Security levels", "System"},
}};

// The bulletin files' names, without extension (DOS 8.3, upper case):
// "KVSTAT" and the menu key for a screen (KVSTAT1 .. KVSTATL), "KVSTAT"
// alone for the index.
inline constexpr std::string_view kIndexBulletinName = "KVSTAT";
std::string BulletinName(char key);

// What a door session that loaded the snapshot sends for the screen of `key`
// when the caller opens it from the menu, from its screen file to its last
// value: the screen file (programDir + the key's file + the emulation's
// extension) as the kit's screen-file display sends it, then the screen's
// values. `screens` should be the no-caller form.
std::string ScreenBulletin(char key, doorkit::Emulation emulation, const RunContext& run,
                           const ScreenContext& screens);

// The index: a menu of the bulletins with their keys, the BBS's name and the
// time of the analysis ("22.12.2026 04:30"). Texts in CP437.
std::string IndexBulletin(doorkit::Emulation emulation, std::string_view bbsName,
                          std::string_view figuresOf);

}  // namespace korvan
