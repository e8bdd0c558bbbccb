/*
 * Runs menus whose items stand at given places in a window, side by side in one row or stacked.
 * wn_barmenu opens the window and records it in the caller's BarMenu; it must come before
 * wn_barpick, which moves a highlight by key and returns the value of the chosen item. A choice
 * leaves the window open and current in place for the next pick. Esc, wn_barclose and, in a
 * stacked menu, Left or Right close it.
 */
#include <cctype>
#include <cstring>

#include "platform/window/window_table.h"

namespace {

bool has_hot(const BarItem& item) {
  return item.selectable != 0 && item.hot != '\0' && item.hot != ' ';
}

// Highlighted, an item takes the reverse of the menu attribute and its hot
// letter the bright reverse (0x70 gives 0x07 and 0x0F).
void draw_item(const BarMenu& menu, Window& win, int index, bool highlighted) {
  const BarItem& item = menu.items[index];
  std::uint8_t attr = highlighted ? reverse_attr(menu.attr) : static_cast<std::uint8_t>(menu.attr);
  std::uint8_t hot_attr = highlighted ? static_cast<std::uint8_t>(reverse_attr(menu.attr) | 0x08)
                                      : static_cast<std::uint8_t>(menu.hot_attr);
  put_text(win, item.row, item.col, item.text, attr);
  if (!win.show_hot || !has_hot(item) || item.text == nullptr) {
    return;
  }
  // Case counts here, unlike in hot_item: a hot letter 'f' is not picked out in "File", yet typing
  // F or f still chooses the item.
  const char* at = std::strchr(item.text, item.hot);
  if (at != nullptr) {
    char hot[2] = {item.hot, '\0'};
    put_text(win, item.row, item.col + static_cast<int>(at - item.text), hot, hot_attr);
  }
}

void draw_all(const BarMenu& menu, Window& win) {
  // Row 99 ends the table. Items outside first to last are drawn as well, though the keys never
  // lead to them.
  for (int i = 0; menu.items[i].row != 99; ++i) {
    draw_item(menu, win, i, false);
  }
}

// The next selectable item from `from` in direction step (+1 or -1), wrapping
// between first and last; `from` itself when no other is selectable.
int step_selectable(const BarMenu& menu, int from, int step) {
  int count = menu.last - menu.first + 1;
  int index = from;
  // At most count steps, so a menu with nothing selectable still ends the search. With first 0 and
  // last 3, a step of +1 from 3 gives 4, which wraps to 0.
  for (int i = 0; i < count; ++i) {
    index += step;
    if (index > menu.last) {
      index = menu.first;
    } else if (index < menu.first) {
      index = menu.last;
    }
    if (menu.items[index].selectable != 0) {
      return index;
    }
  }
  return from;
}

int hot_item(const BarMenu& menu, char c) {
  // tolower is undefined for negative values, which a signed char above 0x7F would give without
  // the cast.
  int wanted = std::tolower(static_cast<unsigned char>(c));
  for (int i = menu.first; i <= menu.last; ++i) {
    const BarItem& item = menu.items[i];
    if (has_hot(item) && std::tolower(static_cast<unsigned char>(item.hot)) == wanted) {
      return i;
    }
  }
  return -1;
}

int close_bar_menu(BarMenu* menu, int result) {
  return close_menu(&menu->window, &menu->open, result);
}

}  // namespace

int wn_barmenu(int kind, int row, int col, int width, int height, int attr, int frame_attr,
               int hot_attr, BarMenu* menu, int show_hot) {
  if (menu->open != 0) {
    // An open menu keeps its window and colours, and only show_hot is taken anew. The redraw also
    // removes the highlight.
    Window& win = window_for(menu->window, "wn_barmenu");
    win.show_hot = show_hot != 0;
    draw_all(*menu, win);
    return 1;
  }
  WindowHandle w = wn_make(kind, row, col, width, height, attr, frame_attr);
  if (w == NoWindow) {
    return 0;
  }
  Window& win = window_for(w, "wn_barmenu");
  win.show_hot = show_hot != 0;
  menu->window = w;
  menu->attr = static_cast<std::int16_t>(attr);
  menu->frame_attr = static_cast<std::int16_t>(frame_attr);
  menu->hot_attr = static_cast<std::int16_t>(hot_attr);
  menu->open = 1;
  menu->current = menu->first;
  // If no item is selectable, current stays on first, and the test at the end of wn_barpick's loop
  // keeps Enter from choosing it.
  if (menu->items[menu->first].selectable == 0) {
    menu->current = static_cast<std::int16_t>(step_selectable(*menu, menu->first, 1));
  }
  draw_all(*menu, win);
  return 1;
}

int wn_barpick(BarMenu* menu) {
  if (menu->open == 0) {
    return -1;
  }
  Window& win = window_for(menu->window, "wn_barpick");
  raise_window(win);
  // First and last on the same row make it a bar: Left and Right then move and Down chooses, while
  // in a stacked menu Up and Down move.
  bool bar = menu->items[menu->first].row == menu->items[menu->last].row;
  draw_item(*menu, win, menu->current, true);

  for (;;) {
    KeyCode key = wn_key();
    char c = key_char(key);
    int next = menu->current;
    bool choose = false;
    if (c == key_char(KeyEsc)) {
      return close_bar_menu(menu, PickEsc);
    } else if (bar && (key == KeyLeft || key == KeyRight)) {
      next = step_selectable(*menu, menu->current, key == KeyLeft ? -1 : 1);
    } else if (!bar && (key == KeyLeft || key == KeyRight)) {
      return close_bar_menu(menu, key == KeyLeft ? PickLeft : PickRight);
    } else if (!bar && (key == KeyUp || key == KeyDown)) {
      next = step_selectable(*menu, menu->current, key == KeyUp ? -1 : 1);
    } else if (c == key_char(KeyEnter) || (bar && key == KeyDown)) {
      choose = true;
    } else if (c != '\0') {
      int found = hot_item(*menu, c);
      if (found >= 0) {
        next = found;
        choose = true;
      }
    }
    if (next != menu->current) {
      draw_item(*menu, win, menu->current, false);
      menu->current = static_cast<std::int16_t>(next);
      draw_item(*menu, win, next, true);
    }
    if (choose && menu->items[menu->current].selectable != 0) {
      return menu->items[menu->current].value;
    }
  }
}

// Mode 3 highlights the current item and mode 2 draws it plain, for instance to drop the highlight
// that a choice in wn_barpick leaves behind.
void wn_barmark(BarMenu* menu, int mode) {
  if (menu->open == 0 || (mode != 2 && mode != 3)) {
    return;
  }
  Window& win = window_for(menu->window, "wn_barmark");
  draw_item(*menu, win, menu->current, mode == 3);
}

void wn_barclose(BarMenu* menu) {
  if (menu->open == 0) {
    return;
  }
  window_for(menu->window, "wn_barclose");
  close_bar_menu(menu, 0);
}
