#pragma once
#include <cstddef>
#include <vector>

#include "platform/keys.h"

// Test-only entry points of the terminal: the memory backend, whose cells are
// ScreenCells and whose keys come from a script. Production code never
// includes this header, and pic8prog does not link what it declares.

struct TerminalBackend;  // platform/terminal/terminal_backend.h
extern const TerminalBackend MemoryTerminal;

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
