// The 80x25 text screen as the program sees it: character and attribute bytes,
// the cursor and the current colour. Columns and rows count from 1.
#pragma once

#include <array>
#include <cstdint>

namespace keldoran {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// Attribute byte: bits 0-3 foreground, 4-6 background, 7 blink.
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kBackgroundBits = 0x70;

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 7;
  bool operator==(const Cell&) const = default;
};

struct Screen {
  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells{};
  int cursorColumn = 1;
  int cursorRow = 1;
  std::uint8_t currentColour = 7;
  std::uint8_t normalColour = 7;

  Cell& At(int column, int row) { return cells[row - 1][column - 1]; }
  const Cell& At(int column, int row) const { return cells[row - 1][column - 1]; }
};

// Blanks every cell in the given attribute.
void FillScreen(Screen& screen, std::uint8_t attribute);
// Moves every row up by one; the new bottom row is blank in the current colour.
void ScrollUp(Screen& screen);
// Moves the cursor down one row in the same column, scrolling below row 25.
void LineFeed(Screen& screen);
// Advances the cursor to column 1 of the next row, scrolling below row 25.
void NextRow(Screen& screen);
// Puts one displayable character at the cursor and advances, wrapping and scrolling.
void PutCharacter(Screen& screen, std::uint8_t character);

}  // namespace keldoran
