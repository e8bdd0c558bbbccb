#pragma once

// For screen tests of the program's own commands: the permanent status line
// that show_status draws into (row 49, light grey on red), opened on the
// screen that start_screen (screen_support.h) set up.
void open_status_line();

// The device image at its defaults and no memory view, as a run starts: no
// data in the buffer, and no handle left over from an earlier screen.
void reset_program_image();
