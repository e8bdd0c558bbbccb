#pragma once
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/terminal/cells.h"

// The display and keyboard behind the window library. Two backends: the real
// terminal (ncursesw) and an in-memory one for tests, whose keys come from a
// script.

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

// --- memory backend for tests ---
// Switches to the in-memory terminal with this key script, clears the cells.
void term_use_memory(const std::vector<KeyCode>& keys = {});
// Appends keys to the script.
void term_push_keys(const std::vector<KeyCode>& keys);
// Appends a key that the program sees as typed while it is busy: the n-th
// poll of term_key_waiting from now (counted once this key is the next one)
// reports it. Keys pushed with term_push_keys are seen only by reads that
// block, never by polls, so a busy loop that polls cannot eat them.
void term_push_key_after_polls(KeyCode key, int polls);
// Keys of the script not yet read.
std::size_t term_keys_left();
// Bells sounded since term_use_memory.
int term_bell_count();
// Thrown by the memory terminal when the program waits for a key and the
// script has none left, so that a test fails instead of hanging.
struct KeysExhausted {};
