// A screen file shown with paging to a caller on a pipe. The input is
// "<header byte><screen file>\xff\xfeKEYS<keys the caller types>": the
// header gives the screen length, whether the display pages and whether the
// line is a telnet socket. With paging the caller hangs up after the keys,
// so every more-prompt ends. Without paging and without a stop key among the
// keys, the caller receives the file to its ^Z exactly (255 doubled on
// telnet), after the clear screen of the session's start.

#include <fcntl.h>
#include <unistd.h>

#include "fuzz_support.h"
#include "session/door.h"
#include "session/key_decoder.h"
#include "session/screen_file.h"

namespace korvan::fuzz {
namespace {

class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) std::abort();
  }
  ~Pipe() {
    CloseWrite();
    if (fds_[0] >= 0) ::close(fds_[0]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int read() const { return fds_[0]; }
  int write() const { return fds_[1]; }
  void CloseWrite() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

constexpr std::size_t kMaxKeys = 4096;  // well within a pipe's buffer

void Run(std::string_view input) {
  if (input.empty()) return;
  const auto header = static_cast<unsigned char>(input[0]);
  input.remove_prefix(1);
  std::string_view screen = input;
  std::string_view keys;
  constexpr std::string_view kKeysMark("\xff\xfeKEYS", 6);
  if (std::size_t at = input.find(kKeysMark); at != std::string_view::npos) {
    screen = input.substr(0, at);
    keys = input.substr(at + kKeysMark.size());
  }
  if (keys.size() > kMaxKeys) keys = keys.substr(0, kMaxKeys);

  const std::string dir = FreshDir("screen");
  WriteFile(dir + "KORVAN-A.ANS", screen);

  const bool paging = (header & 0x40) != 0;
  Pipe in;
  if (!keys.empty() &&
      ::write(in.write(), keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    std::abort();
  }
  if (paging) in.CloseWrite();
  const std::string outPath = dir + "caller.out";
  const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) std::abort();

  doorkit::DropInfo caller;
  caller.callerName = "Anna Berg";
  caller.ansiFlag = true;
  caller.screenLength = 1 + (header & 0x3f);
  doorkit::SessionChannel channel;
  channel.input = doorkit::NativeHandle(in.read());
  channel.output = doorkit::NativeHandle(out);
  channel.telnet = (header & 0x80) != 0;
  channel.watchSignals = false;
  {
    doorkit::Door door;
    Require(door.StartSession(caller, channel).ok());
    doorkit::DosPaths paths;
    auto result = doorkit::ShowScreenFile(door, paths, dir + "korvan-a.ans", ".ANS", "sS", paging);
    door.Close();
    if (!paging && keys.find_first_of("sS") == std::string_view::npos) {
      Require(result == doorkit::ScreenFileResult::kShown);
      std::string expected(screen.substr(0, screen.find('\x1a')));
      if (channel.telnet) {
        std::string doubled;
        doorkit::AppendDoublingIac(expected, doubled);
        expected = doubled;
      }
      std::ifstream got(outPath, std::ios::binary);
      std::string sent((std::istreambuf_iterator<char>(got)), std::istreambuf_iterator<char>());
      Require(sent.size() >= expected.size() &&
              sent.compare(sent.size() - expected.size(), expected.size(), expected) == 0);
    }
  }
  ::close(out);
}

}  // namespace
}  // namespace korvan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvan::fuzz::Run(korvan::fuzz::AsText(data, size));
  return 0;
}
