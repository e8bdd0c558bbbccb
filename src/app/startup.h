#pragma once

// Permanent windows of the main screen.
#include "platform/window/window.h"
extern WindowHandle BackgroundWindow;
extern WindowHandle TitleWindow;

// Start-up up to the open menu bar: 0, or -1 when the terminal cannot show
// 50 rows (a message is then on standard error and nothing was drawn).
int start_up();
// Closes the permanent windows and gives back the screen, the timer port and
// the start-up drive.
void exit_sequence();
// The whole program: start-up, the command loop, the exit sequence. Returns
// the exit status.
int run_program();
