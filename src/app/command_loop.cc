#include "app/command_loop.h"

#include <new>
#include <string>

#include "app/menus.h"
#include "platform/dos/dos.h"
#include "platform/ports/trace.h"
#include "platform/window/window.h"
#include "ui/attributes.h"
#include "ui/message_box.h"

static int open_bar() {
  return wn_barmenu(WindowPlain, 0, 0, 80, 1, DialogAttr, DialogBorderAttr, MenuHotAttr, &MenuBar,
                    1);
}

// A trace that had to stop (a full disk, a pipe whose reader quit) is told
// once, after the command during which it stopped; programming went on.
static void show_trace_notice() {
  std::string notice = trace_take_notice();
  if (!notice.empty()) error_box(10, 10, notice.c_str());
}

// The one place where running out of memory is caught, outside the listing
// of a directory that says so itself: the command ends, what it allocated is
// freed as the exception unwinds, the files it had open are closed (a save
// under way is abandoned, the old file kept), and the program goes on with
// the image as the command left it.
static void carry_out(MenuCommand command) {
  try {
    command();
  } catch (const std::bad_alloc&) {
    dos_discard_open_files();
    error_box(9, 12, "NOT ENOUGH MEMORY");
  }
}

// Steps the bar's current item one place (-1 left, +1 right), wrapping, over
// items of type 'N'.
static int step_bar(int direction) {
  int count = MenuBar.last - MenuBar.first + 1;
  int i = MenuBar.current;
  for (int tries = 0; tries < count; ++tries) {
    i += direction;
    if (i < MenuBar.first) i = MenuBar.last;
    if (i > MenuBar.last) i = MenuBar.first;
    if (MenuBar.items[i].type != 'N') break;
  }
  MenuBar.current = static_cast<std::int16_t>(i);
  return i;
}

int command_loop() {
  wn_frame(1);
  // A bar that cannot be shown would answer every pick with -1; try once
  // more, then give up instead of spinning.
  if (open_bar() == 0 && open_bar() == 0) return -1;

  int next = -1;
  for (;;) {
    int choice;
    if (next < 0) {
      choice = wn_barpick(&MenuBar);
    } else {
      wn_barmark(&MenuBar, 3);
      choice = MenuBar.items[next].value;
    }
    if (choice == PickEsc) return 0;
    if (choice < 0) return -1;
    next = -1;

    // The bar's current item is the one chosen, and the pull-down's after a
    // pick.
    const PullDown& p = PullDowns[MenuBar.current];
    if (wn_barmenu(WindowFramed, p.row, p.col, p.width, p.height, DialogAttr, DialogBorderAttr,
                   MenuHotAttr, p.menu, 1) == 0) {
      continue;
    }
    int r;
    while ((r = wn_barpick(p.menu)) >= 0 && r < PickLeft) {
      MenuCommand command = p.commands[p.menu->current];
      if (command == nullptr) continue;
      carry_out(command);
      if (command == exit_command) {
        wn_barclose(p.menu);
        return 1;
      }
      show_trace_notice();
    }
    wn_barclose(p.menu);
    if (r == PickLeft || r == PickRight) {
      wn_barmark(&MenuBar, 2);
      next = step_bar(r == PickLeft ? -1 : 1);
    }
  }
}
