/*
 * Opens, closes, raises and moves windows, and writes titles and footers into their frame lines.
 * An operation first changes the window's own cells, its position or its place in the stack, and
 * then has the screen recomputed over the rectangle concerned. The first window opened saves the
 * screen as the bottom layer, and closing the last one copies that layer back whole.
 */
#include <algorithm>
#include <cstring>

#include "platform/window/window_table.h"

namespace {

// Code page 437 box characters: corners top-left, top-right, bottom-left,
// bottom-right, then the horizontal and the vertical line.
const std::uint8_t SingleFrame[6] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
const std::uint8_t DoubleFrame[6] = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

// A framed window needs its frame and its shadow (two columns right, one row
// below) on the screen.
bool fits(bool framed, int row, int col, int width, int height) {
  if (row < 0 || col < 0 || width < 0 || height < 0) {
    return false;
  }
  if (framed) {
    // Two frame rows and a shadow row make the 3, two frame and two shadow columns the 4: an inner
    // area of 10 rows by 20 columns needs 13 by 24 cells.
    return row + height + 3 <= ScreenRows && col + width + 4 <= ScreenCols;
  }
  return row + height <= ScreenRows && col + width <= ScreenCols;
}

void draw_frame(Window& win) {
  const std::uint8_t* frame = FrameStyle == 1 ? SingleFrame : DoubleFrame;
  int w = win.outer_width;
  int h = win.outer_height;
  auto at = [&](int r, int c) -> Cell& { return win.cells[r * w + c]; };
  for (int c = 1; c < w - 1; ++c) {
    at(0, c) = Cell{frame[4], win.frame_attr};
    at(h - 1, c) = Cell{frame[4], win.frame_attr};
  }
  for (int r = 1; r < h - 1; ++r) {
    at(r, 0) = Cell{frame[5], win.frame_attr};
    at(r, w - 1) = Cell{frame[5], win.frame_attr};
  }
  at(0, 0) = Cell{frame[0], win.frame_attr};
  at(0, w - 1) = Cell{frame[1], win.frame_attr};
  at(h - 1, 0) = Cell{frame[2], win.frame_attr};
  at(h - 1, w - 1) = Cell{frame[3], win.frame_attr};
}

// Everything a window shows on the screen, its shadow included.
void compose_window_area(const Window& win) {
  int extra_cols = win.framed ? 2 : 0;
  int extra_rows = win.framed ? 1 : 0;
  compose_area(win.row, win.col, win.outer_height + extra_rows, win.outer_width + extra_cols);
}

}  // namespace

WindowHandle wn_make(int kind, int row, int col, int width, int height, int attr, int frame_attr) {
  if (kind != WindowPlain && kind != WindowFramed) {
    return NoWindow;
  }
  bool framed = kind == WindowFramed;
  if (!fits(framed, row, col, width, height)) {
    return NoWindow;
  }
  int slot = take_slot();
  if (slot < 0) {
    return NoWindow;
  }
  Window& win = Windows[slot];
  // take_slot has bumped the generation but leaves the slot free; find_window accepts the new
  // handle only once this is set.
  win.used = true;
  win.framed = framed;
  win.row = row;
  win.col = col;
  win.inset = framed ? 1 : 0;
  win.width = width;
  win.height = height;
  win.outer_width = width + 2 * win.inset;
  win.outer_height = height + 2 * win.inset;
  win.attr = static_cast<std::uint8_t>(attr);
  win.frame_attr = static_cast<std::uint8_t>(frame_attr);
  win.cursor_row = 0;
  win.cursor_col = 0;
  win.wrap = false;
  win.show_hot = false;
  // The slot may still hold an earlier window's cells, so the whole outer area is blanked before
  // the frame is drawn over its edge.
  std::fill(win.cells, win.cells + win.outer_width * win.outer_height, Cell{' ', win.attr});
  if (framed) {
    draw_frame(win);
  }
  if (StackSize == 0) {
    // What was drawn before the first window becomes the layer under all.
    std::copy(&ScreenCells[0][0], &ScreenCells[0][0] + ScreenRows * ScreenCols, &BottomLayer[0][0]);
  }
  StackOrder[StackSize++] = slot;
  compose_window_area(win);
  return handle_of(slot);
}

void wn_close(WindowHandle w) {
  Window& win = window_for(w, "wn_close");
  int slot = static_cast<int>(&win - Windows);
  int* end = StackOrder + StackSize;
  int* place = std::find(StackOrder, end, slot);
  if (place != end) {
    std::copy(place + 1, end, place);
    --StackSize;
  }
  win.used = false;
  if (StackSize == 0) {
    std::copy(&BottomLayer[0][0], &BottomLayer[0][0] + ScreenRows * ScreenCols, &ScreenCells[0][0]);
    return;
  }
  // The closed slot keeps its position and size, which still give the area to repaint, shadow
  // included; being off the stack, the window is no longer painted there.
  compose_window_area(win);
}

int close_menu(WindowHandle* window, std::int16_t* open, int result) {
  // wn_close ends the program on a handle that is not open, so a record already closed must not
  // come here again.
  wn_close(*window);
  *window = NoWindow;
  *open = 0;
  return result;
}

void raise_window(Window& win) {
  int slot = static_cast<int>(&win - Windows);
  int* end = StackOrder + StackSize;
  int* place = std::find(StackOrder, end, slot);
  if (place == end || place == end - 1) {
    return;
  }
  // Raising slot 3 in the stack 3, 5, 7 gives 5, 7, 3: the others keep their order.
  std::rotate(place, place + 1, end);
  compose_window_area(win);
}

void wn_move(WindowHandle w, int row, int col) {
  Window& win = window_for(w, "wn_move");
  // A place where the window would not fit is refused: the window stays
  // where it is, whole on the screen.
  if (!fits(win.framed, row, col, win.width, win.height)) {
    return;
  }
  int old_row = win.row;
  int old_col = win.col;
  win.row = row;
  win.col = col;
  int extra_cols = win.framed ? 2 : 0;
  int extra_rows = win.framed ? 1 : 0;
  // The new position is already set, so recomputing the old rectangle uncovers what lay beneath;
  // the second call paints the window in its new place.
  compose_area(old_row, old_col, win.outer_height + extra_rows, win.outer_width + extra_cols);
  compose_window_area(win);
}

void wn_footer(WindowHandle w, int col, const char* text) {
  Window& win = window_for(w, "wn_footer");
  if (!win.framed || text == nullptr || col < 1) return;
  const int row = win.outer_height - 1;
  int len = static_cast<int>(std::strlen(text));
  // With an outer width of 20, ten characters from column 15 are cut to 4 and fill columns 15 to
  // 18, leaving the corner at 19. A col on or past the corner gives zero or less, and nothing is
  // written.
  if (col + len > win.outer_width - 1) len = win.outer_width - 1 - col;
  if (len <= 0) return;
  for (int i = 0; i < len; ++i) {
    win.cells[row * win.outer_width + col + i] =
        Cell{static_cast<std::uint8_t>(text[i]), win.frame_attr};
  }
  show_window_area(win, row, col, 1, len);
}

void wn_title(WindowHandle w, const char* title) {
  Window& win = window_for(w, "wn_title");
  int len = title == nullptr ? 0 : static_cast<int>(std::strlen(title));
  if (!win.framed || len > win.width) {
    return;
  }
  // Centred on the outer width: for an inner width of 20 and 5 characters, (22 - 5) / 2 puts the
  // title in columns 8 to 12. A title as wide as the inner area starts at 1, so the corners
  // survive.
  int start = (win.width + 2 - len) / 2;
  for (int i = 0; i < len; ++i) {
    win.cells[start + i] = Cell{static_cast<std::uint8_t>(title[i]), win.frame_attr};
  }
  show_window_area(win, 0, start, 1, len);
}
