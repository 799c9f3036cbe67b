#include "doorkit/screen_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace korvan::doorkit {
namespace {

// Small enough that a stop key is seen soon on a slow line.
constexpr std::size_t kChunkBytes = 256;
constexpr char kEndOfFile = '\x1a';

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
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
  // O_NONBLOCK: a named pipe would otherwise hold the open until a writer
  // comes, with the caller waiting; only a regular file is shown.
  FileDescriptor file(::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return ScreenFileResult::kNotOpened;
  }
  if (int flags = ::fcntl(file.get(), F_GETFL); flags >= 0) {
    ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
  }

  Terminal& terminal = door.terminal();
  // A full screen leaves its last line to the prompt.
  const int linesPerPage = door.screenLength() > 2 ? door.screenLength() - 1 : 1;
  int lines = 0;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // end of file, or a read error: show what came
    std::string_view data(buffer, static_cast<std::size_t>(got));
    bool last = false;
    if (std::size_t eof = data.find(kEndOfFile); eof != std::string_view::npos) {
      data = data.substr(0, eof);
      last = true;
    }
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
          if (piece[i] == '\n' && ++lines == linesPerPage) {
            piece = piece.substr(0, i + 1);
            pageFull = true;
            break;
          }
        }
      }
      terminal.WriteRaw(piece);
      terminal.Flush();
      data.remove_prefix(piece.size());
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
