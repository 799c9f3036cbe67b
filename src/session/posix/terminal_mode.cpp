#include "session/posix/terminal_mode.h"

#include <unistd.h>

namespace korvan::doorkit {

RawTerminalMode::RawTerminalMode(int fd) : fd_(fd) {
  if (::isatty(fd_) != 1 || ::tcgetattr(fd_, &saved_) != 0) return;
  termios raw = saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  changed_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
}

void RawTerminalMode::Restore() {
  if (!changed_) return;
  ::tcsetattr(fd_, TCSANOW, &saved_);
  changed_ = false;
}

}  // namespace korvan::doorkit
