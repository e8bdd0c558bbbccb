#pragma once
#include <string>

#include "platform/keys.h"
#include "platform/terminal/cells.h"

// The display and keyboard behind the window library. Two backends: the real
// terminal (ncursesw) and an in-memory one for tests, whose keys come from a
// script (terminal_test_hooks.h).

// The BIOS video mode calls. video_50_rows opens the real terminal (alternate
// screen, raw keys) and checks that it shows at least 80 x 50, asking it to
// resize itself first; on failure it returns -1 with a message for standard
// error in *why and has drawn nothing. With the memory backend it always
// succeeds. video_default_mode closes the real terminal again and restores it
// exactly (idempotent).
int video_50_rows(std::string* why);
void video_default_mode();

// Restores the terminal from a signal handler: async-signal-safe, writes the
// escape sequences that leave the alternate screen and resets the tty modes.
void term_emergency_restore();
// Around a stop (Ctrl-Z, SIGTSTP), async-signal-safe: suspend gives the
// terminal back to the shell as at exit; resume takes it again and has the
// next refresh repaint the whole screen. Nothing while no screen is open.
void term_stop_suspend();
void term_stop_resume();

// Shows the changed cells and the cursor on the terminal now.
void term_refresh();
// The same, but only when the last refresh is older than a frame (20 ms);
// cheap enough to call once per programmed word.
void term_refresh_due();

// Blocks (in poll(2), no spinning) until a key arrives and returns it. Shows
// the screen first.
KeyCode term_read_key();
// Tells whether a key is waiting, without blocking.
bool term_key_waiting();
// Character 7 to standard output.
void term_bell();
