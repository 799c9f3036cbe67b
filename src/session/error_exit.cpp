/*
 * Turns a Status into one line of text and an exit code, and closes the Door once the line is
 * written.
 */
#include "session/error_exit.h"

namespace korvan::doorkit {
namespace {

int ErrorExitCode(const Status& status) {
  int number = status.errorNumber();
  // Zero or less becomes 1, so an error can't exit as success; 300 becomes 255.
  if (number < 1) return 1;
  return number > 255 ? 255 : number;
}

}  // namespace

std::string ErrorExitLine(const Status& status, bool shown) {
  std::string line = "Error " + std::to_string(ErrorExitCode(status)) + ": " +
                     (shown ? status.shownMessage() : status.message());
  // One line, whatever the message holds.
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

int ErrorExit(Door& door, const Status& status) {
  Terminal& terminal = door.terminal();
  terminal.LineEnd();
  terminal.WriteData(ErrorExitLine(status, door.started()));
  terminal.LineEnd();
  // Close comes last because it flushes the line.
  door.Close();
  return ErrorExitCode(status);
}

}  // namespace korvan::doorkit
