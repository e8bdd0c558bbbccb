#pragma once
#include "platform/window/window.h"

// The menu bar and its four pull-downs.
extern BarMenu MenuBar;
extern BarMenu FileMenu;
extern BarMenu EditMenu;
extern BarMenu SetupMenu;
extern BarMenu ProgramMenu;

// Where each pull-down hangs: its frame corner sits below its bar item.
struct PullDown {
  BarMenu* menu;
  int row, col, width, height;
};
// Indexed by the bar item's value less one.
extern const PullDown PullDowns[4];
