#pragma once

// Makes every way out of the program switch the programmer box off: normal
// exit and exit() through atexit, and the terminating and fatal signals, which
// also restore the terminal before the program ends.
void exit_guard_install();
