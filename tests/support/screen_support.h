#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

// Helpers for every test that draws on the headless screen: the memory
// terminal (keys from a script, cells in memory) under the window library.
//
//   start_screen(keys("ab\r"));
//   ... run the code under test ...
//   EXPECT_EQ(screen_text(5, 35, 17), "┌───────────────┐");
//   EXPECT_EQ(attr_at(6, 36), 0x70) << screen_dump(5, 9);
//
// A test that waits for a key when the script is empty throws KeysExhausted
// (platform/terminal/terminal_test_hooks.h), so it fails instead of hanging.

// Starts the screen as the program's start-up leaves it, before any window:
// the memory terminal with this key script, the window library forgotten and
// started for 50 x 80, every cell a blank in attribute 0x07, the cursor
// hidden, single-line frames.
void start_screen(const std::vector<KeyCode>& keys = {});

// The key codes of a text: printable characters as typed on the US keyboard,
// '\r' Enter, '\x1b' Esc, '\b' Backspace. Append named keys (KeyUp, ...)
// to the result for the rest.
std::vector<KeyCode> keys(std::string_view text);

// The characters of len cells of a row from col on, as UTF-8 (code page 437
// shown as its Unicode equivalents: box lines, blocks). Cut at the screen edge.
std::string screen_text(int row, int col = 0, int len = 80);
// A row's text with the blanks at its end removed.
std::string screen_line(int row);

std::uint8_t attr_at(int row, int col);
std::uint8_t char_at(int row, int col);

// Every cell as char | attr << 8, row by row: compare two of them to check
// that a screen came back exactly.
std::vector<std::uint16_t> screen_cells();
// Fills the screen with a pattern of varied characters and attributes, so
// that a restore that is off by a cell shows.
void fill_pattern();

// Rows first to first + count - 1, each as "NN|text|", for failure messages.
std::string screen_dump(int first = 0, int count = 50);
// The same rows with each cell's attribute as two hex digits.
std::string attr_dump(int first, int count);

// The memory terminal, with what the user would see kept apart from the
// cells: every refresh, and every blocking key read (which shows the screen
// first, as the real terminal's does), copies the cells to the shown screen.
// A refresh that is merely due is not counted: the real terminal skips it
// within a frame of the last one. Lasts until the next start_screen.
void record_what_is_shown();
// The text of the shown screen, as screen_text reads the cells; blanks before
// anything was shown.
std::string shown_text(int row, int col = 0, int len = 80);
