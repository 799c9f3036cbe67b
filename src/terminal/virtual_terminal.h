#pragma once
// What a caller's terminal shows: an 80x25 grid of cells, each a CP437 byte
// and a DOS attribute, fed with the bytes a session sends. Understands ANSI
// (CSI H f J K m A B C D s u; unknown sequences are dropped) and AVATAR (^L,
// ^Y, ^V^A .. ^V^H) in the same stream, as BBS terminals do. Writing in
// column 80 wraps to the next row at once (the DOS way); a line feed on row
// 25 scrolls. Rows and columns count from 1.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvan {

class VirtualTerminal {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  struct Cell {
    char character = ' ';
    std::uint8_t attribute = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
    bool operator==(const Cell&) const = default;
  };

  VirtualTerminal() { Reset(); }

  void Feed(std::string_view bytes);
  void Reset();

  // The characters of `length` cells from (row, column); cells beyond the
  // row's end are not included.
  std::string Text(int row, int column, int length) const;
  // The whole row, trailing blanks removed.
  std::string Row(int row) const;
  // Every row, one per line, trailing blanks removed.
  std::string Dump() const;

  std::uint8_t Attr(int row, int column) const { return At(row, column).attribute; }
  int Foreground(int row, int column) const { return Attr(row, column) & 0x0f; }
  int Background(int row, int column) const { return (Attr(row, column) >> 4) & 0x07; }
  bool Blink(int row, int column) const { return (Attr(row, column) & 0x80) != 0; }
  const Cell& At(int row, int column) const;

  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  std::uint8_t attribute() const { return Attribute(); }

  bool operator==(const VirtualTerminal& other) const { return cells_ == other.cells_; }

 private:
  enum class State { kText, kEscape, kCsi, kAvatarCommand, kAvatarArgs, kRepeatChar, kRepeatCount };

  void Put(char c);
  void LineFeed();
  void ClearScreen();
  void ClearRowFrom(int row, int column, int toColumn);
  void Csi(char final);
  void Sgr();
  void AvatarCommand(char command);
  void Avatar(char command, std::string_view args);
  std::uint8_t Attribute() const;
  void SetAttribute(std::uint8_t attribute);
  void ClampCursor();

  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  int row_ = 1;
  int column_ = 1;
  int savedRow_ = 1;
  int savedColumn_ = 1;
  // ANSI colour state: the DOS colour 0..7, bold, blink.
  int foreground_ = 7;
  int background_ = 0;
  bool bold_ = false;
  bool blink_ = false;

  State state_ = State::kText;
  std::string params_;
  char avatarCommand_ = 0;
  std::size_t avatarArgsNeeded_ = 0;
  char repeatChar_ = 0;
};

}  // namespace korvan
