#include "platform/terminal/cells.h"

Cell ScreenCells[ScreenRows][ScreenCols];
ScreenCursorState ScreenCursor = {0, 0, true};
