#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/keys.h"

// The text-mode window library: windows with save-under, frames and
// see-through shadows, text output, line input and menus, all drawn into the
// cell screen (platform/terminal/cells.h). Coordinates are (row, column) from
// 0 at the top left; a framed window is placed by its top-left frame corner and
// text positions are relative to its inner area.

using WindowHandle = int;
constexpr WindowHandle NoWindow = 0;

constexpr int WindowPlain = 1000;  // no frame, no shadow
constexpr int WindowFramed = 510;  // frame and see-through shadow

// A pop-up menu. Items end with one whose row is 99 ({99, 99, "", 99}).
struct PopupItem {
  std::int16_t row;  // relative to the window's inner area
  std::int16_t col;
  const char* text;
  std::int16_t value;
};
struct PopupMenu {
  WindowHandle window;
  std::int16_t open;
  std::int16_t current;  // index of the item under the cursor
  std::int16_t first;    // first and last index the cursor may take
  std::int16_t last;
  const PopupItem* items;
};

// A bar (horizontal: first and last items share a row) or pull-down menu.
// Items end with one whose row is 99.
struct BarItem {
  std::int16_t row;
  std::int16_t col;
  const char* text;
  char hot;  // hot-key character, drawn at its first occurrence in text
  std::int16_t selectable;
  char type;  // 'A' a plain action, 'N' skipped when stepping along the bar
  std::int16_t value;
};
struct BarMenu {
  WindowHandle window;
  std::int16_t attr;
  std::int16_t frame_attr;
  std::int16_t hot_attr;
  std::int16_t open;
  std::int16_t current;
  std::int16_t first;
  std::int16_t last;
  const BarItem* items;
};

// The index of the last item before the end item (row 99) of a menu table:
// the last index of a record whose every item can take the cursor.
template <typename Item, std::size_t N>
constexpr std::int16_t last_item(const Item (&items)[N]) {
  std::size_t count = 0;
  while (count < N && items[count].row != 99) ++count;
  return static_cast<std::int16_t>(static_cast<int>(count) - 1);
}

constexpr int PickEsc = 99;
constexpr int PickLeft = 97;
constexpr int PickRight = 98;

int wn_screen(int rows, int cols);  // saves the screen and cursor; 0 or -1
void wn_finish();                   // puts them back
void wn_cls(int attr);
void wn_frame(int style);  // 1 single-line frames, otherwise double
int wn_colour(int background, int foreground, int a, int b);

// Returns the new window, or NoWindow when it does not fit or memory runs out.
WindowHandle wn_make(int kind, int row, int col, int width, int height, int attr, int frame_attr);
void wn_close(WindowHandle w);
void wn_move(WindowHandle w, int row, int col);
void wn_title(WindowHandle w, const char* title);
// Writes text on the bottom frame line from frame column col (0 is the
// corner) in the frame attribute, cut before the right corner; nothing for a
// window without a frame.
void wn_footer(WindowHandle w, int col, const char* text);
void wn_locate(WindowHandle w, int row, int col);
void wn_puts(WindowHandle w, int row, int col, const char* text);
void wn_printf(WindowHandle w, const char* format, ...) __attribute__((format(printf, 2, 3)));
void wn_wrap(WindowHandle w, int on);

// Edits one line at the text cursor into buffer (size bytes with the NUL).
// Mode 1 takes every printable character, mode 6 only those in allowed.
// Returns the length of the line.
constexpr int GetsAny = 1;
constexpr int GetsAllowed = 6;
int wn_gets(WindowHandle w, char* buffer, int size, int mode, const char* allowed);

KeyCode wn_key();
int wn_keyready();
// Brings the terminal up to date with the screen now. A key read does that
// by itself; slow work does not, so a window drawn for it ("Reading disk")
// is shown with this before the work starts.
void wn_refresh();

int wn_pick(int kind, int row, int col, int width, int height, int attr, int frame_attr,
            PopupMenu* menu, int close_on_select);

int wn_barmenu(int kind, int row, int col, int width, int height, int attr, int frame_attr,
               int hot_attr, BarMenu* menu, int show_hot);
int wn_barpick(BarMenu* menu);
void wn_barmark(BarMenu* menu, int mode);  // 3 highlighted, 2 normal
void wn_barclose(BarMenu* menu);
