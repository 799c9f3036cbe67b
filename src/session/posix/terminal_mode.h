#pragma once
// The terminal settings of a session (POSIX): while a session runs on a
// terminal, it is in raw mode, so that every key arrives at once, unechoed
// and untranslated (a CR stays a CR, ^C and ^S are keys), and the output
// goes out as the program writes it. Restore, or the destructor, puts the
// settings back as they were.

#include <termios.h>

namespace korvan::doorkit {

class RawTerminalMode {
 public:
  // Puts `fd` into raw mode when it is a terminal; otherwise changes nothing.
  explicit RawTerminalMode(int fd);
  ~RawTerminalMode() { Restore(); }
  RawTerminalMode(const RawTerminalMode&) = delete;
  RawTerminalMode& operator=(const RawTerminalMode&) = delete;

  void Restore();
  // True while the terminal is in raw mode; saved() are its settings before.
  bool changed() const { return changed_; }
  const termios& saved() const { return saved_; }

 private:
  int fd_;
  termios saved_{};
  bool changed_ = false;
};

}  // namespace korvan::doorkit
