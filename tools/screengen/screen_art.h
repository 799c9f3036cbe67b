#pragma once
// The default screen files: an 80x25 CP437 canvas per screen, drawn once and
// encoded as ANSI and as AVATAR. Each screen leaves the cells where its
// routine writes values blank (its fields) and keeps every label outside
// them; row 1 stays free for the title banner, row 25 for the terminal.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvan::screengen {

constexpr int kColumns = 80;
constexpr int kRows = 25;

struct Cell {
  char character = ' ';
  std::uint8_t attribute = 0x07;
};

class Canvas {
 public:
  // Text at (row, column), both from 1.
  void Text(int row, int column, const std::string& text, std::uint8_t attribute);
  // Text ending at `lastColumn`.
  void RightText(int row, int lastColumn, const std::string& text, std::uint8_t attribute);
  void Fill(int row, int firstColumn, int lastColumn, char character, std::uint8_t attribute);
  // A value field: blank cells that no label may cover.
  void Field(int row, int column, int width);
  // The first label drawn over a field cell, if any ("" when none).
  const std::string& conflict() const { return conflict_; }
  const Cell& At(int row, int column) const {
    return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }

 private:
  void Put(int row, int column, char character, std::uint8_t attribute);
  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  std::array<std::array<bool, kColumns>, kRows> field_{};
  std::string conflict_;
};

std::string EncodeAnsi(const Canvas& canvas);
std::string EncodeAvatar(const Canvas& canvas);

struct ScreenFile {
  std::string name;  // without extension: "Korvan", "korvan-1", ...
  Canvas canvas;
};

// The menu and the 22 statistics screens.
std::vector<ScreenFile> DrawScreens();

}  // namespace korvan::screengen
