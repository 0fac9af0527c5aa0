/*
 * Changes the screen model as output arrives, without touching a terminal. PutCharacter goes
 * through NextRow and LineFeed to ScrollUp when the text runs off the last cell.
 */
#include "console/screen.h"

namespace keldoran {

void FillScreen(Screen& screen, std::uint8_t attribute) {
  for (auto& row : screen.cells) row.fill(Cell{' ', attribute});
}

void ScrollUp(Screen& screen) {
  // Copies from the top down, so each row is read before it is overwritten.
  for (int row = 0; row + 1 < kScreenRows; ++row) screen.cells[row] = screen.cells[row + 1];
  screen.cells[kScreenRows - 1].fill(Cell{' ', screen.currentColour});
}

void LineFeed(Screen& screen) {
  if (screen.cursorRow == kScreenRows) {
    ScrollUp(screen);
  } else {
    ++screen.cursorRow;
  }
}

void NextRow(Screen& screen) {
  screen.cursorColumn = 1;
  LineFeed(screen);
}

void PutCharacter(Screen& screen, std::uint8_t character) {
  screen.At(screen.cursorColumn, screen.cursorRow) = Cell{character, screen.currentColour};
  // Wraps at once: a character at column 80 of row 25 already scrolls.
  if (screen.cursorColumn == kScreenColumns) {
    NextRow(screen);
  } else {
    ++screen.cursorColumn;
  }
}

}  // namespace keldoran
