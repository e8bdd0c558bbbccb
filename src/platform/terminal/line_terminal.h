#pragma once
#include <string>

#include "platform/keys.h"

// The terminal as a line device, for a dialogue of the command line (the port
// test): text written as it comes, keys read one at a time without echo or
// line editing; no key raises a signal: Ctrl-C, Ctrl-\ and Ctrl-Z arrive as
// keys. Standard input and output must be the terminal.

// Returned by line_terminal_key when the terminal has gone (hung up, closed).
constexpr KeyCode LineTerminalLost = 0xFFFF;

// Takes the terminal; 0, or -1 with the reason in *why when standard input
// or output is no terminal.
int line_terminal_open(std::string* why);
// Gives the terminal back as it was (idempotent).
void line_terminal_close();
// The same from a signal handler: async-signal-safe.
void line_terminal_emergency_restore();

// The next key within timeout_ms, 0 when none came, LineTerminalLost. Never
// waits longer than timeout_ms (plus the Esc timeout of a key sequence).
KeyCode line_terminal_key(int timeout_ms);
// Milliseconds on the monotonic clock, for the caller's own time limits.
long long line_terminal_now_ms();
// Writes text. With may_wait false it never blocks: what the terminal cannot
// take at once is dropped, so a line redrawn in place can never stall the
// caller.
void line_terminal_write(const std::string& text, bool may_wait);
