#pragma once
#include <string>

#include "platform/terminal/cells.h"

// The 80 x 50 cell screen as an SVG picture: one cell is a fixed box of a
// monospace grid, each PC attribute shows in the 16 colours of the CGA, each
// code page 437 character as its Unicode equivalent. The single box lines
// are drawn as lines, so frames join whatever font the viewer has. Runs of
// equal colour are merged, which keeps the file small.
std::string screen_svg(const Cell (&cells)[ScreenRows][ScreenCols]);
