#include <cstring>

#include "platform/terminal/terminal.h"
#include "platform/window/window_table.h"

KeyCode wn_key() {
  KeyCode key = term_read_key();
  // The enhanced keyboard's second cursor block gives 0xE0 as its character;
  // callers see the same codes as from the first block.
  if ((key & 0xFF) == 0xE0) {
    key &= 0xFF00;
  }
  return key;
}

int wn_keyready() {
  term_refresh_due();
  return term_key_waiting() ? 1 : 0;
}

namespace {

bool accepted(int mode, const char* allowed, char c) {
  if (mode == GetsAllowed) {
    return allowed != nullptr && std::strchr(allowed, c) != nullptr;
  }
  return c >= 0x20 && c <= 0x7E;
}

void show_input_cursor(const Window& win, int row, int col) {
  int shown = col < win.width ? col : win.width - 1;
  ScreenCursor.row = win.row + win.inset + row;
  ScreenCursor.col = win.col + win.inset + (shown < 0 ? 0 : shown);
  ScreenCursor.visible = true;
}

}  // namespace

int wn_gets(WindowHandle w, char* buffer, int size, int mode, const char* allowed) {
  Window& win = window_for(w, "wn_gets");
  const int row = win.cursor_row;
  const int start = win.cursor_col;
  const int capacity = size > 0 ? size - 1 : 0;
  int length = 0;
  if (size > 0) {
    buffer[0] = '\0';
  }
  for (;;) {
    show_input_cursor(win, row, start + length);
    KeyCode key = wn_key();
    char c = key_char(key);
    if (key == KeyDelete || c == key_char(KeyBackspace)) {
      if (length > 0) {
        --length;
        buffer[length] = '\0';
        clear_inner(win, row, start + length, 1);
      }
    } else if (c == '\0') {
      // cursor and function keys have no place in a line
    } else if (c == key_char(KeyCtrlX) || c == key_char(KeyCtrlU) || c == key_char(KeyCtrlC)) {
      clear_inner(win, row, start, length);
      length = 0;
      if (size > 0) {
        buffer[0] = '\0';
      }
    } else if (c == key_char(KeyEnter) || c == key_char(KeyEsc)) {
      break;
    } else if (!accepted(mode, allowed, c) || length >= capacity) {
      term_bell();
    } else {
      buffer[length] = c;
      buffer[length + 1] = '\0';
      // Past the right edge the character is kept but not shown.
      char echo[2] = {c, '\0'};
      put_text(win, row, start + length, echo, win.attr);
      ++length;
    }
  }
  ScreenCursor.visible = false;
  win.cursor_row = row;
  new_line(win);
  return length;
}
