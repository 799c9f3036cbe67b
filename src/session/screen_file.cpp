#include "session/screen_file.h"

#include <string>

#include "host/file_io.h"
#include "terminal/screen_bytes.h"

namespace korvan::doorkit {
namespace {

// Small enough that a stop key is seen soon on a slow line.
constexpr std::size_t kChunkBytes = 256;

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

std::string ScreenFileName(std::string_view name, std::string_view screenExt) {
  std::string dosName(name);
  if (!NamesItsOwnFile(name)) dosName += screenExt;
  return dosName;
}

ScreenFileResult ShowScreenFile(Door& door, const DosPaths& paths, std::string_view name,
                                std::string_view screenExt, std::string_view stopKeys,
                                bool paging) {
  std::string host = paths.ForReading(ScreenFileName(name, screenExt));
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
    std::size_t got = 0;
    // The end of the file, or a read error: what came is shown.
    if (!ReadFromFile(file.handle.get(), buffer, sizeof buffer, got).ok() || got == 0) break;
    std::string_view data(buffer, got);
    // Which line feeds are text is known only while scanning in order, so
    // the positions of this buffer's line ends are noted here.
    std::string lineEnd(data.size(), '\0');
    bool last = false;
    for (std::size_t i = 0; i < data.size(); ++i) {
      bool text = scanner.IsText(static_cast<unsigned char>(data[i]));
      if (text && data[i] == kScreenFileEnd) {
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
