#pragma once

// For screen tests of the program's own commands: the permanent status line
// that show_status draws into (row 49, light grey on red), opened on the
// screen that start_screen (screen_support.h) set up.
void open_status_line();
