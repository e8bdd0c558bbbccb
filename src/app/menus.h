#pragma once
#include "platform/window/window.h"

// The menu bar and its four pull-downs.
extern BarMenu MenuBar;
extern BarMenu FileMenu;
extern BarMenu EditMenu;
extern BarMenu SetupMenu;
extern BarMenu ProgramMenu;

// What choosing a pull-down item runs; none for a separator.
using MenuCommand = void (*)();

// A pull-down and where it hangs: its frame corner below its bar item, one
// row per item, as wide as its widest item. commands has one entry per item,
// in the items' order.
struct PullDown {
  BarMenu* menu;
  const MenuCommand* commands;
  int row, col, width, height;
};
// One per bar item, in the bar's order.
extern const PullDown PullDowns[];

// File -> Exit's command. It does nothing itself: the command loop ends
// after it.
void exit_command();
