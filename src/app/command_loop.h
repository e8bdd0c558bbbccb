#pragma once

// One pass over the menu bar and its pull-downs: 1 after File -> Exit, 0 after
// Esc on the bar, -1 when the bar's window cannot be shown at all.
int command_loop();
