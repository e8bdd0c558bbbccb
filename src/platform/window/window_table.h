#pragma once
#include <cstdint>

#include "platform/terminal/cells.h"
#include "platform/window/window.h"

// The library's own view of its windows, shared by its files and by nobody
// else.
//
// Every open window keeps its own cells (frame and inner area); the screen is
// the bottom layer with the windows painted over it in the order they were
// opened, each shadow darkening what lies under it. So a window can be
// written while partly covered, and closing any window, top or not, leaves the
// screen as it would be without it.

constexpr int MaxWindows = 64;
constexpr std::uint8_t ShadowAttr = 0x07;

struct Window {
  bool used;
  int generation;  // bumped on every open, so a stale handle is told apart
  bool framed;
  int row, col;  // screen position of the outer top-left cell
  int outer_width, outer_height;
  int width, height;  // inner area
  int inset;          // 1 when framed: inner (0, 0) is outer (1, 1)
  std::uint8_t attr, frame_attr;
  int cursor_row, cursor_col;  // cursor_col == width: a wrap is pending
  bool wrap;
  bool show_hot;                        // bar menus: whether the hot letters are drawn
  Cell cells[ScreenRows * ScreenCols];  // outer_height rows of outer_width
};

extern Window Windows[MaxWindows];
// Slots of the open windows, bottom first.
extern int StackOrder[MaxWindows];
extern int StackSize;
// What lies under every window while any is open.
extern Cell BottomLayer[ScreenRows][ScreenCols];
// wn_frame's choice for windows opened from now on: 1 single line.
extern int FrameStyle;

// The window behind handle w, or the end of the program with the bad-handle
// message naming the operation.
Window& window_for(WindowHandle w, const char* operation);
// The window behind w, or nullptr when w is not an open window.
Window* find_window(WindowHandle w);
[[noreturn]] void bad_handle(const char* operation);

// Puts an open window on top of the others, so that all of it shows. A menu
// the user picks in is raised: a window that a command opened over a
// pull-down it left open (the memory view after a load) must not hide it.
void raise_window(Window& win);
// Recomputes the screen cells of a rectangle (clipped to the screen) from the
// bottom layer and the stack.
void compose_area(int row, int col, int height, int width);
// Recomputes the screen cells that window cells of this outer rectangle show.
void show_window_area(const Window& win, int outer_row, int outer_col, int height, int width);
// The shadow of a window at (row, col) with outer size (width, height): the
// strip right of the frame and the strip below it.
void shadow_strips(int row, int col, int outer_width, int outer_height, int strips[2][4]);

// Inner-area cell (row, col) of a window; both must lie inside the area.
inline Cell& inner_cell(Window& win, int row, int col) {
  return win.cells[(row + win.inset) * win.outer_width + col + win.inset];
}
// Writes a run of characters at an inner position in one attribute, cut at
// the right edge, and shows it.
void put_text(Window& win, int row, int col, const char* text, std::uint8_t attr);
// Blanks the inner row from col to the right edge in the window attribute.
void clear_inner(Window& win, int row, int col, int count);
// Moves the text cursor to the start of the next line, scrolling the inner
// area up one row at the bottom.
void new_line(Window& win);

inline std::uint8_t reverse_attr(int attr) {
  return static_cast<std::uint8_t>(((attr & 7) << 4) | ((attr >> 4) & 7));
}

// Closes a menu record's window and marks the record closed (window and open
// fields of a PopupMenu or BarMenu); returns result.
int close_menu(WindowHandle* window, std::int16_t* open, int result);

// A free slot, taken round the table so that a closed handle's slot is not
// reused soon; -1 when the table is full.
int take_slot();
// Where take_slot looks first.
extern int NextSlot;
WindowHandle handle_of(int slot);
