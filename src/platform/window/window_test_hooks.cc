#include "platform/window/window_test_hooks.h"

#include "platform/terminal/cells.h"
#include "platform/window/window_table.h"

bool wn_valid(WindowHandle w) { return find_window(w) != nullptr; }

void wn_reset() {
  // Generations survive, so handles from before the reset stay bad.
  for (Window& win : Windows) {
    win.used = false;
  }
  StackSize = 0;
  NextSlot = 0;
  FrameStyle = 0;
  for (auto& row : ScreenCells) {
    for (Cell& cell : row) {
      cell = Cell{' ', 0x07};
    }
  }
  ScreenCursor = ScreenCursorState{0, 0, false};
}
