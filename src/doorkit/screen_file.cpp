#include "doorkit/screen_file.h"

#include <cerrno>
#include <string>

#include "doorkit/file_io.h"
#include "doorkit/platform.h"

namespace korvan::doorkit {
namespace {

// Small enough that a stop key is seen soon on a slow line.
constexpr std::size_t kChunkBytes = 256;
constexpr char kEndOfFile = '\x1a';

// Tells which bytes of an AVATAR file are text and which are the binary
// arguments of a command (a cursor column of 26 is a ^Z byte, a row of 10 a
// line feed): only a ^Z in the text ends the file, only a line feed in the
// text counts as a line. Plain ANSI files have no binary arguments.
class AvatarScanner {
 public:
  explicit AvatarScanner(bool avatar) : avatar_(avatar) {}

  // True when `c` is text, not an argument of a command.
  bool IsText(unsigned char c) {
    if (!avatar_) return true;
    switch (state_) {
      case State::kText:
        if (c == 0x16) {
          state_ = State::kCommand;
        } else if (c == 0x19) {
          state_ = State::kArguments;
          remaining_ = 2;  // ^Y character count
        } else {
          return true;
        }
        return false;
      case State::kCommand:
        state_ = State::kArguments;
        remaining_ = ArgumentsOf(c);
        if (c == 0x19) state_ = State::kPatternLength;  // ^V^Y n pattern count
        if (state_ == State::kArguments && remaining_ == 0) state_ = State::kText;
        return false;
      case State::kPatternLength:
        state_ = State::kArguments;
        remaining_ = static_cast<std::size_t>(c) + 1;
        return false;
      case State::kArguments:
        if (--remaining_ == 0) state_ = State::kText;
        return false;
    }
    return true;
  }

 private:
  enum class State { kText, kCommand, kPatternLength, kArguments };

  static std::size_t ArgumentsOf(unsigned char command) {
    switch (command) {
      case 0x01:
        return 1;  // attribute
      case 0x08:
        return 2;  // row, column
      case 0x0a:
      case 0x0b:
        return 5;  // scroll: lines, rectangle
      case 0x0c:
        return 3;  // attribute, lines, columns
      case 0x0d:
        return 4;  // attribute, character, lines, columns
      default:
        return 0;
    }
  }

  bool avatar_;
  State state_ = State::kText;
  std::size_t remaining_ = 0;
};

bool NamesItsOwnFile(std::string_view name) {
  return name.find_first_of("\\/.") != std::string_view::npos;
}

// The more-prompt; false when the display is to end (a stop key or the end
// of the session, which `ended` tells).
bool More(Door& door, std::string_view stopKeys, bool& ended) {
  Terminal& terminal = door.terminal();
  terminal.Write(kMorePrompt);
  std::optional<char> key = door.WaitAnyKey();
  if (!key) {
    ended = true;
    return false;
  }
  terminal.Write("\r" + std::string(kMorePrompt.size(), ' ') + "\r");
  terminal.Flush();
  return stopKeys.find(*key) == std::string_view::npos;
}

}  // namespace

ScreenFileResult ShowScreenFile(Door& door, const DosPaths& paths, std::string_view name,
                                std::string_view screenExt, std::string_view stopKeys,
                                bool paging) {
  std::string dosName(name);
  if (!NamesItsOwnFile(name)) dosName += screenExt;
  std::string host = paths.ForReading(dosName);
  if (host.empty()) return ScreenFileResult::kNotOpened;
  // Only a regular file is shown.
  OpenedFile file = OpenRegularFile(host);
  if (!file.status.ok()) return ScreenFileResult::kNotOpened;

  Terminal& terminal = door.terminal();
  // A full screen leaves its last line to the prompt.
  const int linesPerPage = door.screenLength() > 2 ? door.screenLength() - 1 : 1;
  int lines = 0;
  AvatarScanner scanner(terminal.emulation() == Emulation::kAvatar);
  char buffer[4096];
  for (;;) {
    long long got = ReadFromFile(file.fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // end of file, or a read error: show what came
    std::string_view data(buffer, static_cast<std::size_t>(got));
    // Which line feeds are text is known only while scanning in order, so
    // the positions of this buffer's line ends are noted here.
    std::string lineEnd(data.size(), '\0');
    bool last = false;
    for (std::size_t i = 0; i < data.size(); ++i) {
      bool text = scanner.IsText(static_cast<unsigned char>(data[i]));
      if (text && data[i] == kEndOfFile) {
        data = data.substr(0, i);
        last = true;
        break;
      }
      if (text && data[i] == '\n') lineEnd[i] = 1;
    }
    std::size_t offset = 0;
    while (!data.empty()) {
      if (!door.Serve()) return ScreenFileResult::kEnded;
      if (door.TakeStopKey(stopKeys)) {
        terminal.Flush();
        return ScreenFileResult::kStopped;
      }
      std::string_view piece = data.substr(0, kChunkBytes);
      bool pageFull = false;
      if (paging) {
        for (std::size_t i = 0; i < piece.size(); ++i) {
          if (lineEnd[offset + i] && ++lines == linesPerPage) {
            piece = piece.substr(0, i + 1);
            pageFull = true;
            break;
          }
        }
      }
      terminal.WriteRaw(piece);
      terminal.Flush();
      data.remove_prefix(piece.size());
      offset += piece.size();
      if (pageFull) {
        lines = 0;
        bool ended = false;
        if (!More(door, stopKeys, ended)) {
          return ended ? ScreenFileResult::kEnded : ScreenFileResult::kStopped;
        }
      }
    }
    if (last) break;
  }
  terminal.Flush();
  return ScreenFileResult::kShown;
}

}  // namespace korvan::doorkit
