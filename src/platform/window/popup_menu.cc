/*
 * Runs a pop-up menu in a single call: wn_pick opens the window if the record has none, moves a
 * reverse-coloured cursor by key, and returns the chosen item's value or PickEsc. The PopupMenu
 * record carries the window and cursor position between calls. With close_on_select zero, Enter
 * leaves the window open, and the next call resumes on the same item.
 */
#include <algorithm>
#include <cctype>

#include "platform/window/window_table.h"

namespace {

void draw_item(Window& win, const PopupItem& item, bool under_cursor) {
  put_text(win, item.row, item.col, item.text, under_cursor ? reverse_attr(win.attr) : win.attr);
}

// The first item from first to last whose text begins with the letter.
int item_starting_with(const PopupMenu& menu, char letter) {
  // Only the first match is found, so repeating a letter does not step through items that share
  // it.
  int wanted = std::tolower(static_cast<unsigned char>(letter));
  for (int i = menu.first; i <= menu.last; ++i) {
    const char* text = menu.items[i].text;
    if (text != nullptr && std::tolower(static_cast<unsigned char>(text[0])) == wanted) {
      return i;
    }
  }
  return -1;
}

}  // namespace

int wn_pick(int kind, int row, int col, int width, int height, int attr, int frame_attr,
            PopupMenu* menu, int close_on_select) {
  if (menu->open == 0) {
    WindowHandle w = wn_make(kind, row, col, width, height, attr, frame_attr);
    // Without a window the caller gets the same result as for Esc, and the record stays closed.
    if (w == NoWindow) {
      return PickEsc;
    }
    menu->window = w;
    menu->open = 1;
    menu->current = menu->first;
    // Items before first (a title) are drawn too, but the cursor never
    // reaches them.
    Window& win = window_for(w, "wn_pick");
    for (const PopupItem* item = menu->items; item->row != 99; ++item) {
      draw_item(win, *item, false);
    }
  }
  Window& win = window_for(menu->window, "wn_pick");
  raise_window(win);
  // The record may arrive with current out of range. With first 2 and last 1 the upper limit is
  // max(2, 1) = 2, so only 2 passes.
  if (menu->current < menu->first || menu->current > std::max(menu->first, menu->last)) {
    menu->current = menu->first;
  }
  draw_item(win, menu->items[menu->current], true);

  // A record whose last index lies before its first has one place only.
  const int first = menu->first;
  const int last = menu->last < first ? first : menu->last;
  for (;;) {
    KeyCode key = wn_key();
    char c = key_char(key);
    int next = menu->current;
    if (key == KeyUp || key == KeyLeft) {
      next = menu->current > first ? menu->current - 1 : last;
    } else if (key == KeyDown || key == KeyRight) {
      next = menu->current < last ? menu->current + 1 : first;
    } else if (std::isalnum(static_cast<unsigned char>(c))) {
      // A letter only moves the cursor; it still takes Enter to choose.
      int found = item_starting_with(*menu, c);
      if (found >= 0) {
        next = found;
      }
    } else if (c == key_char(KeyEnter)) {
      int value = menu->items[menu->current].value;
      return close_on_select ? close_menu(&menu->window, &menu->open, value) : value;
    } else if (c == key_char(KeyEsc)) {
      return close_menu(&menu->window, &menu->open, PickEsc);
    }
    if (next != menu->current) {
      draw_item(win, menu->items[menu->current], false);
      menu->current = static_cast<std::int16_t>(next);
      draw_item(win, menu->items[next], true);
    }
  }
}
