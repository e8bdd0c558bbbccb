#include <algorithm>

#include "platform/terminal/terminal.h"
#include "platform/window/window_table.h"

// The screen as it was before the program drew anything, for wn_finish.
static Cell SavedScreen[ScreenRows][ScreenCols];
static ScreenCursorState SavedCursor;
static bool ScreenSaved = false;

int wn_screen(int rows, int cols) {
  if (rows != ScreenRows || cols != ScreenCols) {
    return -1;
  }
  std::copy(&ScreenCells[0][0], &ScreenCells[0][0] + ScreenRows * ScreenCols, &SavedScreen[0][0]);
  SavedCursor = ScreenCursor;
  ScreenSaved = true;
  // A text cursor left standing would blink over the menu bar all session;
  // only line input shows it.
  ScreenCursor.visible = false;
  return 0;
}

void wn_finish() {
  // Windows still open vanish with the restore; their handles go bad, so
  // nothing can draw them back by accident.
  for (Window& win : Windows) {
    win.used = false;
  }
  StackSize = 0;
  if (ScreenSaved) {
    std::copy(&SavedScreen[0][0], &SavedScreen[0][0] + ScreenRows * ScreenCols, &ScreenCells[0][0]);
    ScreenCursor = SavedCursor;
  }
  term_refresh();
}

void wn_cls(int attr) {
  // With windows open the clear goes under them: they stay on top, and
  // closing them shows the cleared screen.
  Cell blank{' ', static_cast<std::uint8_t>(attr)};
  Cell* layer = StackSize == 0 ? &ScreenCells[0][0] : &BottomLayer[0][0];
  std::fill(layer, layer + ScreenRows * ScreenCols, blank);
  compose_area(0, 0, ScreenRows, ScreenCols);
}

void wn_refresh() { term_refresh(); }

void wn_frame(int style) { FrameStyle = style; }

int wn_colour(int background, int foreground, int a, int b) {
  return (background * 16 + foreground) | a | b;
}
