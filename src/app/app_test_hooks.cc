#include "app/app_test_hooks.h"

#include <initializer_list>
#include <stdexcept>

#include "app/menus.h"

void reset_menus() {
  for (BarMenu* m : {&MenuBar, &FileMenu, &EditMenu, &SetupMenu, &ProgramMenu}) {
    m->window = NoWindow;
    m->open = 0;
    m->current = 0;
  }
}

void file_command(int value) {
  const PullDown& file = PullDowns[0];
  if (file.menu != &FileMenu) throw std::logic_error("the first pull-down is not File");
  for (int i = FileMenu.first; i <= FileMenu.last; ++i) {
    if (FileMenu.items[i].selectable != 0 && FileMenu.items[i].value == value) {
      file.commands[i]();
      return;
    }
  }
  throw std::logic_error("no File item has that value");
}
