#pragma once
// How the door session of a korvan LISTEN session ended, as the child
// korvan writes it for the listener: one word in the file that the
// environment variable KORVAN_SESSION_END names (the listener sets it for
// its children only, to a file of the session's private directory).

#include <optional>
#include <string_view>

namespace korvan {

inline constexpr const char* kSessionEndVariable = "KORVAN_SESSION_END";

enum class DoorEnd {
  kQuit,        // the caller left the menu with Q
  kHangUp,      // the line was lost (the listener closed it: a hang-up, the link lost, a stop)
  kInactivity,  // no key within the inactivity limit
  kTimeUp,      // the caller's time from the drop file ran out
  kOther,       // another end the program made (no ANSI or AVATAR, a stop, an error)
};

constexpr std::string_view WordOf(DoorEnd end) {
  switch (end) {
    case DoorEnd::kQuit:
      return "Q";
    case DoorEnd::kHangUp:
      return "hang-up";
    case DoorEnd::kInactivity:
      return "inactivity";
    case DoorEnd::kTimeUp:
      return "time-up";
    case DoorEnd::kOther:
      break;
  }
  return "other";
}

// The end a word names (a line end after it is allowed); nullopt for none.
inline std::optional<DoorEnd> DoorEndOf(std::string_view word) {
  while (!word.empty() && (word.back() == '\n' || word.back() == '\r')) word.remove_suffix(1);
  for (DoorEnd end : {DoorEnd::kQuit, DoorEnd::kHangUp, DoorEnd::kInactivity, DoorEnd::kTimeUp,
                      DoorEnd::kOther}) {
    if (word == WordOf(end)) return end;
  }
  return std::nullopt;
}

}  // namespace korvan
