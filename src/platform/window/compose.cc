#include <algorithm>

#include "platform/window/window_table.h"

void shadow_strips(int row, int col, int outer_width, int outer_height, int strips[2][4]) {
  // Right of the frame, two columns wide, from its second row to one row
  // below it; below the frame, one row high, from its third column to its
  // last. {row, col, height, width} each.
  int right[4] = {row + 1, col + outer_width, outer_height, 2};
  int below[4] = {row + outer_height, col + 2, 1, outer_width - 2};
  std::copy(right, right + 4, strips[0]);
  std::copy(below, below + 4, strips[1]);
}

namespace {

struct Area {
  int top, left, bottom, right;  // bottom and right exclusive

  bool empty() const { return top >= bottom || left >= right; }
};

Area intersect(const Area& a, const Area& b) {
  return Area{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
              std::min(a.right, b.right)};
}

void paint_window(const Window& win, const Area& area) {
  Area own = intersect(
      area, Area{win.row, win.col, win.row + win.outer_height, win.col + win.outer_width});
  // A window beside the area (the shadow may still reach into it) has no
  // cells to copy.
  for (int r = own.top; !own.empty() && r < own.bottom; ++r) {
    const Cell* source = &win.cells[(r - win.row) * win.outer_width + (own.left - win.col)];
    std::copy(source, source + (own.right - own.left), &ScreenCells[r][own.left]);
  }
  if (!win.framed) {
    return;
  }
  int strips[2][4];
  shadow_strips(win.row, win.col, win.outer_width, win.outer_height, strips);
  for (const auto& strip : strips) {
    Area dark = intersect(area, Area{strip[0], strip[1], strip[0] + strip[2], strip[1] + strip[3]});
    for (int r = dark.top; r < dark.bottom; ++r) {
      for (int c = dark.left; c < dark.right; ++c) {
        ScreenCells[r][c].attr = ShadowAttr;
      }
    }
  }
}

}  // namespace

void compose_area(int row, int col, int height, int width) {
  if (StackSize == 0) {
    return;  // the screen is the bottom layer itself
  }
  Area area =
      intersect(Area{row, col, row + height, col + width}, Area{0, 0, ScreenRows, ScreenCols});
  if (area.empty()) {
    return;
  }
  for (int r = area.top; r < area.bottom; ++r) {
    std::copy(&BottomLayer[r][area.left], &BottomLayer[r][area.right], &ScreenCells[r][area.left]);
  }
  for (int i = 0; i < StackSize; ++i) {
    paint_window(Windows[StackOrder[i]], area);
  }
}

void show_window_area(const Window& win, int outer_row, int outer_col, int height, int width) {
  if (height <= 0 || width <= 0) {
    return;
  }
  bool on_top = StackSize > 0 && &Windows[StackOrder[StackSize - 1]] == &win;
  if (!on_top) {
    compose_area(win.row + outer_row, win.col + outer_col, height, width);
    return;
  }
  // Nothing covers the top window: its cells go straight to the screen.
  for (int r = outer_row; r < outer_row + height; ++r) {
    const Cell* source = &win.cells[r * win.outer_width + outer_col];
    std::copy(source, source + width, &ScreenCells[win.row + r][win.col + outer_col]);
  }
}
