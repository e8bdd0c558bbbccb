#pragma once
#include "platform/keys.h"

constexpr int ErrorAttr = 0x47;   // light grey on red
constexpr int NoticeAttr = 0x20;  // black on green
// A warning: the work went on or may, but something is not as it should be.
// Neither the red of a failure nor the green of good news.
constexpr int WarningAttr = 0x60;  // black on brown (yellow on a terminal)

// One-line boxes with frame and shadow at (row, col), the frame corner. Each
// waits for a key, closes, and returns the key.
KeyCode error_box(int row, int col, const char* text);
KeyCode notice_box(int row, int col, const char* text);
KeyCode warning_box(int row, int col, const char* text);
// Explains the pending DOS critical error, or returns 0 at once when none is.
KeyCode disk_error_box(int row, int col);
// Blocks until a key is pressed and returns it.
KeyCode wait_key();
// True when key is Y or y.
bool is_yes(KeyCode key);
