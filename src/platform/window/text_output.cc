/*
 * Writes text into a window's own cells and then has show_window_area bring the changed part to
 * the screen. put_text and clear_inner work at a given place, clip to the inner area and leave the
 * window's cursor alone. wn_printf writes at that cursor and advances it, using new_line to move
 * down or scroll.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/terminal/terminal.h"
#include "platform/window/window_table.h"

void put_text(Window& win, int row, int col, const char* text, std::uint8_t attr) {
  if (text == nullptr || row < 0 || row >= win.height) {
    return;
  }
  // Text starting left of the window loses its head: "abcd" at column -2 puts c and d in columns 0
  // and 1, and c - first is 2 cells to show.
  int first = std::max(col, 0);
  int c = col;
  for (const char* p = text; *p != '\0' && c < win.width; ++p, ++c) {
    if (c >= 0) {
      inner_cell(win, row, c) = Cell{static_cast<std::uint8_t>(*p), attr};
    }
  }
  show_window_area(win, row + win.inset, first + win.inset, 1, c - first);
}

void clear_inner(Window& win, int row, int col, int count) {
  if (row < 0 || row >= win.height) {
    return;
  }
  int first = std::max(col, 0);
  int last = std::min(col + count, win.width);
  for (int c = first; c < last; ++c) {
    inner_cell(win, row, c) = Cell{' ', win.attr};
  }
  show_window_area(win, row + win.inset, first + win.inset, 1, last - first);
}

void new_line(Window& win) {
  win.cursor_col = 0;
  if (win.cursor_row + 1 < win.height) {
    ++win.cursor_row;
    return;
  }
  if (win.height == 0) {
    return;
  }
  // Rows move up from the top down, so each is read before it is overwritten. The cursor stays on
  // the last row, which is then blanked.
  for (int r = 0; r + 1 < win.height; ++r) {
    Cell* to = &inner_cell(win, r, 0);
    const Cell* from = &inner_cell(win, r + 1, 0);
    std::copy(from, from + win.width, to);
  }
  std::fill_n(&inner_cell(win, win.height - 1, 0), win.width, Cell{' ', win.attr});
  show_window_area(win, win.inset, win.inset, win.height, win.width);
}

void wn_locate(WindowHandle w, int row, int col) {
  Window& win = window_for(w, "wn_locate");
  win.cursor_row = std::clamp(row, 0, std::max(win.height - 1, 0));
  // The column may equal width, one past the last cell: wn_printf treats that as a full line.
  win.cursor_col = std::clamp(col, 0, win.width);
}

void wn_puts(WindowHandle w, int row, int col, const char* text) {
  Window& win = window_for(w, "wn_puts");
  put_text(win, row, col, text, win.attr);
}

void wn_wrap(WindowHandle w, int on) { window_for(w, "wn_wrap").wrap = on != 0; }

void wn_printf(WindowHandle w, const char* format, ...) {
  Window& win = window_for(w, "wn_printf");
  char text[256];
  va_list args;
  va_start(args, format);
  // Output longer than 255 characters is cut to fit the buffer.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);

  for (const char* p = text; *p != '\0'; ++p) {
    switch (*p) {
      case '\n': new_line(win); break;
      case '\r': win.cursor_col = 0; break;
      case '\b':
        if (win.cursor_col > 0) {
          --win.cursor_col;
          clear_inner(win, win.cursor_row, win.cursor_col, 1);
        }
        break;
      case '\a': term_bell(); break;
      default:
        // The wrap is taken only when another character comes, so a line of
        // exactly the width followed by "\n" leaves no empty row.
        if (win.cursor_col >= win.width) {
          // Without wrap, characters past the edge are dropped until a newline, return or
          // backspace brings the cursor back.
          if (!win.wrap) {
            break;
          }
          new_line(win);
        }
        // A window without inner cells has nowhere to store the character.
        if (win.width == 0 || win.height == 0) {
          break;
        }
        inner_cell(win, win.cursor_row, win.cursor_col) =
            Cell{static_cast<std::uint8_t>(*p), win.attr};
        show_window_area(win, win.cursor_row + win.inset, win.cursor_col + win.inset, 1, 1);
        ++win.cursor_col;
        break;
    }
  }
}
