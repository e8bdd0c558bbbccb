#include "app/app_test_hooks.h"

#include <initializer_list>

#include "app/menus.h"

void reset_menus() {
  for (BarMenu* m : {&MenuBar, &FileMenu, &EditMenu, &SetupMenu, &ProgramMenu}) {
    m->window = NoWindow;
    m->open = 0;
    m->current = 0;
  }
}
