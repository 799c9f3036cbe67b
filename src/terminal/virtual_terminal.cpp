/*
 * Turns a stream of terminal bytes into a grid of character cells. Feed drives a state machine
 * whose state_ and params_ survive between calls, so a sequence may be split over several calls.
 * Completed sequences reach Csi or Avatar, which change the cursor, the colours or the cells; both
 * end in ClampCursor, because Put and ClearRowFrom index cells_ without a check. Attribute packs
 * the colour state into the byte stored with each cell that is written or cleared.
 */
#include "terminal/virtual_terminal.h"

#include <algorithm>
#include <vector>

namespace korvan {
namespace {

constexpr char kEsc = '\x1b';
// ANSI colour digit to the DOS colour index.
constexpr int kDosColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Parameter bytes beyond this count are dropped while the sequence still runs on to its final
// byte, so an endless one cannot grow params_.
constexpr std::size_t kMaxParams = 64;

// Gives one entry per ';' field, with -1 for an empty one so that Arg can tell a missing number
// from a 0: "5;;3" gives 5, -1, 3 and an empty text gives a single -1. Characters such as '?' are
// passed over.
std::vector<int> Numbers(const std::string& params) {
  std::vector<int> numbers;
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      // The cap is applied at each digit, so the sum before it is at most 99999 and a long run of
      // digits cannot overflow.
      value = std::min(value * 10 + (c - '0'), 9999);
      any = true;
    } else if (c == ';') {
      numbers.push_back(any ? value : -1);
      value = 0;
      any = false;
    }
  }
  numbers.push_back(any ? value : -1);
  return numbers;
}

int Arg(const std::vector<int>& numbers, std::size_t index, int fallback) {
  if (index >= numbers.size() || numbers[index] < 0) return fallback;
  return numbers[index];
}

}  // namespace

void VirtualTerminal::Reset() {
  // The colours must be set before ClearScreen, which fills the cells with the current attribute.
  foreground_ = 7;
  background_ = 0;
  bold_ = false;
  blink_ = false;
  state_ = State::kText;
  params_.clear();
  ClearScreen();
}

const VirtualTerminal::Cell& VirtualTerminal::At(int row, int column) const {
  // A position outside the grid reads the nearest edge cell: row 0 gives row 1, column 99 gives
  // column 80.
  row = std::clamp(row, 1, kRows);
  column = std::clamp(column, 1, kColumns);
  return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

std::string VirtualTerminal::Text(int row, int column, int length) const {
  std::string text;
  if (row < 1 || row > kRows) return text;
  for (int c = column; c < column + length && c <= kColumns; ++c) {
    // Columns below 1 add nothing but still use up length: column -1 with length 4 gives columns 1
    // and 2.
    if (c >= 1) text += At(row, c).character;
  }
  return text;
}

std::string VirtualTerminal::Row(int row) const {
  std::string text = Text(row, 1, kColumns);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string VirtualTerminal::Dump() const {
  std::string dump;
  for (int row = 1; row <= kRows; ++row) dump += Row(row) + "\n";
  return dump;
}

// Yellow on blue, for example, is foreground 6, bold and background 1: 6 | 8 | 0x10 = 0x1e.
std::uint8_t VirtualTerminal::Attribute() const {
  int colour = foreground_ | (bold_ ? 8 : 0);
  return static_cast<std::uint8_t>(colour | (background_ << 4) | (blink_ ? 0x80 : 0));
}

void VirtualTerminal::SetAttribute(std::uint8_t attribute) {
  foreground_ = attribute & 7;
  bold_ = (attribute & 8) != 0;
  background_ = (attribute >> 4) & 7;
  blink_ = (attribute & 0x80) != 0;
}

void VirtualTerminal::ClampCursor() {
  row_ = std::clamp(row_, 1, kRows);
  column_ = std::clamp(column_, 1, kColumns);
}

void VirtualTerminal::ClearScreen() {
  for (auto& row : cells_) row.fill(Cell{' ', Attribute()});
  row_ = 1;
  column_ = 1;
}

void VirtualTerminal::ClearRowFrom(int row, int column, int toColumn) {
  for (int c = column; c <= toColumn; ++c) {
    cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(c - 1)] =
        Cell{' ', Attribute()};
  }
}

// Keeps the column; only a carriage return or a wrap goes back to column 1.
void VirtualTerminal::LineFeed() {
  if (row_ < kRows) {
    ++row_;
    return;
  }
  // The rotation brings the old top row to the bottom, where it is blanked; row_ stays at the last
  // row.
  std::rotate(cells_.begin(), cells_.begin() + 1, cells_.end());
  cells_.back().fill(Cell{' ', Attribute()});
}

void VirtualTerminal::Put(char c) {
  cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] =
      Cell{c, Attribute()};
  if (++column_ > kColumns) {
    column_ = 1;
    LineFeed();
  }
}

void VirtualTerminal::Feed(std::string_view bytes) {
  for (char c : bytes) {
    switch (state_) {
      case State::kEscape:
        if (c == '[') {
          state_ = State::kCsi;
          params_.clear();
        } else {
          state_ = State::kText;  // a lone ESC and its next byte are dropped
        }
        continue;
      case State::kCsi:
        if ((c >= '0' && c <= '9') || c == ';' || c == '?' || c == '=') {
          if (params_.size() < kMaxParams) params_ += c;
        } else if (static_cast<unsigned char>(c) >= 0x40 && static_cast<unsigned char>(c) <= 0x7e) {
          state_ = State::kText;
          Csi(c);
        } else {
          state_ = State::kText;  // not a sequence after all
        }
        continue;
      case State::kAvatarCommand:
        AvatarCommand(c);
        continue;
      case State::kAvatarArgs:
        // Arguments are taken as raw bytes, so an ESC or a line feed here is data and starts
        // nothing.
        params_ += c;
        if (params_.size() >= avatarArgsNeeded_) {
          state_ = State::kText;
          Avatar(avatarCommand_, params_);
        }
        continue;
      case State::kRepeatChar:
        repeatChar_ = c;
        state_ = State::kRepeatCount;
        continue;
      case State::kRepeatCount:
        state_ = State::kText;
        // The count is read as unsigned, 0 to 255, and 0 writes nothing. The character goes
        // straight to Put, so even a control code is stored as a cell.
        for (int i = 0; i < static_cast<unsigned char>(c); ++i) Put(repeatChar_);
        continue;
      case State::kText:
        break;
    }
    switch (c) {
      case kEsc:
        state_ = State::kEscape;
        break;
      case '\r':
        column_ = 1;
        break;
      case '\n':
        LineFeed();
        break;
      case '\b':
        if (column_ > 1) --column_;
        break;
      case '\t':
        // Tab stops are columns 1, 9, 17 and so on: columns 1 to 8 go to 9. From column 73 the
        // formula gives 81, which is held at 80.
        column_ = std::min(kColumns, ((column_ - 1) / 8 + 1) * 8 + 1);
        break;
      case '\x0c':  // AVATAR clear: also resets the attribute to 3
        // Has to come before ClearScreen, so that the blank cells take attribute 3.
        SetAttribute(3);
        ClearScreen();
        break;
      case '\x19':
        state_ = State::kRepeatChar;
        break;
      case '\x16':
        state_ = State::kAvatarCommand;
        break;
      default:
        // NUL, BEL and the other controls show nothing on a caller's terminal.
        if (static_cast<unsigned char>(c) >= 32 || c < 0) Put(c);
        break;
    }
  }
}

void VirtualTerminal::Csi(char final) {
  std::vector<int> n = Numbers(params_);
  switch (final) {
    case 'H':
    case 'f':
      // Missing numbers count as 1, so ESC[H goes home. Values outside the grid are left to the
      // clamp at the end: ESC[99;99H lands on row 25, column 80.
      row_ = Arg(n, 0, 1);
      column_ = Arg(n, 1, 1);
      break;
    case 'A':
      // The max makes a count of 0 move one step, like a missing one.
      row_ -= std::max(1, Arg(n, 0, 1));
      break;
    case 'B':
      row_ += std::max(1, Arg(n, 0, 1));
      break;
    case 'C':
      column_ += std::max(1, Arg(n, 0, 1));
      break;
    case 'D':
      column_ -= std::max(1, Arg(n, 0, 1));
      break;
    case 'J':
      // ESC[2J clears the screen and, as ANSI.SYS does, homes the cursor.
      if (Arg(n, 0, 0) == 2) ClearScreen();
      break;
    case 'K':
      ClearRowFrom(row_, column_, kColumns);
      break;
    case 'm':
      Sgr();
      break;
    case 's':
      savedRow_ = row_;
      savedColumn_ = column_;
      break;
    case 'u':
      row_ = savedRow_;
      column_ = savedColumn_;
      break;
    default:
      break;
  }
  // Relative moves stop at the edge; they neither wrap nor scroll.
  ClampCursor();
}

// Applies the codes from left to right, so a 0 undoes what stands before it. ESC[0;1;33;40m
// resets, sets bold and takes foreground 6, which gives colour 14 on black. A missing number
// counts as 0, so ESC[m resets too; unlisted codes change nothing.
void VirtualTerminal::Sgr() {
  for (int code : Numbers(params_)) {
    if (code < 0) code = 0;
    if (code == 0) {
      foreground_ = 7;
      background_ = 0;
      bold_ = false;
      blink_ = false;
    } else if (code == 1) {
      bold_ = true;
    } else if (code == 5) {
      blink_ = true;
    } else if (code == 22) {
      bold_ = false;
    } else if (code == 25) {
      blink_ = false;
    } else if (code >= 30 && code <= 37) {
      foreground_ = kDosColour[code - 30];
    } else if (code >= 40 && code <= 47) {
      background_ = kDosColour[code - 40];
    }
  }
}

void VirtualTerminal::AvatarCommand(char command) {
  // Set first, so that a command without arguments is finished at once; the two that take
  // arguments move on to kAvatarArgs below.
  state_ = State::kText;
  switch (command) {
    case '\x01':  // attribute
      avatarCommand_ = command;
      avatarArgsNeeded_ = 1;
      params_.clear();
      state_ = State::kAvatarArgs;
      break;
    case '\x08':  // row, column
      avatarCommand_ = command;
      avatarArgsNeeded_ = 2;
      params_.clear();
      state_ = State::kAvatarArgs;
      break;
    default:
      // The arguments are empty here, so in Avatar only the two commands collected through
      // kAvatarArgs may read args.
      Avatar(command, {});
      break;
  }
}

void VirtualTerminal::Avatar(char command, std::string_view args) {
  switch (command) {
    case '\x01':
      // The mask drops bit 7, so setting an attribute also ends blinking; command 2 turns it on
      // again.
      SetAttribute(static_cast<std::uint8_t>(args[0] & 0x7f));
      break;
    case '\x02':
      blink_ = true;
      break;
    case '\x03':
      --row_;
      break;
    case '\x04':
      ++row_;
      break;
    case '\x05':
      --column_;
      break;
    case '\x06':
      ++column_;
      break;
    case '\x07':
      ClearRowFrom(row_, column_, kColumns);
      break;
    case '\x08':
      // Read as unsigned, since a byte above 127 could otherwise become a negative position.
      row_ = static_cast<unsigned char>(args[0]);
      column_ = static_cast<unsigned char>(args[1]);
      break;
    default:
      break;
  }
  ClampCursor();
}

}  // namespace korvan
