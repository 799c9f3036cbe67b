#pragma once
// The bytes of a screen file (an ANSI or AVATAR text file made by the
// sysop): where the file ends and which of its bytes are text.

#include <cstddef>

namespace korvan::doorkit {

// A ^Z in the text ends a screen file: what follows is a SAUCE record or
// padding.
inline constexpr char kScreenFileEnd = '\x1a';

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

}  // namespace korvan::doorkit
