#pragma once
#include <cstdint>

// The 50 x 80 text screen as the PC's video memory holds it: a code page 437
// character and a PC attribute per cell. The window library draws here; the
// terminal shows it.
struct Cell {
  std::uint8_t ch;
  std::uint8_t attr;
};

constexpr int ScreenRows = 50;
constexpr int ScreenCols = 80;

extern Cell ScreenCells[ScreenRows][ScreenCols];

// Where the hardware text cursor stands, and whether it is shown.
struct ScreenCursorState {
  int row;
  int col;
  bool visible;
};
extern ScreenCursorState ScreenCursor;
